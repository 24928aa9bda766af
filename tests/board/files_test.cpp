// The three record files: exact layout, round trips, the origin, the old detail layout, damaged
// files and a failing save.
#include <cmath>
#include <limits>
#include <optional>
#include <random>

#include "board_fixture.h"

namespace {

using Files = BoardTest;
constexpr size_t kCurRecSize = 125, kOldRecSize = 85;

float FromBits(uint32_t u) {
  float f;
  std::memcpy(&f, &u, 4);
  return f;
}
std::string Hex(const std::string& s) {
  std::string o;
  for (unsigned char c : s) {
    static const char* d = "0123456789ABCDEF";
    o += d[c >> 4];
    o += d[c & 15];
    o += ' ';
  }
  return o;
}

TEST_F(Files, SaveWritesTheExactRecordsAndLoadReadsThemBackBitForBit) {
  SetPads({{1.0f, -2.5f, kPadRound},
           {-0.0f, 1e-40f, OddKind(9)},  // a kind the editor never makes is kept
           {std::numeric_limits<float>::max(), -std::numeric_limits<float>::min(), kPadFill0},
           {FromBits(0x3F800001), FromBits(0x80000001), kPadPoint1}});
  bd.pin[4].x = 123.5f;  // the sentinel's other fields go out as they are
  SetTracks({{1, 3, kTrackSide0}, {2, 2, kTrackNeutral}, {0, 3, OddCode(3)}});
  AddDetail({0, 1, 2}, Cp866("Резистор R1 10 кОм"), 0x1234);
  AddDetail({3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3,
             0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 1},
            std::string(42, '\xAE'));
  bd.det[0].rem.ch[30] = 0x55;  // behind the comment's length
  ASSERT_EQ(SaveAll(), 0);
  EXPECT_EQ(Listing(), (std::vector<std::string>{"t.det", "t.lin", "t.pin"}));
  const std::string pin = Slurp("t.pin"), lin = Slurp("t.lin"), det = Slurp("t.det");
  ASSERT_EQ(pin.size(), 5u * 9);
  ASSERT_EQ(lin.size(), 4u * 5);
  ASSERT_EQ(det.size(), 3u * 125);
  EXPECT_EQ(Hex(pin.substr(0, 9)), "00 00 80 3F 00 00 20 C0 01 ");
  EXPECT_EQ(Hex(pin.substr(36, 9)), "00 00 F7 42 00 00 00 00 00 ");
  EXPECT_EQ(Hex(lin.substr(0, 5)), "01 00 03 00 02 ");
  EXPECT_EQ(Hex(det.substr(0, 10)), "00 00 01 00 02 00 FF FF 34 12 ");
  EXPECT_EQ(det.substr(82, 1 + 18), "\x12" + Cp866("Резистор R1 10 кОм"));
  EXPECT_EQ(det[83 + 30], '\x55');
  EXPECT_EQ(Hex(det.substr(250, 2)), "FF FF ");

  const BoardState saved = bd;
  bd = BoardState{};
  SetName("t");
  float tx = -1, ty = -1;
  ASSERT_FALSE(LoadAll(tx, ty));
  EXPECT_TRUE(SameSlots(saved.pin, bd.pin, 4));
  EXPECT_TRUE(SameSlots(saved.lines, bd.lines, 3));
  EXPECT_TRUE(SameSlots(saved.det, bd.det, 2));
  EXPECT_EQ(tx, 0.0f);  // the smallest x is -0.0
  EXPECT_EQ(ty, -2.5f);
  ASSERT_EQ(SaveAll(), 0);  // and out again unchanged
  EXPECT_EQ(Slurp("t.pin"), pin);
  EXPECT_EQ(Slurp("t.lin"), lin);
  EXPECT_EQ(Slurp("t.det"), det);
}

TEST_F(Files, NoFilesGiveAnEmptyBoardAndSaveWritesTheSentinels) {
  bd.pin[0].p = kPadSquare;
  bd.lines[0].p = kTrackSide0;
  bd.det[0].pin[0] = 0;
  float tx = 0, ty = 0;
  ASSERT_FALSE(LoadAll(tx, ty));
  EXPECT_EQ(PinCount(), 0);
  EXPECT_EQ(LineCount(), 0);
  EXPECT_EQ(DetCount(), 0);
  EXPECT_EQ(tx, 0.0f);
  EXPECT_EQ(ty, 0.0f);
  EXPECT_TRUE(Listing().empty());
  ASSERT_EQ(SaveAll(), 0);
  EXPECT_EQ(Listing(), (std::vector<std::string>{"t.det", "t.lin", "t.pin"}));
  EXPECT_EQ(Slurp("t.pin").size(), 9u);
  EXPECT_EQ(Slurp("t.lin").size(), 5u);
  EXPECT_EQ(Slurp("t.det").size(), 125u);
}

TEST_F(Files, OriginSnapsToTwoAndAHalfMillimetresHalfToEven) {
  const float cases[][2] = {{3.7f, 2.5f},   {1.25f, 0.0f}, {3.75f, 5.0f}, {6.25f, 5.0f},
                            {8.75f, 10.0f}, {1000, 0},     {0, 0},        {-1.3f, -2.5f},
                            {12.4f, 12.5f}, {999.9f, 1000}, {-1.25f, 0},   {-3.75f, -5}};
  for (const auto& c : cases) EXPECT_EQ(SnapOrigin(c[0]), c[1]) << c[0];

  Spit("t.pin", PinRec(5, 1000, 1) + PinRec(3.7f, 1000.5f, 2) + PinRec(20, 1.25f, 1) +
                    PinRec(0, 0, 0));
  Spit("t.lin", LineRec(0, 0, 0));
  Spit("t.det", DetRec({NoPin}, 41));
  LoadedScheme got = LoadScheme("t");
  ASSERT_FALSE(got.fault);
  EXPECT_EQ(got.minX, 3.7f);
  EXPECT_EQ(got.minY, 1.25f);
  Spit("t.pin", PinRec(1000, 5, 1) + PinRec(1500, 7, 1) + PinRec(0, 0, 0));
  got = LoadScheme("t");
  ASSERT_FALSE(got.fault);
  EXPECT_EQ(SnapOrigin(got.minX), 0.0f);
  EXPECT_EQ(SnapOrigin(got.minY), 5.0f);
}

TEST_F(Files, RecordsBehindTheSentinelsAreIgnored) {
  // The pad sentinel's coordinates are junk too, and a comment length above 42 reads as 42.
  Spit("t.pin", PinRec(10, 10, 1) + PinRec(12.5f, 10, 3) + PinRec(NAN, INFINITY, 0) +
                    PinRec(NAN, 0, 5));
  Spit("t.lin", LineRec(0, 1, 2) + LineRec(0, 0, 0) + LineRec(9, 9, 4));
  std::string d0 = DetRec({1, 0}, 41, std::string(42, 'x'));
  d0[82] = static_cast<char>(200);
  Spit("t.det", d0 + DetRec({NoPin}, 41) + DetRec({7, 7}, 41) + "cut");
  ASSERT_FALSE(LoadAll());
  EXPECT_EQ(PinCount(), 2);
  EXPECT_EQ(LineCount(), 1);
  ASSERT_EQ(DetCount(), 1);
  EXPECT_EQ(bd.det[0].rem.len, 42);
  EXPECT_FALSE(LoadScheme("t").oldDetLayout);

  // A pad file holding only its sentinel still has its other files read.
  Spit("t.pin", PinRec(0, 0, 0));
  Spit("t.lin", LineRec(0, 0, 0));
  Spit("t.det", DetRec({NoPin}, 41));
  float tx = 7, ty = 7;
  ASSERT_FALSE(LoadAll(tx, ty));
  EXPECT_EQ(tx, 0.0f);
  EXPECT_EQ(ty, 0.0f);
  EXPECT_EQ(LineCount(), 0);
  EXPECT_EQ(DetCount(), 0);
}

TEST_F(Files, OldDetailLayoutIsReadAndSavedInTheCurrentOne) {
  bd.pin[0].p = kPadEnd;
  for (int i = 0; i < 25; ++i) ASSERT_TRUE(AddPin(TOncePin{static_cast<float>(i), 0, kPadRound}));
  ASSERT_EQ(SaveAll(), 0);
  std::vector<uint16_t> twenty;
  for (uint16_t i = 0; i < 20; ++i) twenty.push_back(i);
  const std::string dd1 = Cp866("Микросхема DD1 К155ЛА3");
  Spit("t.det", DetRec(twenty, 21, dd1, 0) + DetRec({20, 21, 24}, 21, "R1", 0) +
                    DetRec({NoPin}, 21));
  bd = BoardState{};
  SetName("t");
  const LoadedScheme got = LoadScheme("t");
  ASSERT_FALSE(got.fault) << Utf8(got.fault.text);
  EXPECT_TRUE(got.oldDetLayout);  // read as 125-byte records it lists comment bytes as pads
  static_cast<Scheme&>(bd) = got.scheme;
  ASSERT_EQ(DetCount(), 2);
  for (int j = 0; j < 20; ++j) EXPECT_EQ(bd.det[0].pin[j], j);
  EXPECT_EQ(bd.det[0].pin[20], NoPin);
  EXPECT_EQ(bd.det[0].rem.str(), dd1);
  EXPECT_EQ(bd.det[1].pin[2], 24);
  EXPECT_EQ(bd.det[1].pin[3], NoPin);
  EXPECT_EQ(bd.det[1].rem.str(), "R1");
  ASSERT_EQ(SaveAll(), 0);
  EXPECT_EQ(Slurp("t.det").size(), 3u * 125);
  const LoadedScheme again = LoadScheme("t");
  ASSERT_FALSE(again.fault);
  EXPECT_FALSE(again.oldDetLayout);
  EXPECT_EQ(again.scheme.det[0].rem.str(), dd1);
}

// A detail file that reads soundly in both layouts is taken in the current one, whatever lies
// behind its sentinel and however well the file's size fits the old records. The file is what a
// save writes after an old scheme was converted (one detail of 20 pads with a short comment,
// FFFFh behind every terminator), plus 5 trailing bytes: 255 bytes, three whole old records,
// which read in the old layout give the comment 40 filler characters and a second detail of pad
// 0 twenty times.
TEST_F(Files, AFileSoundInBothLayoutsIsReadInTheCurrentOne) {
  std::string pins;
  for (int i = 0; i < 25; ++i) pins += PinRec(static_cast<float>(i), 0, kPadRound);
  Spit("t.pin", pins + PinRec(0, 0, 0));
  Spit("t.lin", LineRec(0, 0, 0));
  std::vector<uint16_t> twenty;
  for (uint16_t i = 0; i < 20; ++i) twenty.push_back(i);
  const std::string file = DetRec(twenty, 41, "R1") + DetRec({NoPin}, 41);
  for (const std::string& tail : {std::string(), std::string(5, '\0'), std::string(85, '\0')}) {
    SCOPED_TRACE(std::to_string(tail.size()) + " bytes behind the sentinel");
    Spit("t.det", file + tail);
    const LoadedScheme got = LoadScheme("t");
    ASSERT_FALSE(got.fault) << Utf8(got.fault.text);
    EXPECT_FALSE(got.oldDetLayout);
    EXPECT_EQ(got.scheme.det[0].rem.str(), "R1");
    for (int j = 0; j < 20; ++j) EXPECT_EQ(got.scheme.det[0].pin[j], j);
    EXPECT_EQ(got.scheme.det[0].pin[20], NoPin);
    EXPECT_EQ(got.scheme.det[1].pin[0], NoPin);
  }
}

// Detail files of many shapes, in both layouts: the number of details, of pads in each, of pads on
// the board, the comments and what lies behind terminators and comment lengths (zeros, FFFFh,
// text) all vary. Many old files read as 125-byte records reach a record that begins with FFFFh
// before anything is wrong: those are taken as current files with the details before that record,
// as the current layout is taken whenever it reads soundly. Every other file comes through in its
// own layout, whole.
TEST_F(Files, DetailFilesOfManyShapesAreReadInTheirOwnLayout) {
  std::mt19937 rng(1225);
  auto uni = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  int oldRead = 0, curRead = 0, earlySentinels = 0;
  for (int round = 0; round < 400; ++round) {
    const bool old = round % 2 == 0;
    const int entries = old ? 21 : 41;
    const int pads = uni(1, 4) == 1 ? uni(1, 40) : uni(40, MaxPin);
    const int dets = uni(0, 3) == 0 ? uni(0, 3) : uni(1, old ? 60 : 200);
    const int behind = uni(0, 2);  // what fills behind the terminator: FFFFh, 0, random
    std::string file;
    std::vector<std::vector<uint16_t>> lists;
    std::vector<std::string> rems;
    for (int d = 0; d < dets; ++d) {
      std::vector<uint16_t> l(static_cast<size_t>(uni(1, entries - 1)));
      for (uint16_t& v : l) v = static_cast<uint16_t>(uni(0, pads - 1));
      std::string rem(static_cast<size_t>(uni(0, 3) == 0 ? 0 : uni(0, LenStr)), ' ');
      for (char& c : rem) c = static_cast<char>(uni(0, 2) == 0 ? uni(0x30, 0x39) : uni(0x80, 0xAF));
      const uint16_t fill = behind == 0 ? NoPin : behind == 1 ? 0 : static_cast<uint16_t>(uni(0, 0xFFFF));
      file += DetRec(l, entries, rem, fill);
      lists.push_back(l);
      rems.push_back(rem);
    }
    file += DetRec({NoPin}, entries);
    std::string pinFile;
    for (int i = 0; i < pads; ++i) pinFile += PinRec(static_cast<float>(i), 0, 1);
    Spit("t.pin", pinFile + PinRec(0, 0, 0));
    Spit("t.lin", LineRec(0, 0, 0));
    Spit("t.det", file);
    SCOPED_TRACE("round " + std::to_string(round) + (old ? ": old" : ": current") + " layout, " +
                 std::to_string(dets) + " details, " + std::to_string(pads) + " pads");
    const LoadedScheme got = LoadScheme("t");
    ASSERT_FALSE(got.fault) << Utf8(got.fault.text);
    int n = 0;
    while (got.scheme.det[n].pin[0] != NoPin) ++n;
    // The first whole 125-byte record of an old file that begins with FFFFh.
    long early = -1;
    for (size_t at = 0; old && early < 0 && at + kCurRecSize <= file.size(); at += kCurRecSize)
      if (file.compare(at, 2, "\xFF\xFF") == 0) early = static_cast<long>(at / kCurRecSize);
    if (old && !got.oldDetLayout) {
      ASSERT_GE(early, 0) << "an old file read as current without a sentinel there";
      ASSERT_EQ(n, early);
      ++earlySentinels;
      continue;
    }
    ASSERT_EQ(got.oldDetLayout, old);
    ASSERT_EQ(n, dets);
    for (int d = 0; d < dets; ++d) {
      const auto& l = lists[static_cast<size_t>(d)];
      for (size_t j = 0; j < l.size(); ++j) ASSERT_EQ(got.scheme.det[d].pin[j], l[j]) << d;
      ASSERT_EQ(got.scheme.det[d].pin[l.size()], NoPin) << d;
      ASSERT_EQ(got.scheme.det[d].rem.str(), rems[static_cast<size_t>(d)]) << d;
    }
    (old ? oldRead : curRead)++;
  }
  EXPECT_EQ(curRead, 200);
  EXPECT_EQ(oldRead + earlySentinels, 200);
  EXPECT_GT(oldRead, 100);
  EXPECT_GT(earlySentinels, 20) << "the shapes do not test the layout choice";
}

struct BadCase {
  const char* what;
  std::string pin;
  std::optional<std::string> lin, det;
  int code;
  std::string file, offset;  // named by the message, for the rejected contents
};

TEST_F(Files, DamagedFilesAreRejectedAndLeftAsTheyAre) {
  const std::string pins = PinRec(10, 10, 1) + PinRec(12.5f, 10, 3) + PinRec(15, 10, 2);
  const std::string pinEnd = PinRec(0, 0, 0), linEnd = LineRec(0, 0, 0);
  const std::string lines = LineRec(0, 1, 2) + linEnd;
  const std::string dets = DetRec({0, 1}, 41, "R") + DetRec({NoPin}, 41);
  auto repeat = [](const std::string& s, int n) {
    std::string o;
    for (int i = 0; i < n; ++i) o += s;
    return o;
  };
  std::vector<uint16_t> zeros41(41, 0), ones21(21, 1);
  const BadCase cases[] = {
      {"pad file cut inside a record", pins.substr(0, 22), lines, dets, 100, "", ""},
      {"pad file without its sentinel", pins, lines, dets, 100, "", ""},
      {"more pads than slots", repeat(PinRec(1, 1, 1), 1201) + pinEnd, lines, dets, 201, "t.pin",
       "(смещение 10800)"},
      {"NaN coordinate", pins + PinRec(NAN, 0, 1) + pinEnd, lines, dets, 106, "t.pin",
       "(смещение 27)"},
      {"infinite coordinate", PinRec(0, -INFINITY, 2) + pins + pinEnd, lines, dets, 106, "t.pin",
       "(смещение 0)"},
      {"no track file", pins + pinEnd, std::nullopt, dets, 2, "", ""},
      {"track file without its sentinel", pins + pinEnd, LineRec(0, 1, 2), dets, 100, "", ""},
      {"more tracks than slots", pins + pinEnd, repeat(LineRec(0, 1, 2), 1000) + linEnd, dets,
       201, "t.lin", "(смещение 4995)"},
      {"track from a pad that does not exist", pins + pinEnd, LineRec(0, 1, 2) + LineRec(3, 1, 4) +
       linEnd, dets, 201, "t.lin", "(смещение 5)"},
      {"track to a pad that does not exist", pins + pinEnd, LineRec(0, 65535, 2) + linEnd, dets,
       201, "t.lin", "(смещение 0)"},
      {"no detail file", pins + pinEnd, lines, std::nullopt, 2, "", ""},
      {"old layout cut inside a record", pins + pinEnd, lines, DetRec({0, 1}, 21, "R") + "0123456789",
       100, "", ""},
      {"detail with a pad that does not exist", pins + pinEnd, lines,
       DetRec({0, 5}, 41) + DetRec({NoPin}, 41), 201, "t.det", "(смещение 0)"},
      {"detail without terminator", pins + pinEnd, lines, DetRec(zeros41, 41) + DetRec({NoPin}, 41),
       201, "t.det", "(смещение 0)"},
      {"old detail without terminator", pins + pinEnd, lines, DetRec(ones21, 21) + DetRec({NoPin}, 21),
       201, "t.det", "(смещение 0)"},
      {"more old details than slots", pins + pinEnd, lines,
       repeat(DetRec({0}, 21, "", 0), 201) + DetRec({NoPin}, 21), 201, "t.det", "(смещение 17000)"},
      {"more details than slots", pins + pinEnd, lines,
       repeat(DetRec({0}, 41), 201) + DetRec({NoPin}, 41), 201, "t.det", ""},
  };
  for (const BadCase& c : cases) {
    SCOPED_TRACE(c.what);
    for (const auto& f : Listing()) std::filesystem::remove(dir_ / f);
    Spit("t.pin", c.pin);
    if (c.lin) Spit("t.lin", *c.lin);
    if (c.det) Spit("t.det", *c.det);
    bd = BoardState{};
    SetName("t");
    const FileFault f = LoadAll();
    EXPECT_EQ(f.code, c.code);
    EXPECT_EQ(Slurp("t.pin"), c.pin);
    if (c.lin) {
      EXPECT_EQ(Slurp("t.lin"), *c.lin);
    }
    if (c.det) {
      EXPECT_EQ(Slurp("t.det"), *c.det);
    }
    // A damaged record has a message naming the file and the record; a plain I/O error none.
    const std::string text = Utf8(f.text);
    EXPECT_EQ(text.empty(), c.file.empty()) << text;
    EXPECT_NE(text.find(c.file), std::string::npos) << text;
    EXPECT_NE(text.find(c.offset), std::string::npos) << text;
    if (!c.file.empty()) {
      EXPECT_EQ(f.file, c.file);
      EXPECT_NE(text.find("(смещение " + std::to_string(f.offset) + ")"), std::string::npos);
    }
    EXPECT_EQ(Listing().size(), 1u + c.lin.has_value() + c.det.has_value());
  }
}

// A read that fails ends the load with the read's code and the file's name (the detail file: a
// failed read of both layouts), whatever code it is and however much of the file came before.
TEST_F(Files, AFailingReadEndsTheLoadWithItsCode) {
  SetPads({{10, 10, kPadRound}, {12.5f, 10, kPadPoint0}});
  SetTracks({{0, 1, kTrackSide0}});
  AddDetail({0, 1}, "C1");
  ASSERT_EQ(SaveAll(), 0);
  for (const int code : {rtDiskRead, rtAccessDenied}) {
    int k = 1;
    for (const char* file : {"t.pin", "t.lin", "t.det"}) {
      FileFaultAt(FileOp::Read, k++, code);
      const LoadedScheme got = LoadScheme("t");
      FileFaultsOff();
      EXPECT_EQ(got.fault.code, code) << file;
      EXPECT_EQ(got.fault.file, file);
      EXPECT_EQ(got.fault.text, "");
    }
    FileFaultAt(FileOp::Open, 1, code);  // a pad file that is there but does not open
    const LoadedScheme got = LoadScheme("t");
    FileFaultsOff();
    EXPECT_EQ(got.fault.code, code);
    EXPECT_TRUE(got.found);
  }
}

TEST_F(Files, AFailingSaveLeavesTheOldFilesWhole) {
  SetPads({{10, 10, kPadRound}, {12.5f, 10, kPadPoint0}});
  SetTracks({{0, 1, kTrackSide0}});
  AddDetail({0, 1}, "C1");
  ASSERT_EQ(SaveAll(), 0);
  const std::string pin = Slurp("t.pin"), lin = Slurp("t.lin"), det = Slurp("t.det");
  ASSERT_TRUE(AddPin(TOncePin{15, 10, kPadPoint1}));
  ASSERT_TRUE(AddLine(TOnceLines{1, 2, kTrackSide1}));
  AddDetail({2}, "C2");
  struct {
    FileOp op;
    int k, code;
  } const faults[] = {{FileOp::Create, 2, 5}, {FileOp::Write, 3, 101}, {FileOp::Rename, 1, 150}};
  for (const auto& f : faults) {
    FileFaultAt(f.op, f.k, f.code);
    EXPECT_EQ(SaveAll(), f.code);
    FileFaultsOff();
    EXPECT_EQ(Slurp("t.pin"), pin);
    EXPECT_EQ(Slurp("t.lin"), lin);
    EXPECT_EQ(Slurp("t.det"), det);
    EXPECT_EQ(Listing(), (std::vector<std::string>{"t.det", "t.lin", "t.pin"}));
  }
  ASSERT_EQ(SaveAll(), 0);
  EXPECT_EQ(Slurp("t.pin").size(), 4u * 9);
}

// A save removes or replaces nothing but the three scheme files: names a user gave to other files
// beside them (also the ones an earlier writer used for its copies) are left as they are.
TEST_F(Files, SaveTouchesNoFileButTheThreeOfTheScheme) {
  SetPads({{10, 10, kPadRound}});
  ASSERT_EQ(SaveAll(), 0);
  const char* theirs[] = {"t.pin.old~", "t.lin.old~", "t.det.old~", "t.pin.tmp~1", "t.pin~",
                          "t.save~", "t.pin.keep~1-1"};
  for (const char* f : theirs) Spit(f, std::string("mine: ") + f);
  ASSERT_TRUE(AddPin(TOncePin{12.5f, 10, kPadPoint0}));
  ASSERT_EQ(SaveAll(), 0);
  FileFaultAt(FileOp::Rename, 2, rtAccessDenied);  // and a save that fails among its renames
  ASSERT_TRUE(AddPin(TOncePin{15, 10, kPadPoint0}));
  EXPECT_EQ(SaveAll(), rtAccessDenied);
  FileFaultsOff();
  for (const char* f : theirs) EXPECT_EQ(Slurp(f), std::string("mine: ") + f) << f;
  EXPECT_EQ(Listing().size(), 3u + std::size(theirs));
  EXPECT_EQ(Slurp("t.pin").size(), 3u * 9);
}

// What a save cut short leaves, as the save itself lays it down: the journal (its head, then
// "commit" once the three temporaries are whole) and the temporaries not yet renamed.
const std::string kJournalHead =
    "Kelmo save journal: NAME.pin.tmp~TOKEN NAME.lin.tmp~TOKEN NAME.det.tmp~TOKEN\n";

TEST_F(Files, ACutSaveIsFinishedOrUndoneAtTheNextStart) {
  SetPads({{10, 10, kPadRound}, {12.5f, 10, kPadPoint0}});
  SetTracks({{0, 1, kTrackSide0}});
  AddDetail({0, 1}, "old");
  ASSERT_EQ(SaveAll(), 0);
  const std::string oldF[3] = {Slurp("t.pin"), Slurp("t.lin"), Slurp("t.det")};
  ASSERT_TRUE(AddPin(TOncePin{15, 10, kPadPoint1}));
  ASSERT_TRUE(AddLine(TOnceLines{1, 2, kTrackSide1}));
  SetDetRem(0, TStr::of("new"));
  ASSERT_EQ(SaveAll(), 0);
  const std::string newF[3] = {Slurp("t.pin"), Slurp("t.lin"), Slurp("t.det")};
  const char* ext[3] = {".pin", ".lin", ".det"};

  struct Cut {
    const char* what;
    std::string journal;
    int renamed;       // files already renamed (new); the others old, with their temporary
    int temps;         // temporaries written (whole) before the cut
    const char* want;  // "old" or "new": the set after the repair
  } const cuts[] = {
      {"cut while the journal's head was written", kJournalHead.substr(0, 10), 0, 0, "old"},
      {"cut among the temporaries", kJournalHead, 0, 2, "old"},
      {"cut before the commit", kJournalHead, 0, 3, "old"},
      {"cut after the commit", kJournalHead + "commit\n", 0, 3, "new"},
      {"cut after the first rename", kJournalHead + "commit\n", 1, 3, "new"},
      {"cut after the second rename", kJournalHead + "commit\n", 2, 3, "new"},
      {"cut after the last rename", kJournalHead + "commit\n", 3, 3, "new"},
  };
  for (const Cut& c : cuts) {
    SCOPED_TRACE(c.what);
    for (const auto& f : Listing()) std::filesystem::remove(dir_ / f);
    Spit("t.save~77-3", c.journal);
    for (int k = 0; k < 3; ++k) {
      Spit(std::string("t") + ext[k], k < c.renamed ? newF[k] : oldF[k]);
      if (k >= c.renamed && k < c.temps) Spit(std::string("t") + ext[k] + ".tmp~77-3", newF[k]);
      if (c.temps == 3) Spit(std::string("t") + ext[k] + ".keep~77-3", oldF[k]);
    }
    Spit("t.save~elsewhere", "a note of the user's");
    const SaveRepair fix = RepairInterruptedSave("t");
    EXPECT_FALSE(fix.fault);
    EXPECT_EQ(fix.repaired, 1);
    EXPECT_EQ(fix.toNew, std::string(c.want) == "new");
    EXPECT_FALSE(fix.text.empty());
    const std::string* want = std::string(c.want) == "new" ? newF : oldF;
    for (int k = 0; k < 3; ++k) EXPECT_EQ(Slurp(std::string("t") + ext[k]), want[k]) << ext[k];
    EXPECT_EQ(Listing(), (std::vector<std::string>{"t.det", "t.lin", "t.pin", "t.save~elsewhere"}));
    // Nothing left to do the next time.
    EXPECT_EQ(RepairInterruptedSave("t").repaired, 0);
  }
}

}  // namespace
