// The files as readers we did not write see them: gerbv renders every layer (headless, to PNG)
// and converts the drill file back, tracespace's gerber-to-svg parses every file; on a board of
// known pads, tracks and a fill the copper, the clearance, the holes and the outline are where
// they belong, in every layer alike.
#include <filesystem>
#include <map>
#include <set>
#include <sstream>

#include "tests/cam/cam_fixture.h"

using camt::MakeScheme;

namespace {

// A side-0 loop of tracks through four side points around (0..20, 0..20) holding a round pad
// and a fill point; beside it a square pad, a large round and a large square one joined on side 0
// and side 1, a side-1 point, and a neutral link.
std::unique_ptr<Scheme> Board() {
  return MakeScheme({{0, 0, kPadPoint0},        // 0
                     {20, 0, kPadPoint0},       // 1
                     {20, 20, kPadPoint0},      // 2
                     {0, 20, kPadPoint0},       // 3
                     {5, 5, kPadRound},         // 4
                     {12, 12, kPadFill0},       // 5
                     {30, 5, kPadSquare},       // 6
                     {30, 15, kPadRoundLarge},  // 7
                     {40, 15, kPadSquareLarge}, // 8
                     {40, 5, kPadPoint1}},      // 9
                    {{0, 1, kTrackSide0}, {1, 2, kTrackSide0}, {2, 3, kTrackSide0}, {3, 0, kTrackSide0},
                     {6, 7, kTrackSide0}, {7, 8, kTrackSide1}, {8, 9, kTrackSide1}, {6, 9, kTrackNeutral}},
                    {{4}, {6, 7, 8}});
}

std::string ReaderScript() { return std::string(KELMO_SOURCE_DIR) + "/tests/cam/npm/check.js"; }

// What of the outside readers is missing, with how to install it ("" when all are there): gerbv
// always, node and tracespace's gerber-to-svg when `npm` is set.
std::string MissingReader(bool npm) {
  if (camt::Sh("command -v gerbv").code != 0) return "gerbv is not installed (apt-get install gerbv)";
  if (!npm) return "";
  if (camt::Sh("command -v node").code != 0) return "node is not installed (apt-get install nodejs)";
  if (!std::filesystem::exists(std::string(KELMO_SOURCE_DIR) +
                               "/tests/cam/npm/node_modules/gerber-to-svg/package.json"))
    return "tracespace's gerber-to-svg is not installed (run tests/cam/npm/install)";
  return "";
}
#define SKIP_WITHOUT_READERS(npm) \
  if (const std::string missing = MissingReader(npm); !missing.empty()) GTEST_SKIP() << missing

struct Exported {
  camt::Scratch dir;
  CamGeometry g;
  std::vector<std::string> paths;
};
std::unique_ptr<Exported> Export(const CamOptions& o) {
  auto e = std::make_unique<Exported>();
  const auto s = Board();
  e->g = BuildCamGeometry(*s, o);
  CamReport r;
  const std::string why = WriteCamFiles(*s, o, e->dir / "out", "board", &r);
  EXPECT_EQ(why, "");
  e->paths = r.files;
  return e;
}

// What gerbv says about a file, less its notes that it does not know the X2 attributes (it
// predates them): "Unknown RS-274X extension found %TF% at line ...".
std::string GerbvComplaints(const std::string& said) {
  std::istringstream in(said);
  std::string rest;
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || (line.find("Unknown RS-274X extension found %T") != std::string::npos &&
                         line.size() > line.find("%T") + 3 && std::string("FAOD").find(line[line.find("%T") + 2]) != std::string::npos &&
                         line[line.find("%T") + 3] == '%'))
      continue;
    rest += line + "\n";
  }
  return rest;
}

// Every Gerber and drill file: gerbv renders it to PNG, tracespace parses it, neither complains
// (beyond not knowing the attributes).
void ReadersAccept(const std::vector<std::string>& paths) {
  ASSERT_GE(paths.size(), 9u);
  std::string all;
  for (const std::string& p : paths) {
    if (p.ends_with(".gbrjob") || p.ends_with(".ipc") || p.ends_with(".zip")) continue;
    const camt::Run r = camt::Sh("env -u DISPLAY gerbv -x png -D 200 -o " + camt::Q(p + ".png") + " " + camt::Q(p));
    EXPECT_EQ(r.code, 0) << p;
    EXPECT_EQ(GerbvComplaints(r.err + r.out), "") << p;
    camt::Grey pic;
    EXPECT_TRUE(camt::ReadGrey(p + ".png", pic)) << p;
    all += " " + camt::Q(p);
  }
  const camt::Run t = camt::Sh("node " + camt::Q(ReaderScript()) + all);
  EXPECT_EQ(t.code, 0) << t.out << t.err;
  EXPECT_EQ(t.err, "");
  EXPECT_EQ(t.out.find("warning"), std::string::npos) << t.out;
}

TEST(CamReaders, GerbvAndTracespaceReadEveryFileWithoutComplaint) {
  SKIP_WITHOUT_READERS(true);
  std::vector<CamOptions> sets(4);
  sets[1].fillJoined = true;
  sets[1].viewFromBottom = true;
  sets[1].top = 0;
  sets[1].trackWidth = 0.3;
  sets[1].names = CamNames::Kicad;
  sets[2].x2 = CamX2::Comments;
  sets[2].names = CamNames::Kelmo;
  sets[3].x2 = CamX2::None;
  for (CamOptions& o : sets) o.padNets = {"N1", "N1", "N1", "N1", "N2", "", "N3", "N3", "N3", "N3"};
  for (const CamOptions& o : sets) ReadersAccept(Export(o)->paths);
  // The bundled example, as the editor's users get it.
  camt::Scratch d;
  auto demo = std::make_unique<Scheme>();
  ASSERT_EQ(LoadSchemeFiles(std::string(KELMO_SOURCE_DIR) + "/examples/demo", *demo), "");
  CamReport r;
  ASSERT_EQ(WriteCamFiles(*demo, CamOptions{}, d / "demo", "demo", &r), "");
  ReadersAccept(r.files);
}

// Points along a segment, its ends included.
std::vector<CamPoint> Along(CamPoint a, CamPoint b, int n = 12) {
  std::vector<CamPoint> v;
  for (int i = 0; i <= n; ++i) v.push_back({a.x + (b.x - a.x) * i / n, a.y + (b.y - a.y) * i / n});
  return v;
}

TEST(CamReaders, CopperAtPadsAndTracksClearanceInsideTheFill) {
  SKIP_WITHOUT_READERS(false);
  const CamOptions o;
  const auto e = Export(o);
  const CamGeometry& g = e->g;
  const double w = g.outline.x2 + 2, h = g.outline.y2 + 2;
  const camt::Render side[2] = {camt::RenderLayer(e->paths[0], e->dir / "s0.png", -1, -1, w, h, 400),
                                camt::RenderLayer(e->paths[1], e->dir / "s1.png", -1, -1, w, h, 400)};
  for (const camt::Render& r : side) ASSERT_TRUE(r.ok) << r.run.err;
  for (int s = 0; s < 2; ++s) {
    for (const CamFlash& f : g.side[s].flashes) EXPECT_TRUE(side[s].Lit(f.at)) << "side " << s << " pad " << f.pad;
    for (const CamTrack& t : g.side[s].tracks)
      for (CamPoint p : Along(t.a, t.b)) EXPECT_TRUE(side[s].Lit(p)) << "side " << s << " track " << t.track;
  }
  // The side-1 track between the large pads and the neutral link are no copper on side 0.
  const CamPoint p7 = g.side[0].flashes[2].at, p8 = g.side[0].flashes[3].at, p6 = g.side[0].flashes[1].at;
  EXPECT_FALSE(side[0].Lit({(p7.x + p8.x) / 2, p7.y}));
  EXPECT_FALSE(side[0].Lit({(p6.x + p8.x) / 2, p6.y}));
  EXPECT_FALSE(side[1].Lit({(p6.x + p8.x) / 2, p6.y}));

  // Inside the loop: the fill, but clear within the clearance of the loop's tracks and the pad.
  ASSERT_EQ(g.side[0].fills.size(), 1u);
  const CamPoint pad = g.side[0].flashes[0].at;  // pad 4, the round one inside the loop
  const double r = 0.85, edge = 0.25;            // the pad's radius, half the track width
  const CamPoint left = g.side[0].tracks[3].a;   // track 3 runs down the loop's left side
  for (double a = 0; a < 6.28; a += 0.5) {
    const CamPoint gap = {pad.x + (r + o.clearance / 2) * std::cos(a), pad.y + (r + o.clearance / 2) * std::sin(a)};
    const CamPoint fill = {pad.x + (r + o.clearance + 0.3) * std::cos(a), pad.y + (r + o.clearance + 0.3) * std::sin(a)};
    EXPECT_FALSE(side[0].Lit(gap)) << a;
    EXPECT_TRUE(side[0].Lit(fill)) << a;
  }
  for (double y = left.y + 5; y <= left.y + 15; y += 1) {  // track 3 runs up from its pad a
    EXPECT_FALSE(side[0].Lit({left.x + edge + o.clearance / 2, y})) << y;
    EXPECT_TRUE(side[0].Lit({left.x + edge + o.clearance + 0.3, y})) << y;
    EXPECT_FALSE(side[0].Lit({left.x - edge - 0.3, y})) << y;  // outside the loop: no fill
  }
  // The fill is on side 0 only.
  EXPECT_FALSE(side[1].Lit({left.x + 10, left.y + 10}));
  EXPECT_TRUE(side[0].Lit({left.x + 10, left.y + 10}));
}

// The drill file converted back by gerbv: a Gerber file in inches, one flash per hole with an
// aperture of the tool's diameter. Returns (x, y, tool): the position in um, the tool in 1/100 mm.
std::multiset<std::tuple<long, long, long>> DrillHits(const std::string& drl, const std::string& out) {
  std::multiset<std::tuple<long, long, long>> hits;
  const camt::Run r = camt::Sh("env -u DISPLAY gerbv -x rs274x -o " + camt::Q(out) + " " + camt::Q(drl));
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.err, "");
  std::istringstream in(camt::Slurp(out));
  std::map<int, double> tool;
  int current = -1;
  double unit = 25.4, scale = 1e-6;
  for (std::string line; std::getline(in, line);) {
    int d = 0;
    double dia = 0;
    long x = 0, y = 0;
    if (line.find("%MOMM") != std::string::npos) unit = 1;
    if (std::sscanf(line.c_str(), "%%ADD%dC,%lf", &d, &dia) == 2) tool[d] = dia * unit;
    if (std::sscanf(line.c_str(), "D%d*", &d) == 1 || std::sscanf(line.c_str(), "G54D%d*", &d) == 1) current = d;
    if (std::sscanf(line.c_str(), "G01X%ldY%ldD03*", &x, &y) == 2 || std::sscanf(line.c_str(), "X%ldY%ldD03*", &x, &y) == 2)
      hits.insert({std::lround(x * scale * unit * 1000), std::lround(y * scale * unit * 1000),
                   std::lround(tool[current] * 100)});  // gerbv writes inches to 1e-4
  }
  return hits;
}

TEST(CamReaders, OneDrillHitPerDrilledPadWithItsTool) {
  SKIP_WITHOUT_READERS(false);
  for (bool mirror : {false, true}) {
    CamOptions o;
    o.viewFromBottom = mirror;
    o.drill = 0.7;
    o.drillLarge = 1.3;
    const auto e = Export(o);
    std::multiset<std::tuple<long, long, long>> want;
    for (const CamFlash& f : e->g.side[0].flashes)
      if (f.throughHole) {
        const bool large = f.size > 2;
        want.insert({std::lround(f.at.x * 1000), std::lround(f.at.y * 1000), large ? 130 : 70});
      }
    ASSERT_EQ(want.size(), 4u);
    EXPECT_EQ(DrillHits(e->paths[6], e->dir / "drill.gbr"), want);
  }
}

TEST(CamReaders, AllLayersAlignWithTheOutline) {
  SKIP_WITHOUT_READERS(false);
  const auto e = Export(CamOptions{});
  const CamGeometry& g = e->g;
  const double w = g.outline.x2 + 2, h = g.outline.y2 + 2;
  std::vector<camt::Render> r;
  for (size_t k = 0; k < 7; ++k) {
    r.push_back(camt::RenderLayer(e->paths[k], e->dir / ("l" + std::to_string(k) + ".png"), -1, -1, w, h, 400));
    ASSERT_TRUE(r.back().ok) << e->paths[k] << r.back().run.err;
  }
  // The outline: lit on its four edges, dark just inside them.
  const CamBox& b = g.outline;
  for (const CamPoint p : {CamPoint{b.x2 / 2, 0}, CamPoint{b.x2 / 2, b.y2}, CamPoint{0, b.y2 / 2}, CamPoint{b.x2, b.y2 / 2}})
    EXPECT_TRUE(r[5].Lit(p)) << p.x << "," << p.y;
  EXPECT_FALSE(r[5].Lit({1, b.y2 / 2}));
  EXPECT_FALSE(r[5].Lit({b.x2 / 2, b.y2 - 1}));
  // Every through-hole pad: copper on both sides, a mask opening on both, a hole in the drill
  // file, all at the same place; and the copper's extent is the outline less the margin.
  double minX = 1e9, maxY = -1e9;
  for (const CamFlash& f : g.side[0].flashes) {
    if (!f.throughHole) continue;
    for (size_t k : {0, 1, 2, 3, 6}) EXPECT_TRUE(r[k].Lit(f.at)) << "layer " << k << " pad " << f.pad;
    minX = std::min(minX, f.at.x - f.size / 2);
    maxY = std::max(maxY, f.at.y + f.size / 2);
  }
  for (const CamTrack& t : g.side[0].tracks) minX = std::min({minX, t.a.x - 0.25, t.b.x - 0.25});
  EXPECT_NEAR(minX, 2, 1e-6);
  // Off the pads: no mask opening, no hole.
  const CamPoint off = {g.side[0].flashes[2].at.x + 2.5, g.side[0].flashes[2].at.y};
  for (size_t k : {2, 3, 6}) EXPECT_FALSE(r[k].Lit(off)) << k;
  // Silk: the frame of the three-pad detail runs 0.2 mm outside its pads' centres.
  const CamBox& fr = g.frames[1];
  EXPECT_TRUE(r[4].Lit({(fr.x1 + fr.x2) / 2, fr.y1}));
  EXPECT_TRUE(r[4].Lit({fr.x1, (fr.y1 + fr.y2) / 2}));
  EXPECT_FALSE(r[4].Lit({(fr.x1 + fr.x2) / 2, fr.y1 + 0.5}));
}

// A fill inside a copper ring that lies in the hole of another fill: each region's holes are
// cleared before the regions inside them are drawn, so both fills show in gerbv's picture.
TEST(CamReaders, AFillInsideAnotherFillsHoleStaysWhole) {
  SKIP_WITHOUT_READERS(false);
  // The inner ring's fill point comes first, so that depth, not pad order, decides.
  const auto s = MakeScheme({{10, 10, kPadPoint0}, {20, 10, kPadPoint0}, {20, 20, kPadPoint0}, {10, 20, kPadPoint0},
                             {15, 15, kPadFill0},   {0, 0, kPadPoint0},   {30, 0, kPadPoint0},  {30, 30, kPadPoint0},
                             {0, 30, kPadPoint0},   {5, 5, kPadFill0}},
                            {{0, 1, kTrackSide0}, {1, 2, kTrackSide0}, {2, 3, kTrackSide0}, {3, 0, kTrackSide0},
                             {5, 6, kTrackSide0}, {6, 7, kTrackSide0}, {7, 8, kTrackSide0}, {8, 5, kTrackSide0}});
  camt::Scratch d;
  const CamOptions o;
  const CamGeometry g = BuildCamGeometry(*s, o);
  ASSERT_EQ(g.side[0].fills.size(), 2u);
  EXPECT_EQ(g.side[0].fills[0].seed, 9);  // the outer one first
  EXPECT_EQ(g.side[0].fills[1].depth, 1);
  CamReport r;
  ASSERT_EQ(WriteCamFiles(*s, o, d / "out", "rings", &r), "");
  const camt::Render side0 =
      camt::RenderLayer(r.files[0], d / "s0.png", -1, -1, g.outline.x2 + 2, g.outline.y2 + 2, 200);
  ASSERT_TRUE(side0.ok) << side0.run.err;
  const CamPoint inner = g.side[0].tracks[0].a;  // pad 0, the inner ring's corner
  EXPECT_TRUE(side0.Lit({inner.x + 5, inner.y - 5}));  // the inner fill (y turned: pad 0 is its top)
  EXPECT_TRUE(side0.Lit({inner.x - 5, inner.y + 5}));  // the outer fill, outside the inner ring
  EXPECT_FALSE(side0.Lit({inner.x + 5, inner.y + 0.25 + 0.2}));  // the clearance inside the ring
}

}  // namespace
