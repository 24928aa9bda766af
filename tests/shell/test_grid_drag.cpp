// The inch grid (key "i") and the outline of a dragged pad, in process on the headless host.
#include <cmath>
#include <string>
#include <vector>

#include "tests/shell/edit_session_util.h"
#include "tests/shell/shell_fixture.h"

using namespace edittest;

namespace {

constexpr Pt kScrollRight{890, 300};  // the right scroll bar: the view moves 2.5 mm right
const Pt kGrid25 = Centre(kAreaGridCoarse);  // the coarse grid button
constexpr long double kInch = 2.54L;

using InchGrid = ShellFixture;

// The screen pixel of board x (or y) with the view origin at `top`.
int Pix(long double mm, long double top) { return 40 + static_cast<int>(std::lround((mm - top) * 10)); }

TEST_F(InchGrid, ADip8PlacedBeforeAndAfterScrollingLiesOnOneLattice) {
  // Pads 1 to 4 along the top row at 0.1-inch steps, then the view scrolled by 2.5 mm (not a
  // multiple of the step) and pads 5 to 8 along the bottom row, 0.3 inch below.
  std::string s = "wait 300\n" + Click(kGrid25) + Key({500, 400}, "i");
  for (int k = 0; k < 4; ++k) s += Click({Pix((4 + k) * kInch, 0), Pix(4 * kInch, 0)});
  // a short press: a held one repeats the scroll at every cycle
  s += Move(kScrollRight) + "click left 20\nwait 250\n";
  for (int k = 3; k >= 0; --k) s += Click({Pix((4 + k) * kInch, 2.5), Pix(7 * kInch, 0)});
  s += "shot grid.png\nkey s\nwait 250\n";
  ASSERT_TRUE(RunEditor(s + "wait 100\nkey Esc\n"));
  ASSERT_EQ(vw.TopX, 2.5f);
  const std::string pins = ReadFile("t.pin");
  ASSERT_EQ(pins.size(), 9u * 9);
  std::vector<float> xs, ys;
  for (int i = 0; i < 8; ++i) {
    xs.push_back(Get<float>(pins, 9 * i));
    ys.push_back(Get<float>(pins, 9 * i + 4));
  }
  for (int i = 0; i < 8; ++i) {
    const int col = i < 4 ? 4 + i : 4 + 7 - i;
    EXPECT_EQ(xs[i], static_cast<float>(col * kInch)) << "pad " << i;
    EXPECT_EQ(ys[i], static_cast<float>((i < 4 ? 4 : 7) * kInch)) << "pad " << i;
  }
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(xs[i + 1] - xs[i], 2.54f, 2e-6f);
    EXPECT_NEAR(xs[4 + i] - xs[5 + i], 2.54f, 2e-6f);
  }
  EXPECT_NEAR(ys[4] - ys[0], 7.62f, 2e-6f);

  // The grid after the scroll: its vertical lines at the lattice's multiples, not at the origin.
  const Image img = ReadPng("grid.png");
  ASSERT_TRUE(img.ok());
  const int y = 600;  // a row with no pad, track or text
  for (int k = 2; k <= 30; ++k) {
    const long double x = k * kInch;
    const int px = 40 + static_cast<int>(nearbyintl((static_cast<float>(x) - 2.5L) * 10));
    EXPECT_TRUE(img.is(px, y, M / 3)) << "line " << k << " at " << px;
  }
  EXPECT_FALSE(img.is(65, y, M / 3)) << "no line at 5 mm, on the lattice of the view origin";
}

TEST_F(InchGrid, TheGridButtonsShowTheStepAndIBringsTheMetricFamilyBack) {
  ASSERT_TRUE(RunEditor("wait 300\n" + Key({500, 400}, "i") + "shot inch.png\n" +
                        Key({500, 400}, "i") + "shot metric.png\n" + Click(kGrid25) +
                        Key({500, 400}, "i") + "wait 100\nkey Esc\n"));
  auto label = [](const Image& img, int y1, const char* utf8) {
    const std::string t = "\xFF" "2" + Cp866(utf8);
    return TextDiff(img, 913 + 50 - LabelWidth(t) / 2, y1 + 2, t, M - 3);
  };
  const Image inch = ReadPng("inch.png"), metric = ReadPng("metric.png");
  EXPECT_EQ(label(inch, 200, "Сетка 2.54"), "");
  EXPECT_EQ(label(inch, 230, "Сетка 1.27"), "");
  EXPECT_EQ(label(metric, 200, "Сетка 2.5"), "");
  EXPECT_EQ(label(metric, 230, "Сетка 1.25"), "");
  // The coarse button with the inch family: snapping to 2.54 mm.
  EXPECT_EQ(static_cast<double>(GridStep()), static_cast<double>(kInch));
  EXPECT_TRUE(vw.InchGrid);
}

using DragOutline = ShellFixture;

TEST_F(DragOutline, FollowsTheSnappedCursorAndIsGoneAfterTheDrop) {
  WriteScheme("t", {{2.5f, 2.5f, kPadRound}, {10, 10, kPadSquare}}, {}, {});  // the view at (0, 0)
  // Pad 1 (square) dragged to (20, 15): a shot while the button is held over (20, 15), one after
  // the drop; then a second session shows the dropped pad as loaded, the pointer at the same place.
  ASSERT_TRUE(RunEditor("wait 300\n" + Move(At(10, 10)) + "down left\nwait 150\n" +
                        Move(At(20.2, 15.1)) + "wait 150\nshot held.png\nup left\nwait 250\n" +
                        "shot dropped.png\nkey s\nwait 250\nkey Esc\n"));
  bd = BoardState{};
  vw = ViewState{};
  sh = ShellState{};
  ASSERT_TRUE(RunEditor("wait 300\n" + Key(At(20, 15), "Space") + Move(At(20.2, 15.1)) +
                        "wait 250\nshot fresh.png\nkey Esc\n"));
  const Image held = ReadPng("held.png"), dropped = ReadPng("dropped.png"),
              fresh = ReadPng("fresh.png");
  ASSERT_TRUE(held.ok() && dropped.ok() && fresh.ok());
  // The square's outline: 0.8 mm half side, 8 pixels about (240, 190), in XOR over black.
  const int cx = Px(20), cy = Px(15);
  EXPECT_GT(held.count(cx - 8, cy - 9, cx + 8, cy - 7, M), 10) << "top edge";
  EXPECT_GT(held.count(cx - 9, cy - 8, cx - 7, cy + 8, M), 10) << "left edge";
  // After the drop the work area is what a redraw of the moved pad shows.
  int differ = 0;
  for (int y = 40; y < 600; ++y)
    for (int x = 40; x < 860; ++x) differ += dropped.at(x, y) == fresh.at(x, y) ? 0 : 1;
  EXPECT_EQ(differ, 0);
}

}  // namespace
