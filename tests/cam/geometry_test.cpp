// The export options and the copper geometry: what each kind and code becomes, in the board frame.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "tests/cam/cam_fixture.h"

using camt::MakeScheme;

namespace {

CamArgs Parse(std::vector<std::string> args, const std::vector<CamExtraOption>& extra = {}) {
  args.insert(args.begin(), "gerber");
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  return ParseCamArgs("gerber", "SCHEME OUTDIR", static_cast<int>(args.size()), argv.data(), extra);
}

TEST(CamOptions, ValuesAndDefaults) {
  const CamArgs d = Parse({"s", "out"});
  ASSERT_EQ(d.exitCode, -1) << d.err;
  EXPECT_EQ(d.operands, (std::vector<std::string>{"s", "out"}));
  EXPECT_EQ(d.opt.trackWidth, 0.5);
  EXPECT_EQ(d.opt.drill, 0.8);
  EXPECT_EQ(d.opt.drillLarge, 1.0);
  EXPECT_EQ(d.opt.clearance, 0.4);
  EXPECT_EQ(d.opt.margin, 2.0);
  EXPECT_EQ(d.opt.maskMargin, 0.05);
  EXPECT_EQ(d.opt.top, 1);
  EXPECT_FALSE(d.opt.viewFromBottom);
  EXPECT_FALSE(d.opt.fillJoined);

  const CamArgs a = Parse({"--track-width", "0.3", "--drill=0.7", "--drill-large", "1.2", "--clearance", "0.25",
                           "--margin", "5", "--mask-margin", "0.1", "--top", "0", "--view-from-bottom",
                           "--fill-joined", "s", "out"});
  ASSERT_EQ(a.exitCode, -1) << a.err;
  EXPECT_EQ(a.opt.trackWidth, 0.3);
  EXPECT_EQ(a.opt.drill, 0.7);
  EXPECT_EQ(a.opt.drillLarge, 1.2);
  EXPECT_EQ(a.opt.clearance, 0.25);
  EXPECT_EQ(a.opt.margin, 5);
  EXPECT_EQ(a.opt.maskMargin, 0.1);
  EXPECT_EQ(a.opt.top, 0);
  EXPECT_TRUE(a.opt.viewFromBottom);
  EXPECT_TRUE(a.opt.fillJoined);

  const CamArgs e = Parse({"--dpi", "600", "--flip", "s", "out"}, {{"dpi", true, "dots"}, {"flip", false, "f"}});
  ASSERT_EQ(e.exitCode, -1) << e.err;
  EXPECT_EQ(e.extra, (std::vector<std::pair<std::string, std::string>>{{"dpi", "600"}, {"flip", ""}}));

  for (const char* what : {"--help", "--version", "-h", "-V"}) {
    const CamArgs h = Parse({what});
    EXPECT_EQ(h.exitCode, 0) << what;
    EXPECT_FALSE(h.out.empty()) << what;
    EXPECT_TRUE(h.err.empty()) << what;
  }
  EXPECT_NE(Parse({"--help"}).out.find("--fill-joined"), std::string::npos);
}

TEST(CamOptions, BadValuesGiveTheUsageAndExit2) {
  const std::vector<std::vector<std::string>> bad = {
      {"--track-width", "abc", "s", "o"}, {"--track-width", "0", "s", "o"}, {"--clearance", "-1", "s", "o"},
      {"--margin", "nan", "s", "o"},      {"--drill", "1.6", "s", "o"},     {"--drill-large", "2.2", "s", "o"},
      {"--mask-margin", "", "s", "o"},    {"--top", "2", "s", "o"},         {"--top", "one", "s", "o"},
      {"--nonsense", "s", "o"},           {"-x", "s", "o"},                 {"s"},
      {"s", "o", "extra"},                {"s", "o", "--drill"},            {"--track-width=1e999", "s", "o"},
  };
  for (const auto& args : bad) {
    const CamArgs a = Parse(args);
    std::string line;
    for (const std::string& s : args) line += s + " ";
    EXPECT_EQ(a.exitCode, 2) << line;
    EXPECT_NE(a.err.find("; usage: kelmo-export gerber [OPTION]... SCHEME OUTDIR\n"), std::string::npos) << line << a.err;
  }
  // Just below the pads they go through, the drills are accepted.
  EXPECT_EQ(Parse({"--drill", "1.59", "--drill-large", "2.19", "s", "o"}).exitCode, -1);
}

// A board with one pad of every copper kind, a track of each code and a side conflict.
//   0 round (10,10)   1 square (20,10)   2 large round (10,20)   3 large square (20,20)
//   4 side-0 point (15,15)   5 side-1 point (25,15)   6 side-0 fill point (30,30)
std::unique_ptr<Scheme> KnownBoard() {
  return MakeScheme({{10, 10, kPadRound}, {20, 10, kPadSquare}, {10, 20, kPadRoundLarge}, {20, 20, kPadSquareLarge},
                     {15, 15, kPadPoint0}, {25, 15, kPadPoint1}, {30, 30, kPadFill0}},
                    {{0, 1, kTrackSide0}, {1, 3, kTrackSide1}, {0, 4, kTrackSide0}, {2, 3, kTrackNeutral},
                     {5, 0, kTrackSide0}},
                    {{0, 1, 2, 3}, {5}});
}

TEST(CamGeometry, EachKindAndCodeBecomesItsCopper) {
  const auto s = KnownBoard();
  const CamGeometry g = BuildCamGeometry(*s, CamOptions{}, false);
  // Through-hole pads on both sides with their holes; each side point on its own side only, a
  // dot of the track width; the fill point is no copper.
  for (int side = 0; side < 2; ++side) {
    const auto& f = g.side[side].flashes;
    ASSERT_EQ(f.size(), 5u) << side;
    const double sizes[] = {1.7, 1.6, 2.2, 2.2};
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(f[static_cast<size_t>(i)].pad, i);
      EXPECT_TRUE(f[static_cast<size_t>(i)].throughHole);
      EXPECT_EQ(f[static_cast<size_t>(i)].size, sizes[i]);
      EXPECT_EQ(f[static_cast<size_t>(i)].shape, i % 2 == 0 ? CamShape::Round : CamShape::Square);
    }
    EXPECT_EQ(f[4].pad, side == 0 ? 4 : 5);
    EXPECT_FALSE(f[4].throughHole);
    EXPECT_EQ(f[4].size, 0.5);
  }
  ASSERT_EQ(g.holes.size(), 4u);
  const double tools[] = {0.8, 0.8, 1.0, 1.0};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(g.holes[i].tool, tools[i]);
    EXPECT_EQ(g.holes[i].at.x, g.side[0].flashes[i].at.x);
    EXPECT_EQ(g.holes[i].at.y, g.side[0].flashes[i].at.y);
  }
  // Tracks on the side of their code, the conflict written as drawn; the neutral link is a wire.
  ASSERT_EQ(g.side[0].tracks.size(), 3u);
  ASSERT_EQ(g.side[1].tracks.size(), 1u);
  EXPECT_EQ(g.side[0].tracks[2].track, 4);
  EXPECT_TRUE(g.side[0].tracks[2].conflict);
  EXPECT_FALSE(g.side[0].tracks[0].conflict);
  EXPECT_EQ(g.side[1].tracks[0].track, 1);
  ASSERT_EQ(g.links.size(), 1u);
  EXPECT_EQ(g.links[0].a, 2);
  EXPECT_EQ(g.links[0].b, 3);
  ASSERT_EQ(g.warnings.size(), 1u);
  EXPECT_NE(g.warnings[0].find("дорожка 4"), std::string::npos) << g.warnings[0];
  // Frames: the box of each detail's pad centres widened by 0.2 mm.
  ASSERT_EQ(g.frames.size(), 2u);
  EXPECT_NEAR(g.frames[0].x2 - g.frames[0].x1, 10.4, 1e-6);
  EXPECT_NEAR(g.frames[1].x2 - g.frames[1].x1, 0.4, 1e-6);
}

TEST(CamGeometry, OneFrameSeenFromTheTopAroundTheCopper) {
  const auto s = KnownBoard();
  CamOptions o;
  const CamGeometry g = BuildCamGeometry(*s, o, false);
  // Copper spans x 8.9 (large round pad) .. 25.25 (side-1 dot) and, y turned, -21.1 .. -9.15.
  EXPECT_EQ(g.outline.x1, 0);
  EXPECT_EQ(g.outline.y1, 0);
  EXPECT_NEAR(g.outline.x2, 25.25 - 8.9 + 4, 1e-6);
  EXPECT_NEAR(g.outline.y2, 21.1 - 9.15 + 4, 1e-6);
  const CamPoint p0 = g.side[0].flashes[0].at, p2 = g.side[0].flashes[2].at;
  EXPECT_NEAR(p0.x, 10 - 8.9 + 2, 1e-6);
  EXPECT_NEAR(p0.y, 21.1 - 10 + 2, 1e-6);
  EXPECT_NEAR(p2.y, p0.y - 10, 1e-6);  // further down in the editor is lower on the board
  EXPECT_NEAR(g.frames[0].x1, p0.x - 0.2, 1e-6);
  EXPECT_NEAR(g.frames[0].y2, p0.y + 0.2, 1e-6);
  EXPECT_NEAR(g.links[0].pa.x, p2.x, 1e-9);

  // Seen from the bottom: x mirrored, y as before; the outline keeps its size.
  o.viewFromBottom = true;
  const CamGeometry m = BuildCamGeometry(*s, o, false);
  EXPECT_NEAR(m.outline.x2, g.outline.x2, 1e-6);
  EXPECT_NEAR(m.outline.y2, g.outline.y2, 1e-6);
  for (int side = 0; side < 2; ++side)
    for (size_t i = 0; i < g.side[side].flashes.size(); ++i) {
      EXPECT_NEAR(m.side[side].flashes[i].at.x, g.outline.x2 - g.side[side].flashes[i].at.x, 1e-6);
      EXPECT_NEAR(m.side[side].flashes[i].at.y, g.side[side].flashes[i].at.y, 1e-6);
    }

  // The margin moves every layer alike.
  o = CamOptions{};
  o.margin = 5;
  const CamGeometry w = BuildCamGeometry(*s, o, false);
  EXPECT_NEAR(w.outline.x2, g.outline.x2 + 6, 1e-6);
  EXPECT_NEAR(w.side[1].tracks[0].a.x, g.side[1].tracks[0].a.x + 3, 1e-6);
  EXPECT_NEAR(w.holes[3].at.y, g.holes[3].at.y + 3, 1e-6);
}

// A side-0 loop of tracks through four side points around (0..20, 0..20), a round pad inside it
// at (5, 5), and fill points: inside the loop, on a track, outside the board, and one on side 1.
std::unique_ptr<Scheme> FillBoard(float seedX = 12, float seedY = 12) {
  return MakeScheme({{0, 0, kPadPoint0}, {20, 0, kPadPoint0}, {20, 20, kPadPoint0}, {0, 20, kPadPoint0},
                     {5, 5, kPadRound}, {seedX, seedY, kPadFill0}, {10, 0, kPadFill0}, {12, 14, kPadFill0},
                     {15, 15, kPadFill1}},
                    {{0, 1, kTrackSide0}, {1, 2, kTrackSide0}, {2, 3, kTrackSide0}, {3, 0, kTrackSide0}});
}

// The smallest distance from any vertex of the region to the side's copper edges: tracks and
// round pads as distances from their centre lines less their half widths.
double Gap(const CamGeometry& g, int side, const CamRegion& r) {
  double best = 1e9;
  auto check = [&](CamPoint p) {
    for (const CamTrack& t : g.side[side].tracks) best = std::min(best, camt::SegDist(p, t.a, t.b) - t.width / 2);
    for (const CamFlash& f : g.side[side].flashes)
      best = std::min(best, std::hypot(p.x - f.at.x, p.y - f.at.y) - f.size / 2);
  };
  for (const CamPoint& p : r.outer) check(p);
  for (const CamRing& h : r.holes)
    for (const CamPoint& p : h) check(p);
  return best;
}

TEST(CamFill, TheAreaAroundTheFillPointKeptClearOfTheCopper) {
  const auto s = FillBoard();
  CamOptions o;
  const CamGeometry g = BuildCamGeometry(*s, o);
  ASSERT_EQ(g.side[0].fills.size(), 1u);
  const CamRegion& r = g.side[0].fills[0];
  EXPECT_EQ(r.seed, 5);
  ASSERT_EQ(r.holes.size(), 1u);  // around the pad inside the loop
  EXPECT_NEAR(Gap(g, 0, r), o.clearance, 0.003);
  // Inside the loop: within the tracks' inner edges less the clearance.
  const double in = 0.25 + 0.4;
  double minX = 1e9, maxX = -1e9;
  for (const CamPoint& p : r.outer) minX = std::min(minX, p.x), maxX = std::max(maxX, p.x);
  EXPECT_NEAR(maxX - minX, 20 - 2 * in, 0.003);
  // The fill on side 1 has no copper about it but the through-hole pad: the whole board within
  // the edge clearance, less the pad and its clearance.
  ASSERT_EQ(g.side[1].fills.size(), 1u);
  EXPECT_EQ(g.side[1].fills[0].holes.size(), 1u);
  double area = 0;
  const CamRing& b = g.side[1].fills[0].outer;
  for (size_t i = 0; i < b.size(); ++i) {
    const CamPoint& p = b[i];
    const CamPoint& q = b[(i + 1) % b.size()];
    area += p.x * q.y - q.x * p.y;
  }
  const double ec = o.edgeClearance;
  EXPECT_NEAR(area / 2, (g.outline.x2 - 2 * ec) * (g.outline.y2 - 2 * ec), 1e-6);  // counter-clockwise, positive
  for (const CamPoint& p : b) EXPECT_TRUE(p.x >= ec - 1e-6 && p.y >= ec - 1e-6 && p.x <= g.outline.x2 - ec + 1e-6);
  // The fill point on a track and the one beyond the loop but inside the board: the first gives
  // no region and a warning; the second fills the ring outside the loop.
  int onCopper = 0;
  for (const std::string& w : g.warnings) onCopper += w.find("точка заливки 6") != std::string::npos;
  EXPECT_EQ(onCopper, 1);
  // (pad 7 at (12, 14) lies inside the loop too: the same region, not a second one)
  int same = 0;
  for (const std::string& w : g.warnings) same += w.find("точка заливки 7") != std::string::npos;
  EXPECT_EQ(same, 1);
}

TEST(CamFill, JoinedFillsReachIntoTheCopper) {
  const auto s = FillBoard();
  CamOptions o;
  o.fillJoined = true;
  const CamGeometry g = BuildCamGeometry(*s, o);
  ASSERT_EQ(g.side[0].fills.size(), 1u);
  const double gap = Gap(g, 0, g.side[0].fills[0]);
  EXPECT_LT(gap, 0);
  EXPECT_GT(gap, -0.02);
}

TEST(CamFill, ASeedInTheClearanceGivesNoRegion) {
  // 0.3 mm beside the loop's inner edge: outside the copper, inside its clearance.
  const auto s = FillBoard(10, 0.25f + 0.3f);
  auto seeds = [](const CamGeometry& g) {
    std::vector<int> v;
    for (const CamRegion& r : g.side[0].fills) v.push_back(r.seed);
    return v;
  };
  const CamGeometry g = BuildCamGeometry(*s, CamOptions{});
  EXPECT_EQ(seeds(g), std::vector<int>{7});  // the other seed inside the loop
  CamOptions small;
  small.clearance = 0.2;
  EXPECT_EQ(seeds(BuildCamGeometry(*s, small)), std::vector<int>{5});
}

// A fill point far off the board (a number a file may hold) gives no region and says so.
TEST(CamFill, AFillPointFarOffTheBoardGivesAWarning) {
  for (const float far : {1e30f, -1e30f, 3e9f}) {
    const auto s = camt::MakeScheme({{0, 0, kPadRound}, {10, 0, kPadRound}, {far, 5, kPadFill0}, {5, far, kPadFill1}},
                                    {{0, 1, kTrackSide0}});
    const CamGeometry g = BuildCamGeometry(*s, CamOptions{});
    if (!g.fault.empty()) continue;  // (refused as a whole: nothing to fill)
    EXPECT_TRUE(g.side[0].fills.empty() && g.side[1].fills.empty()) << far;
    size_t said = 0;
    for (const std::string& w : g.warnings) said += w.find(TrUtf8(": за контуром платы, заливки нет")) != std::string::npos;
    EXPECT_EQ(said, 2u) << far;
  }
}

}  // namespace
