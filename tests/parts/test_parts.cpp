// The part library: every built-in family placed and judged by its pads; the parts file format's
// refusals and the user's folder; KiCad footprints of the installed library compared with their
// files, the reader's order, skips and refusals; turning, mirroring, references and the refusals
// of placing; completion and search.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "parts/parts.h"
#include "tests/common/scratch_dir.h"

using namespace parts;

namespace {

// Where the kicad-footprints package installs its files. The tests that need it skip themselves
// when it can't be read.
const std::string kFootprints = "/usr/share/kicad/footprints";

// Loaded once, on first use, and shared by the tests, so nobody may change it. Only the built-in
// folder is given, which keeps a user's own parts and the KiCad library out of the counts and
// names checked below.
const Library& Builtin() {
  static const Library lib = [] {
    LibraryOptions o;
    o.builtinDirs = {KELMO_DATADIR "/parts"};
    return LoadLibrary(o);
  }();
  return lib;
}

// The arrays of a scheme carry no counts: each list ends at a mark. An empty scheme therefore
// needs the mark in the first pad, the first track and the first detail.
Scheme Empty() {
  Scheme s;
  s.pin[0].p = kPadEnd;
  s.lines[0].p = kTrackEnd;
  s.det[0].pin[0] = NoPin;
  return s;
}

// A failure is reported with its reason, but the test goes on with a default part, since a
// function that returns a value can't use ASSERT.
Part Get(const Library& lib, const std::string& name) {
  Part p;
  std::string why;
  EXPECT_TRUE(GetPart(lib, name, p, &why)) << name << ": " << why;
  return p;
}

struct Pos {
  double x, y;
};

// What a placed family must look like. `large` tells the size class of all its pads, and pin 1 is
// the square one of that class.
struct FamilyCase {
  const char* name;
  const char* prefix;
  bool large;
  double drill;  // said when placed; 0: the kinds' default
  std::vector<Pos> pads;  // pin order, relative to pin 1
};

// Pins run down the left column and back up the right one, so the last pin is opposite the first.
// Dip(4, 7.62) gives (0, 0), (0, 2.54), (7.62, 2.54), (7.62, 0). n must be even.
std::vector<Pos> Dip(int n, double w) {
  std::vector<Pos> v;
  for (int k = 0; k < n / 2; ++k) v.push_back({0, k * 2.54});
  for (int k = n / 2 - 1; k >= 0; --k) v.push_back({w, k * 2.54});
  return v;
}
std::vector<Pos> Row(int n, double dx, double dy) {
  std::vector<Pos> v;
  for (int k = 0; k < n; ++k) v.push_back({k * dx, k * dy});
  return v;
}

// Takes both ends of the ranges where a family has one, such as DIP4 and DIP40. The radial parts
// change to large pads between the 3.5 and 5.0 mm pitch. The drill is given only where placing
// should mention it.
const std::vector<FamilyCase>& Families() {
  static const std::vector<FamilyCase> c = {
      {"DIP4", "U", false, 0, Dip(4, 7.62)},
      {"DIP8", "U", false, 0, Dip(8, 7.62)},
      {"DIP40", "U", false, 0, Dip(40, 7.62)},
      {"DIP24W15.24", "U", false, 0, Dip(24, 15.24)},
      {"DIP40W15.24", "U", false, 0, Dip(40, 15.24)},
      {"PINHDR1x1", "J", false, 1.0, Row(1, 0, 2.54)},
      {"PINHDR1x7", "J", false, 1.0, Row(7, 0, 2.54)},
      {"PINHDR1x40", "J", false, 1.0, Row(40, 0, 2.54)},
      {"PINHDR2x3", "J", false, 1.0, {{0, 0}, {2.54, 0}, {0, 2.54}, {2.54, 2.54}, {0, 5.08}, {2.54, 5.08}}},
      {"PINHDR2x20", "J", false, 1.0, [] {
         // Unlike a DIP, a two-row header counts across: odd pins on the left, even ones on the
         // right, row by row.
         std::vector<Pos> v;
         for (int r = 0; r < 20; ++r) v.insert(v.end(), {{0, r * 2.54}, {2.54, r * 2.54}});
         return v;
       }()},
      {"AXIAL0.3", "R", false, 0, Row(2, 7.62, 0)},
      {"AXIAL0.4", "R", false, 0, Row(2, 10.16, 0)},
      {"AXIAL0.5", "R", false, 0, Row(2, 12.7, 0)},
      {"AXIAL0.6", "R", false, 0, Row(2, 15.24, 0)},
      {"AXIAL0.8", "R", false, 0, Row(2, 20.32, 0)},
      {"AXIAL1.0", "R", false, 0, Row(2, 25.4, 0)},
      {"RADIAL2.0", "C", false, 0, Row(2, 2.0, 0)},
      {"RADIAL2.5", "C", false, 0, Row(2, 2.5, 0)},
      {"RADIAL2.54", "C", false, 0, Row(2, 2.54, 0)},
      {"RADIAL3.5", "C", false, 0, Row(2, 3.5, 0)},
      {"RADIAL5.0", "C", true, 0, Row(2, 5.0, 0)},
      {"RADIAL5.08", "C", true, 0, Row(2, 5.08, 0)},
      {"RADIAL7.5", "C", true, 0, Row(2, 7.5, 0)},
      {"TO92", "Q", false, 0, Row(3, 2.54, 0)},
      {"TO92-1.27", "Q", false, 0, Row(3, 1.27, 0)},
      {"TO220", "Q", false, 1.0, Row(3, 2.54, 0)},
      {"HC49", "Y", false, 0, Row(2, 4.88, 0)},
      {"TERM1x2", "J", true, 1.3, Row(2, 5.0, 0)},
      {"TERM1x12", "J", true, 1.3, Row(12, 5.0, 0)},
      {"TERM1x3-5.08", "J", true, 1.3, Row(3, 5.08, 0)},
      {"TACT6", "SW", true, 0, {{0, 0}, {6.5, 0}, {0, 4.5}, {6.5, 4.5}}},
      {"TRIM3", "RV", false, 0, Row(3, 2.54, 0)},
      {"LED3", "D", false, 0, Row(2, 2.54, 0)},
      {"LED5", "D", false, 0, Row(2, 2.54, 0)},
  };
  return c;
}

// Every family placed at (12.5, 30): its pads in pin order at the exact pitch, pin 1 square, the
// rest round, of the size class its drill and pitch call for; one detail "REF1 NAME" of them.
TEST(BuiltinParts, EveryFamilyPlacesItsPadsInPinOrder) {
  // A fault in the built-in parts files shows up as a warning, so this stops before its missing
  // parts cause a string of less clear failures.
  ASSERT_TRUE(Builtin().warnings.empty()) << Builtin().warnings[0];
  for (const FamilyCase& c : Families()) {
    SCOPED_TRACE(c.name);
    const Part p = Get(Builtin(), c.name);
    EXPECT_EQ(p.prefix, c.prefix);
    Scheme s = Empty();
    Placement at;
    at.x = 12.5;
    at.y = 30;
    const Placed r = PlacePart(s, p, at);
    ASSERT_TRUE(r) << r.message;
    // Must hold before the loop, which indexes the expected pads by r.count.
    ASSERT_EQ(r.count, static_cast<int>(c.pads.size()));
    EXPECT_EQ(r.drill, c.drill);
    for (int k = 0; k < r.count; ++k) {
      const TOncePin& pad = s.pin[k];
      // Compared exactly: the sum is made in double and rounded to float once. Adding in float
      // could differ in the last bit and fail here.
      EXPECT_EQ(pad.x, static_cast<float>(12.5 + c.pads[k].x)) << "pin " << k + 1;
      EXPECT_EQ(pad.y, static_cast<float>(30 + c.pads[k].y)) << "pin " << k + 1;
      const uint8_t want = k == 0 ? (c.large ? kPadSquareLarge : kPadSquare)
                                  : (c.large ? kPadRoundLarge : kPadRound);
      EXPECT_EQ(pad.p, want) << "pin " << k + 1;
      // The scheme was empty, so the pad's index and the pin's place in the detail are the same
      // number.
      EXPECT_EQ(s.det[0].pin[k], k);
    }
    // Placing must move the marks on: the pads' end behind the last new pad, the detail's own end
    // behind its last pin, and the end of details to the next one.
    EXPECT_EQ(s.pin[r.count].p, kPadEnd);
    EXPECT_EQ(s.det[0].pin[r.count], NoPin);
    EXPECT_EQ(s.det[1].pin[0], NoPin);
    EXPECT_EQ(s.det[0].rem.str(), std::string(c.prefix) + "1 " + c.name);
  }
}

TEST(BuiltinParts, EachFamilyHasItsWholeRange) {
  struct Count {
    const char* glob;
    size_t n;
  };
  // DIP with even pins 4 to 40 makes 19 sizes, and the two widths make 38. TERM1x2 to 1x12 makes
  // 11 in each of two pitches. A pattern matches the whole name, so DIP* includes the wide ones.
  for (const Count& c : {Count{"DIP*", 38}, Count{"DIP*W15.24", 19}, Count{"PINHDR1x*", 40},
                         Count{"PINHDR2x*", 20}, Count{"AXIAL*", 6}, Count{"RADIAL*", 7},
                         Count{"TERM1x*", 22}, Count{"TERM1x*-5.08", 11}, Count{"TO*", 3}}) {
    EXPECT_EQ(MatchEntries(Builtin(), c.glob).size(), c.n) << c.glob;
  }
  // One past the upper end and an odd pin count: neither may be made by the family's expansion.
  EXPECT_EQ(FindEntry(Builtin(), "DIP42"), nullptr);
  EXPECT_EQ(FindEntry(Builtin(), "DIP7"), nullptr);
  ASSERT_NE(FindEntry(Builtin(), "dip8"), nullptr);  // any case, when only one name fits
  EXPECT_EQ(FindEntry(Builtin(), "dip8")->name, "DIP8");
}

// ---- The parts file format --------------------------------------------------------------------

TEST(PartsFile, ExpressionsRangesAndKinds) {
  std::vector<Part> out;
  // The values 2..6/2 9 mean 2, 4, 6 and then 9, so the family gives X2, X4, X6 and X9, followed
  // by Y and Z: six parts in file order. The pitch (N-1)*0+3 comes to 3 for every N and is there
  // to try parentheses and operators.
  const std::string text =
      "# a comment\n"
      "part X{N}  # a family\n"
      "values N 2..6/2 9\n"
      "prefix K\n"
      "drill 1.2\n"
      "row N 0 0 (N-1)*0+3 0\n"
      "part Y\nprefix L\ndrill 1.2\npad 1 1\npad 3 1\n"  // 2 mm apart: small in spite of the drill
      "part Z\nprefix M\nkinds large\ngrid 2 2 -1 -1 2.54 2.54\n";
  ASSERT_EQ(ReadPartsFile(text, Origin::User, "f.parts", out), "");
  ASSERT_EQ(out.size(), 6u);
  EXPECT_EQ(out[0].name, "X2");
  EXPECT_EQ(out[2].name, "X6");
  EXPECT_EQ(out[3].name, "X9");
  EXPECT_EQ(out[3].pads.size(), 9u);
  // The ninth pad of a row at 3 mm pitch: 8 * 3.
  EXPECT_EQ(out[3].pads[8].x, 24.0);
  // Nothing in X says the kind; the 1.2 drill with 3 mm between pads leads to the large class. Y
  // has the same drill but stays small, as its pads are closer.
  EXPECT_EQ(out[3].pads[0].kind, kPadSquareLarge);
  EXPECT_EQ(out[4].pads[1].kind, kPadRound);
  EXPECT_EQ(out[4].pads[1].x, 2.0);  // relative to pin 1
  EXPECT_EQ(out[5].pads[3].kind, kPadRoundLarge);
  // The grid starts at -1, -1, but positions are kept from pin 1, so the fourth pad is simply one
  // pitch away in y.
  EXPECT_EQ(out[5].pads[3].y, 2.54);
}

TEST(PartsFile, FaultsNameTheLineAndAddNothing) {
  struct Bad {
    const char* text;
    const char* line;
  };
  // A fault in a line is reported at that line, but something lacking altogether, such as the
  // prefix, the pads or the values, is reported at the part's own line. The huge range is refused
  // at its values line and the row of N*1000 pads at the row, before anything of that size need be
  // built. nan and 1e30 read as numbers, so they need a check of their range.
  const Bad bad[] = {
      {"prefix U\n", ":1:"},
      {"part A\nprefix U\npad 0\n", ":3:"},
      {"part A\nprefix U\npad 0 q\n", ":3:"},
      {"part A\nprefix U\npad 0 1/0\n", ":3:"},
      {"part A\nprefix U\npad 0 ((((1\n", ":3:"},
      {"part A\npad 0 0\n", ":1:"},  // no prefix
      {"part A{N}\nprefix U\npad 0 0\n", ":1:"},  // no values
      {"part A{N}\nvalues N 1..1e9\nprefix U\npad 0 0\n", ":2:"},
      {"part A{N}\nvalues N 1..5\nprefix U\nrow N*1000 0 0 1 0\n", ":4:"},
      {"part A\nprefix U\npad 1e30 0\n", ":3:"},
      {"part A\nprefix U\nbogus 1\n", ":3:"},
      {"part A:B\nprefix U\npad 0 0\n", ":1:"},
      {"part A\nprefix U\n", ":1:"},  // no pad
      {"part A\nprefix U\ndrill nan\npad 0 0\n", ":3:"},
  };
  for (const Bad& b : bad) {
    std::vector<Part> out;
    const std::string why = ReadPartsFile(b.text, Origin::User, "f.parts", out);
    EXPECT_NE(why.find(std::string("f.parts") + b.line), std::string::npos) << b.text << why;
    // Even lines that were good before the fault must not leave a part behind.
    EXPECT_TRUE(out.empty()) << b.text;
  }
}

TEST(PartsFile, TheUsersPartsWinAndABadFileIsAWarning) {
  kit::ScratchDir dir("parts");
  ASSERT_TRUE(dir.ok());
  const std::string user = dir.path().string();
  // A user's DIP8 with another prefix, so the check below can tell which of the two was taken.
  std::ofstream(user + "/mine.parts") << "part DIP8\nprefix IC\nrow 8 0 0 2.54 0\npart MINE\nprefix X\npad 0 0\n";
  std::ofstream(user + "/broken.parts") << "part\n";
  // Opening a fifo for reading waits for a writer, and there is none here. The loader has to
  // notice the kind of file first, or the test would hang.
  mkfifo((user + "/fifo.parts").c_str(), 0600);
  LibraryOptions o;
  o.builtinDirs = {KELMO_DATADIR "/parts"};
  // The second folder doesn't exist, and the count of two warnings below shows that this alone
  // isn't worth a warning.
  o.userDirs = {user, user + "/missing"};
  const Library lib = LoadLibrary(o);
  const Entry* e = FindEntry(lib, "DIP8");
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->origin, Origin::User);
  EXPECT_EQ(Get(lib, "DIP8").prefix, "IC");
  EXPECT_NE(FindEntry(lib, "MINE"), nullptr);
  EXPECT_EQ(FindEntry(lib, "DIP10")->origin, Origin::Builtin);
  ASSERT_EQ(lib.warnings.size(), 2u);
  EXPECT_NE(lib.warnings[0].find("broken.parts:1:"), std::string::npos) << lib.warnings[0];
  EXPECT_NE(lib.warnings[1].find("fifo.parts"), std::string::npos) << lib.warnings[1];
  // Strictly less, so the names are both sorted and unique: the built-in DIP8 must be gone from
  // the list, not just come second.
  for (size_t k = 1; k < lib.entries.size(); ++k) EXPECT_LT(lib.entries[k - 1].name, lib.entries[k].name);
}

// ---- KiCad footprints ----------------------------------------------------------------------------

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The through-hole pads of a footprint file read with a regular expression, independently of the
// reader: number, shape, x, y, the larger size.
struct FilePad {
  // The fields in the order FilePads fills them; `size` is the larger of the two sides, as the
  // choice between small and large pads goes by it.
  std::string number, shape;
  double x, y, size;
};
std::vector<FilePad> FilePads(const std::string& path) {
  std::vector<FilePad> v;
  const std::string text = Slurp(path);
  // Expects at and size directly after the shape, in that order. An angle after the position is
  // passed over, as the larger side doesn't change with a turn. Pads written otherwise are not
  // matched and would show up as a difference in count.
  static const std::regex re(
      R"re(\(pad "([^"]*)" thru_hole (\w+) \(at ([-\d.]+) ([-\d.]+)(?: [-\d.]+)?\) \(size ([-\d.]+) ([-\d.]+)\))re");
  for (auto it = std::sregex_iterator(text.begin(), text.end(), re); it != std::sregex_iterator(); ++it) {
    const std::smatch& m = *it;
    v.push_back({m[1], m[2], std::stod(m[3]), std::stod(m[4]), std::max(std::stod(m[5]), std::stod(m[6]))});
  }
  return v;
}

class KicadLibrary : public ::testing::Test {
 protected:
  void SetUp() override {
    // GTEST_SKIP in SetUp keeps the test's body from running, so a machine without the library
    // reports a skip and not a failure.
    if (access(kFootprints.c_str(), R_OK) != 0)
      GTEST_SKIP() << "the KiCad footprint library is not installed (apt-get install kicad-footprints)";
  }
};

// A footprint of each pad shape from the real library, placed, against its file: pad for pad in
// number order, at the file's position from pin 1's, of the kind its shape and size give.
TEST_F(KicadLibrary, EachPadShapeIsPlacedAsItsFileSays) {
  LibraryOptions o;
  o.kicadDirs = {kFootprints};
  const Library lib = LoadLibrary(o);
  const char* names[] = {
      "Package_DIP:DIP-8_W7.62mm",                                     // rect and oval
      "Package_TO_SOT_THT:TO-220-3_Vertical",                          // oval 1.905 x 2: large
      "Connector_PinHeader_2.54mm:PinHeader_1x03_P2.54mm_Vertical",    // rect and oval
      "Button_Switch_THT:SW_PUSH_6mm",                                 // circle, numbers twice
      "Connector_JST:JST_XH_B2B-XH-A_1x02_P2.50mm_Vertical",           // roundrect
  };
  // Marks which shapes were met among the pads, so the test fails if the chosen files stop
  // covering one of them.
  bool shapes[4] = {};  // rect, oval, circle, roundrect
  for (const char* name : names) {
    SCOPED_TRACE(name);
    const Entry* e = FindEntry(lib, name);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->pins, -1);  // only named until asked for
    const Part p = Get(lib, name);
    std::vector<FilePad> want = FilePads(e->file);
    ASSERT_FALSE(want.empty());
    // By number and not as text, so that 10 follows 2. The sort must be stable, because the push
    // button uses each number twice and those pads have to stay in file order. Every number in
    // these files must be numeric for stoi.
    std::stable_sort(want.begin(), want.end(), [](const FilePad& a, const FilePad& b) {
      return std::stoi(a.number) < std::stoi(b.number);
    });
    Scheme s = Empty();
    Placement at;
    at.x = 50;
    at.y = 40;
    const Placed r = PlacePart(s, p, at);
    ASSERT_TRUE(r) << r.message;
    ASSERT_EQ(r.count, static_cast<int>(want.size()));
    for (size_t k = 0; k < want.size(); ++k) {
      const FilePad& f = want[k];
      const bool square = f.shape == "rect" || f.shape == "roundrect";
      shapes[0] |= f.shape == "rect";
      shapes[1] |= f.shape == "oval";
      shapes[2] |= f.shape == "circle";
      shapes[3] |= f.shape == "roundrect";
      // The nearer of two sizes wins: 2.2 for large, against 1.6 for a small square or 1.7 for a
      // small round pad, and a tie goes to large. An oval of 1.905 x 2 counts as 2: 0.2 from 2.2
      // and 0.3 from 1.7, so it is large.
      const bool large = std::fabs(f.size - 2.2) <= std::fabs(f.size - (square ? 1.6 : 1.7));
      EXPECT_EQ(p.pads[k].number, f.number);
      EXPECT_EQ(s.pin[k].p, square ? (large ? kPadSquareLarge : kPadSquare) : (large ? kPadRoundLarge : kPadRound))
          << "pad " << f.number << " " << f.shape << " " << f.size;
      // The file's origin need not be pin 1, so the first pad's position is taken off before the
      // comparison. The tolerance allows for the float coordinates of a placed pad.
      EXPECT_NEAR(s.pin[k].x, 50 + f.x - want[0].x, 1e-5);
      EXPECT_NEAR(s.pin[k].y, 40 + f.y - want[0].y, 1e-5);
    }
  }
  for (bool b : shapes) EXPECT_TRUE(b);
  // The rect pad 1 measures 2 mm at its larger side: 0.2 from large and 0.4 from the small square.
  EXPECT_EQ(Get(lib, "Package_TO_SOT_THT:TO-220-3_Vertical").pads[0].kind, kPadSquareLarge);
  EXPECT_EQ(Get(lib, "Package_TO_SOT_THT:TO-220-3_Vertical").drill, 1.1);
}

TEST_F(KicadLibrary, TheWholeLibraryIsNamedFromItsFiles) {
  LibraryOptions o;
  o.kicadDirs = {kFootprints};
  const Library lib = LoadLibrary(o);
  EXPECT_GT(lib.entries.size(), 10000u);
  EXPECT_TRUE(lib.warnings.empty());
  // The library is typed in lower case, yet the completion must come back cased as the names are.
  // 18 is the length of "Package_DIP:DIP-8_".
  const Completion c = Complete(lib, "package_dip:DIP-8_");
  EXPECT_EQ(c.common.substr(0, 18), "Package_DIP:DIP-8_");
  EXPECT_GE(c.count, 4u);
  ASSERT_FALSE(c.first.empty());
  EXPECT_EQ(c.first[0].substr(0, 18), "Package_DIP:DIP-8_");
}

// Reads from memory with default options. With `why` left out, a refusal shows only in the part
// that comes back, so tests of refusals must pass it.
Part Read(const std::string& text, std::string* why = nullptr) {
  Part p;
  const std::string w = ReadKicadFootprint(text, KicadOptions{}, p);
  if (why) *why = w;
  return p;
}

// One pad in the file's syntax. `at` is put in as it stands, so it may carry an angle as a third
// number.
std::string Pad(const std::string& num, const std::string& type, const std::string& shape,
                const std::string& at, const std::string& size = "1.6 1.6") {
  return "(pad \"" + num + "\" " + type + " " + shape + " (at " + at + ") (size " + size +
         ") (drill 0.8) (layers *.Cu *.Mask))\n";
}

TEST(KicadReader, PadsInNumberOrderWithSkipsCountedAndTurnsApplied) {
  // The order is mixed on purpose: numbers must come first by value, then letters, and the two
  // pads numbered 2 must keep the order of the file. The smd, np_thru_hole and connect pads make
  // up the three skipped.
  const std::string text = "(footprint \"T\" (layer \"F.Cu\")\n" + Pad("10", "thru_hole", "circle", "10 0") +
                           Pad("2", "thru_hole", "circle", "2 0") + Pad("B", "thru_hole", "oval", "20 0") +
                           Pad("1", "thru_hole", "rect", "1 1 90", "1.2 2.4") +
                           Pad("A", "thru_hole", "circle", "19 0") + Pad("2", "thru_hole", "circle", "3 0") +
                           Pad("3", "smd", "rect", "0 5") + Pad("", "np_thru_hole", "circle", "0 6") +
                           Pad("4", "connect", "rect", "0 7") + ")\n";
  std::string why;
  const Part p = Read(text, &why);
  ASSERT_EQ(why, "");
  EXPECT_EQ(p.name, "T");
  ASSERT_EQ(p.pads.size(), 6u);
  const char* order[] = {"1", "2", "2", "10", "A", "B"};
  // Taken from pin 1, which lies at (1, 1): pad 10 at x 10 becomes 9, B at 20 becomes 19. For the
  // same reason the pads at y 0 come out at -1.
  const double xs[] = {0, 1, 2, 9, 18, 19};
  for (int k = 0; k < 6; ++k) {
    EXPECT_EQ(p.pads[k].number, order[k]);
    EXPECT_EQ(p.pads[k].x, xs[k]);
  }
  EXPECT_EQ(p.pads[1].y, -1);
  EXPECT_EQ(p.pads[0].kind, kPadSquareLarge);  // the turned pad's larger side, 2.4 mm
  EXPECT_EQ(p.skipped, 3);
  // The old form, and 1 µm rounding.
  const Part old = Read("(module X (layer F.Cu)\n" + Pad("1", "thru_hole", "circle", "0.0000004 0") +
                        Pad("2", "thru_hole", "circle", "2.5400004 -1.2699996") + ")");
  ASSERT_EQ(old.pads.size(), 2u);
  EXPECT_EQ(old.pads[1].x, 2.54);
  EXPECT_EQ(old.pads[1].y, -1.27);
}

TEST(KicadReader, MalformedFilesAreRefusedWithAReason) {
  const std::string pad = Pad("1", "thru_hole", "circle", "0 0");
  // Grouped by what breaks: the brackets and quotes, a missing or impossible position or size,
  // unknown shapes and types, nesting too deep both beside and inside a pad, no through-hole pad,
  // another kind of KiCad file, and a text one byte over the limit. nan, inf and 1e30 are number
  // forms that a plain conversion would accept.
  const std::string bad[] = {
      "",
      "footprint",
      "(footprint \"T\"\n" + pad,                                    // not closed
      "(footprint \"T\"\n" + pad + "))",                            // closed twice
      "(footprint \"T\" (descr \"open string)\n" + pad + ")",
      "(footprint \"T\" (pad \"1\" thru_hole circle (size 1 1) (drill 0.8)))",  // no at
      "(footprint \"T\" (pad \"1\" thru_hole circle (at 0 0) (drill 0.8)))",    // no size
      "(footprint \"T\" (pad \"1\" thru_hole circle (at 1e30 0) (size 1 1)))",
      "(footprint \"T\" (pad \"1\" thru_hole circle (at nan 0) (size 1 1)))",
      "(footprint \"T\" (pad \"1\" thru_hole circle (at 0 0) (size inf 1)))",
      "(footprint \"T\" (pad \"1\" thru_hole circle (at 0 0) (size 0 0)))",
      "(footprint \"T\" (pad \"1\" thru_hole blob (at 0 0) (size 1 1)))",
      "(footprint \"T\" (pad \"1\" wire circle (at 0 0) (size 1 1)))",
      "(footprint \"T\" " + std::string(100, '(') + std::string(100, ')') + pad + ")",
      "(footprint \"T\" (pad \"1\" thru_hole circle (at 0 0) (size 1 1) " + std::string(70, '(') +
          std::string(70, ')') + "))",
      "(footprint \"T\"\n" + Pad("3", "smd", "rect", "0 0") + ")",  // no through-hole pad
      "(kicad_pcb (pad \"1\" thru_hole circle (at 0 0) (size 1 1)))",
      std::string(kMaxFootprintBytes + 1, ' '),
  };
  for (const std::string& t : bad) {
    std::string why;
    Read(t, &why);
    // Only asks for some reason. The start of the text is printed on failure, cut to 200
    // characters because one case is as long as the size limit.
    EXPECT_NE(why, "") << t.substr(0, 200);
  }
}

TEST(KicadReader, FilesThatAreNoPlainFootprintAreRefused) {
  kit::ScratchDir dir("kicad");
  ASSERT_TRUE(dir.ok());
  const std::string d = dir.path().string();
  std::ofstream(d + "/good.kicad_mod") << "(footprint \"G\" " << Pad("1", "thru_hole", "circle", "0 0") << ")";
  // Points at a footprint that reads without fault, so only its being a link can be the cause of
  // the refusal.
  symlink((d + "/good.kicad_mod").c_str(), (d + "/link.kicad_mod").c_str());
  mkfifo((d + "/fifo.kicad_mod").c_str(), 0600);
  {
    std::ofstream big(d + "/big.kicad_mod");
    // Well formed apart from its length: the 10 MiB description alone has to cause the refusal.
    // The block around it closes the file before it is read.
    big << "(footprint \"B\" " << Pad("1", "thru_hole", "circle", "0 0");
    big << "(descr \"" << std::string(10u << 20, 'x') << "\"))";
  }
  Part p;
  EXPECT_EQ(ReadKicadFootprintFile(d + "/good.kicad_mod", KicadOptions{}, p), "");
  for (const char* f : {"/link.kicad_mod", "/fifo.kicad_mod", "/big.kicad_mod", "/none.kicad_mod"}) {
    const std::string why = ReadKicadFootprintFile(d + f, KicadOptions{}, p);
    // The message must name the file's path, since the user may have many of them.
    EXPECT_NE(why.find(d + f), std::string::npos) << f << ": " << why;
  }
}

// A library tree of KELMO_FOOTPRINTS: folders *.pretty named LIBRARY:FOOTPRINT; the first folder
// of the list wins on equal names; a bad footprint is found out only when asked for.
TEST(KicadReader, FootprintFoldersAreNamedAndReadWhenAsked) {
  kit::ScratchDir dir("kicadlib");
  ASSERT_TRUE(dir.ok());
  const std::string a = dir.path().string() + "/a", b = dir.path().string() + "/b";
  std::filesystem::create_directories(a + "/Lib.pretty");
  std::filesystem::create_directories(b + "/Lib.pretty");
  std::filesystem::create_directories(a + "/NotALibrary");
  // The same name in both folders, with two pads in the first and one in the second, so the number
  // of pads tells which file was read.
  std::ofstream(a + "/Lib.pretty/F.kicad_mod") << "(footprint \"F\" " << Pad("1", "thru_hole", "circle", "0 0")
                                               << Pad("2", "thru_hole", "circle", "0 5") << ")";
  std::ofstream(b + "/Lib.pretty/F.kicad_mod") << "(footprint \"F\" " << Pad("1", "thru_hole", "circle", "0 0") << ")";
  std::ofstream(a + "/Lib.pretty/Bad.kicad_mod") << "(footprint \"Bad\" (pad";
  std::ofstream(a + "/NotALibrary/X.kicad_mod") << "(footprint \"X\")";
  LibraryOptions o;
  o.kicadDirs = {a, b};
  const Library lib = LoadLibrary(o);
  // Lib:F is listed once, though two folders have it, and X isn't listed at all, since its folder
  // doesn't end in .pretty.
  ASSERT_EQ(lib.entries.size(), 2u);
  EXPECT_EQ(lib.entries[0].name, "Lib:Bad");
  EXPECT_EQ(lib.entries[1].name, "Lib:F");
  EXPECT_EQ(Get(lib, "Lib:F").pads.size(), 2u);
  // A footprint with no better hint gets the prefix U.
  EXPECT_EQ(Get(lib, "Lib:F").prefix, "U");
  Part p;
  std::string why;
  // The broken file is in the list like any other; its fault comes out only here, with the file's
  // name in the reason.
  EXPECT_FALSE(GetPart(lib, "Lib:Bad", p, &why));
  EXPECT_NE(why.find("Bad.kicad_mod"), std::string::npos) << why;
  EXPECT_FALSE(GetPart(lib, "Lib:None", p, &why));
}

// ---- Placing ------------------------------------------------------------------------------------

Part Three() {
  // An L with arms of different length along x and y, so no turn or mirroring gives the same
  // picture as another.
  Part p;
  p.name = "T3";
  p.prefix = "Q";
  p.pads = {{"1", kPadSquare, 0, 0}, {"2", kPadRound, 2.54, 0}, {"3", kPadRound, 0, 5.08}};
  return p;
}

TEST(Placing, TurnsAndMirrorAboutPinOne) {
  struct Case {
    int rotation;
    bool mirror;
    Pos p2, p3;
  };
  // Turning by 90 takes (x, y) to (-y, x): pin 2 from (2.54, 0) to (0, 2.54). Mirroring comes
  // first and changes the sign of x, so mirrored at 90 pin 2 goes by way of (-2.54, 0) to (0,
  // -2.54). The other order would leave it at (0, 2.54).
  const Case cases[] = {
      {0, false, {2.54, 0}, {0, 5.08}},     {90, false, {0, 2.54}, {-5.08, 0}},
      {180, false, {-2.54, 0}, {0, -5.08}}, {270, false, {0, -2.54}, {5.08, 0}},
      {0, true, {-2.54, 0}, {0, 5.08}},     {90, true, {0, -2.54}, {-5.08, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.rotation) + (c.mirror ? " mirrored" : ""));
    Scheme s = Empty();
    Placement at;
    at.x = 20;
    at.y = 10;
    at.rotation = c.rotation;
    at.mirror = c.mirror;
    ASSERT_TRUE(PlacePart(s, Three(), at));
    EXPECT_EQ(s.pin[0].x, 20.0f);
    EXPECT_EQ(s.pin[0].y, 10.0f);
    EXPECT_EQ(s.pin[1].x, static_cast<float>(20 + c.p2.x));
    EXPECT_EQ(s.pin[1].y, static_cast<float>(10 + c.p2.y));
    EXPECT_EQ(s.pin[2].x, static_cast<float>(20 + c.p3.x));
    EXPECT_EQ(s.pin[2].y, static_cast<float>(10 + c.p3.y));
    EXPECT_EQ(s.pin[0].p, kPadSquare);
  }
}

TEST(Placing, ReferencesCountOnFromTheDetailsComments) {
  Scheme s = Empty();
  // Only a prefix followed by digits up to a space or the end counts. For R that leaves 1 and 7:
  // RV3 has another prefix, R12abc goes on after its digits, and r20 is in lower case.
  const char* rems[] = {"R1 AXIAL0.4", "R7", "RV3 TRIM3", "R12abc", "Q9 TO92", "r20 x"};
  for (int d = 0; d < 6; ++d) {
    s.pin[d] = TOncePin{0, static_cast<float>(d), kPadRound};
    s.det[d].pin[0] = static_cast<uint16_t>(d);
    s.det[d].pin[1] = NoPin;
    s.det[d].rem = TStr::of(rems[d]);
  }
  s.pin[6].p = kPadEnd;
  s.det[6].pin[0] = NoPin;
  // One more than the highest number in use, not the first free one: 2 to 6 are unused here.
  EXPECT_EQ(NextReference(s, "R"), "R8");
  EXPECT_EQ(NextReference(s, "RV"), "RV4");
  EXPECT_EQ(NextReference(s, "C"), "C1");
  Part r = Three();
  r.prefix = "R";
  Placement at;
  Placed got = PlacePart(s, r, at);
  ASSERT_TRUE(got);
  // Six pads and six details are there already, so the new ones begin at index 6 and the three
  // pins refer to pads 6 to 8.
  EXPECT_EQ(got.firstPad, 6);
  EXPECT_EQ(got.detail, 6);
  EXPECT_EQ(s.det[6].rem.str(), "R8 T3");
  EXPECT_EQ(s.det[6].pin[0], 6);
  EXPECT_EQ(s.det[6].pin[2], 8);
  EXPECT_EQ(NextReference(s, "R"), "R9");
  // A reference that is given is used as it is, even when it doesn't fit the part's prefix.
  at.ref = "X42";
  ASSERT_TRUE(PlacePart(s, r, at));
  EXPECT_EQ(s.det[7].rem.str(), "X42 T3");
  // A long KiCad name loses its library, and the comment is cut to 42.
  Part k = Three();
  k.name = "Connector_PinHeader_2.54mm:PinHeader_1x03_P2.54mm_Vertical";
  // An empty reference asks for a counted one again; Q9 is in the scheme, so Q10 is next.
  at.ref = "";
  ASSERT_TRUE(PlacePart(s, k, at));
  EXPECT_EQ(s.det[8].rem.str(), "Q10 PinHeader_1x03_P2.54mm_Vertical");
  k.name = "L:" + std::string(60, 'n');
  ASSERT_TRUE(PlacePart(s, k, at));
  // "Q11 " takes 4 of the 42 characters, which leaves 38 of the 60 for the name.
  EXPECT_EQ(s.det[9].rem.str(), "Q11 " + std::string(38, 'n'));
}

TEST(Placing, RefusalsLeaveTheSchemeAsItWas) {
  Part big;
  big.name = "BIG";
  big.prefix = "U";
  // One pin more than a detail can hold. `forty` is the same part without its last pad and is used
  // below to show that the limit itself is allowed.
  for (int k = 0; k < 41; ++k) big.pads.push_back({std::to_string(k + 1), kPadRound, k * 2.54, 0});
  Part forty = big;
  forty.pads.pop_back();

  struct Case {
    const char* what;
    int pads, details;  // already in the scheme
    const Part* part;
    double x;
    const char* ref;
    Refusal want;
  };
  const Part three = Three();
  const Part none = [] {
    Part p = Three();
    p.pads.clear();
    return p;
  }();
  // Each case goes just over one limit and keeps the others clear. MaxPin - 2 pads leave room for
  // two more, while the part has three. NaN fails every comparison, so a check of the form x >
  // limit would let it pass. A reference with a space would be read back as a reference and a
  // name.
  const Case cases[] = {
      {"41 pins", 0, 0, &big, 0, "", Refusal::TooManyPins},
      {"pads full", MaxPin - 2, 0, &three, 0, "", Refusal::PadsFull},
      {"details full", 10, MaxDet, &three, 0, "", Refusal::DetailsFull},
      {"far away", 0, 0, &three, 1e30, "", Refusal::OutOfRange},
      {"NaN", 0, 0, &three, NAN, "", Refusal::OutOfRange},
      {"no pads", 0, 0, &none, 0, "", Refusal::NoPads},
      {"bad ref", 0, 0, &three, 0, "A B", Refusal::BadReference},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Scheme s = Empty();
    for (int k = 0; k < c.pads; ++k) s.pin[k] = TOncePin{static_cast<float>(k), 0, kPadRound};
    s.pin[c.pads].p = kPadEnd;
    for (int d = 0; d < c.details; ++d) {
      // The details share the ten pads the case sets up, so their pins refer to pads that exist.
      s.det[d].pin[0] = static_cast<uint16_t>(d % 10);
      s.det[d].pin[1] = NoPin;
    }
    s.det[c.details].pin[0] = NoPin;
    // A full copy: the comparison below covers the entire scheme, including the pads and marks a
    // partly done placement would have touched.
    const Scheme before = s;
    Placement at;
    at.x = c.x;
    at.ref = c.ref;
    const Placed r = PlacePart(s, *c.part, at);
    EXPECT_EQ(r.refusal, c.want);
    EXPECT_FALSE(r.message.empty());
    EXPECT_TRUE(s == before);
  }
  // Exactly at the limits: 40 pins; the last free pads; the last detail.
  Scheme s = Empty();
  EXPECT_TRUE(PlacePart(s, forty, Placement{}));
  // Overwrites what the 40-pin part left and empties the details, so exactly three pads are free
  // for a part that needs three.
  for (int k = 0; k < MaxPin - 3; ++k) s.pin[k] = TOncePin{static_cast<float>(k), 0, kPadRound};
  s.pin[MaxPin - 3].p = kPadEnd;
  s.det[0].pin[0] = NoPin;
  EXPECT_TRUE(PlacePart(s, three, Placement{}));
  // The end mark lies at index MaxPin itself, so the array has to have one place more than the
  // number of pads allowed.
  EXPECT_EQ(s.pin[MaxPin].p, kPadEnd);
}

// ---- Completion and search ---------------------------------------------------------------------

TEST(Completion, CommonBeginningCountAndFirstNames) {
  struct Case {
    const char* typed;
    const char* common;
    // A 0 means the count isn't checked: for the empty text it would be the size of the library.
    size_t count;
    const char* first;
  };
  // The common beginning is as long as all the matches allow. TO2 fits only TO220 and is completed
  // whole; PINHDR1x1 is itself a name beside 1x10 to 1x19, so it can't grow. With no match the
  // typed text comes back unchanged. Names sort as text here, which puts DIP10 before DIP4.
  const Case cases[] = {
      {"DIP", "DIP", 38, "DIP10"},
      {"dip4", "DIP4", 4, "DIP4"},  // DIP4, DIP40, DIP40W15.24, DIP4W15.24, cased as the names are
      {"PINHDR1x1", "PINHDR1x1", 11, "PINHDR1x1"},
      {"TO2", "TO220", 1, "TO220"},
      {"TAC", "TACT6", 1, "TACT6"},
      {"XYZ", "XYZ", 0, nullptr},
      {"", "", 0, "AXIAL0.3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    // The limit of 3 applies to the names listed, not to the count, which still takes in all
    // matches.
    const Completion got = Complete(Builtin(), c.typed, 3);
    EXPECT_EQ(got.common, c.common);
    if (c.count) {
      EXPECT_EQ(got.count, c.count);
    }
    EXPECT_LE(got.first.size(), 3u);
    if (c.first) {
      ASSERT_FALSE(got.first.empty());
      EXPECT_EQ(got.first[0], c.first);
    } else {
      EXPECT_TRUE(got.first.empty());
    }
  }
  // Without a wildcard the text may stand anywhere in the name, in any case: PINHDR2x1 and 2x10 to
  // 2x19 make 11.
  EXPECT_EQ(MatchEntries(Builtin(), "hdr2x1").size(), 11u);  // a part of the name
  // The question mark stands for exactly one character, which leaves LED3 and LED5.
  EXPECT_EQ(MatchEntries(Builtin(), "?ED*").size(), 2u);
  EXPECT_EQ(MatchEntries(Builtin(), "").size(), Builtin().entries.size());
}

}  // namespace
