// The fill regions against the earlier implementation's (fill_reference.cpp): the same fill points
// give the same regions, in the same order and depth, with the same warnings; each region differs
// from the earlier one by no more than the files' resolution and the arcs' chord tolerance along its
// boundary, by area and by the area of the two regions' difference, and gerbv's pictures of the
// copper differ in no more than scattered edge pixels. On the small boards of the other tests and
// on a whole-board pour, which holds fills inside the holes of others.
#include <polyclipping/clipper.hpp>

#include "tests/cam/cam_fixture.h"

using camt::MakeScheme;

namespace camt {
void ReferenceFills(const Scheme& s, const CamOptions& o, const CamFrame& f, CamGeometry& g);
}
// cam's last step of the fills (cam/edge.cpp): each fill cut back to the edge clearance.
void ClipCamFillsToEdge(CamGeometry& g, double clearance);

namespace {

// 1 um of the files and 2 um of the chords, mm.
constexpr double kTolerance = 0.001 + 0.002;

// A board of 9 x 6 cells of 11 x 11 mm: in each a detail of four pads (a square, a large round, a
// round and a large square one) joined by tracks of its side, the cells joined to their right
// neighbours on the other side; three cells hold a ring of side points of one side with a fill
// point inside, one of them a second ring inside the first with its own fill; one fill point in
// open copper on each side.
std::unique_ptr<Scheme> PourBoard() {
  auto s = std::make_unique<Scheme>();
  long np = 0, nt = 0;
  auto pad = [&](float x, float y, PadKind k) {
    s->pin[np] = TOncePin{x, y, k};
    return static_cast<uint16_t>(np++);
  };
  auto track = [&](uint16_t a, uint16_t b, TrackCode c) { s->lines[nt++] = TOnceLines{a, b, c}; };
  auto ring = [&](float x1, float y1, float x2, float y2, bool side0, float fx, float fy) {
    const PadKind k = side0 ? kPadPoint0 : kPadPoint1;
    const TrackCode c = side0 ? kTrackSide0 : kTrackSide1;
    const uint16_t a = pad(x1, y1, k), b = pad(x2, y1, k), cc = pad(x2, y2, k), d = pad(x1, y2, k);
    track(a, b, c), track(b, cc, c), track(cc, d, c), track(d, a, c);
    pad(fx, fy, side0 ? kPadFill0 : kPadFill1);
  };
  std::vector<uint16_t> last;
  for (int j = 0; j < 6; ++j)
    for (int i = 0; i < 9; ++i) {
      const float x = 11.0f * static_cast<float>(i), y = 11.0f * static_cast<float>(j);
      const bool side0 = (i + j) % 2 == 0;
      const TrackCode c = side0 ? kTrackSide0 : kTrackSide1;
      if ((i == 2 && j == 1) || (i == 6 && j == 4) || (i == 4 && j == 2)) {
        ring(x, y, x + 9, y + 8, side0, x + 1, y + 1);
        if (i == 4) ring(x + 2, y + 2, x + 7, y + 6, side0, x + 4.8f, y + 4);
        continue;
      }
      const uint16_t a = pad(x, y, kPadSquare), b = pad(x + 2.5f, y, kPadRoundLarge), cc = pad(x + 5, y, kPadRound),
                     d = pad(x + 5, y + 5, kPadSquareLarge);
      track(a, b, c), track(b, cc, c), track(cc, d, c);
      if (i > 0 && j % 3 != 2) track(last.back(), a, side0 ? kTrackSide1 : kTrackSide0);
      last.push_back(d);
    }
  pad(8.0f, 8.0f, kPadFill0);
  pad(19.0f, 19.0f, kPadFill1);
  s->pin[np].p = kPadEnd;
  s->lines[nt].p = kTrackEnd;
  s->det[0].pin[0] = NoPin;
  return s;
}

std::unique_ptr<Scheme> LoopBoard() {
  return MakeScheme({{0, 0, kPadPoint0}, {20, 0, kPadPoint0}, {20, 20, kPadPoint0}, {0, 20, kPadPoint0},
                     {5, 5, kPadRound}, {12, 12, kPadFill0}, {10, 0, kPadFill0}, {12, 14, kPadFill0},
                     {15, 15, kPadFill1}, {30, 5, kPadSquare}, {30, 15, kPadRoundLarge}, {40, 15, kPadSquareLarge},
                     {40, 5, kPadPoint1}, {35, 10, kPadFill1}},
                    {{0, 1, kTrackSide0}, {1, 2, kTrackSide0}, {2, 3, kTrackSide0}, {3, 0, kTrackSide0},
                     {9, 10, kTrackSide0}, {10, 11, kTrackSide1}, {11, 12, kTrackSide1}, {9, 12, kTrackNeutral}});
}

std::unique_ptr<Scheme> RingsBoard() {
  return MakeScheme({{10, 10, kPadPoint0}, {20, 10, kPadPoint0}, {20, 20, kPadPoint0}, {10, 20, kPadPoint0},
                     {15, 15, kPadFill0}, {0, 0, kPadPoint0}, {30, 0, kPadPoint0}, {30, 30, kPadPoint0},
                     {0, 30, kPadPoint0}, {5, 5, kPadFill0}},
                    {{0, 1, kTrackSide0}, {1, 2, kTrackSide0}, {2, 3, kTrackSide0}, {3, 0, kTrackSide0},
                     {5, 6, kTrackSide0}, {6, 7, kTrackSide0}, {7, 8, kTrackSide0}, {8, 5, kTrackSide0}});
}

// Two rings of tracks 3 m apart on side 1, a fill point in each and one outside both: a board far
// wider than the windows a region is first looked for in.
std::unique_ptr<Scheme> WideBoard() {
  return MakeScheme({{0, 0, kPadPoint1}, {10, 0, kPadPoint1}, {10, 10, kPadPoint1}, {0, 10, kPadPoint1},
                     {5, 5, kPadFill1}, {3000, 0, kPadPoint1}, {3010, 0, kPadPoint1}, {3010, 10, kPadPoint1},
                     {3000, 10, kPadPoint1}, {3005, 5, kPadFill1}, {1500, 5, kPadFill1}, {1500, 2, kPadRound}},
                    {{0, 1, kTrackSide1}, {1, 2, kTrackSide1}, {2, 3, kTrackSide1}, {3, 0, kTrackSide1},
                     {5, 6, kTrackSide1}, {6, 7, kTrackSide1}, {7, 8, kTrackSide1}, {8, 5, kTrackSide1}});
}

// Pairs of pads in a row, each pair apart from the rest, with a pour on each side around them:
// round pads that overlap, two that touch at a point, a side point within a large pad, a square
// and a round pad that overlap, a square and a round pad near enough for their circles to meet
// but apart, two squares that overlap, and a round pad within a large square one after it.
std::unique_ptr<Scheme> PairsBoard() {
  return MakeScheme({{0, 0, kPadRoundLarge}, {2.5f, 0, kPadRound}, {6, 0, kPadRound}, {8.5f, 0, kPadRound},
                     {12, 0, kPadRoundLarge}, {12.5f, 0.3f, kPadPoint0}, {16, 0, kPadSquare}, {18.2f, 0.5f, kPadRound},
                     {22, 0, kPadSquare}, {24.5f, 0, kPadRound}, {28, 0, kPadSquareLarge}, {29.9f, 1.0f, kPadSquare},
                     {33.9f, 0.1f, kPadRound}, {34, 0, kPadSquareLarge}, {5, 2.5f, kPadFill0}, {5, -2.0f, kPadFill1}},
                    {});
}

ClipperLib::Path Path(const CamRing& ring) {
  ClipperLib::Path p;
  for (const CamPoint& q : ring) p.emplace_back(std::llround(q.x * 1e6), std::llround(q.y * 1e6));
  return p;
}

ClipperLib::Paths Paths(const CamRegion& r) {
  ClipperLib::Paths v = {Path(r.outer)};
  for (const CamRing& h : r.holes) v.push_back(Path(h));
  return v;
}
double Area(const ClipperLib::Paths& v) {
  double a = 0;
  for (const ClipperLib::Path& p : v) a += ClipperLib::Area(p);
  return a / 1e12;
}
double Perimeter(const CamRegion& r) {
  double l = 0;
  auto add = [&](const CamRing& ring) {
    for (size_t i = 0; i < ring.size(); ++i)
      l += std::hypot(ring[(i + 1) % ring.size()].x - ring[i].x, ring[(i + 1) % ring.size()].y - ring[i].y);
  };
  add(r.outer);
  for (const CamRing& h : r.holes) add(h);
  return l;
}
double XorArea(const CamRegion& a, const CamRegion& b) {
  ClipperLib::Clipper c;
  c.AddPaths(Paths(a), ClipperLib::ptSubject, true);
  c.AddPaths(Paths(b), ClipperLib::ptClip, true);
  ClipperLib::Paths x;
  c.Execute(ClipperLib::ctXor, x, ClipperLib::pftNonZero, ClipperLib::pftNonZero);
  return Area(x);
}

// Both sides' copper of two geometries drawn by gerbv at `dpi`: the pixels that differ, none of
// them four in a square (a difference wider than a pixel), and as many as edges within the
// tolerance of a pixel's centre can give.
void SamePictures(const CamGeometry& now, const CamGeometry& before, const CamOptions& o, double perimeter) {
  camt::Scratch d;
  const double dpi = 500, px = 25.4 / dpi;
  const std::vector<std::string> a = CamFileContents(now, o, "now"), b = CamFileContents(before, o, "before");
  for (int side = 0; side < 2; ++side) {
    const camt::Render* pics[2];
    camt::Render r[2];
    for (int k = 0; k < 2; ++k) {
      const std::string name = d / ((k == 0 ? "now" : "before") + std::to_string(side));
      std::ofstream(name + ".gbr") << (k == 0 ? a : b)[static_cast<size_t>(side)];
      r[k] = camt::RenderLayer(name + ".gbr", name + ".png", -1, -1, now.outline.x2 + 2, now.outline.y2 + 2, dpi);
      ASSERT_TRUE(r[k].ok) << r[k].run.err;
      pics[k] = &r[k];
    }
    const camt::Grey &p = pics[0]->pic, &q = pics[1]->pic;
    ASSERT_EQ(p.w, q.w);
    ASSERT_EQ(p.h, q.h);
    auto differs = [&](int x, int y) { return (p.at(x, y) > 128) != (q.at(x, y) > 128); };
    long count = 0, squares = 0;
    for (int y = 0; y < p.h; ++y)
      for (int x = 0; x < p.w; ++x) {
        if (!differs(x, y)) continue;
        ++count;
        squares += differs(x + 1, y) && differs(x, y + 1) && differs(x + 1, y + 1);
      }
    EXPECT_EQ(squares, 0) << "side " << side;
    EXPECT_LE(count, 10 + static_cast<long>(3 * (perimeter / px) * (2 * kTolerance / px))) << "side " << side;
  }
}

void Compare(const Scheme& s, const CamOptions& o, const char* what, bool pictures) {
  SCOPED_TRACE(what);
  const CamGeometry now = BuildCamGeometry(s, o);
  CamGeometry before = BuildCamGeometry(s, o, false);
  camt::ReferenceFills(s, o, before.frame, before);
  ClipCamFillsToEdge(before, o.edgeClearance);  // the edge clearance, a step after the fills
  EXPECT_EQ(now.warnings, before.warnings);
  double perimeter = 0;
  for (int side = 0; side < 2; ++side) {
    ASSERT_EQ(now.side[side].fills.size(), before.side[side].fills.size()) << "side " << side;
    for (size_t i = 0; i < now.side[side].fills.size(); ++i) {
      const CamRegion &n = now.side[side].fills[i], &b = before.side[side].fills[i];
      EXPECT_EQ(n.seed, b.seed);
      EXPECT_EQ(n.depth, b.depth);
      const double edge = Perimeter(b) * kTolerance;
      EXPECT_NEAR(Area(Paths(n)), Area(Paths(b)), edge) << "side " << side << " fill " << b.seed;
      EXPECT_LE(XorArea(n, b), edge) << "side " << side << " fill " << b.seed;
      EXPECT_GT(Area(Paths(b)), 0);
      perimeter = std::max(perimeter, Perimeter(b));
    }
  }
  if (pictures) SamePictures(now, before, o, perimeter);
}

TEST(CamFillCompare, TheRegionsOfTheEarlierFillsWithinTheTolerance) {
  std::vector<std::pair<const char*, CamOptions>> sets(4);
  sets[0].first = "default";
  sets[1].first = "joined, seen from the bottom";
  sets[1].second.fillJoined = true;
  sets[1].second.viewFromBottom = true;
  sets[2].first = "clearance 0.2, tracks 0.3";
  sets[2].second.clearance = 0.2;
  sets[2].second.trackWidth = 0.3;
  sets[3].first = "clearance 1.3";
  sets[3].second.clearance = 1.3;
  const auto loops = LoopBoard(), rings = RingsBoard(), pour = PourBoard(), wide = WideBoard();
  for (const auto& [what, o] : sets) {
    Compare(*wide, o, (std::string("wide, ") + what).c_str(), false);
    Compare(*loops, o, (std::string("loops, ") + what).c_str(), false);
    Compare(*rings, o, (std::string("rings, ") + what).c_str(), false);
    Compare(*pour, o, (std::string("pour, ") + what).c_str(), false);
  }
}

TEST(CamFillCompare, GerbvDrawsTheSameCopper) {
  if (camt::Sh("gerbv --version").code != 0) GTEST_SKIP() << "gerbv is not installed (apt-get install gerbv)";
  const auto pour = PourBoard(), loops = LoopBoard();
  Compare(*pour, CamOptions{}, "pour", true);
  Compare(*loops, CamOptions{}, "loops", true);
}

// The whole-board pour is one region per side, larger than the first windows, reaching across
// the board (to the edge clearance on either side), with the other fills inside its holes.
TEST(CamFillCompare, ThePourBoardHoldsWholeBoardRegions) {
  const auto s = PourBoard();
  const CamOptions o;
  const CamGeometry g = BuildCamGeometry(*s, o);
  for (int side = 0; side < 2; ++side) {
    ASSERT_FALSE(g.side[side].fills.empty());
    const CamRegion& r = g.side[side].fills[0];
    EXPECT_EQ(r.depth, 0);
    double x1 = 1e9, x2 = -1e9;
    for (const CamPoint& p : r.outer) x1 = std::min(x1, p.x), x2 = std::max(x2, p.x);
    EXPECT_NEAR(x2 - x1, g.outline.x2 - 2 * o.edgeClearance, 1e-6) << side;
    EXPECT_GT(r.holes.size(), 20u) << side;
  }
  int deepest = 0;
  for (const CamRegion& r : g.side[0].fills) deepest = std::max(deepest, r.depth);
  EXPECT_EQ(deepest, 2);  // the ring in the ring, in the hole of the pour
}

TEST(CamFillCompare, PairsOfPadsJoinedAsTheEarlierFillsJoinedThem) {
  const auto pairs = PairsBoard();
  CamOptions joined, close, wide;
  joined.fillJoined = true;
  joined.viewFromBottom = true;
  close.clearance = 0.2;
  wide.clearance = 1.3;
  for (const auto& [what, o] : {std::pair{"default", CamOptions{}}, {"joined, seen from the bottom", joined},
                                {"clearance 0.2", close}, {"clearance 1.3", wide}})
    Compare(*pairs, o, what, false);
  if (camt::Sh("gerbv --version").code == 0) Compare(*pairs, CamOptions{}, "pictures", true);
}

// A hole said to be all copper holds no free board (no other fill lies in it), one that holds
// another fill is not said to be, and on a board of details joined by tracks most holes are.
TEST(CamFillCompare, HolesSaidToBeSolidHoldNoOtherFill) {
  const auto s = PourBoard();
  for (const bool joined : {false, true}) {
    CamOptions o;
    o.fillJoined = joined;
    const CamGeometry g = BuildCamGeometry(*s, o);
    for (int side = 0; side < 2; ++side) {
      const std::vector<CamRegion>& fills = g.side[side].fills;
      ASSERT_FALSE(fills.empty());
      const CamRegion& pour = fills[0];
      ASSERT_LE(pour.solid.size(), pour.holes.size());
      size_t solid = 0, holding = 0;
      for (size_t i = 0; i < pour.holes.size(); ++i) {
        const ClipperLib::Path hole = Path(pour.holes[i]);
        bool holds = false;
        for (size_t k = 1; k < fills.size(); ++k)
          holds = holds || ClipperLib::PointInPolygon(Path(fills[k].outer)[0], hole) == 1;
        solid += CamSolidHole(pour, i);
        holding += holds;
        EXPECT_FALSE(holds && CamSolidHole(pour, i)) << "side " << side << " hole " << i;
      }
      EXPECT_GT(holding, 0u) << side;
      EXPECT_GT(2 * solid, pour.holes.size()) << side;
    }
  }
}

}  // namespace
