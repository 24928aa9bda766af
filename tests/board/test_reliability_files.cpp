// Reliability of the record files: damaged and missing files beyond the basic table of
// files_test.cpp (every combination of missing files, empty files, files cut inside a record of
// each kind, detail files without their end record, bad pad numbers in the old layout, values
// outside the defined sets, long comment lengths in the old layout), with the fault's message
// and the files left as they were; and a fault at every single file
// operation of a save, after which each file is either the old one or the new one.
#include <cmath>
#include <map>
#include <optional>

#include "board_fixture.h"

namespace {

using Reliability = BoardTest;

// A file's contents, or nothing when it is missing.
using Maybe = std::optional<std::string>;

struct Outcome {
  int code;                   // -1: it loads
  int pads, tracks, details;  // for a load
  std::vector<std::string> told;  // UTF-8 texts the message must hold; {}: no message
};

struct Case {
  const char* what;
  Maybe pin, lin, det;
  Outcome want;
};

TEST_F(Reliability, DamagedAndMissingFilesEndWithTheirCodeAndLeaveTheFilesAsTheyWere) {
  const std::string pins = PinRec(10, 10, 1) + PinRec(12.5f, 10, 3) + PinRec(15, 10, 2);
  const std::string pin = pins + PinRec(0, 0, 0);
  const std::string lin = LineRec(0, 1, 2) + LineRec(1, 2, 4) + LineRec(0, 0, 0);
  const std::string det = DetRec({0, 1}, 41, "R1") + DetRec({NoPin}, 41);
  const std::string oldEnd = DetRec({NoPin}, 21);
  const std::string old = "старый формат", cur = "В текущем формате";
  std::string longRem = DetRec({0, 1, 2}, 21, "C5", 0);
  longRem[42] = static_cast<char>(255);  // the old record's length byte
  const std::string oddPin =
      PinRec(1, 1, 9) + PinRec(2, 2, 0x80) + PinRec(3, 3, 255) + PinRec(0, 0, 0);
  const std::string oddLin =
      LineRec(0, 1, 1) + LineRec(1, 2, 3) + LineRec(2, 0, 255) + LineRec(0, 0, 0);
  const Maybe none;

  const Case cases[] = {
      // Missing files: without a pad file nothing else is read; with it the track file must be
      // there, and a missing detail file ends in the old-layout read.
      {"only the track and detail files", none, lin, det, {-1, 0, 0, 0, {}}},
      {"only the track file", none, lin, none, {-1, 0, 0, 0, {}}},
      {"only the detail file", none, none, det, {-1, 0, 0, 0, {}}},
      {"only the pad file", pin, none, none, {2, 0, 0, 0, {}}},
      // Empty files.
      {"empty pad file", "", lin, det, {100, 0, 0, 0, {}}},
      {"empty track file", pin, "", det, {100, 0, 0, 0, {}}},
      {"empty detail file", pin, lin, "", {100, 0, 0, 0, {}}},
      {"all three empty", "", "", "", {100, 0, 0, 0, {}}},
      // Cut inside a record.
      {"track file cut inside its second record", pin, lin.substr(0, 8), det, {100, 0, 0, 0, {}}},
      {"detail file cut inside its first record", pin, lin, det.substr(0, 60), {100, 0, 0, 0, {}}},
      // Read as old records, the second one lists 20 comment bytes (0) and then the cut
      // record's first pad, with no end among its 21 entries.
      {"detail file cut inside its second record", pin, lin,
       DetRec({0, 1}, 41, "R") + DetRec({2}, 41).substr(0, 60),
       {201, 0, 0, 0, {"t.det", "(смещение 85)", old, cur, "(смещение 125)"}}},
      // No end record.
      {"detail file without its end record", pin, lin, DetRec({0, 1}, 41, "R") + DetRec({2}, 41),
       {201, 0, 0, 0, {"t.det", "(смещение 85)", old, cur, "(смещение 250)"}}},
      {"old detail file without its end record", pin, lin,
       DetRec({0, 1}, 21, "R") + DetRec({2}, 21, "C"), {100, 0, 0, 0, {}}},
      // Pad numbers that name no pad, in both layouts (3 pads: 3 is the first bad one).
      {"old-layout detail with a pad that does not exist", pin, lin,
       DetRec({0, 3}, 21) + oldEnd,
       {201, 0, 0, 0, {"t.det", "(смещение 0)", old, cur, "номер площадки 3"}}},
      {"second detail with a pad that does not exist", pin, lin,
       DetRec({0}, 41) + DetRec({1, 3}, 41) + DetRec({NoPin}, 41),
       {201, 0, 0, 0, {"t.det", cur, "(смещение 125)", "номер площадки 3"}}},
      {"track to the pad just behind the list", pin, LineRec(0, 1, 2) + LineRec(2, 3, 2) +
       LineRec(0, 0, 0), det, {201, 0, 0, 0, {"t.lin", "(смещение 5)", "номер площадки 3"}}},
      {"track when there are no pads", PinRec(0, 0, 0), LineRec(0, 0, 2) + LineRec(0, 0, 0),
       DetRec({NoPin}, 41), {201, 0, 0, 0, {"t.lin", "(смещение 0)"}}},
      // Values outside the defined sets are kept.
      {"pad kinds and track codes outside the defined values", oddPin, oddLin, det,
       {-1, 3, 3, 1, {}}},
      // A NaN in the y of the last pad; the end record's own junk is not looked at.
      {"NaN y of the last pad", pins + PinRec(20, std::nanf(""), 4) + PinRec(NAN, NAN, 0), lin,
       det, {106, 0, 0, 0, {"t.pin", "(смещение 27)"}}},
      // The old layout's comment length above 42 reads as 42.
      {"old-layout comment length 255", pin, lin, longRem + oldEnd, {-1, 3, 2, 1, {}}},
  };

  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const auto& f : Listing()) std::filesystem::remove(dir_ / f);
    const std::pair<const char*, const Maybe*> files[] = {
        {"t.pin", &c.pin}, {"t.lin", &c.lin}, {"t.det", &c.det}};
    for (const auto& [name, bytes] : files)
      if (*bytes) Spit(name, **bytes);
    const std::vector<std::string> before = Listing();
    bd = BoardState{};
    SetName("t");
    const FileFault f = LoadAll();
    const int code = f ? f.code : -1;
    const std::string text = Utf8(f.text);

    EXPECT_EQ(code, c.want.code);
    for (const auto& [name, bytes] : files) {
      if (*bytes) {
        EXPECT_EQ(Slurp(name), **bytes) << name << " was changed";
      }
    }
    std::vector<std::string> after = Listing();
    EXPECT_EQ(after, before);
    if (c.want.code < 0) {
      EXPECT_EQ(PinCount(), c.want.pads);
      EXPECT_EQ(LineCount(), c.want.tracks);
      EXPECT_EQ(DetCount(), c.want.details);
    }
    // A message of its own for a damaged record; the plain I/O errors are told by the code.
    EXPECT_EQ(text.empty(), c.want.told.empty()) << text;
    for (const std::string& t : c.want.told)
      EXPECT_NE(text.find(t), std::string::npos) << "message lacks " << t << ": " << text;
  }

  // The loaded odd values stay as they were and are written out unchanged.
  Spit("t.pin", oddPin);
  Spit("t.lin", oddLin);
  Spit("t.det", det);
  ASSERT_FALSE(LoadAll());
  EXPECT_EQ(bd.pin[1].p, 0x80);
  EXPECT_EQ(bd.lines[2].p, 255);
  ASSERT_EQ(SaveAll(), 0);
  EXPECT_EQ(Slurp("t.pin"), oddPin);
  EXPECT_EQ(Slurp("t.lin"), oddLin);
  // And the long old comment came through as 42 characters.
  Spit("t.pin", pin);
  Spit("t.lin", lin);
  Spit("t.det", longRem + oldEnd);
  ASSERT_FALSE(LoadAll());
  EXPECT_EQ(bd.det[0].rem.len, 42);
  EXPECT_EQ(bd.det[0].rem.str().substr(0, 2), "C5");
}


// ---- Faults during a save ----------------------------------------------------------------------

// Which saved version a file holds: "old", "new", or what is wrong with it.
std::string Version(const std::string& bytes, const std::string& oldB, const std::string& newB) {
  if (bytes == oldB) return "old";
  if (bytes == newB) return "new";
  return "neither (" + std::to_string(bytes.size()) + " bytes)";
}

TEST_F(Reliability, AFaultAtAnyFileOperationOfASaveLeavesEachFileOldOrNew) {
  // A scheme near the capacity of every array, then a different one to save over it.
  auto scheme = [](int pads, float dx, int tracks, int dets, const char* rem) {
    bd = BoardState{};
    SetName("t");
    EmptyModel();
    for (int i = 0; i < pads; ++i)
      ASSERT_TRUE(AddPin(TOncePin{static_cast<float>(i % 40) * 2.5f + dx,
                                  static_cast<float>(i / 40) * 2.5f,
                                  static_cast<uint8_t>(1 + i % 8)}));
    for (int i = 0; i < tracks; ++i)
      ASSERT_TRUE(AddLine(TOnceLines{static_cast<uint16_t>(i), static_cast<uint16_t>(i + 1),
                                     static_cast<uint8_t>(2 << (i % 3))}));
    for (int k = 0; k < dets; ++k)
      AddDetail({static_cast<uint16_t>(k), static_cast<uint16_t>(k + 1)}, rem);
  };
  scheme(1190, 0, 990, 195, "old");
  ASSERT_EQ(SaveAll(), 0);
  const std::string oldF[3] = {Slurp("t.pin"), Slurp("t.lin"), Slurp("t.det")};
  scheme(1180, 1.25f, 980, 190, "new");
  ASSERT_EQ(SaveAll(), 0);
  const std::string newF[3] = {Slurp("t.pin"), Slurp("t.lin"), Slurp("t.det")};
  for (int k = 0; k < 3; ++k) ASSERT_NE(oldF[k], newF[k]);
  const BoardState fresh = bd;

  struct Kind {
    FileOp op;
    const char* name;
    int code;
  } const kinds[] = {{FileOp::Create, "create", 5},   {FileOp::Write, "write", 101},
                     {FileOp::Flush, "flush", 101},   {FileOp::Close, "close", 101},
                     {FileOp::Rename, "rename", 150}, {FileOp::Open, "open", 2},
                     {FileOp::Read, "read", 100}};
  const char* files[3] = {"t.pin", "t.lin", "t.det"};
  std::vector<std::string> mixed;  // the faults that left some files new and some old
  std::map<std::string, int> fired;  // kind -> faults that ended the save
  for (const Kind& kind : kinds) {
    for (int k = 1;; ++k) {
      SCOPED_TRACE(std::string(kind.name) + " #" + std::to_string(k));
      ASSERT_LE(k, 20) << "the fault never stops firing";
      for (int f = 0; f < 3; ++f) Spit(files[f], oldF[f]);
      bd = fresh;
      FileFaultAt(kind.op, k, kind.code);
      const int saved = SaveAll();
      const int code = saved == 0 ? -1 : saved;
      FileFaultsOff();
      std::string state;
      for (int f = 0; f < 3; ++f) state += Version(Slurp(files[f]), oldF[f], newF[f]) + " ";
      EXPECT_EQ(Listing(), (std::vector<std::string>{"t.det", "t.lin", "t.pin"}))
          << "temporaries left behind";
      if (code == -1) {
        // Past the last operation of this kind: the save went through.
        EXPECT_EQ(state, "new new new ");
        break;
      }
      ++fired[kind.name];
      EXPECT_EQ(code, kind.code);
      EXPECT_EQ(state.find("neither"), std::string::npos) << state;
      if (state != "old old old ")
        mixed.push_back(std::string(kind.name) + " #" + std::to_string(k) + ": " + state);
      // Whatever is on disk loads.
      bd = BoardState{};
      SetName("t");
      EXPECT_FALSE(LoadAll()) << state;
    }
  }
  // Each file and the journal are created, written (the journal twice: its head, then "commit"),
  // flushed and closed once, each file renamed once; a save does not open or read.
  const std::map<std::string, int> ops = {
      {"create", 4}, {"write", 5}, {"flush", 4}, {"close", 4}, {"rename", 3}};
  for (const auto& [k, n] : ops) EXPECT_EQ(fired[k], n) << k;
  EXPECT_EQ(fired["open"] + fired["read"], 0);
  int faults = 0;
  for (const auto& [k, n] : fired) faults += n;
  std::string list;
  for (const std::string& m : mixed) list += m + "; ";
  std::printf("save faults: %d, ending in a mixed set: %zu (%s)\n", faults, mixed.size(),
              list.c_str());
  EXPECT_TRUE(mixed.empty()) << list;
}

}  // namespace
