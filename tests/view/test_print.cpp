// Raster printing on the headless machine: the job's bytes and geometry, the files it touches,
// the failures of those files, and a round trip through prn2png against the screen's tiles.
#include <gtest/gtest.h>

#include <cmath>
#include <png.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "board/board.h"
#include "platform/graph.h"
#include "platform/machine.h"
#include "platform/runtime.h"
#include "quarlin/quarlin.h"
#include "tests/common/scheme_build.h"
#include "tests/common/scratch_dir.h"
#include "tests/tools/png_picture.h"
#include "view/view.h"

namespace fs = std::filesystem;

namespace {

const std::string kHeader =
    "\x1B&k0G\x1B&l8C\x1B&s0C\x1B*p+0Y\x1B*p0X\x1B*t300R\x1B*b0M\x1B*r1A";
const std::string kEnd = "\x1B*rbC\x0C\x0D\x0A";
constexpr float kDots = 11.811024f;

std::string ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// The raster rows of a job file, checked byte for byte: the header, "ESC *b<n>W" with n in
// decimal without leading zeros and n data bytes per row, the end of raster graphics, the page end.
struct Job {
  std::vector<std::string> counts, rows;
  std::string error;  // empty when well formed
};
Job ParseJob(const std::string& s) {
  Job j;
  if (s.compare(0, kHeader.size(), kHeader) != 0) {
    j.error = "header";
    return j;
  }
  size_t i = kHeader.size();
  while (s.compare(i, 3, "\x1B*b") == 0) {
    size_t k = i + 3;
    while (k < s.size() && isdigit(static_cast<unsigned char>(s[k]))) ++k;
    const std::string count = s.substr(i + 3, k - i - 3);
    if (count.empty() || k >= s.size() || s[k] != 'W' || std::to_string(std::stoul(count)) != count) {
      j.error = "row at " + std::to_string(i);
      return j;
    }
    const size_t n = std::stoul(count);
    if (s.size() - (k + 1) < n) {
      j.error = "row cut at " + std::to_string(i);
      return j;
    }
    j.counts.push_back(count);
    j.rows.push_back(s.substr(k + 1, n));
    i = k + 1 + n;
  }
  if (s.substr(i) != kEnd) j.error = "end at " + std::to_string(i);
  return j;
}

bool Black(const std::string& row, size_t x) {
  return x / 8 < row.size() && (static_cast<uint8_t>(row[x / 8]) & (0x80 >> (x % 8))) != 0;
}

// A 1-bit grey PNG as a grid of black dots (false when it is not one bit deep).
bool ReadBlackDots(const std::string& path, std::vector<std::vector<bool>>& dots) {
  pngtest::Picture pic;
  if (!pngtest::ReadPicture(path, pic)) return false;
  dots.assign(pic.h, std::vector<bool>(pic.w));
  const bool oneBit = pic.depth == 1;
  for (png_uint_32 y = 0; oneBit && y < pic.h; ++y)
    for (png_uint_32 x = 0; x < pic.w; ++x) dots[y][x] = pic.black(x, y);
  return oneBit;
}

class PrintTest : public ::testing::Test {
 protected:
  kit::ScratchDir scratch{"print", true};  // the working directory while the test runs
  long W = 0, H = 0, p = 0;

  void SetUp() override {
    ASSERT_TRUE(scratch.ok());
    MachineReset();
    MachineStart(&kHeadlessHost);
    ql = QuarlinState{};
    rt.ExitProc = nullptr;
    InitQuarlin();
    ResetView();
    bd = BoardState{};
    EmptyModel();
    FileFaultsOff();
  }
  void TearDown() override {
    FileFaultsOff();
    CloseGraph();
    rt.ExitProc = nullptr;
  }
  void ResetView(uint16_t x2 = 0, uint16_t y2 = 0) {
    vw = ViewState{};
    SetWorkRect(x2 ? x2 : GetMaxX() - 150, y2 ? y2 : GetMaxY() - 150);
    W = vw.x2work - 41;
    H = vw.y2work - 41;
    p = W / 8;
  }
  Job PrintedJob() {
    PrintJob();
    return ParseJob(ReadAll("lp.prn"));
  }
};

TEST_F(PrintTest, SinglePadIsOneTileWithThePadWholeInsideTheMargin) {
  ASSERT_EQ(vw.x2work, 873);
  ASSERT_EQ(vw.y2work, 617);
  kit::AddPad({12.5f, 7.5f, kPadRound});
  SetOrigin(2.5f, 5.0f);
  SetScale(20.0f, 20.0f);
  SetVisual(true, false);

  const Job j = PrintedJob();
  ASSERT_EQ(j.error, "");
  ASSERT_EQ(j.rows.size(), 576u);
  for (size_t y = 0; y < j.rows.size(); ++y) {
    ASSERT_EQ(j.counts[y], "104") << y;
    ASSERT_EQ(j.rows[y].size(), 104u) << y;
  }
  // The print starts 2.35 mm (the largest pad and a grid step) before the pad, down to 2.5 mm:
  // at (10, 5), so the centre is 2.5 mm in, dot 29 (29.5 dots from the unsampled corner). Radius
  // 10 dots, drill hole 2 dots: the whole disc prints, with the cross of the selected pad.
  constexpr size_t c = 29;
  EXPECT_FALSE(Black(j.rows[c], c)) << "drill hole";
  for (const auto& [dx, dy] : {std::pair{8, 0}, {-8, 0}, {0, 8}, {0, -8}, {5, 5}, {-5, -5}})
    EXPECT_TRUE(Black(j.rows[c + dy], c + dx)) << dx << "," << dy;
  for (size_t y = 0; y < j.rows.size(); ++y) {
    for (size_t x = 0; x < 832; ++x) {
      const long ex = static_cast<long>(x) - static_cast<long>(c), ey = static_cast<long>(y) - static_cast<long>(c);
      if (std::abs(ex) <= 12 && std::abs(ey) <= 12) continue;  // the pad and its selection cross
      ASSERT_FALSE(Black(j.rows[y], x)) << "only the pad prints: " << x << "," << y;
    }
  }
  EXPECT_EQ(vw.TopX, 2.5f);
  EXPECT_EQ(vw.TopY, 5.0f);
  EXPECT_EQ(vw.PixPerMMX, 20.0f);
  EXPECT_EQ(vw.PixPerMMY, 20.0f);
  EXPECT_TRUE(vw.VisualF);
  EXPECT_FALSE(vw.VisualS);
  EXPECT_FALSE(fs::exists(fs::symlink_status("kelmo.tmp")));
}

// What prints black, by what it is: everything drawn in middle grey or brighter. One tile whose
// origin lies the pads' margin before the pad at (0, 0), at (-2.5, -2.5); the dot of board point
// (x, y) is ((x + 2.5) * dots - 1, (y + 2.5) * dots - 1).
struct Dots {
  const Job& j;
  static long At(float v) { return std::lround((v + 2.5f) * kDots) - 1; }
  int black(float x1, float y1, float x2, float y2) const {  // black dots in a board rectangle
    int n = 0;
    for (long r = At(y1); r <= At(y2); ++r)
      for (long c = At(x1); c <= At(x2); ++c)
        n += r >= 0 && static_cast<size_t>(r) < j.rows.size() && Black(j.rows[r], static_cast<size_t>(c));
    return n;
  }
  int all(float x1, float y1, float x2, float y2) const {
    return static_cast<int>((std::lround(y2 * kDots) - std::lround(y1 * kDots) + 1) *
                            (std::lround(x2 * kDots) - std::lround(x1 * kDots) + 1));
  }
};

TEST_F(PrintTest, GreyAndColouredMarksPrintBlack) {
  using kit::AddPad;
  AddPad({0, 0, kPadRound});
  const uint16_t a = AddPad({5, 10, kPadRound}), b = AddPad({45, 10, kPadRound});
  const uint16_t d0 = AddPad({10, 30, kPadPoint0}), d1 = AddPad({20, 30, kPadPoint0});
  // Fill points have small circles: their crosses show beyond them.
  const uint16_t red = AddPad({30, 30, kPadFill0}), yellow = AddPad({40, 40, kPadFill1});
  kit::AddTrack({a, b, kTrackNeutral});
  kit::AddDetail({d0, d1});
  SetSelectPin(red);
  SetGroupFlag(yellow, true);
  const Job j = PrintedJob();
  ASSERT_EQ(j.error, "");
  const Dots d{j};
  EXPECT_GT(d.black(24, 9.9f, 26, 10.1f), 10) << "neutral connection";
  EXPECT_GT(d.black(13, 29.7f, 17, 29.9f), 5) << "detail frame, top edge";
  EXPECT_EQ(d.black(12, 30.6f, 18, 31.5f), 0) << "nothing but the frame";
  // The crosses' arms, 0.4 to 0.65 mm out along a diagonal, beyond the fill point's circle.
  EXPECT_GT(d.black(30.4f, 30.4f, 30.65f, 30.65f), 0) << "red cross";
  EXPECT_GT(d.black(40.4f, 40.4f, 40.65f, 40.65f), 0) << "yellow cross";
  EXPECT_EQ(d.black(2, 2, 4, 4), 0) << "the grid prints white";
}

TEST_F(PrintTest, DetailFillingPrintsTheFilledFramesAndTheHatch) {
  using kit::AddPad;
  AddPad({0, 0, kPadRound});
  // A closed side-0 outline of four points around a fill point: flooded and hatched.
  const uint16_t c[4] = {AddPad({10, 10, kPadPoint0}), AddPad({30, 10, kPadPoint0}),
                         AddPad({30, 25, kPadPoint0}), AddPad({10, 25, kPadPoint0})};
  AddPad({20, 17.5f, kPadFill0});
  for (int i = 0; i < 4; ++i) kit::AddTrack({c[i], c[(i + 1) % 4], kTrackSide0});
  // A detail of two points whose box is filled with the interleave pattern.
  kit::AddDetail({AddPad({40, 10, kPadPoint0}), AddPad({52, 22, kPadPoint0})});
  SetDetFill(true);
  const Job j = PrintedJob();
  ASSERT_EQ(j.error, "");
  const Dots d{j};
  const int hatch = d.black(12, 12, 18, 16), hatchAll = d.all(12, 12, 18, 16);
  EXPECT_GT(hatch, hatchAll / 10) << "the hatch prints";
  EXPECT_LT(hatch, hatchAll * 9 / 10) << "a hatch, not a solid fill";
  const int box = d.black(43, 13, 49, 19), boxAll = d.all(43, 13, 49, 19);
  EXPECT_GT(box, boxAll / 4) << "the filled detail box prints";
  EXPECT_LT(box, boxAll * 3 / 4) << "in its pattern";
  EXPECT_EQ(d.black(55, 2, 60, 8), 0) << "outside both, white";
}

TEST_F(PrintTest, TilesAreAddedWhileTheNextOriginReachesTheLastPad) {
  // Origins advance by 831 / 11.811024 = 70.358 mm across and 575 / 11.811024 = 48.683 mm down,
  // from -2.5 (the pads' margin of 2.35 mm before the pad at 0, down to 2.5 mm), and the last
  // position covered is the margin beyond the last pad: a second tile across from x = 65.51 on.
  struct Case {
    float x, y;
    size_t across, down;
  } cases[] = {
      {65.5f, 0, 1, 1}, {65.51f, 0, 2, 1},  {0, 43.83f, 1, 1},
      {0, 43.84f, 1, 2}, {135.95f, 0, 3, 1}, {65.51f, 43.84f, 2, 2},
  };
  for (const Case& c : cases) {
    bd = BoardState{};
    EmptyModel();
    kit::AddPad({0, 0, kPadRound});
    kit::AddPad({c.x, c.y, kPadSquare});
    const Job j = PrintedJob();
    ASSERT_EQ(j.error, "") << c.x << "," << c.y;
    EXPECT_EQ(j.rows.size(), c.down * 576) << c.x << "," << c.y;
    const std::string count = std::to_string(c.across * 104);
    for (size_t y = 0; y < j.rows.size(); ++y) ASSERT_EQ(j.counts[y], count) << c.x << "," << c.y;
  }
}

TEST_F(PrintTest, OldFilesAreReplacedAndAPlantedLinkIsNotFollowed) {
  kit::AddPad({10, 10, kPadRound});
  enum { Junk, LinkToFile, DanglingLink, JobLinkToFile, JobLinkToDevice } setups[] = {
      Junk, LinkToFile, DanglingLink, JobLinkToFile, JobLinkToDevice};
  for (const auto s : setups) {
    fs::remove("lp.prn");
    std::ofstream("victim", std::ios::binary) << "keep me";
    if (s == JobLinkToFile) fs::create_symlink("victim", "lp.prn");
    if (s == JobLinkToDevice) fs::create_symlink("/dev/null", "lp.prn");
    if (s != JobLinkToFile && s != JobLinkToDevice)
      std::ofstream("lp.prn", std::ios::binary) << std::string(200000, 'x');
    if (s == Junk) std::ofstream("kelmo.tmp", std::ios::binary) << std::string(5000, 'y');
    if (s == LinkToFile) fs::create_symlink("victim", "kelmo.tmp");
    if (s == DanglingLink) fs::create_symlink("absent", "kelmo.tmp");

    const Job j = PrintedJob();
    EXPECT_EQ(j.error, "") << s;
    EXPECT_EQ(j.rows.size(), 576u) << s;
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status("lp.prn"))) << s << ": the link is replaced";
    EXPECT_FALSE(fs::exists(fs::symlink_status("kelmo.tmp"))) << s;
    EXPECT_TRUE(ReadAll("victim") == "keep me") << s << ": written through a link";
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
    EXPECT_FALSE(fs::exists("absent")) << s;
  }
}

// A board wider or taller than a metre (a stray pad) asks in the message strip first, naming the
// size and the pad farthest out: Enter prints, any other key leaves the last job as it was.
TEST_F(PrintTest, ABoardOverAMetreAsksFirstEnterPrintsAnyOtherKeyCancels) {
  kit::AddPad({0, 0, kPadRound});
  kit::AddPad({10, 10, kPadRound});
  kit::AddPad({1200, 0, kPadRound});  // the stray one
  float sx, sy, mx, my;
  MaxMinSearch(sx, sy, mx, my, true);
  auto mm = [](double v) { return std::to_string(std::lround(v)); };
  const std::string question = Esc('4') + Cp866("Печать ") + mm(double(mx) - sx) + " x " + mm(double(my) - sy) +
                               Cp866(" мм, дальняя площадка 2 (1200, 0): Enter - печатать, другая клавиша - нет");
  // The strips shown to the host, as pixels.
  const int top = GetMaxY() - 110, bottom = GetMaxY() - 94, right = GetMaxX() - 350;
  std::vector<std::string> shown;
  HeadlessOnPresent([&](const uint8_t* fb, int, int, const uint32_t*) {
    std::string strip;
    for (int y = top; y <= bottom; ++y) strip.append(reinterpret_cast<const char*>(fb) + y * kVideoW + 20, right - 19);
    shown.push_back(strip);
  });
  ShowMessage(question);
  const std::string asked = shown.back();
  ShowMessage(Esc('3') + Cp866("Печать отменена"));
  const std::string cancelled = shown.back();
  ReleaseMessage();

  for (const char* key : {"x", "Esc", "Space", "Enter"}) {
    SCOPED_TRACE(key);
    std::ofstream("lp.prn", std::ios::binary) << "the last job";
    shown.clear();
    HeadlessSetScript(std::string("key ") + key + "\nwait 600000\n");
    EXPECT_NO_THROW(PrintJob());
    ReleaseMessage();
    EXPECT_NE(std::find(shown.begin(), shown.end(), asked), shown.end()) << "the question was not shown";
    if (std::string(key) == "Enter") {
      const Job j = ParseJob(ReadAll("lp.prn"));
      EXPECT_EQ(j.error, "");
      EXPECT_EQ(j.rows.size(), 576u);
    } else {
      EXPECT_EQ(ReadAll("lp.prn"), "the last job");
      EXPECT_NE(std::find(shown.begin(), shown.end(), cancelled), shown.end()) << "the cancel was not told";
      EXPECT_EQ(vw.PixPerMMX, 10.0f);
    }
  }
  HeadlessOnPresent({});
}

TEST_F(PrintTest, SchemeWithoutPadsGivesAJobWithoutRows) {
  std::ofstream("lp.prn") << "old job";
  SetOrigin(5.0f, 7.5f);
  PrintJob();
  EXPECT_EQ(ReadAll("lp.prn"), kHeader + kEnd);
  EXPECT_FALSE(fs::exists(fs::symlink_status("kelmo.tmp")));
  EXPECT_EQ(vw.TopX, 5.0f);
  EXPECT_EQ(vw.TopY, 7.5f);
  EXPECT_EQ(vw.PixPerMMX, 10.0f);
}

TEST_F(PrintTest, BoardBeyondThePrintableSizeIsRefusedWithoutEndingOrWriting) {
  // A raster row holds at most 32767 bytes: 315 tiles of 104 bytes across on this screen, about
  // 22.16 m. Downwards there is no such limit; only a board on which the tile origin stops
  // advancing (an infinite coordinate) cannot be printed.
  struct Case {
    float x, y;
    bool fits;
  } cases[] = {{2800.0f, 0, true},   {0, 2800.0f, true},   {22000.0f, 0, true},
               {22200.0f, 0, false}, {0, 30000.0f, true},  {std::numeric_limits<float>::infinity(), 0, false},
               {0, std::numeric_limits<float>::infinity(), false}};
  for (const Case& c : cases) {
    ResetView();
    bd = BoardState{};
    EmptyModel();
    kit::AddPad({0, 0, kPadRound});
    kit::AddPad({c.x, c.y, kPadRound});
    fs::remove("lp.prn");
    EXPECT_EQ(PrintFits(), c.fits) << c.x << "," << c.y;
    if (c.fits) continue;  // printing it is the other tests' business
    EXPECT_NO_THROW(PrintJob()) << c.x << "," << c.y;
    EXPECT_FALSE(fs::exists("lp.prn")) << c.x << "," << c.y;
    EXPECT_FALSE(fs::exists(fs::symlink_status("kelmo.tmp")));
    EXPECT_EQ(vw.PixPerMMX, 10.0f);
    EXPECT_TRUE(vw.VisualF && vw.VisualS);
    // Print itself, handed such a board, ends with a range error before it writes anything.
    DosFile lst;
    ASSERT_EQ(FCreate(lst, "lp.prn"), 0);
    int got = 0;
    try {
      Print(lst);
    } catch (const RunError& e) {
      got = e.code;
    }
    FClose(lst);
    EXPECT_EQ(got, rtRangeCheck);
    EXPECT_EQ(ReadAll("lp.prn"), "");
  }
}

// A print that fails on its files stops there: the job of the print before stays as it was (or
// the directory the user has under its name), no new job nor the row store is left; the error's text
// goes to the log, the view is as before, and the editor goes on.
TEST_F(PrintTest, FileFailuresLeaveNoJobNorStoreAndTheEditorGoesOn) {
  struct Case {
    const char* what;
    const char* dirName;  // a directory planted under this name, or none
    FileOp op;
    int k, code;
  } cases[] = {
      {"job name taken by a directory", "lp.prn", FileOp::Create, 0, rtAccessDenied},
      {"store name taken by a directory", "kelmo.tmp", FileOp::Create, 0, rtAccessDenied},
      {"creating the store", nullptr, FileOp::Create, 2, rtWriteProtected},
      {"writing the header", nullptr, FileOp::Write, 1, rtDiskWrite},
      {"writing a tile row", nullptr, FileOp::Write, 2, rtDiskWrite},
      {"closing the filled store", nullptr, FileOp::Close, 1, rtDiskWrite},
      {"opening the store to read", nullptr, FileOp::Open, 1, rtFileNotFound},
      {"reading a tile row", nullptr, FileOp::Read, 1, rtDiskRead},
      {"writing a raster row", nullptr, FileOp::Write, 2 + 576, rtDiskWrite},
      {"closing the read store", nullptr, FileOp::Close, 2, rtDiskRead},
      {"closing the job", nullptr, FileOp::Close, 3, rtDiskWrite},
  };
  kit::AddPad({10, 10, kPadRound});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ResetView();
    SetVisual(true, false);
    SetOrigin(5, 2.5f);
    fs::remove("Quarlin.log");
    if (c.dirName != nullptr) fs::create_directory(c.dirName);
    const bool jobIsDir = c.dirName != nullptr && std::string(c.dirName) == "lp.prn";
    if (!jobIsDir) std::ofstream("lp.prn", std::ios::binary) << "the last job";
    FileFaultAt(c.op, c.k, c.code);
    EXPECT_NO_THROW(PrintJob());
    FileFaultsOff();
    EXPECT_EQ(fs::exists(fs::symlink_status("kelmo.tmp")), !jobIsDir && c.dirName != nullptr);
    if (jobIsDir) EXPECT_TRUE(fs::is_directory("lp.prn"));
    else EXPECT_EQ(ReadAll("lp.prn"), "the last job");
    for (const auto& e : fs::directory_iterator("."))
      EXPECT_EQ(e.path().filename().string().find(".tmp~"), std::string::npos) << e.path();
    const std::string log = ReadAll("Quarlin.log");
    EXPECT_NE(log.find(Utf8(Cp866("Печать не выполнена: ") + ErrMsg(c.code)) + ", код " +
                       std::to_string(c.code)),
              std::string::npos)
        << log;
    EXPECT_EQ(vw.PixPerMMX, 10.0f);
    EXPECT_EQ(vw.TopX, 5.0f);
    EXPECT_EQ(vw.TopY, 2.5f);
    EXPECT_TRUE(vw.VisualF && !vw.VisualS);
    fs::remove_all("lp.prn");
    fs::remove_all("kelmo.tmp");
  }
  // And the next print goes through.
  EXPECT_EQ(PrintedJob().error, "");
}

TEST_F(PrintTest, JobShowsTheScreenTilesDotForDot) {
  // A small work rectangle: 159 x 109 pixel tiles, 19 bytes a row (7 columns not printed).
  ResetView(200, 150);
  ASSERT_EQ(p, 19);
  const float xs[] = {3.0f, 9.5f, 14.2f, 21.7f, 27.0f, 33.3f};
  const float ys[] = {2.0f, 8.8f, 15.1f, 22.4f};
  const PadKind kinds[] = {kPadRound,  kPadPoint0,     kPadSquare,
                           kPadPoint1, kPadRoundLarge, kPadSquareLarge};
  int n = 0;
  for (const float y : ys) {
    for (const float x : xs) kit::AddPad({x, y, kinds[n++ % 6]});
  }
  for (uint16_t i = 0; i + 7 < n; i += 3) {
    const TrackCode codes[] = {kTrackSide0, kTrackSide1, kTrackNeutral};
    ASSERT_TRUE(AddLine(TOnceLines{i, static_cast<uint16_t>(i + 7), codes[i % 3]}));
  }
  SetSelectPin(4);
  SetGroupFlag(9, true);
  SetVisual(false, true);  // the job shows both sides anyway

  // The expected picture: each tile drawn on the screen at its origin and put in its place.
  // From the pads' margin (1.1 + 1.25 mm) before the smallest coordinates, down to 2.5 mm, to the
  // margin beyond the largest.
  float minX, minY, maxX, maxY;
  MaxMinSearch(minX, minY, maxX, maxY, true);
  minX = 2.5f * static_cast<float>(std::floor((minX - 2.35) / 2.5));
  minY = 2.5f * static_cast<float>(std::floor((minY - 2.35) / 2.5));
  maxX = static_cast<float>(maxX + 2.35);
  maxY = static_cast<float>(maxY + 2.35);
  auto next = [](float t, long span) {
    return static_cast<float>(static_cast<long double>(t) + static_cast<long double>(span) / kDots);
  };
  std::vector<float> ox, oy;
  for (float t = minX; ox.empty() || t <= maxX; t = next(t, W - 1)) ox.push_back(t);
  for (float t = minY; oy.empty() || t <= maxY; t = next(t, H - 1)) oy.push_back(t);
  ASSERT_GE(ox.size(), 3u);
  ASSERT_GE(oy.size(), 3u);
  const size_t width = ox.size() * p * 8, height = oy.size() * H;
  std::vector<std::vector<bool>> want(height, std::vector<bool>(width));
  MouseOff();
  SetVisual(true, true);
  SetScale(kDots, kDots);
  const int half = GetMaxColor() >> 1;
  for (size_t r = 0; r < oy.size(); ++r) {
    for (size_t c = 0; c < ox.size(); ++c) {
      SetOrigin(ox[c], oy[r]);
      OutScreen();
      for (long y = 0; y < H; ++y) {
        for (long x = 0; x < p * 8; ++x) want[r * H + y][c * p * 8 + x] = GetPixel(41 + x, 41 + y) >= half;
      }
    }
  }
  MouseOn();
  ResetView(200, 150);
  SetVisual(false, true);

  PrintJob();
  const std::string cmd = "'" KELMO_BINARY_DIR "/bin/prn2png' lp.prn job.png";
  const int st = std::system(cmd.c_str());
  ASSERT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0);
  std::vector<std::vector<bool>> got;
  ASSERT_TRUE(ReadBlackDots("job.png", got));
  ASSERT_EQ(got.size(), height);
  ASSERT_EQ(got[0].size(), width);
  size_t wrong = 0, blacks = 0;
  std::string first;
  for (size_t y = 0; y < height; ++y) {
    for (size_t x = 0; x < width; ++x) {
      blacks += want[y][x];
      if (got[y][x] != want[y][x] && wrong++ == 0) first = std::to_string(x) + "," + std::to_string(y);
    }
  }
  EXPECT_EQ(wrong, 0u) << "first at " << first;
  EXPECT_GT(blacks, 1000u) << "the board shows";
  EXPECT_FALSE(vw.VisualF);
  EXPECT_TRUE(vw.VisualS);
}

}  // namespace

namespace {

// The outermost pads print whole, in prn2png's picture too: the largest square pads at the four
// corners of a board from (0, 0) to (30, 20) mm, each a full 2.2 mm square, with the margin
// before them white.
TEST_F(PrintTest, OutermostPadsPrintWholeWithTheMarginAroundThem) {
  const float xs[] = {0, 30}, ys[] = {0, 20};
  for (float y : ys)
    for (float x : xs) kit::AddPad({x, y, kPadSquareLarge});
  SetSelectPin(NoPin);
  PrintJob();
  const std::string cmd = "'" KELMO_BINARY_DIR "/bin/prn2png' lp.prn whole.png";
  const int st = std::system(cmd.c_str());
  ASSERT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0);
  std::vector<std::vector<bool>> dots;
  ASSERT_TRUE(ReadBlackDots("whole.png", dots));
  auto black = [&](long x1, long y1, long x2, long y2) {
    long n = 0;
    for (long y = y1; y <= y2; ++y)
      for (long x = x1; x <= x2; ++x)
        n += y >= 0 && x >= 0 && static_cast<size_t>(y) < dots.size() &&
             static_cast<size_t>(x) < dots[0].size() && dots[static_cast<size_t>(y)][static_cast<size_t>(x)];
    return n;
  };
  // The print starts at (-2.5, -2.5): board v is dot (v + 2.5) * 11.811 - 1.
  auto dot = [](float v) { return std::lround((v + 2.5f) * kDots) - 1; };
  for (float y : ys)
    for (float x : xs) {
      const long cx = dot(x), cy = dot(y);
      // 1.1 mm is 13 dots: the square less its drill hole (0.2 mm, about 13 dots) is black.
      EXPECT_GE(black(cx - 12, cy - 12, cx + 12, cy + 12), 25 * 25 - 20) << x << "," << y;
    }
  // Before the left and top pads: the margin (a grid step, 1.25 mm) is white.
  EXPECT_EQ(black(0, 0, dot(-1.15f), static_cast<long>(dots.size()) - 1), 0);
  EXPECT_EQ(black(0, 0, static_cast<long>(dots[0].size()) - 1, dot(-1.15f)), 0);
}

}  // namespace
