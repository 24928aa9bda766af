// `kelmo-export artwork` as a user runs it: refused command lines, damaged schemes, the files it
// names and writes, the same bytes for the same date, and nothing half-written.
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/runtime.h"
#include "tests/art/art_fixture.h"

namespace {

namespace fs = std::filesystem;
using namespace artt;
using Result = camt::Run;
using camt::Scratch;
using camt::Slurp;

// The example scheme copied into the scratch directory as "demo".
void CopyDemo(const Scratch& dir) {
  // A scheme is three files with one base name. The command line gives that bare name, and the
  // loader finds the extensions itself.
  for (const char* ext : {".pin", ".lin", ".det"}) {
    fs::copy_file(std::string(KELMO_SOURCE_DIR) + "/examples/demo" + ext, dir / (std::string("demo") + ext));
  }
}

// Runs the exporter through the shell inside the scratch directory, so relative names in args land
// there. env sits in front of the program as VAR=value words and applies to that one run. args is
// not quoted, so the shell splits it into separate arguments.
Result Artwork(const Scratch& dir, const std::string& args, const std::string& env = "") {
  return Sh("cd " + Q(dir.dir.string()) + " && " + env + " " + Q(camt::Exporter()) + " artwork " + args);
}

// Sorted because directory_iterator gives entries in no specified order, and the tests compare
// whole listings. Subdirectories are listed too.
std::vector<std::string> Files(const Scratch& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir.dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(ArtCli, BadCommandLinesGiveTheUsageAndExit2) {
  Scratch dir;
  CopyDemo(dir);
  const char* cases[] = {
      "--side 2 demo a.pdf",      "--mirror maybe demo a.pdf", "--page a3 demo a.pdf",
      "--scale-x 0 demo a.pdf",   "--scale-y 1.x demo a.pdf",  "--scale-x 2.5 demo a.pdf",
      "--hole 1.6 demo a.pdf",    "--hole -0.1 demo a.pdf",    "--dpi 10 demo a.png",
      "--dpi 600.5 demo a.png",   "demo a.txt",                "demo",
      "--track-width 0 demo a.pdf", "--frobnicate demo a.pdf", "demo a.pdf b.pdf",
  };
  for (const char* args : cases) {
    const Result r = Artwork(dir, args);
    EXPECT_EQ(r.code, 2) << args << "\n" << r.err;
    EXPECT_NE(r.err.find("usage: kelmo-export artwork [OPTION]... SCHEME FILE"), std::string::npos)
        << args << "\n" << r.err;
  }
  // One listing after all the cases is enough: a refused command line must write nothing, so a
  // file from any of them would show here.
  EXPECT_EQ(Files(dir), (std::vector<std::string>{"demo.det", "demo.lin", "demo.pin"}));
  const Result help = Artwork(dir, "--help");
  EXPECT_EQ(help.code, 0);
  for (const char* opt : {"--side", "--mirror", "--page", "--scale-x", "--scale-y", "--hole", "--negative", "--dpi",
                          "--track-width", "--view-from-bottom"}) {
    EXPECT_NE(help.out.find(opt), std::string::npos) << opt;
  }
}

TEST(ArtCli, ADamagedOrMissingSchemeGivesTheLoadersMessageAndExit1) {
  Scratch dir;
  CopyDemo(dir);
  // The second pad's x becomes NaN.
  {
    // in together with out opens the existing file without truncating it; out alone would empty it
    // and lose the other pads.
    std::fstream f(dir / "demo.pin", std::ios::in | std::ios::out | std::ios::binary);
    // A pad record takes 9 bytes, two 4-byte floats and a kind byte, so byte 9 is where the second
    // pad's x starts.
    f.seekp(9);
    const uint32_t nan = 0x7FC00000u;
    f.write(reinterpret_cast<const char*>(&nan), 4);
  }
  Result r = Artwork(dir, "demo a.pdf");
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("demo.pin"), std::string::npos) << r.err;
  r = Artwork(dir, "nothing a.pdf");
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("nothing.pin"), std::string::npos) << r.err;
  EXPECT_FALSE(fs::exists(dir.dir / "a.pdf"));
}

// Sizes past what the files or the memory hold are refused at once, with a message and exit 1.
TEST(ArtCli, ABoardTooLargeForItsFilesIsRefused) {
  Scratch dir;
  struct Case {
    float far;          // the second pad at (far, far)
    const char* file;
    const char* message;
  };
  // The first two boards break the limit on size in millimetres. The third, 1000 mm, is below it
  // and is stopped by the pixel count instead.
  for (const Case c : {Case{1e9f, "a.svg", "больше 9999 мм"}, Case{3e6f, "a.pdf", "больше 9999 мм"},
                       Case{1000, "a.png", "M pixels"}}) {
    auto s = camt::MakeScheme({{0, 0, kPadRound}, {c.far, c.far, kPadRound}}, {});
    // SaveScheme returns a fault that tests true on failure, hence the negation.
    ASSERT_TRUE(!SaveScheme(dir / "big", *s));
    const Result r = Artwork(dir, std::string("--page fit big ") + c.file);
    EXPECT_EQ(r.code, 1) << c.file << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_EQ(Files(dir), (std::vector<std::string>{"big.det", "big.lin", "big.pin"})) << c.file;
  }
}

TEST(ArtCli, EachFormatWritesItsFilesSideNumberedForBothSides) {
  Scratch dir;
  CopyDemo(dir);
  // A PDF holds both sides in one file. SVG and PNG take one file per side, with 0 or 1 put before
  // the extension, but a single chosen side keeps the plain name. The extension's case is accepted
  // and kept.
  const struct {
    const char* args;
    std::vector<std::string> files;
  } cases[] = {
      {"demo board.pdf", {"board.pdf"}},
      {"demo board.svg", {"board0.svg", "board1.svg"}},
      {"--side 1 --dpi 100 demo board.png", {"board.png"}},
      {"--side both --dpi 100 demo Board.PNG", {"Board0.PNG", "Board1.PNG"}},
  };
  for (const auto& c : cases) {
    // Clears the previous case's output so the listing shows this run alone. Files returns a
    // finished vector, so removing entries does not disturb the loop. The last case's pictures
    // stay for the check below.
    for (const std::string& f : Files(dir))
      if (f.rfind("demo.", 0) != 0) fs::remove(dir.dir / f);
    const Result r = Artwork(dir, c.args);
    EXPECT_EQ(r.code, 0) << c.args << "\n" << r.err;
    std::vector<std::string> want = c.files;
    for (const char* ext : {".det", ".lin", ".pin"}) want.push_back(std::string("demo") + ext);
    // Must match the order of Files, where upper case sorts first: Board0.PNG comes before
    // demo.det.
    std::sort(want.begin(), want.end());
    EXPECT_EQ(Files(dir), want) << c.args;
  }
  // An A4 page at 100 dpi.
  pngtest::Picture pic;
  ReadPng(dir / "Board1.PNG", &pic);
  // 210 mm / 25.4 * 100 = 826.8, giving 827, and 297 mm gives 1169.3, so 1169. The resolution is
  // stored per metre: 100 / 0.0254 = 3937.
  EXPECT_EQ(pic.w, 827u);
  EXPECT_EQ(pic.h, 1169u);
  EXPECT_EQ(pic.resX, 3937u);
}

TEST(ArtCli, TheSameDateGivesTheSameBytes) {
  Scratch dir;
  CopyDemo(dir);
  ASSERT_EQ(Artwork(dir, "demo a.pdf", "SOURCE_DATE_EPOCH=1766534400").code, 0);
  ASSERT_EQ(Artwork(dir, "demo b.pdf", "SOURCE_DATE_EPOCH=1766534400").code, 0);
  // 86400 seconds later, so exactly one day. The differing bytes show that the date does reach the
  // file.
  ASSERT_EQ(Artwork(dir, "demo c.pdf", "SOURCE_DATE_EPOCH=1766620800").code, 0);
  EXPECT_EQ(Slurp(dir / "a.pdf"), Slurp(dir / "b.pdf"));
  EXPECT_NE(Slurp(dir / "a.pdf"), Slurp(dir / "c.pdf"));
  EXPECT_NE(Sh("pdfinfo " + Q(dir / "a.pdf")).out.find("Wed Dec 24 00:00:00 2025 UTC"), std::string::npos);
}

TEST(ArtCli, AFailedWriteLeavesNoFileOfTheRunAndKeepsTheEarlierOnes) {
  Scratch dir;
  CopyDemo(dir);
  // Into a directory that is not there, or one that cannot be written.
  Result r = Artwork(dir, "demo missing/a.pdf");
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("missing/a.pdf"), std::string::npos) << r.err;
  // Root may write regardless of the mode bits, so this part would not fail as expected there.
  if (::geteuid() != 0) {
    fs::create_directory(dir.dir / "ro");
    ::chmod((dir / "ro").c_str(), 0555);
    r = Artwork(dir, "demo ro/a.svg");
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("ro/a0.svg"), std::string::npos) << r.err;
  }

  // The second of two files fails while it is written: the first is not put in place either.
  std::ofstream(dir / "b0.png") << "earlier 0";
  std::ofstream(dir / "b1.png") << "earlier 1";
  auto s = camt::MakeScheme({{0, 0, kPadRound}, {5, 5, kPadRound}}, {{0, 1, kTrackSide0}});
  ArtOptions o;
  o.dpi = 100;
  // The fault is armed inside this process and would not reach an exporter started by the shell,
  // so WriteArtwork is called directly.
  FileFaultAt(FileOp::Write, 2, rtDiskWrite);
  const std::string why = WriteArtwork(Geometry(*s), o, dir / "b.png");
  FileFaultsOff();
  EXPECT_NE(why.find("b1.png"), std::string::npos) << why;
  EXPECT_EQ(Slurp(dir / "b0.png"), "earlier 0");
  EXPECT_EQ(Slurp(dir / "b1.png"), "earlier 1");
  for (const std::string& f : Files(dir)) EXPECT_EQ(f.find('~'), std::string::npos) << f;
}

}  // namespace
