// The wheel's zoom about the cursor and the key "z" in the running editor, and the remembered
// settings: the file's lines, its writing, a damaged file, and a scheme that opens with the grid
// it was saved with.
#include <sys/stat.h>

#include <cmath>
#include <string>
#include <vector>

#include "tests/shell/shell_fixture.h"

using namespace shelltest;
namespace fs = std::filesystem;

namespace {

std::string MoveTo(int x, int y) {
  return "move " + std::to_string(x) + " " + std::to_string(y) + "\nwait 50\n";
}

// Pads from (12.5, 12.5) to (60, 45): the view opens at (10, 10).
void Board(const std::string& name) {
  WriteScheme(name, {{12.5f, 12.5f, kPadRound}, {60, 45, kPadSquareLarge}, {30, 20, kPadPoint0}},
              {{0, 2, kTrackSide0}}, {});
}

class ViewKeys : public ShellFixture {};

TEST_F(ViewKeys, WheelZoomsAboutTheBoardPointUnderTheCursorWithinTheBounds) {
  const struct {
    int x, y;
    std::string wheel;
    float scale;
  } cases[] = {{500, 300, "wheel up 2", 40},         {500, 300, "wheel down 3", 1.25f},
               {100, 500, "wheel up 12", MaxPixPerMM}, {800, 60, "wheel down 12", MinPixPerMM},
               {300, 200, "wheel up\nwait 200\nwheel down", 10}, {950, 450, "wheel up 2", 10}};
  for (const auto& c : cases) {
    Board("t");
    bd = BoardState{};
    vw = ViewState{};
    sh = ShellState{};
    ASSERT_TRUE(RunEditor("wait 300\n" + MoveTo(c.x, c.y) + c.wheel + "\nwait 300\nkey Esc\n"));
    EXPECT_EQ(vw.PixPerMMX, c.scale) << c.wheel;
    EXPECT_EQ(vw.PixPerMMY, c.scale) << c.wheel;
    if (c.x > vw.x2work) {  // beside the work area: the view stays as it opened
      EXPECT_EQ(vw.TopX, 10.0f);
      EXPECT_EQ(vw.TopY, 10.0f);
      continue;
    }
    const float bx = 10.0f + (c.x - 40) / 10.0f, by = 10.0f + (c.y - 40) / 10.0f;
    EXPECT_LE(std::fabs(static_cast<double>(ph2virtXL(bx)) - (c.x - 40)), 1) << c.wheel;
    EXPECT_LE(std::fabs(static_cast<double>(ph2virtYL(by)) - (c.y - 40)), 1) << c.wheel;
  }
}

TEST_F(ViewKeys, ZKeyFitsTheWholeBoardAndTheZoomButtonStillDoublesFromTheCorner) {
  Board("t");
  const Pt zoom = Centre(kAreaZoom);
  ASSERT_TRUE(RunEditor("wait 300\n" + MoveTo(500, 300) + "key z\nwait 200\n" + MoveTo(zoom.x, zoom.y) +
                        "click left 100\nwait 300\nkey Esc\n"));
  const ViewState after = vw;
  vw = ViewState{};
  SetWorkRect(after.x2work, after.y2work);
  ASSERT_TRUE(ZoomToFit());
  EXPECT_EQ(after.PixPerMMX, vw.PixPerMMX * 2) << "fitted, then doubled";
  EXPECT_EQ(after.TopX, vw.TopX) << "the button keeps the top left corner";
  EXPECT_EQ(after.TopY, vw.TopY);
  EXPECT_GT(vw.PixPerMMX, 10.0f) << "this board fits larger than the opening scale";
}

// ---- Remembered settings -----------------------------------------------------------------------

TEST_F(ViewKeys, SettingsLinesRoundTripAndABadLineMakesTheFileDamaged) {
  Settings s;
  s.grid = {true, false, ""};
  s.fill = true;
  s.scale = 3;
  for (int i = 0; i < 3; ++i) s.schemes.push_back({i == 1, i != 2, "/b/c d=e " + std::to_string(i)});
  Settings back;
  ASSERT_TRUE(ParseSettings(FormatSettings(s), back));
  EXPECT_EQ(FormatSettings(back), FormatSettings(s));
  EXPECT_TRUE(back.grid.inch);
  EXPECT_FALSE(back.grid.fine);
  ASSERT_EQ(back.schemes.size(), 3u);
  EXPECT_EQ(back.schemes[1].path, "/b/c d=e 1");
  // At most 100 schemes, the oldest dropped; a scheme named twice keeps its last line.
  std::string many;
  for (int i = 0; i < 120; ++i) many += "scheme=metric fine /s" + std::to_string(i % 110) + "\n";
  ASSERT_TRUE(ParseSettings(many + "future=whatever\n", back));
  ASSERT_EQ(back.schemes.size(), kMaxRememberedSchemes);
  EXPECT_EQ(back.schemes.back().path, "/s9");
  EXPECT_EQ(back.schemes.front().path, "/s20");
  for (const char* bad : {"grid=cm\n", "fill\n", "scale=9\n", "scale=\n", "step=2.5\n",
                          "scheme=inch fine relative/path\n", "scheme=inch /a\n", "fill=on\nx"}) {
    Settings keep;
    keep.scale = 7;
    EXPECT_FALSE(ParseSettings(bad, keep)) << bad;
    EXPECT_EQ(keep.scale, 7) << bad;
  }
}

TEST_F(ViewKeys, ASchemeOpensWithTheGridItWasSavedWithOthersWithTheLastOne) {
  Board("a");
  Board("b");
  const Pt fill = Centre(kAreaDetFill), coarse = Centre(kAreaGridCoarse);
  rt.args = {"a"};
  // Scheme a: the inch family, the coarse step, filling on; saved.
  ASSERT_TRUE(RunEditor("wait 300\n" + MoveTo(500, 300) + "key i\nwait 200\n" + MoveTo(coarse.x, coarse.y) +
                        "click left 100\nwait 300\n" + MoveTo(fill.x, fill.y) +
                        "click left 100\nwait 300\nkey s\nwait 300\nkey Esc\n"));
  const std::string conf = ReadFile(SettingsPath());
  EXPECT_NE(conf.find("grid=inch\nstep=coarse\nfill=on\n"), std::string::npos) << conf;
  EXPECT_NE(conf.find("scheme=inch coarse " + (dir / "a").string() + "\n"), std::string::npos) << conf;
  EXPECT_EQ(SettingsPath(), (dir / "config/kelmo/kelmo.conf").string());
  for (const auto& e : fs::directory_iterator(dir / "config/kelmo"))
    EXPECT_EQ(e.path().filename(), "kelmo.conf") << "a temporary was left";
  // The general grid back to metric (as another run would leave it): a keeps its own, b takes it.
  Settings s;
  ASSERT_TRUE(ParseSettings(conf, s));
  s.grid = {false, true, ""};
  ASSERT_EQ(WriteSettingsFile(s), 0);
  for (const auto& [name, inch] : {std::pair{"a", true}, std::pair{"b", false}}) {
    bd = BoardState{};
    vw = ViewState{};
    sh = ShellState{};
    rt.args = {name};
    ASSERT_TRUE(RunEditor("wait 300\nkey Esc\n"));
    EXPECT_EQ(vw.InchGrid, inch) << name;
    EXPECT_EQ(vw.StepGrid, inch ? MaxStepGrid : FineStepGrid) << name;
    EXPECT_TRUE(vw.DetFill) << name;
    // The opening origin leaves the margin of the grid in use.
    EXPECT_EQ(vw.TopX, inch ? 7.5f : 10.0f) << name;
  }
}

TEST_F(ViewKeys, ADamagedSettingsFileIsIgnoredWithOneWarning) {
  Board("t");
  fs::create_directories(dir / "config/kelmo");
  const std::string path = (dir / "config/kelmo/kelmo.conf").string();
  for (int kind = 0; kind < 3; ++kind) {
    fs::remove_all(path);
    if (kind == 0) WriteFile(path, "grid=inch\nfill=on\nthis is no setting\n");
    if (kind == 1) {
      ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);  // never read (nor waited on)
    }
    if (kind == 2) fs::create_directory(path);
    fs::remove("Quarlin.log");
    bd = BoardState{};
    vw = ViewState{};
    sh = ShellState{};
    ASSERT_TRUE(RunEditor("wait 300\nkey Esc\n"));
    EXPECT_FALSE(vw.InchGrid) << kind;
    EXPECT_FALSE(vw.DetFill) << kind;
    const std::string log = ReadFile("Quarlin.log");
    const std::string warn = Utf8(Cp866("Файл настроек повреждён"));
    const size_t at = log.find(warn);
    EXPECT_NE(at, std::string::npos) << kind << log;
    EXPECT_EQ(log.find(warn, at + 1), std::string::npos) << "one warning";
  }
  // No file at all: no warning.
  fs::remove_all(path);
  fs::remove("Quarlin.log");
  bd = BoardState{};
  ASSERT_TRUE(RunEditor("wait 300\nkey Esc\n"));
  EXPECT_EQ(ReadFile("Quarlin.log").find(Utf8(Cp866("Файл настроек"))), std::string::npos);
}

}  // namespace
