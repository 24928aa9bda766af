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
