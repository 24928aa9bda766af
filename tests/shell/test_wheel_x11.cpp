// The mouse wheel in a real window: an X server of its own (Xvfb), the SDL host, the wheel sent
// by xdotool as buttons 4 (away from the user: zoom in) and 5 (towards: zoom out), the screen read
// back with ImageMagick's import. The pad under the pointer stays under it at each scale.
#include <gtest/gtest.h>

#include <string>

#include "tests/shell/shell_test_util.h"
#include "tests/shell/x11_session.h"

using namespace shelltest;

namespace {

class WheelX11 : public x11test::X11Test {
 protected:
  WheelX11() : X11Test({"Xvfb", "xdotool", "import"}, "wheel-x11", 240) {}
};

TEST_F(WheelX11, WheelZoomsAboutThePadUnderThePointer) {
  // The view opens at (10, 10) mm at 10 px/mm: pad 1 at (30, 20) is at window pixel (240, 140).
  WriteScheme(dir / "t", {{12.5f, 12.5f, kPadSquare}, {30, 20, kPadRound}}, {}, {});
  SpawnKelmo("t");
  ASSERT_NE(kelmo, 0);
  int wx = 0, wy = 0;
  const std::string id = FindWindow(wx, wy);
  ASSERT_FALSE(id.empty()) << "no window";
  const int cx = 240, cy = 140, white = M - 5;
  // The round pad of radius 0.85 mm about (cx, cy) at `ppmm`: white a little inside its edge,
  // not white a little outside it; looked at left of and above the centre, where the cursor
  // (drawn right of and below the pointer) is not.
  auto padAt = [&](const Image& img, double ppmm) {
    const int in = static_cast<int>(0.85 * ppmm) - 2, out = static_cast<int>(0.85 * ppmm) + 3;
    return img.is(cx - in, cy, white) && img.is(cx, cy - in, white) && !img.is(cx - out, cy, white) &&
           !img.is(cx, cy - out, white);
  };
  ASSERT_TRUE(ScreenWhen("open.png", wx, wy, [&](const Image& img) { return padAt(img, 10); }).ok());
  auto wheel = [&](int button, int times) {
    return Run("xdotool mousemove " + std::to_string(wx + cx + 15) + " " + std::to_string(wy + cy + 15) +
               " sleep 0.2 mousemove " + std::to_string(wx + cx) + " " + std::to_string(wy + cy) +
               " sleep 0.3 click --repeat " + std::to_string(times) + " --delay 250 " +
               std::to_string(button) + " sleep 0.5");
  };
  ASSERT_TRUE(wheel(4, 1));
  const Image in = ScreenWhen("in.png", wx, wy, [&](const Image& img) { return padAt(img, 20); });
  EXPECT_TRUE(padAt(in, 20)) << "zoomed in about the pad";
  EXPECT_FALSE(in.is(65, 65, white)) << "pad 0 moved away from the corner";
  ASSERT_TRUE(wheel(5, 3));
  const Image out = ScreenWhen("out.png", wx, wy, [&](const Image& img) { return padAt(img, 5); });
  EXPECT_TRUE(padAt(out, 5)) << "zoomed out about the pad";

  ASSERT_TRUE(Run("xdotool windowfocus " + id + " sleep 0.2 key Escape"));
  const int code = WaitExit(kelmo, 20);
  kelmo = 0;
  EXPECT_EQ(code, 0) << ReadFile(dir / "stdout.txt");
}

}  // namespace
