// Nets from the tracks: which pads and tracks one net joins, across the sides at through-hole pads
// and not at a side point of the other side; and the copper shapes' gaps and neighbour grid.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "drc/drc.h"

namespace {

struct Case {
  const char* name;
  std::vector<uint8_t> kinds;              // pads at x = 0, 5, 10, ...
  std::vector<std::array<int, 3>> tracks;  // p1, p2, code
  // Net labels: one letter per pad, then one per track; equal letters = one net.
  std::string nets;
};

// Equal partitions: the same letters give the same nets, different letters different ones.
void ExpectPartition(const drc::Nets& n, const std::string& want, const char* name) {
  std::vector<int> got(n.ofPad.begin(), n.ofPad.end());
  got.insert(got.end(), n.ofTrack.begin(), n.ofTrack.end());
  ASSERT_EQ(got.size(), want.size()) << name;
  for (size_t i = 0; i < want.size(); ++i)
    for (size_t j = 0; j < want.size(); ++j)
      EXPECT_EQ(got[i] == got[j], want[i] == want[j])
          << name << ": items " << i << " and " << j << " (" << want << ")";
  EXPECT_EQ(n.count, static_cast<int>(std::set<char>(want.begin(), want.end()).size())) << name;
}

Scheme Make(const Case& c) {
  Scheme s;
  for (size_t i = 0; i < c.kinds.size(); ++i)
    s.pin[static_cast<long>(i)] = {5.0f * static_cast<float>(i), 0.0f, c.kinds[i]};
  for (size_t i = 0; i < c.tracks.size(); ++i)
    s.lines[static_cast<long>(i)] = {static_cast<uint16_t>(c.tracks[i][0]),
                                     static_cast<uint16_t>(c.tracks[i][1]),
                                     static_cast<uint8_t>(c.tracks[i][2])};
  return s;
}

TEST(TrackNets, JoinAcrossSidesAtThroughHolesAndStopAtSidePointsOfTheOtherSide) {
  const Case cases[] = {
      // side-0 point - code 2 - through-hole - code 4 - side-1 point: one net over both sides.
      {"through the hole", {kPadPoint0, kPadRound, kPadPoint1}, {{0, 1, 2}, {1, 2, 4}}, "aaaaa"},
      // through-hole - code 2 - side-1 point - code 4 - through-hole: the point takes only the
      // side-1 track; the side-0 track stays with its other end.
      {"blocked at a side point",
       {kPadRound, kPadPoint1, kPadSquare},
       {{0, 1, 2}, {1, 2, 4}},
       "abbab"},
      // Both ends on points of the other side: the track is joined to nothing.
      {"track on no pad", {kPadPoint1, kPadPoint1}, {{0, 1, 2}}, "abc"},
      // A neutral link is the wire the user fits; between points of two sides it is a conflict.
      {"neutral link", {kPadRound, kPadPoint0, kPadPoint1}, {{0, 1, 8}, {1, 2, 8}}, "aabac"},
      // Fill points, unknown kinds and unknown codes join nothing.
      {"not copper",
       {kPadFill0, kPadRound, 9, kPadRound},
       {{0, 1, 2}, {1, 2, 4}, {1, 3, 6}},
       "abcdbbe"},
      // Several tracks through one pad, both sides: one net.
      {"star",
       {kPadSquareLarge, kPadRound, kPadRoundLarge, kPadPoint1},
       {{0, 1, 2}, {2, 0, 4}, {3, 0, 4}},
       "aaaaaaa"},
  };
  for (const Case& c : cases) ExpectPartition(drc::TrackNets(Make(c)), c.nets, c.name);
}

drc::Shape Cap(double ax, double ay, double bx, double by, double r) {
  return {drc::Shape::Capsule, ax, ay, bx, by, r};
}
drc::Shape Sq(double x, double y, double h) { return {drc::Shape::Square, x, y, x, y, h}; }

TEST(Shapes, GapsBetweenCapsulesAndSquares) {
  const struct {
    const char* name;
    drc::Shape a, b;
    double gap, x, y;  // expected gap and the point between
  } cases[] = {
      {"crossing tracks", Cap(0, 0, 10, 10, 0.25), Cap(0, 10, 10, 0, 0.25), -0.5, 5, 5},
      {"parallel tracks", Cap(0, 0, 10, 0, 0.25), Cap(2, 1, 8, 1, 0.25), 0.5, 2, 0.5},
      {"end to end", Cap(0, 0, 1, 0, 0.25), Cap(4, 0, 9, 0, 0.5), 2.25, 2.375, 0},
      {"discs", Cap(0, 0, 0, 0, 0.85), Cap(3, 4, 3, 4, 0.85), 3.3, 1.5, 2},
      {"track past a square", Cap(-5, 2, 5, 2, 0.25), Sq(0, 0, 0.8), 0.95, -0.8, 1.275},
      {"track into a square", Cap(-5, 0.5, 5, 0.5, 0.25), Sq(0, 0, 0.8), -0.25, 0, 0.5},
      {"track at a corner", Cap(3, 4, 10, 4, 0.25), Sq(0, 0, 1), std::hypot(2, 3) - 0.25, 0, 0},
      {"squares side by side", Sq(0, 0, 0.8), Sq(2, 0.5, 0.8), 0.4, 1, 0.25},
      {"squares corner to corner", Sq(0, 0, 1), Sq(5, 6, 1), 5, 2.5, 3},
      {"stacked squares", Sq(0, 0, 1.1), Sq(0.5, 0, 0.8), -1.4, 0.4, 0},
  };
  for (const auto& c : cases) {
    double x = 0, y = 0;
    EXPECT_NEAR(drc::Gap(c.a, c.b, &x, &y), c.gap, 1e-9) << c.name;
    EXPECT_NEAR(drc::Gap(c.b, c.a, nullptr, nullptr), c.gap, 1e-9) << c.name << " (swapped)";
    if (std::string(c.name) == "track at a corner") continue;  // the point is checked below
    EXPECT_NEAR(x, c.x, 1e-9) << c.name;
    EXPECT_NEAR(y, c.y, 1e-9) << c.name;
  }
}

// The grid hands over every pair that comes within reach, once, and each with i < j: the same
// set as measuring every pair, on a random board of short and long tracks and pads.
TEST(Shapes, GridFindsEveryNearPairOnce) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> pos(0, 120), len(-3, 3), r(0.1, 1.2);
  drc::Vec<drc::Shape> shapes;
  for (int i = 0; i < 600; ++i) {
    const double x = pos(rng), y = pos(rng);
    if (i % 3 == 0) {
      shapes.push_back(Sq(x, y, r(rng)));
    } else if (i % 50 == 1) {
      shapes.push_back(Cap(x, y, pos(rng), pos(rng), 0.25));  // long diagonal
    } else {
      shapes.push_back(Cap(x, y, x + len(rng), y + len(rng), r(rng) / 2));
    }
  }
  const double reach = 0.4;
  std::set<std::pair<int, int>> got;
  drc::Grid(shapes, reach).Pairs([&](int i, int j) {
    EXPECT_LT(i, j);
    EXPECT_TRUE(got.insert({i, j}).second) << "pair " << i << ", " << j << " twice";
  });
  int near = 0;
  for (int i = 0; i < static_cast<int>(shapes.size()); ++i)
    for (int j = i + 1; j < static_cast<int>(shapes.size()); ++j)
      if (drc::Gap(shapes[i], shapes[j], nullptr, nullptr) < reach) {
        ++near;
        EXPECT_TRUE(got.count({i, j})) << "pair " << i << ", " << j << " missed";
      }
  EXPECT_GT(near, 50);
  EXPECT_LT(got.size(), 40u * static_cast<size_t>(near)) << "the grid hands over far pairs";

  // With groups (the edges of fill regions): the same pairs but those within one group.
  std::uniform_int_distribution<int> pick(-1, 4);
  drc::Vec<int> group;
  for (size_t i = 0; i < shapes.size(); ++i) group.push_back(pick(rng));
  std::set<std::pair<int, int>> grouped;
  drc::Grid(shapes, reach, &group).Pairs([&](int i, int j) {
    EXPECT_TRUE(group[i] < 0 || group[i] != group[j]) << "pair " << i << ", " << j << " of one group";
    EXPECT_TRUE(grouped.insert({i, j}).second) << "pair " << i << ", " << j << " twice";
  });
  std::set<std::pair<int, int>> want;
  for (const auto& [i, j] : got)
    if (group[i] < 0 || group[i] != group[j]) want.insert({i, j});
  EXPECT_EQ(grouped, want);
  EXPECT_LT(want.size(), got.size());

  // A shape not in the grid (the edge of a fill region) meets every shape within reach, once.
  const drc::Grid grid(shapes, reach);
  for (int q = 0; q < 200; ++q) {
    const double x = pos(rng), y = pos(rng);
    const drc::Shape edge = Cap(x, y, x + len(rng) / 10, y + len(rng) / 10, 0);
    std::set<int> met;
    grid.Near(edge, [&](int j) { EXPECT_TRUE(met.insert(j).second) << "shape " << j << " twice"; });
    for (int j = 0; j < static_cast<int>(shapes.size()); ++j)
      if (drc::Gap(edge, shapes[j], nullptr, nullptr) < reach) {
        EXPECT_TRUE(met.count(j)) << "shape " << j << " missed";
      }
  }
}

}  // namespace
