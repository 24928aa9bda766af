// Fill regions that touch are one region: two fills meeting along an edge, each reaching the pad of
// another net, join those nets; apart, neither does.
#include <gtest/gtest.h>

#include "drc/drc.h"

namespace {

// Fill points 0 and 1; pads 2 and 3, nets of their own, at the outer sides of the two squares.
Scheme Pads() {
  Scheme s;
  s.pin[0] = {5, 5, kPadFill0};
  s.pin[1] = {15, 5, kPadFill0};
  s.pin[2] = {-1, 5, kPadRound};
  s.pin[3] = {21, 5, kPadRound};
  s.pin[4].p = kPadEnd;
  s.lines[0].p = kTrackEnd;
  s.det[0].pin[0] = NoPin;
  return s;
}

// The square (x1, 0)..(x1 + 10, 10) as the edges of fill point f, and a pad of radius 1 at (x, 5).
void Square(drc::Layout& L, double x1, int f) {
  const double c[4][2] = {{x1, 0}, {x1 + 10, 0}, {x1 + 10, 10}, {x1, 10}};
  for (int k = 0; k < 4; ++k) {
    drc::Layout::Item it;
    it.fill = f;
    it.shape = {drc::Shape::Capsule, c[k][0], c[k][1], c[(k + 1) % 4][0], c[(k + 1) % 4][1], 0};
    L.copper.push_back(it);
  }
}
void Pad(drc::Layout& L, double x, int pad) {
  drc::Layout::Item it;
  it.pad = pad;
  it.shape = {drc::Shape::Capsule, x, 5, x, 5, 1};
  L.copper.push_back(it);
}

TEST(CheckFills, FillsThatTouchJoinTheNetsTheyReach) {
  const Scheme s = Pads();
  for (const double gap : {0.0, 0.5}) {
    drc::Layout L;
    Square(L, 0, 0);
    Square(L, 10 + gap, 1);
    Pad(L, -1, 2);
    Pad(L, 21 + gap, 3);
    drc::Limits lim;
    lim.minGap = 0.2;
    const drc::Result r = drc::Check(s, L, lim);
    int joins = 0;
    for (const drc::Violation& v : r.items) joins += v.kind == drc::Kind::FillJoin;
    EXPECT_EQ(joins, gap == 0 ? 1 : 0) << "gap " << gap;
    EXPECT_EQ(r.copperNetOfPad[2] == r.copperNetOfPad[3], gap == 0) << "gap " << gap;
  }
}

}  // namespace

namespace {

// The check passes over a fill's edges when the fills keep far enough from all copper: that they
// surely do, on a board of pads and tracks at every angle with a pour on each side, for clearances
// small and large and seen from either face.
TEST(CheckFills, EveryFillKeepsFromTheCopperAsFarAsItsGeometrySays) {
  Scheme s;
  long np = 0, nt = 0;
  auto pad = [&](float x, float y, PadKind k) {
    s.pin[np] = {x, y, k};
    return static_cast<uint16_t>(np++);
  };
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 3; ++j) {
      const float x = 9.0f * static_cast<float>(i), y = 8.0f * static_cast<float>(j);
      const uint16_t a = pad(x, y, kPadSquare), b = pad(x + 2.5f, y + 1.3f, kPadRoundLarge),
                     c = pad(x + 4.1f, y + 4.7f, kPadRound), d = pad(x + 1.1f, y + 5.3f, kPadSquareLarge);
      const TrackCode side = (i + j) % 2 == 0 ? kTrackSide0 : kTrackSide1;
      s.lines[nt++] = {a, b, side};
      s.lines[nt++] = {b, c, side};
      s.lines[nt++] = {c, d, (i + j) % 2 == 0 ? kTrackSide1 : kTrackSide0};
    }
  pad(7.0f, 3.0f, kPadFill0);
  pad(7.0f, 3.0f, kPadFill1);
  s.pin[np].p = kPadEnd;
  s.lines[nt].p = kTrackEnd;
  s.det[0].pin[0] = NoPin;
  for (const auto& [clearance, bottom] : {std::pair{0.4, false}, {0.2, true}, {1.3, false}}) {
    CamOptions o;
    o.clearance = clearance;
    o.viewFromBottom = bottom;
    const drc::Layout L = drc::LayoutOf(s, BuildCamGeometry(s, o));
    ASSERT_GT(L.fillKeep, 0) << clearance;
    double nearest = 1e9;
    size_t edges = 0;
    for (const drc::Layout::Item& e : L.copper) {
      if (e.fill < 0) continue;
      ++edges;
      for (const drc::Layout::Item& c : L.copper)
        if (c.fill < 0 && c.side == e.side) nearest = std::min(nearest, drc::Gap(e.shape, c.shape, nullptr, nullptr));
    }
    EXPECT_GT(edges, 500u) << clearance;
    EXPECT_GE(nearest, L.fillKeep) << clearance;
    EXPECT_LT(nearest, clearance + 1e-6) << clearance;  // and the fills do reach the clearance
  }
}

}  // namespace
