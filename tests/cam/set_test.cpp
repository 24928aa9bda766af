// The set as a board house's intake takes it: the file names identified by tracespace's
// whats-that-gerber, the zip read back by unzip and zipinfo, no silk in a mask opening and no
// copper within the edge clearance on gerbv's pictures, the electrical-test netlist read column
// by column, and the numbers the files cannot hold refused.
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "tests/cam/cam_fixture.h"

using camt::MakeScheme;
using camt::Q;
using camt::Sh;

namespace {

std::string Demo() { return std::string(KELMO_SOURCE_DIR) + "/examples/demo"; }
std::string Npm(const std::string& script) { return std::string(KELMO_SOURCE_DIR) + "/tests/cam/npm/" + script; }
std::string Exe() { return Q(camt::Exporter()); }

std::unique_ptr<Scheme> LoadDemo() {
  auto s = std::make_unique<Scheme>();
  EXPECT_EQ(LoadSchemeFiles(Demo(), *s), "");
  return s;
}

TEST(CamSet, EveryLayerIsKnownByItsNameToANameBasedIdentifier) {
  const auto s = LoadDemo();
  struct Case {
    CamNames names;
    int top;
  };
  for (const Case c : {Case{CamNames::Protel, 1}, Case{CamNames::Protel, 0}, Case{CamNames::Kicad, 1}, Case{CamNames::Kicad, 0}}) {
    camt::Scratch d;
    CamOptions o;
    o.names = c.names;
    o.top = c.top;
    CamReport r;
    ASSERT_EQ(WriteCamFiles(*s, o, d / "out", "demo", &r), "");
    ASSERT_EQ(r.files.size(), 9u);
    std::string all;
    for (size_t k = 0; k < 7; ++k) all += " " + Q(r.files[k]);
    const camt::Run n = Sh("node " + Q(Npm("layers.js")) + all);
    ASSERT_EQ(n.code, 0) << n.err;
    // In CamFile order: side 0, side 1, mask 0, mask 1, silk, outline, drill.
    const std::string s0 = c.top == 0 ? "top" : "bottom", s1 = c.top == 0 ? "bottom" : "top";
    const std::string want[] = {s0 + " copper", s1 + " copper", s0 + " soldermask", s1 + " soldermask",
                                "top silkscreen", "all outline", "all drill"};
    std::istringstream lines(n.out);
    for (size_t k = 0; k < 7; ++k) {
      std::string line;
      std::getline(lines, line);
      EXPECT_EQ(line.substr(line.find(' ') + 1), want[k]) << line;
    }
    // The job file lists every Gerber and drill file written, by the names written.
    const camt::Run j = Sh("jq -r '.FilesAttributes[].Path' " + Q(r.files[kFileJob]));
    std::string paths;
    for (size_t k = 0; k < 7; ++k) paths += r.files[k].substr(r.files[k].rfind('/') + 1) + "\n";
    EXPECT_EQ(j.out, paths);
  }
}

TEST(CamSet, TheZipHoldsTheSetAndReadsBack) {
  camt::Scratch d;
  const camt::Run r = Sh("SOURCE_DATE_EPOCH=1700000000 " + Exe() + " gerber --zip " + Q(Demo()) + " " + Q(d / "out"));
  ASSERT_EQ(r.code, 0) << r.err;
  const std::string zip = d / "out/demo-gerber.zip";
  const camt::Run t = Sh("unzip -t " + Q(zip));
  EXPECT_EQ(t.code, 0) << t.out;
  EXPECT_NE(t.out.find("No errors detected"), std::string::npos) << t.out;
  const camt::Run z = Sh("zipinfo -1 " + Q(zip));
  EXPECT_EQ(z.out, "demo.GBL\ndemo.GTL\ndemo.GBS\ndemo.GTS\ndemo.GTO\ndemo.GKO\ndemo.XLN\ndemo.gbrjob\ndemo.ipc\n");
  for (const char* f : {"demo.GBL", "demo.XLN", "demo.ipc"})
    EXPECT_EQ(Sh("unzip -p " + Q(zip) + " " + f).out, camt::Slurp(d / ("out/" + std::string(f)))) << f;
  // The same bytes each time.
  ASSERT_EQ(Sh("SOURCE_DATE_EPOCH=1700000000 " + Exe() + " gerber --zip " + Q(Demo()) + " " + Q(d / "again")).code, 0);
  EXPECT_EQ(camt::Slurp(zip), camt::Slurp(d / "again/demo-gerber.zip"));
}

// libzip is loaded only for a zip: with a library under its name that cannot be loaded, the set
// alone is written as ever, and the set with its zip is refused whole (exit code 1, nothing
// written).
TEST(CamSet, WithoutAUsableLibzipOnlyTheZipIsRefused) {
  camt::Scratch d;
  const camt::Run names = Sh("ldconfig -p | sed -n 's/^[[:space:]]*\\(libzip\\.so\\.[0-9]*\\) .*/\\1/p' | sort -u");
  std::istringstream list(names.out);
  int made = 0;
  std::filesystem::create_directories(d / "lib");
  for (std::string n; std::getline(list, n);)
    if (!n.empty()) std::ofstream(d / ("lib/" + n)) << "not a library", ++made;
  if (made == 0) GTEST_SKIP() << "ldconfig names no libzip.so.N";
  const std::string env = "LD_LIBRARY_PATH=" + Q(d / "lib") + " SOURCE_DATE_EPOCH=1700000000 ";
  const camt::Run set = Sh(env + Exe() + " gerber " + Q(Demo()) + " " + Q(d / "set"));
  EXPECT_EQ(set.code, 0) << set.err;
  EXPECT_TRUE(std::filesystem::exists(d / "set/demo.GTL"));
  const camt::Run zip = Sh(env + Exe() + " gerber --zip " + Q(Demo()) + " " + Q(d / "zip"));
  EXPECT_EQ(zip.code, 1) << zip.err;
  EXPECT_NE(zip.err.find("zip"), std::string::npos) << zip.err;
  EXPECT_FALSE(std::filesystem::exists(d / "zip"));
}

// Pixels lit in both pictures.
int Both(const camt::Render& a, const camt::Render& b) {
  int n = 0;
  for (int y = 0; y < a.pic.h; ++y)
    for (int x = 0; x < a.pic.w; ++x) n += a.pic.at(x, y) > 128 && b.pic.at(x, y) > 128;
  return n;
}

TEST(CamSet, NoSilkInAMaskOpeningAndEveryReferenceWritten) {
  const auto s = LoadDemo();
  camt::Scratch d;
  CamOptions o;
  CamReport r;
  ASSERT_EQ(WriteCamFiles(*s, o, d / "out", "demo", &r), "");
  const CamGeometry g = BuildCamGeometry(*s, o);
  const double w = g.outline.x2 + 2, h = g.outline.y2 + 2;
  const camt::Render silk = camt::RenderLayer(r.files[kFileSilk], d / "silk.png", -1, -1, w, h, 600);
  const camt::Render mask = camt::RenderLayer(r.files[o.top == 0 ? kFileMask0 : kFileMask1], d / "mask.png", -1, -1, w, h, 600);
  ASSERT_TRUE(silk.ok && mask.ok) << silk.run.err << mask.run.err;
  int lit = 0;
  for (uint8_t v : silk.pic.px) lit += v > 128;
  EXPECT_GT(lit, 1000);  // there is silk to speak of
  EXPECT_EQ(Both(silk, mask), 0);
  // The same with the mask openings grown by the clearance less a pixel: still apart.
  CamOptions grown = o;
  grown.maskMargin = o.maskMargin + o.silkClearance - 25.4 / 600;
  ASSERT_EQ(WriteCamFiles(*s, grown, d / "grown", "demo", &r), "");
  const camt::Render wide = camt::RenderLayer(r.files[kFileMask1], d / "wide.png", -1, -1, w, h, 600);
  EXPECT_EQ(Both(silk, wide), 0);
  // A reference beside most frames (the example's long words do not all find room).
  int refs = 0;
  for (const std::string& warn : g.warnings) refs += warn.find("шелкограф") != std::string::npos;
  EXPECT_LE(refs, 1);
  // Without the references: only frame pieces, fewer strokes.
  CamOptions bare = o;
  bare.silkText = false;
  EXPECT_LT(BuildCamGeometry(*s, bare).silk.size(), g.silk.size() / 3);
}

TEST(CamSet, ReferencesReadFromTheTopAndStayInsideTheOutline) {
  // One detail "R1" of two pads: its reference above the frame, left to right as seen from the
  // top, whichever side is the top and however the scheme is viewed.
  const auto s = MakeScheme({{10, 10, kPadRound}, {20, 10, kPadRound}}, {{0, 1, kTrackSide0}}, {{0, 1}});
  s->det[0].rem = TStr::of("R1 resistor");
  EXPECT_EQ(CamReference(*s, 0), "R1");
  for (bool mirror : {false, true}) {
    CamOptions o;
    o.viewFromBottom = mirror;
    const CamGeometry g = BuildCamGeometry(*s, o);
    ASSERT_FALSE(g.silk.empty());
    double minX = 1e9, maxX = -1e9, textMinX = 1e9, textMaxX = -1e9;
    const CamBox& f = g.frames[0];
    for (const CamStroke& st : g.silk) {
      for (const CamPoint& p : {st.a, st.b}) {
        EXPECT_TRUE(p.x > 0 && p.y > 0 && p.x < g.outline.x2 && p.y < g.outline.y2);
        minX = std::min(minX, p.x), maxX = std::max(maxX, p.x);
        if (p.y > f.y2 + 0.1) textMinX = std::min(textMinX, p.x), textMaxX = std::max(textMaxX, p.x);
      }
    }
    // "R" first: the leftmost stroke of the text is R's upright, which reaches the cap height.
    bool upright = false;
    for (const CamStroke& st : g.silk)
      upright = upright || (std::fabs(st.a.x - textMinX) < 1e-9 && std::fabs(st.b.x - textMinX) < 1e-9 &&
                            std::fabs(st.a.y - st.b.y) > 0.9);
    EXPECT_TRUE(upright) << mirror;
    EXPECT_NEAR(textMaxX - textMinX, (6 + 3) / 6.0, 1e-9);  // R from 0, then 1 up to 3 of its cell
  }
}

TEST(CamSet, NoCopperWithinTheEdgeClearance) {
  // A side-1 fill over the whole board and a side-0 fill inside a loop near the edge.
  const auto s = MakeScheme({{10, 10, kPadRound}, {12, 12, kPadFill1}, {20, 20, kPadRound}, {15, 15, kPadFill0}},
                            {{0, 2, kTrackSide0}});
  for (double ec : {0.5, 1.2}) {
    camt::Scratch d;
    CamOptions o;
    o.edgeClearance = ec;
    CamReport r;
    ASSERT_EQ(WriteCamFiles(*s, o, d / "out", "edge", &r), "");
    const CamGeometry g = BuildCamGeometry(*s, o);
    const double dpi = 600, px = 25.4 / dpi;
    for (int side = 0; side < 2; ++side) {
      const camt::Render c = camt::RenderLayer(r.files[side], d / ("c" + std::to_string(side) + ".png"), 0, 0,
                                               g.outline.x2, g.outline.y2, dpi);
      ASSERT_TRUE(c.ok) << c.run.err;
      int near = 0, fill = 0;
      for (int y = 0; y < c.pic.h; ++y)
        for (int x = 0; x < c.pic.w; ++x) {
          const double bx = (x + 0.5) * px, by = (y + 0.5) * px;
          const double edge = std::min({bx, by, g.outline.x2 - bx, g.outline.y2 - by});
          if (edge < ec - 1.5 * px) near += c.pic.at(x, y) > 128;
          if (edge > ec + 1.5 * px && edge < ec + 0.3) fill += c.pic.at(x, y) > 128;
        }
      EXPECT_EQ(near, 0) << "side " << side << " clearance " << ec;
      if (side == 1) {
        EXPECT_GT(fill, 1000) << "the fill reaches the clearance's line";
      }
    }
  }
}

// The netlist read by the format's fixed columns: code 1-3, net 4-17, reference 21-26, '-' 27,
// pin 28-31, hole D 33 and size 34-37, plating 38, access 39-41, X 42-49, Y 50-57, size X 58-62,
// Y 63-67, rotation 68-71, mask 73-74.
struct IpcRecord {
  std::string code, net, ref, pin, access, mask;
  long hole = -1, x = 0, y = 0, w = 0, h = 0;
  char plated = ' ';
};
std::vector<IpcRecord> ReadIpc(const std::string& text, std::vector<std::string>* params) {
  std::vector<IpcRecord> v;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) {
    EXPECT_LE(l.size(), 80u) << l;
    l.resize(80, ' ');
    if (l[0] == 'P') params->push_back(l.substr(3, l.find_last_not_of(' ') - 2));
    if (l[0] == 'C' || l[0] == 'P') continue;
    IpcRecord r;
    r.code = l.substr(0, 3);
    if (r.code == "999") {
      v.push_back(r);
      continue;
    }
    auto trim = [](std::string s) { return s.substr(0, s.find_last_not_of(' ') + 1); };
    r.net = trim(l.substr(3, 14));
    r.ref = trim(l.substr(20, 6));
    EXPECT_EQ(l[26], '-') << l;
    r.pin = trim(l.substr(27, 4));
    if (l[32] == 'D') r.hole = std::stol(l.substr(33, 4)), r.plated = l[37];
    r.access = l.substr(38, 3);
    EXPECT_EQ(l[41], 'X') << l;
    r.x = std::stol(l.substr(42, 7));
    EXPECT_EQ(l[49], 'Y') << l;
    r.y = std::stol(l.substr(50, 7));
    EXPECT_EQ(l[57], 'X') << l;
    r.w = std::stol(l.substr(58, 4));
    EXPECT_EQ(l[62], 'Y') << l;
    r.h = std::stol(l.substr(63, 4));
    EXPECT_EQ(l.substr(67, 4), "R000") << l;
    r.mask = l.substr(72, 2);
    v.push_back(r);
  }
  return v;
}

TEST(CamSet, TheNetlistHasEachDrilledPadAndSidePointWithTheChecksNets) {
  // A through-hole pad of each drilled kind in one detail "U3", joined in pairs; side points on
  // both sides.
  const auto s = MakeScheme({{10, 10, kPadRound},      {15, 10, kPadSquare}, {20, 10, kPadRoundLarge},
                             {25, 10, kPadSquareLarge}, {10, 20, kPadPoint0}, {20, 20, kPadPoint1}},
                            {{0, 1, kTrackSide0}, {2, 3, kTrackSide1}, {0, 4, kTrackSide0}, {2, 5, kTrackSide1}},
                            {{0, 1, 2, 3}});
  s->det[0].rem = TStr::of("U3");
  camt::Scratch d;
  ASSERT_TRUE(!SaveScheme(d / "b", *s));
  ASSERT_EQ(Sh(Exe() + " gerber --drill 0.7 --drill-large 1.1 " + Q(d / "b") + " " + Q(d / "out")).code, 0);
  std::vector<std::string> params;
  const std::vector<IpcRecord> recs = ReadIpc(camt::Slurp(d / "out/b.ipc"), &params);
  EXPECT_NE(std::find(params.begin(), params.end(), "UNITS CUST 1"), params.end());
  ASSERT_EQ(recs.size(), 4u + 2u + 1u);
  EXPECT_EQ(recs.back().code, "999");
  // The check's nets, by name, with their pads.
  const camt::Run j = Sh(Exe() + " check --json " + Q(d / "b") + " | jq -c '[.nets[] | [.name, .pads]]'");
  EXPECT_EQ(j.out, "[[\"N1\",[0,1,4]],[\"N2\",[2,3,5]]]\n");
  const CamGeometry g = BuildCamGeometry(*s, CamOptions{});
  const char* nets[] = {"N1", "N1", "N2", "N2", "N1", "N2"};
  const long holes[] = {700, 700, 1100, 1100};
  for (int p = 0; p < 4; ++p) {
    const IpcRecord& r = recs[static_cast<size_t>(p)];
    EXPECT_EQ(r.code, "317");
    EXPECT_EQ(r.net, nets[p]);
    EXPECT_EQ(r.ref, "U3");
    EXPECT_EQ(r.pin, std::to_string(p + 1));
    EXPECT_EQ(r.hole, holes[p]);
    EXPECT_EQ(r.plated, 'P');
    EXPECT_EQ(r.access, "A00");
    EXPECT_EQ(r.x, std::lround(g.side[0].flashes[static_cast<size_t>(p)].at.x * 1000));
    EXPECT_EQ(r.y, std::lround(g.side[0].flashes[static_cast<size_t>(p)].at.y * 1000));
    EXPECT_EQ(r.w, std::lround(CamPadSize(s->pin[p].p) * 1000));
    EXPECT_EQ(r.mask, "S0");
  }
  for (int k = 0; k < 2; ++k) {
    const IpcRecord& r = recs[4 + static_cast<size_t>(k)];
    EXPECT_EQ(r.code, "327");
    EXPECT_EQ(r.net, nets[4 + k]);
    EXPECT_EQ(r.access, k == 0 ? "A02" : "A01");  // side 1 is the top
    EXPECT_EQ(r.hole, -1);
    EXPECT_EQ(r.mask, "S3");
  }
  // The copper carries the same nets and the pads their pins.
  const std::string top = camt::Slurp(d / "out/b.GTL");
  EXPECT_NE(top.find("%TO.N,N2*%"), std::string::npos);
  EXPECT_NE(top.find("%TO.P,U3,4*%"), std::string::npos);
}

// Numbers the files cannot hold: a message and the exit code, nothing written.
TEST(CamSet, WhatTheFilesCannotHoldIsRefused) {
  camt::Scratch d;
  struct Case {
    const char* name;
    std::vector<kit::Pad> pads;
    const char* message;  // in gerber's and check's standard error
  };
  const Case cases[] = {
      {"far", {{10, 10, kPadRound}, {1e30f, 10, kPadRound}}, "площадка 1 в (1e+30, 10)"},
      {"wide", {{0, 0, kPadRound}, {10000, 0, kPadRound}}, "больше 9999 мм"},
      {"fill", {{0, 0, kPadRound}, {5e12f, 3, kPadRound}, {5, 5, kPadFill0}}, "площадка 1"},
      {"nan", {{0, 0, kPadRound}, {NAN, 0, kPadRound}}, "координата не"},
  };
  for (const Case& c : cases) {
    auto s = std::make_unique<Scheme>();
    for (size_t i = 0; i < c.pads.size(); ++i) s->pin[static_cast<long>(i)] = TOncePin{c.pads[i].x, c.pads[i].y, c.pads[i].kind};
    s->pin[static_cast<long>(c.pads.size())].p = kPadEnd;
    s->lines[0].p = kTrackEnd;
    s->det[0].pin[0] = NoPin;
    const std::string base = d / c.name;
    ASSERT_TRUE(!SaveScheme(base, *s));
    camt::Run r = Sh(Exe() + " gerber " + Q(base) + " " + Q(d / "out"));
    EXPECT_EQ(r.code, 1) << c.name << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << c.name << r.err;
    EXPECT_FALSE(std::filesystem::exists(d / "out")) << c.name;
    r = Sh(Exe() + " check " + Q(base));
    EXPECT_EQ(r.code, 2) << c.name << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << c.name << r.err;
    r = Sh(Exe() + " artwork " + Q(base) + " " + Q(d / "a.svg"));
    EXPECT_EQ(r.code, 1) << c.name << r.err;
    EXPECT_FALSE(std::filesystem::exists(d / "a.svg")) << c.name;
  }
  // Sizes below the files' resolution, and dates that are not a whole number of seconds.
  for (const char* bad : {"--track-width 1e-9", "--drill 0.0001", "--mask-margin 0.0005"})
    EXPECT_EQ(Sh(Exe() + " gerber " + bad + " " + Q(Demo()) + " " + Q(d / "out")).code, 2) << bad;
  for (const char* date : {"abc", "-5", "1.5", "99999999999999", "1e9"}) {
    const camt::Run r = Sh("SOURCE_DATE_EPOCH=" + std::string(date) + " " + Exe() + " gerber " + Q(Demo()) + " " + Q(d / "out"));
    EXPECT_EQ(r.code, 2) << date;
    EXPECT_NE(r.err.find("SOURCE_DATE_EPOCH"), std::string::npos) << r.err;
  }
  EXPECT_FALSE(std::filesystem::exists(d / "out"));
  // A board the netlist's columns cannot hold: its records left out, with a warning.
  {
    auto s = MakeScheme({{0, 0, kPadRound}, {1200, 0, kPadRound}}, {});
    ASSERT_TRUE(!SaveScheme(d / "long", *s));
    const camt::Run r = Sh(Exe() + " gerber " + Q(d / "long") + " " + Q(d / "long-out"));
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.err.find("IPC-D-356A нет записей"), std::string::npos) << r.err;
    const std::string ipc = camt::Slurp(d / "long-out/long.ipc");
    EXPECT_EQ(ipc.find("\n317"), std::string::npos);
    EXPECT_NE(ipc.find("\n999"), std::string::npos);
  }
  // A drill of four decimals is written as given.
  ASSERT_EQ(Sh(Exe() + " gerber --drill 0.8125 " + Q(Demo()) + " " + Q(d / "out")).code, 0);
  EXPECT_NE(camt::Slurp(d / "out/demo.XLN").find("C0.8125\n"), std::string::npos);
}

TEST(CamSet, APadOfAnUnknownKindAndATrackToItAreNamed) {
  const auto s = MakeScheme({{10, 10, kPadRound}, {20, 10, kit::OddKind(9)}, {30, 10, kPadRound}}, {{0, 1, kTrackSide0}});
  const CamGeometry g = BuildCamGeometry(*s, CamOptions{});
  std::string all;
  for (const std::string& w : g.warnings) all += w + "\n";
  EXPECT_NE(all.find("площадка 1 в (20, 10)"), std::string::npos) << all;
  EXPECT_NE(all.find("неизвестный вид 9"), std::string::npos) << all;
  EXPECT_NE(all.find("дорожка 0 (площадки 0 и 1): идёт к площадке неизвестного вида 9"), std::string::npos) << all;
}

TEST(CamSet, ProfilesSetTheCheckAndTheJobsRules) {
  // A 0.5 mm track between two DIP pads on the 2.54 mm grid: 0.17 mm each side.
  const auto s = MakeScheme({{10, 10, kPadRound}, {12.54f, 10, kPadRound}, {11.27f, 5, kPadPoint0}, {11.27f, 15, kPadPoint0}},
                            {{2, 3, kTrackSide0}}, {{0, 1}});
  camt::Scratch d;
  ASSERT_TRUE(!SaveScheme(d / "dip", *s));
  struct Case {
    const char* profile;
    int code;
  };
  for (const Case c : {Case{"home", 1}, Case{"jlcpcb", 0}, Case{"oshpark", 0}, Case{"aisler", 0}}) {
    const camt::Run r = Sh(Exe() + " check --profile " + c.profile + " " + Q(d / "dip"));
    EXPECT_EQ(r.code, c.code) << c.profile << r.out;
    EXPECT_EQ(r.out.rfind(std::string("профиль: ") + c.profile + "\n", 0), 0u) << r.out;
  }
  // Drills and tracks the house does not make.
  camt::Run r = Sh(Exe() + " check --profile oshpark --drill 0.2 " + Q(d / "dip"));
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.out.find("сверло 0.200 мм вне 0.330–6.350 (oshpark)"), std::string::npos) << r.out;
  r = Sh(Exe() + " check --profile jlcpcb --track-width 0.1 " + Q(d / "dip"));
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.out.find("дорожка 0.100 мм < 0.127 (jlcpcb)"), std::string::npos) << r.out;
  // --min-gap still overrides the profile.
  EXPECT_EQ(Sh(Exe() + " check --profile jlcpcb --min-gap 0.2 " + Q(d / "dip")).code, 1);
  EXPECT_EQ(Sh(Exe() + " check --profile nosuch " + Q(d / "dip")).code, 2);
  // The silkscreen's line is the house's narrowest where that is wider than 0.15 mm.
  ASSERT_EQ(Sh(Exe() + " gerber --profile jlcpcb " + Q(d / "dip") + " " + Q(d / "jlc")).code, 0);
  EXPECT_NE(camt::Slurp(d / "jlc/dip.GTO").find("C,0.153000*%"), std::string::npos);
  // The job file carries the profile's rules and the board's make-up.
  ASSERT_EQ(Sh(Exe() + " gerber --profile oshpark --thickness 0.8 " + Q(d / "dip") + " " + Q(d / "out")).code, 0);
  const camt::Run j = Sh("jq -c '[.DesignRules[0].TrackToTrack, .DesignRules[0].MinLineWidth, .GeneralSpecs.BoardThickness, "
                         ".GeneralSpecs.ProjectId.GUID != null, [.MaterialStackup[].Type]]' " + Q(d / "out/dip.gbrjob"));
  EXPECT_EQ(j.out, "[0.1524,0.1524,0.8,true,[\"Legend\",\"SolderMask\",\"Copper\",\"Dielectric\",\"Copper\",\"SolderMask\"]]\n") << j.err;
}

TEST(CamSet, TheAttributeFormsAsAsked) {
  const auto s = LoadDemo();
  struct Case {
    CamX2 x2;
    const char* has;
    const char* hasNot;
  };
  for (const Case c : {Case{CamX2::Attributes, "%TF.FileFunction,", "G04 #@!"}, Case{CamX2::Comments, "G04 #@! TF.FileFunction,", "%TF"},
                       Case{CamX2::None, "%FSLAX46Y46*%", "TF."}}) {
    CamOptions o;
    o.x2 = c.x2;
    o.padNets = {"N1"};
    const CamGeometry g = BuildCamGeometry(*s, o);
    const std::vector<std::string> files = CamFileContents(g, o, "demo", s.get());
    ASSERT_EQ(files.size(), 9u);
    for (size_t k = 0; k < kFileDrill; ++k) {
      EXPECT_NE(files[k].find(c.has), std::string::npos) << k;
      EXPECT_EQ(files[k].find(c.hasNot), std::string::npos) << k;
    }
  }
}

}  // namespace
