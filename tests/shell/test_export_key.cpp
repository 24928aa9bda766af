// Key "g": the manufacturing files of the scheme in memory, saved or not, into NAME-gerber/, with
// a message in the strip; a failure is told there too and the editor goes on.
#include <optional>

#include "tests/shell/shell_fixture.h"

using namespace shelltest;
namespace fs = std::filesystem;

namespace {

class ExportKeyTest : public ShellFixture {
 protected:
  void ExportDatedBesideKelmoExport();
};

const char* const kFiles[] = {"t.GBL", "t.GTL", "t.GBS",    "t.GTS", "t.GTO",
                              "t.GKO", "t.XLN", "t.gbrjob", "t.ipc", "t-gerber.zip"};

TEST_F(ExportKeyTest, WritesTheSchemeInMemoryAndSaysWhere) {
  WriteScheme("t", {{10, 10, kPadRound}, {20, 10, kPadSquare}}, {{0, 1, kTrackSide0}},
              {{{0, 1}, "U1"}});
  StartLayout();
  SetName("t");
  Load();
  // An edit not saved: a third pad and a side-1 track to it.
  ASSERT_TRUE(AddPin(TOncePin{30, 10, kPadRound}));
  ASSERT_TRUE(AddLine(TOnceLines{1, 2, kTrackSide1}));
  ExportGerber();
  for (const char* f : kFiles) EXPECT_TRUE(fs::is_regular_file(fs::path("t-gerber") / f)) << f;
  EXPECT_EQ(TextDiff(ScreenImage(), 20, GetMaxY() - 110,
                     "\xFF" "3" + Cp866("Файлы для производства записаны в t-gerber/"), M),
            "");
  const std::string drl = ReadFile("t-gerber/t.XLN"), side1 = ReadFile("t-gerber/t.GTL");
  size_t hits = 0;
  for (size_t at = 0; (at = drl.find("\nX", at)) != std::string::npos; ++at) ++hits;
  EXPECT_EQ(hits, 3u);  // the unsaved pad too
  EXPECT_NE(side1.find("D01*"), std::string::npos);  // and its track
  EXPECT_EQ(ReadFile("t.pin").size(), 3 * 9u);       // nothing saved by the export
}

TEST_F(ExportKeyTest, AFailureIsToldAndTheEditorGoesOn) {
  WriteScheme("t", {{10, 10, kPadRound}}, {}, {});
  WriteFile("t-gerber", "not a directory");
  rt.args = {"t"};
  // "g", then a pad placed with "p" at the cursor: the loop is still running after the failure.
  EXPECT_TRUE(RunEditor("move 400 400\nwait 50\nkey g\nwait 200\nkey p\nwait 200\nkey Esc\n"));
  EXPECT_EQ(PinCount(), 2);
  EXPECT_EQ(ReadFile("t-gerber"), "not a directory");
  // Once the way is free, the same key in the loop writes the set.
  fs::remove("t-gerber");
  EXPECT_TRUE(RunEditor("wait 50\nkey g\nwait 200\nkey Esc\n"));
  for (const char* f : kFiles) EXPECT_TRUE(fs::is_regular_file(fs::path("t-gerber") / f)) << f;
  // The message, as it was shown: the strip reads the error.
  fs::remove_all("t-gerber");
  WriteFile("t-gerber", "not a directory");
  SetName("t");
  ExportGerber();
  EXPECT_EQ(TextDiff(ScreenImage(), 20, GetMaxY() - 110,
                     "\xFF" "2" + Cp866("Не записано: t-gerber: это не каталог"), M),
            "");
}

// The scheme t loaded into the editor and "g" pressed with the outputs dated, and the artwork
// kelmo-export writes of the same t with the same date as same.pdf.
void ExportKeyTest::ExportDatedBesideKelmoExport() {
  StartLayout();
  SetName("t");
  Load();
  ::setenv("SOURCE_DATE_EPOCH", "1766534400", 1);
  ExportGerber();
  ::unsetenv("SOURCE_DATE_EPOCH");
  ASSERT_EQ(std::system("SOURCE_DATE_EPOCH=1766534400 '" KELMO_BINARY_DIR
                        "/bin/kelmo-export' artwork t same.pdf 2>/dev/null"),
            0);
}

TEST_F(ExportKeyTest, AlsoWritesTheArtworkPdfBesideThem) {
  WriteScheme("t", {{10, 10, kPadRound}, {20, 10, kPadSquare}, {10, 20, kPadRound}},
              {{0, 1, kTrackSide0}, {1, 2, kTrackSide1}}, {});
  ExportDatedBesideKelmoExport();
  const std::string pdf = "t-gerber/t-artwork.pdf";
  ASSERT_TRUE(fs::is_regular_file(pdf));
  // Read by poppler: both sides on A4, side 0 first, as kelmo-export artwork writes them.
  ASSERT_EQ(std::system(("pdfinfo " + pdf + " > info.txt").c_str()), 0);
  const std::string info = ReadFile("info.txt");
  EXPECT_NE(info.find("Pages:           2"), std::string::npos) << info;
  EXPECT_NE(info.find("(A4)"), std::string::npos) << info;
  // Byte for byte the defaults of kelmo-export artwork.
  EXPECT_EQ(ReadFile(pdf), ReadFile("same.pdf"));
  fs::remove_all("t-gerber");
}

// With pours the editor draws its artwork from the copper of the Gerber set, every hole of the fills
// made; kelmo-export artwork leaves out the holes all of copper, which the drawing paints over
// anyway: the same bytes.
TEST_F(ExportKeyTest, ThePourBoardsArtworkIsTheSameAsKelmoExportWrites) {
  std::vector<Pad> pins;
  std::vector<Track> lines;
  for (int i = 0; i < 6; ++i)
    for (int j = 0; j < 4; ++j) {
      const float x = 8.0f * static_cast<float>(i), y = 7.0f * static_cast<float>(j);
      const uint16_t a = static_cast<uint16_t>(pins.size());
      pins.push_back({x, y, kPadSquare});
      pins.push_back({x + 2.5f, y, kPadRound});
      pins.push_back({x + 2.5f, y + 2.5f, kPadRoundLarge});
      lines.push_back({a, static_cast<uint16_t>(a + 1), (i + j) % 2 == 0 ? kTrackSide0 : kTrackSide1});
      lines.push_back({static_cast<uint16_t>(a + 1), static_cast<uint16_t>(a + 2), kTrackSide1});
    }
  // A ring of side points around a pad, enclosing free board, and the fill points.
  const uint16_t r = static_cast<uint16_t>(pins.size());
  for (const auto& [x, y] : {std::pair{50.0f, 0.0f}, {58.0f, 0.0f}, {58.0f, 8.0f}, {50.0f, 8.0f}}) pins.push_back({x, y, kPadPoint0});
  for (uint16_t k = 0; k < 4; ++k) lines.push_back({static_cast<uint16_t>(r + k), static_cast<uint16_t>(r + (k + 1) % 4), kTrackSide0});
  pins.push_back({54, 4, kPadRound});
  pins.push_back({5.5f, 4.5f, kPadFill0});
  pins.push_back({5.5f, 4.5f, kPadFill1});
  WriteScheme("t", pins, lines, {});
  ExportDatedBesideKelmoExport();
  const std::string editor = ReadFile("t-gerber/t-artwork.pdf"), cli = ReadFile("same.pdf");
  EXPECT_GT(editor.size(), 1000u);
  EXPECT_TRUE(editor == cli) << editor.size() << " against " << cli.size() << " bytes";
  fs::remove_all("t-gerber");
}

// A pad far beyond what the files hold, with a fill point: "c" and "g" tell why in the strip and
// the editor goes on.
TEST_F(ExportKeyTest, ABoardTheFilesCannotHoldIsRefusedAndTheEditorGoesOn) {
  WriteScheme("t", {{10, 10, kPadRound}, {1e20f, 10, kPadRound}, {5, 5, kPadFill0}}, {}, {});
  rt.args = {"t"};
  EXPECT_TRUE(RunEditor("move 400 400\nwait 50\nkey c\nwait 200\nkey g\nwait 200\nkey p\nwait 200\nkey Esc\n"));
  EXPECT_EQ(PinCount(), 4);
  EXPECT_FALSE(fs::exists("t-gerber"));
  SetName("t");
  ExportGerber();
  EXPECT_EQ(TextDiff(ScreenImage(), 20, GetMaxY() - 110,
                     "\xFF" "2" + Cp866("Не записано: площадка 1 в (1e+20, 10)"), M),
            "");
  DesignCheckKey('c');
  EXPECT_EQ(TextDiff(ScreenImage(), 20, GetMaxY() - 110,
                     "\xFF" "2" + Cp866("Проверка невозможна: площадка 1 в (1e+20, 10)"), M),
            "");
}

// On a board with a fill, "c" and "g" take a while: the first picture after the key already says
// in the strip that the work is under way.
TEST_F(ExportKeyTest, TheFirstPictureSaysTheWorkIsUnderWay) {
  WriteScheme("t", {{10, 10, kPadRound}, {20, 10, kPadSquare}, {15, 15, kPadFill0}}, {{0, 1, kTrackSide0}}, {});
  StartLayout();
  SetName("t");
  Load();
  for (const bool check : {true, false}) {
    std::optional<Image> first;
    HeadlessOnPresent([&](const uint8_t*, int, int, const uint32_t*) {
      if (!first) first = ScreenImage();
    });
    if (check) DesignCheckKey('c');
    else ExportGerber();
    HeadlessOnPresent(nullptr);
    ASSERT_TRUE(first.has_value()) << check;
    const std::string says = check ? Cp866("Проверка...") : Cp866("Запись файлов для производства в t-gerber/...");
    EXPECT_EQ(TextDiff(*first, 20, GetMaxY() - 110, "\xFF" "4" + says, M), "") << check;
  }
  fs::remove_all("t-gerber");
}

}  // namespace
