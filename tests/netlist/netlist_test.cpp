// The netlist module on its own: the three readers (and NAME.nets) on one circuit in each format,
// damaged files with their line and nothing changed, the binding to details, the ratsnest's
// tree, the check against the circuit on a table of boards and netlists, and NAME.nets in the
// save journal.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <random>
#include <thread>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "netlist/netlist.h"
#include "tests/common/scheme_build.h"
#include "tests/common/scratch_dir.h"

namespace fs = std::filesystem;
using namespace netlist;

namespace {

// The bytes are taken in binary so that the line counts and the NUL case below work on exactly
// what is on disk. A file that can't be opened gives an empty string, which then fails in the test
// that reads it.
std::string Fixture(const std::string& name) {
  std::ifstream f(std::string(KELMO_SOURCE_DIR) + "/tests/netlist/data/" + name, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// "NAME: REF-PIN REF-PIN ..." for each net, one a line.
std::string NetsOf(const Netlist& n) {
  // Shows nets and their pins only, in the order the netlist holds them, so a comparison with a
  // literal also checks the sorting. Component values and footprints don't appear here and need
  // checks of their own.
  std::string o;
  for (const Net& net : n.nets) {
    o += net.name + ":";
    for (const Node& d : net.nodes) o += " " + d.ref + "-" + d.pin;
    o += "\n";
  }
  return o;
}

// The order is part of the expectation: nets by name, pins within a net by reference and then by
// number. All three fixtures have to come out as this one text, in whatever order their files list
// things.
const char* kTimerNets =
    "/TRIG: C1-1 R1-2 U1-2 U1-6\n"
    "GND: C1-2 U1-1\n"
    "VCC: R1-1 U1-4 U1-8\n"
    "unconnected-(U1-CV-Pad5): U1-5\n";

TEST(Readers, EveryFormatGivesTheSameNormalisedNetlist) {
  for (const auto& [file, format] : {std::pair{"timer.net", Format::KiCad},
                                     std::pair{"timer.tdx", Format::Tedax},
                                     std::pair{"timer.pcbnet", Format::Pcb}}) {
    SCOPED_TRACE(file);
    Netlist n;
    // Starts as a format that none of the three cases expects, so a reader that forgot to report
    // the format would fail the comparison below.
    Format got = Format::Kelmo;
    const ReadFault f = ReadNetlist(Fixture(file), n, &got);
    ASSERT_FALSE(f) << f.text;
    EXPECT_EQ(got, format);
    EXPECT_EQ(NetsOf(n), kTimerNets);
    // Must be an ASSERT: the lines below index components 0 and 2.
    ASSERT_EQ(n.comps.size(), 3u);
    EXPECT_EQ(n.comps[0].ref, "C1");
    EXPECT_EQ(n.comps[2].ref, "U1");
    if (format != Format::Pcb) {  // the PCB netlist names pins only
      EXPECT_EQ(n.comps[2].value, "NE555P");
      EXPECT_EQ(n.comps[2].footprint, "Package_DIP:DIP-8_W7.62mm");
    }
    // NAME.nets gives it back exactly, and is itself told by its content.
    Netlist back;
    ASSERT_FALSE(ReadNetlist(NetsText(n), back, &got));
    EXPECT_EQ(got, Format::Kelmo);
    EXPECT_EQ(back, n);
  }
}

TEST(Readers, NetsTextKeepsAnyWord) {
  Netlist n;
  // A space in the reference, a comma, Cyrillic letters and a percent sign in the value, and an
  // empty footprint: each could break a format of words divided by spaces.
  n.comps.push_back({"R 1", "4,7 кОм 100%", ""});
  n.nets.push_back({"a net", {{"R 1", "1"}}});
  // Brought to normal form first, because the netlist read back is compared with this one as a
  // whole.
  ASSERT_FALSE(Normalise(n));
  const std::string text = NetsText(n);
  // A space becomes %20 and a percent sign %25, while the comma and the Cyrillic bytes stay as
  // they are. The empty footprint is written as a lone %, since an empty word would vanish between
  // the spaces.
  EXPECT_NE(text.find("component R%201 4,7%20кОм%20100%25 %\n"), std::string::npos) << text;
  Netlist back;
  ASSERT_FALSE(ReadNetsText(text, back));
  EXPECT_EQ(back, n);
}

TEST(Readers, NamesSortWithTheirNumbers) {
  Netlist n;
  // Digits compare by value: N9 comes before N10 and R2-9 before R2-10, where a plain string
  // comparison would put N10 first. The input has them in the wrong order on purpose.
  ASSERT_FALSE(ReadPcb("N10 R10-2 R2-10 R2-9\nN9 R1-1 C1-1\n", n));
  EXPECT_EQ(NetsOf(n), "N9: C1-1 R1-1\nN10: R2-9 R2-10 R10-2\n");
  ASSERT_EQ(n.comps.size(), 4u);
  EXPECT_EQ(n.comps[3].ref, "R10");
  // Pairs that a loose comparison would call equal or turn round: R1 and R01 have the same number,
  // so the leading zeros must decide, and A9 goes before a1 because the letter's case decides
  // before the number does. Each pair is tried both ways to show that exactly one order holds.
  for (const auto& [a, b] : {std::pair{"R1", "R01"}, std::pair{"R01", "R001"}, std::pair{"R1", "R1a"},
                             std::pair{"A9", "a1"}})
    EXPECT_TRUE(NameLess(a, b) && !NameLess(b, a)) << a << " " << b;
  // A name must not be less than itself; std::sort requires that of its comparison.
  EXPECT_FALSE(NameLess("R1", "R1"));
}

// A text with `what` put in place of the first `find` of the fixture.
std::string With(const std::string& file, const std::string& find, const std::string& what) {
  // The fixture has to contain `find`. If an edited fixture no longer does, that is reported here,
  // since the case would otherwise not hold the damage it describes.
  std::string t = Fixture(file);
  const size_t at = t.find(find);
  if (at == std::string::npos) ADD_FAILURE() << find;
  return t.replace(at, find.size(), what);
}
// Lines count from 1: the result is one more than the number of newlines before the first match.
// The text must contain `find`.
long LineOf(const std::string& text, const std::string& find) {
  const size_t at = text.find(find);
  return 1 + static_cast<long>(std::count(text.begin(), text.begin() + static_cast<long>(at), '\n'));
}

TEST(Readers, DamagedFilesNameTheirLineAndChangeNothing) {
  const std::string kicad = Fixture("timer.net");
  std::string many = "";
  for (int i = 0; i < 100000; ++i) many += "N" + std::to_string(i) + "\tR1-" + std::to_string(i + 1) + "\n";
  std::string wide = "tEDAx v1\nbegin netlist v1 x\n";
  for (int i = 0; i < 10000; ++i) wide += "conn GND U" + std::to_string(i / 40) + " " + std::to_string(i % 40 + 1) + "\n";
  wide += "end netlist\n";
  struct Case {
    const char* what;
    std::string text;
    long line;
    const char* says;
  };
  // Ends after the characters 10, before the k and the closing quote, so the text stops inside an
  // open string. The fault is expected at the line where that string begins.
  const std::string cut = kicad.substr(0, kicad.find("10k") + 2);
  const Case cases[] = {
      {"KiCad cut inside a string", cut, LineOf(kicad, "\"10k\""), "кавычках"},
      {"KiCad cut after a list", kicad.substr(0, kicad.find("  (libparts")), 1, "не закрыта"},
      {"KiCad without its last parenthesis", kicad.substr(0, kicad.rfind(')')), 1, "не закрыта"},
      {"KiCad with one too many", kicad + ")\n", LineOf(kicad + ")", ")\n)") + 1, "после"},
      {"KiCad node without pin", With("timer.net", "(pin \"6\") ", ""), LineOf(kicad, "(pin \"6\")"), "(pin"},
      {"NUL byte", With("timer.net", "(tool", std::string("(to\0ol", 6)), 5, "NUL"},
      {"tEDAx without its end", With("timer.tdx", "end netlist", ""), 2, "end netlist"},
      {"tEDAx conn of two words", With("timer.tdx", "conn GND U1 1", "conn GND U1"), 17, "conn"},
      {"tEDAx pin in two nets", With("timer.tdx", "conn VCC R1 1", "conn VCC C1 2"),
       LineOf(Fixture("timer.tdx"), "conn VCC R1 1"), "двух цепях"},
      {"tEDAx without its head", With("timer.tdx", "tEDAx v1\n", "tEDAx v2\n"), 1, "tEDAx v1"},
      {"PCB word without pin", With("timer.pcbnet", "U1-4", "U1"), 4, "«U1»"},
      {"100,000 nets", many, 2401, "больше 2400 цепей"},
      {"a net of 10,000 pins", wide, 3 + 1200, "больше 1200 выводов"},
      {"NAME.nets escape", "kelmo-nets 1\nnet A%2 R1 1\n", 2, "%XX"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Netlist n;
    // Filled with a good netlist first. With an empty one, a reader that cleared its output before
    // failing would look the same as one that left it alone.
    ASSERT_FALSE(ReadNetlist(Fixture("timer.tdx"), n));
    const Netlist before = n;
    const ReadFault f = ReadNetlist(c.text, n);
    ASSERT_TRUE(f);
    EXPECT_EQ(f.line, c.line) << f.text;
    // rfind from position 0 can match only at the very start, so this checks that the message
    // begins with the line number, not merely that it contains it.
    EXPECT_EQ(f.text.rfind("строка " + std::to_string(c.line) + ": ", 0), 0u) << f.text;
    EXPECT_NE(f.text.find(c.says), std::string::npos) << f.text;
    EXPECT_EQ(n, before);
  }
}

// ---- The board against the circuit --------------------------------------------------------------
// Two resistors, each a detail of two pads 10 mm apart; the circuit: A = R1-1 R2-1, B = R1-2 R2-2.
struct Board {
  // Tracks name pads by their index from 0, as MakeBoard lays them out: R1 has pads 0 and 1, R2
  // has 2 and 3. A track 0-2 therefore routes net A and 1-3 routes net B.
  std::vector<kit::Track> tracks;
  std::vector<std::string> dets = {"R1 10k", "R2 1k"};
};

// The extra lines go in before the end of the block, so each must finish with its own newline.
Netlist TwoNets(const std::string& extraTedax = "") {
  Netlist n;
  const ReadFault f = ReadTedax("tEDAx v1\nbegin netlist v1 t\n conn A R1 1\n conn A R2 1\n"
                                " conn B R1 2\n conn B R2 2\n" + extraTedax + "end netlist\n", n);
  // EXPECT and not ASSERT, because gtest's ASSERT macros return without a value and can't be used
  // in a function that returns one.
  EXPECT_FALSE(f) << f.text;
  return n;
}

void MakeBoard(const Board& b) {
  // The board is a global shared by the tests, so it is reset before anything is added; otherwise
  // pads and details of the previous case would remain.
  bd = BoardState{};
  EmptyModel();
  kit::SetPads({{10, 10, kPadRound}, {20, 10, kPadRound}, {10, 20, kPadRound}, {20, 20, kPadRound},
                {40, 40, kPadRound}, {50, 40, kPadRound}});
  kit::SetTracks(b.tracks);
  // Detail d takes pads 2d and 2d + 1, its pins 1 and 2. Six pads allow for three details at most;
  // with the default two, pads 4 and 5 belong to none.
  for (size_t d = 0; d < b.dets.size(); ++d)
    kit::AddDetail({static_cast<uint16_t>(2 * d), static_cast<uint16_t>(2 * d + 1)},
                   Cp866(b.dets[d]));
}

TEST(Circuit, BoardsAgainstNetlists) {
  struct Case {
    const char* what;
    Board board;
    std::string extra;  // tEDAx lines added to the circuit
    int open, wrong, missing, extraParts, rats;
    const char* note;  // in some finding's note
  };
  // Pad numbers in the notes and tracks are indices: 0 | 2 are R1-1 and R2-1, still unjoined. The
  // track 0-3 joins R1-1 to R2-2 and so shorts A to B, which counts as one wrong connection and no
  // open net. In the last case the track 5-3 ties R3-2, which no net names, to R2-2 in B. A pin
  // the detail lacks counts as a missing part.
  const Case cases[] = {
      {"routed", {{{0, 2, kTrackSide0}, {1, 3, kTrackSide1}}}, "", 0, 0, 0, 0, 0, ""},
      {"nothing routed", {}, "", 2, 0, 0, 0, 2, "цепь A на 2 частях меди: 0 | 2"},
      {"half routed", {{{0, 2, kTrackSide0}}}, "", 1, 0, 0, 0, 1, "цепь B"},
      {"a track joins A to B", {{{0, 2, kTrackSide0}, {1, 3, kTrackSide1}, {0, 3, kTrackNeutral}}},
       "", 0, 1, 0, 0, 0, "медь соединяет цепи A и B"},
      {"a part of the circuit not on the board", {{{0, 2, kTrackSide0}, {1, 3, kTrackSide1}}},
       " conn B R3 1\n value R3 4k7\n", 0, 0, 1, 0, 0, "R3 (4k7): в схеме есть"},
      {"a detail not in the circuit",
       {{{0, 2, kTrackSide0}, {1, 3, kTrackSide1}}, {"R1", "R2", "R9 лишний"}}, "", 0, 0, 0, 1, 0,
       "деталь R9: нет в схеме"},
      {"a pin beyond the detail's pads", {{{0, 2, kTrackSide0}, {1, 3, kTrackSide1}}},
       " conn A R1 3\n", 0, 0, 1, 0, 0, "R1-3: у детали 2 площадок"},
      {"a pin of no net joined to a net",
       {{{0, 2, kTrackSide0}, {1, 3, kTrackSide1}, {5, 3, kTrackSide0}}, {"R1", "R2", "R3"}},
       " value R3 x\n conn C R3 1\n", 0, 1, 0, 0, 0, "вывод R3-2 без цепи соединён с цепью B"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MakeBoard(c.board);
    const Netlist n = TwoNets(c.extra);
    drc::Result r = drc::CheckScheme(bd, CamOptions{}, drc::Limits{});
    // The scheme's own check may have found errors already. CheckCircuit adds to the same result,
    // so only the increase is judged below.
    const int before = r.errors;
    CheckCircuit(bd, n, r);
    int count[4] = {};
    bool noted = false;
    for (const drc::Violation& v : r.items) {
      // An empty expected note is found in any text, so such a case asks only that the result
      // holds at least one finding.
      noted = noted || v.note.find(c.note) != std::string::npos;
      switch (v.kind) {
        case drc::Kind::Open: ++count[0]; break;
        case drc::Kind::WrongConnection: ++count[1]; break;
        case drc::Kind::PartMissing: ++count[2]; break;
        case drc::Kind::ExtraPart: ++count[3]; break;
        default: break;
      }
    }
    EXPECT_EQ(count[0], c.open);
    EXPECT_EQ(count[1], c.wrong);
    EXPECT_EQ(count[2], c.missing);
    EXPECT_EQ(count[3], c.extraParts);
    EXPECT_TRUE(noted) << drc::TextReport(bd, r);
    // Only open nets and wrong connections count as errors; a missing or an extra part is listed
    // without raising the number.
    EXPECT_EQ(r.errors, before + c.open + c.wrong);
    // Holds for the whole list, so the circuit's findings must be sorted in among those of the
    // first check and not just put at the end.
    for (size_t i = 1; i < r.items.size(); ++i)
      EXPECT_LE(r.items[i - 1].kind, r.items[i].kind) << "in the order of their kinds";
    // The names come from the netlist through the binding, not from the copper: pad 0 is A and pad
    // 3 is B in each case, even where a track joins the two.
    EXPECT_EQ(r.padNetName[0], "A");
    EXPECT_EQ(r.padNetName[3], "B");
    // Bind gives the pads of each net and TrackNets the copper they lie on. A net in k separate
    // pieces needs k - 1 lines, so a board with nothing routed gives one line each for A and B.
    const Vec<RatLine> rats = Ratsnest(bd, Bind(bd, n), drc::TrackNets(bd));
    EXPECT_EQ(static_cast<int>(rats.size()), c.rats);
  }
}

TEST(Circuit, RatsnestJoinsIslandsThroughTheirNearestPads) {
  // One net of six pads in four islands: {0}, {1, 2} (a track), {3}, {4, 5} (a track); the tree
  // takes the nearest pad of each island, not the pads in their order.
  bd = BoardState{};
  EmptyModel();
  kit::SetPads({{0, 0, kPadRound}, {30, 0, kPadRound}, {12, 0, kPadRound}, {12, 9, kPadRound},
                {60, 0, kPadRound}, {40, 1, kPadRound}});
  kit::SetTracks({{1, 2, kTrackSide0}, {4, 5, kTrackSide0}});
  kit::AddDetail({0, 1, 2, 3, 4, 5}, "U1");
  Netlist n;
  ASSERT_FALSE(ReadPcb("N U1-1 U1-2 U1-3 U1-4 U1-5 U1-6\n", n));
  const Vec<RatLine> rats = Ratsnest(bd, Bind(bd, n), drc::TrackNets(bd));
  std::vector<std::pair<int, int>> got;
  // Neither the direction of a line nor the order of the lines matters, so each is put smaller pad
  // first and the list is sorted before comparing.
  for (const RatLine& l : rats) got.emplace_back(std::min(l.a, l.b), std::max(l.a, l.b));
  std::sort(got.begin(), got.end());
  // Shortest first: 2-3 is 9 mm, 1-5 about 10.05 mm, 0-2 is 12 mm, and these three join all four
  // islands. Going by pad order would have drawn 0-1 at 30 mm, though pad 2 of the same island is
  // much nearer.
  const std::vector<std::pair<int, int>> want = {{0, 2}, {1, 5}, {2, 3}};
  EXPECT_EQ(got, want);
}

TEST(Circuit, CopperWrittenAsNetlistReadsBack) {
  MakeBoard({{{0, 2, kTrackSide0}, {1, 3, kTrackSide1}}});
  const drc::Result r = drc::CheckScheme(bd, CamOptions{}, drc::Limits{});
  const Netlist names = TwoNets();
  // The cast gives both elements one type, without which the list's type can't be deduced. With no
  // netlist the nets are numbered N1, N2; with one they take its names.
  for (const Netlist* with : {static_cast<const Netlist*>(nullptr), &names}) {
    const Netlist n = CopperNetlist(bd, r, with);
    EXPECT_EQ(NetsOf(n), with ? "A: R1-1 R2-1\nB: R1-2 R2-2\n" : "N1: R1-1 R2-1\nN2: R1-2 R2-2\n");
    ASSERT_EQ(n.comps.size(), 2u);
    // The value comes from the detail's comment, "R1 10k", after the reference.
    EXPECT_EQ(n.comps[0].value, "10k");
    Netlist t, k;
    // Both writers are checked through the general reader, so the text must also be recognised as
    // its own format.
    ASSERT_FALSE(ReadNetlist(TedaxText(n), t));
    ASSERT_FALSE(ReadNetlist(KiCadText(n, "x"), k));
    EXPECT_EQ(t, n);
    EXPECT_EQ(k, n);
  }
}

// ---- NAME.nets in the save ------------------------------------------------------------------------
TEST(NetsFile, SavedByTheSchemesJournalAndAloneWithoutTouchingTheScheme) {
  kit::ScratchDir dir("nets-save");
  const std::string name = (dir.path() / "b").string();
  MakeBoard({});
  const std::string text = NetsText(TwoNets());
  SaveExtra x;
  x.nets = &text;
  ASSERT_FALSE(SaveScheme(name, bd, x));
  Netlist back;
  bool found = false;
  ASSERT_FALSE(LoadNets(name, back, found));
  EXPECT_TRUE(found);
  EXPECT_EQ(back, TwoNets());
  // Alone: the three scheme files stay the very same files.
  struct stat before {}, after {};
  // The inode number tells whether the file was replaced: a new file renamed over .pin would have
  // another one, even with the same contents.
  ASSERT_EQ(::stat((name + ".pin").c_str(), &before), 0);
  // An empty netlist still makes a file with contents of its own. Reading it must empty `back`,
  // which holds two nets at this point.
  const std::string other = NetsText(Netlist{});
  x.nets = &other;
  x.schemeFiles = false;
  ASSERT_FALSE(SaveScheme(name, bd, x));
  ASSERT_EQ(::stat((name + ".pin").c_str(), &after), 0);
  EXPECT_EQ(before.st_ino, after.st_ino);
  ASSERT_FALSE(LoadNets(name, back, found));
  EXPECT_TRUE(back.empty());
  // Without nets the file is left alone; a scheme without one has none.
  ASSERT_FALSE(SaveScheme(name, bd));
  ASSERT_FALSE(LoadNets(name, back, found));
  EXPECT_TRUE(found);
  ASSERT_FALSE(LoadNets(name + "x", back, found));
  EXPECT_FALSE(found);
  // The temporaries and the journal carry a ~ in their names, so any such name left here means a
  // save that didn't tidy up after itself.
  for (const auto& e : fs::directory_iterator(dir.path()))
    EXPECT_EQ(e.path().filename().string().find('~'), std::string::npos) << e.path();
}

TEST(NetsFile, ACutSaveIsFinishedOrUndoneWithItsNetsFile) {
  kit::ScratchDir dir("nets-repair");
  const std::string name = (dir.path() / "b").string();
  auto put = [](const std::string& path, const std::string& text) {
    // The temporary stream is closed at the end of the statement, so the file is complete on disk
    // before the repair looks at it.
    std::ofstream(path, std::ios::binary) << text;
  };
  auto get = [](const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
  };
  // The journal of a save that writes the netlist too names its temporary as well.
  const char* head =
      "Kelmo save journal: NAME.pin.tmp~TOKEN NAME.lin.tmp~TOKEN NAME.det.tmp~TOKEN "
      "NAME.nets.tmp~TOKEN\n";
  for (bool committed : {false, true}) {
    SCOPED_TRACE(committed ? "cut among the renames" : "cut before the commit");
    // Both sets are written anew in each round, so the second doesn't depend on what the first
    // repair left behind.
    for (const char* e : {".pin", ".lin", ".det", ".nets"}) {
      put(name + e, std::string("old") + e);
      put(name + e + ".tmp~9-1", std::string("new") + e);
    }
    // The commit line alone decides the outcome. Without it the old files stay and the temporaries
    // are removed; with it the temporaries take the place of the old files.
    put(name + ".save~9-1", std::string(head) + (committed ? "commit\n" : ""));
    const SaveRepair fix = RepairInterruptedSave(name);
    // Counts the interrupted save once, not each of its four files.
    EXPECT_EQ(fix.repaired, 1);
    for (const char* e : {".pin", ".lin", ".det", ".nets"}) {
      EXPECT_EQ(get(name + e), std::string(committed ? "new" : "old") + e) << "one whole set";
      EXPECT_FALSE(fs::exists(name + e + ".tmp~9-1"));
    }
  }
}

}  // namespace

namespace {

// A process saving scheme and netlist over and over, killed at random moments: after the repair
// the scheme's files and NAME.nets always come from one save.
TEST(NetsFile, KilledWhileSavingLeavesNoMixedSet) {
  kit::ScratchDir dir("nets-kill");
  const std::string name = (dir.path() / "k").string();
  // A fixed seed repeats the same delays, though where in a save the kill lands still depends on
  // the machine.
  std::mt19937 rng(20261225);
  std::uniform_int_distribution<int> delayUs(200, 30000);
  int mixed = 0, cut = 0, last = 0;
  for (int round = 0; round < 40; ++round) {
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      // The child saves without end, each time under a new number g, until it is killed. The
      // number goes into all that is saved: the count of pads, the detail's comment and the net's
      // name.
      for (int g = last + 1;; ++g) {
        bd = BoardState{};
        EmptyModel();
        // Makes g % 50 + 1 pads, so the end mark lands at index g % 50 + 1. For g = 103 that is
        // four pads and the mark at index 4.
        for (int k = 0; k <= g % 50; ++k) kit::AddPad({static_cast<float>(k), 0, kPadRound});
        kit::AddDetail({0}, "v" + std::to_string(g));
        const std::string nets = "kelmo-nets 1\nnet S" + std::to_string(g) + " R1 1\n";
        SaveExtra x;
        x.nets = &nets;
        // _exit skips the exit handlers and buffers inherited from the test process. The parent
        // then sees a normal exit instead of a signal and fails the round, so a failed save isn't
        // taken for a kill.
        if (SaveScheme(name, bd, x)) ::_exit(3);
      }
    }
    std::this_thread::sleep_for(std::chrono::microseconds(delayUs(rng)));
    ::kill(pid, SIGKILL);
    // The child must be gone before the repair starts; otherwise it could still be writing the
    // files being repaired.
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));
    const SaveRepair fix = RepairInterruptedSave(name);
    ASSERT_FALSE(fix.fault);
    cut += fix.repaired;
    const LoadedScheme got = LoadScheme(name);
    if (!got.found) continue;  // killed before the first save
    ASSERT_FALSE(got.fault);
    Netlist n;
    bool found = false;
    ASSERT_FALSE(LoadNets(name, n, found));
    ASSERT_TRUE(found);
    ASSERT_EQ(n.nets.size(), 1u);
    // Skips the letter v before the number.
    const int g = std::atoi(got.scheme.det[0].rem.str().c_str() + 1);
    // The detail's comment gives g; the net's name and the place of the pads' end mark must both
    // agree with it. Any file left from another save would break one of these.
    const bool same = n.nets[0].name == "S" + std::to_string(g) && got.scheme.pin[g % 50 + 1].p == kPadEnd;
    mixed += same ? 0 : 1;
    // The next child goes on from the number found on disk, so its first save already differs from
    // the set it replaces.
    last = g;
  }
  std::printf("kills: 40, cut saves put right: %d, mixed sets: %d\n", cut, mixed);
  EXPECT_EQ(mixed, 0);
}

}  // namespace
