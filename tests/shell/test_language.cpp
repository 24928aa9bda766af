// The buttons' English labels, drawn in their areas; and the program in each language, judged by
// its pictures: the start screen, the help page and the
// screen after a check, each against its golden picture in tests/shell/golden/ (the Russian ones
// are the program's own texts, the same in the C locale; the English ones for every other
// language). On a mismatch the actual picture and a diff go to build/tests/golden-out/; with
// KELMO_UPDATE_GOLDEN=1 the goldens are replaced instead.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>

#include "platform/runtime.h"
#include "tests/shell/shell_fixture.h"
#include "tests/shell/shell_test_util.h"

using namespace shelltest;

namespace {

// The heap indicator's read-out (top right, beside the Mir button) shows the memory in use, which
// differs from build to build; it is left out of the comparison.
bool Compared(int x, int y) { return !(x >= 920 && y < 40); }

// Writes `img` as an RGB PNG.
bool WritePng(const fs::path& path, const Image& img, const std::vector<Rgb>& px) {
  png_image pi{};
  pi.version = PNG_IMAGE_VERSION;
  pi.width = static_cast<png_uint_32>(img.w);
  pi.height = static_cast<png_uint_32>(img.h);
  pi.format = PNG_FORMAT_RGB;
  std::vector<uint8_t> buf;
  for (const Rgb& c : px) buf.insert(buf.end(), {uint8_t(c.r), uint8_t(c.g), uint8_t(c.b)});
  return png_image_write_to_file(&pi, path.c_str(), 0, buf.data(), 0, nullptr) != 0;
}

// The number of compared pixels that differ; writes the actual picture and a diff on a mismatch.
void ExpectGolden(const fs::path& shot, const std::string& name) {
  const fs::path golden = fs::path(KELMO_SOURCE_DIR) / "tests/shell/golden" / (name + ".png");
  const char* update = std::getenv("KELMO_UPDATE_GOLDEN");
  if (update != nullptr && std::string(update) == "1") {
    fs::create_directories(golden.parent_path());
    fs::copy_file(shot, golden, fs::copy_options::overwrite_existing);
    return;
  }
  const Image got = ReadPng(shot), want = ReadPng(golden);
  ASSERT_TRUE(got.ok()) << shot;
  ASSERT_TRUE(want.ok()) << "missing golden " << golden << " (KELMO_UPDATE_GOLDEN=1 writes it)";
  ASSERT_EQ(got.w, want.w);
  ASSERT_EQ(got.h, want.h);
  int differ = 0;
  std::vector<Rgb> diff;
  for (int y = 0; y < got.h; ++y)
    for (int x = 0; x < got.w; ++x) {
      const Rgb a = got.at(x, y), b = want.at(x, y);
      const bool bad = Compared(x, y) && !(a == b);
      differ += bad ? 1 : 0;
      diff.push_back(bad ? Rgb{255, 0, 0} : Rgb{a.r / 3, a.g / 3, a.b / 3});
    }
  if (differ > 0) {
    const fs::path out = fs::path(KELMO_BINARY_DIR) / "tests/golden-out";
    fs::create_directories(out);
    fs::copy_file(shot, out / (name + ".png"), fs::copy_options::overwrite_existing);
    WritePng(out / (name + "-diff.png"), got, diff);
  }
  EXPECT_EQ(differ, 0) << name << ": pixels differ from " << golden << "; the actual picture and a "
                       << "diff are in build/tests/golden-out/";
}

// The example scheme, the cursor over the work area: the start screen, F1, a key to close it,
// then the check key.
const char* kScript =
    "wait 300\nmove 600 330\nwait 300\nshot start.png\n"
    "key F1\nwait 300\nshot help.png\nkey s\nwait 200\n"
    "key c\nwait 300\nshot check.png\nquit\n";

void RunShots(const std::map<std::string, std::string>& lang, const fs::path& dir) {
  CopyDemo(dir);
  WriteFile(dir / "script.txt", kScript);
  std::map<std::string, std::string> env = {
      {"KELMO_HOST", "headless"}, {"KELMO_SCRIPT", (dir / "script.txt").string()},
      {"KELMO_CLOCK", "2026-01-05 12:00:00"}, {"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""},
      {"LANGUAGE", ""}, {"LC_ALL", ""}, {"LC_MESSAGES", ""}, {"LANG", ""}};
  for (const auto& [k, v] : lang) env[k] = v;
  const RunResult r = shelltest::RunIn(dir, {"demo"}, env);
  ASSERT_EQ(r.code, 0) << r.out;
}

struct Case {
  std::map<std::string, std::string> env;
  const char* golden;  // "ru" or "en"
};

TEST(LanguagePictures, StartHelpAndCheckScreensInRussianAndInEnglish) {
  const Case cases[] = {
      {{{"LANG", "ru_RU.UTF-8"}}, "ru"},
      {{{"LC_ALL", "C"}, {"LANGUAGE", "en"}}, "ru"},  // the C locale: the program's own texts
      {{{"LANG", "en_US.UTF-8"}}, "en"},
      {{{"LANG", "fr_FR.UTF-8"}}, "en"},  // no French catalogue: English
  };
  for (const Case& c : cases) {
    std::string shown;
    for (const auto& [k, v] : c.env) shown += k + "=" + v + " ";
    SCOPED_TRACE(shown);
    const fs::path dir = ScratchDir("lang-pictures");
    RunShots(c.env, dir);
    for (const char* shot : {"start", "help", "check"})
      ExpectGolden(dir / (std::string(shot) + ".png"), std::string(c.golden) + "-" + shot);
    fs::remove_all(dir);
  }
}

class ButtonLabels : public ShellFixture {
 protected:
  void TearDown() override {
    SetLanguage("", LocaleDir());
    ShellFixture::TearDown();
  }
};

TEST_F(ButtonLabels, EnglishLabelsAreDrawnCentredInsideTheirButtons) {
  struct Label {
    Area area;
    const char* msgid;
    const char* english;
    int colour;
  };
  const Label labels[] = {
      {kAreaZoom, "Масштаб", "Zoom", M - 2},
      {kAreaDetFill, "Детали", "Details", M - 2},
      {kAreaGridCoarse, "Сетка 2.5", "Grid 2.5", M - 2},
      {kAreaGridFine, "Сетка 1.25", "Grid 1.25", M - 2},
      {kAreaKindRound, "Сквозная", "Through", M - 4},
      {kAreaKindSquare, "Сквозная # 1", "Through # 1", M - 4},
      {kAreaSide0, "Сторона 0", "Side 0", M - 1},
      {kAreaSide1, "Сторона 1", "Side 1", M - 3},
      {kAreaKindRoundLarge, "СКВОЗНАЯ", "THROUGH", M - 4},
      {kAreaKindSquareLarge, "СКВОЗНАЯ # 1", "THROUGH # 1", M - 4},
  };
  SetLanguage("en", LocaleDir());
  StartLayout();
  const Image img = ScreenImage();
  for (const Label& l : labels) {
    SCOPED_TRACE(l.english);
    const std::string text = Tr(l.msgid);
    EXPECT_EQ(text, l.english);
    const ScreenBox b = Box(l.area);
    EXPECT_LE(LabelWidth(text) + 4, b.x2 - b.x1) << "the label overflows its button";
    const int x = b.x1 + (b.x2 - b.x1) / 2 - LabelWidth(text) / 2;
    EXPECT_EQ(TextDiff(img, x, b.y1 + 2, text, l.colour), "");
  }
  // The inch grid's labels too.
  SetInchGrid(true);
  RegisterGridButtons();
  const Image inch = ScreenImage();
  for (const auto& [area, text] : {std::pair{kAreaGridCoarse, "Grid 2.54"}, std::pair{kAreaGridFine, "Grid 1.27"}}) {
    const ScreenBox b = Box(area);
    EXPECT_LE(LabelWidth(text) + 4, b.x2 - b.x1);
    EXPECT_EQ(TextDiff(inch, b.x1 + (b.x2 - b.x1) / 2 - LabelWidth(text) / 2, b.y1 + 2, text, M - 2), "")
        << text;
  }
}

}  // namespace
