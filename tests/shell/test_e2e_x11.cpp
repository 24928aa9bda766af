// The real program in a real window: an X server of its own (Xvfb), the SDL host, pointer and
// keys from xdotool, the screen read back with ImageMagick's import.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/shell/x11_session.h"
#include "tests/shell/shell_test_util.h"

using namespace shelltest;

namespace {

class E2eX11 : public x11test::X11Test {
 protected:
  E2eX11() : X11Test({"Xvfb", "xdotool", "import", "xprop"}, "x11", 97) {}
  std::string X(const std::string& args) { return xs.X(args); }
};

// The Exit button is drawn: the program has shown its first picture.
bool Started(const Image& img) {
  return img.is(913, 50, M - 2) && TextDiff(img, 947, 52, "\xFF" "1Exit", M - 2).empty();
}

TEST_F(E2eX11, WindowShowsTheLayoutFollowsThePointerAndEndsWithEsc) {
  CopyDemo(dir);
  SpawnKelmo("demo");
  ASSERT_NE(kelmo, 0);

  // The window, named after the scheme.
  int wx = 0, wy = 0;
  const std::string id = FindWindow(wx, wy);
  ASSERT_FALSE(id.empty()) << "no window";
  std::this_thread::sleep_for(std::chrono::milliseconds(800));
  // The title names the scheme. (How the host's X11 layer encodes the dash of "Kelmo — demo" in
  // the two name properties depends on the locale it runs in.)
  const std::string names = X("xprop -id " + id + " WM_NAME _NET_WM_NAME");
  EXPECT_NE(names.find("Kelmo"), std::string::npos) << names;
  EXPECT_NE(names.find("demo"), std::string::npos) << names;

  const Image start = ScreenWhen("start.png", wx, wy, [](const Image& img) {
    return Started(img) && img.is(40, 600, M / 2) && img.count(165, 41, 165, 616, M / 3) > 300;
  });
  ASSERT_TRUE(start.ok());
  EXPECT_TRUE(start.is(913, 50, M - 2)) << "Exit outline";
  EXPECT_EQ(TextDiff(start, 947, 52, "\xFF" "1Exit", M - 2), "");
  EXPECT_TRUE(start.is(40, 600, M / 2)) << "frame of the work rectangle";
  EXPECT_GT(start.count(165, 41, 165, 616, M / 3), 300) << "grid line every 12.5 pixels";

  // Zoom in with a left click: the grid lines are 25 pixels apart.
  auto at = [&](int x, int y) {
    return "xdotool mousemove " + std::to_string(wx + x) + " " + std::to_string(wy + y);
  };
  const Pt zoomAt = Centre(kAreaZoom);
  ASSERT_TRUE(
      Run(at(zoomAt.x, zoomAt.y) + " sleep 0.2 mousedown 1 sleep 0.15 mouseup 1 sleep 0.2"));
  const Image zoom = ScreenWhen("zoom.png", wx, wy, [&](const Image& img) {
    return img.count(290, 41, 290, 616, M / 3) > 300 && img.count(302, 41, 302, 616, M / 3) < 100 &&
           img.is(zoomAt.x + 13, zoomAt.y + 13, M - 5);
  });
  EXPECT_GT(zoom.count(290, 41, 290, 616, M / 3), 300);
  EXPECT_LT(zoom.count(302, 41, 302, 616, M / 3), 100);
  // The cursor follows the pointer: over the zoom button it is the resize icon (white diagonal).
  EXPECT_TRUE(zoom.is(zoomAt.x + 13, zoomAt.y + 13, M - 5));

  // Esc ends the program with code 0.
  ASSERT_TRUE(Run("xdotool windowfocus " + id + " sleep 0.2 key Escape"));
  const int code = WaitExit(kelmo, 20);
  kelmo = 0;
  EXPECT_EQ(code, 0) << ReadFile(dir / "stdout.txt");
}

// What the window shows between two polls, and clicks quicker than a press is held: the rubber
// band while it is dragged, "Saved..." after a Save, three clicks 40 ms apart on the zoom button.
TEST_F(E2eX11, WindowShowsTheBandAndTheMessageAndTakesEveryClick) {
  SpawnKelmo("fresh");  // no files: an empty board, origin (0, 0)
  ASSERT_NE(kelmo, 0);
  int wx = 0, wy = 0;
  const std::string id = FindWindow(wx, wy);
  ASSERT_FALSE(id.empty()) << "no window";
  std::this_thread::sleep_for(std::chrono::milliseconds(800));
  auto at = [&](int x, int y) {
    return "mousemove " + std::to_string(wx + x) + " " + std::to_string(wy + y);
  };
  // The pointer's first press goes to a program that has drawn its first picture.
  ASSERT_TRUE(Started(ScreenWhen("start.png", wx, wy, Started))) << "no first picture";

  // The band, dragged with the right button from (300, 300) and held still at (420, 380).
  ASSERT_TRUE(Run("xdotool " + at(300, 300) + " sleep 0.2 mousedown 3 sleep 0.2 " + at(360, 340) + " sleep 0.1 " +
                  at(420, 380) + " sleep 0.4"));
  auto onBand = [](const Image& band) {
    int n = 0;
    for (int d = 2; d <= 70; ++d) {
      n += !band.is(300 + d, 300, 0) && !band.is(300 + d, 300, M / 3);
      n += !band.is(300, 300 + d, 0) && !band.is(300, 300 + d, M / 3);
    }
    return n;
  };
  const Image band =
      ScreenWhen("band.png", wx, wy, [&](const Image& img) { return onBand(img) == 2 * 69; });
  ASSERT_TRUE(Run("xdotool mouseup 3 sleep 0.3"));
  EXPECT_EQ(onBand(band), 2 * 69) << "the band's edges from its anchor";

  // "Saved..." stays in the strip until the next input.
  ASSERT_TRUE(Run("xdotool " + at(500, 300) + " sleep 0.2 key --window " + id + " s sleep 0.5"));
  auto savedDiff = [](const Image& img) { return TextDiff(img, 20, kMaxY - 110, "\xFF" "3Saved...", M); };
  const Image saved =
      ScreenWhen("saved.png", wx, wy, [&](const Image& img) { return savedDiff(img).empty(); });
  EXPECT_EQ(savedDiff(saved), "");

  // Three clicks 40 ms apart on the zoom button: 80 pixels a millimetre, grid lines of 1.25 mm
  // 100 pixels apart (x = 140, 240, ...; none at 90 as at 40 pixels a millimetre).
  const Pt zoomAt = Centre(kAreaZoom);
  ASSERT_TRUE(Run("xdotool " + at(zoomAt.x, zoomAt.y) + " sleep 0.3 click --repeat 3 --delay 40 1 sleep 0.6"));
  const Image zoom = ScreenWhen("zoom3.png", wx, wy, [](const Image& img) {
    return img.count(140, 41, 140, 616, M / 3) > 300 && img.count(90, 41, 90, 616, M / 3) < 100;
  });
  EXPECT_GT(zoom.count(140, 41, 140, 616, M / 3), 300);
  EXPECT_LT(zoom.count(90, 41, 90, 616, M / 3), 100);

  // Three right clicks, each held 30 ms with 70 ms between them: back to 10 pixels a millimetre,
  // grid lines 12.5 pixels apart (three between x = 41 and 89; one at 20, none at 40).
  ASSERT_TRUE(Run("xdotool mousedown 3 sleep 0.03 mouseup 3 sleep 0.07 mousedown 3 sleep 0.03 "
                  "mouseup 3 sleep 0.07 mousedown 3 sleep 0.03 mouseup 3 sleep 0.6"));
  auto lines = [](const Image& img) {
    int n = 0;
    for (int x = 41; x <= 89; ++x) n += img.count(x, 41, x, 616, M / 3) > 300;
    return n;
  };
  const Image back = ScreenWhen("zoomout3.png", wx, wy, [&](const Image& img) { return lines(img) == 3; });
  EXPECT_EQ(lines(back), 3) << "three quick right clicks, three zoom steps";

  ASSERT_TRUE(Run("xdotool windowfocus " + id + " sleep 0.2 key Escape"));
  const int code = WaitExit(kelmo, 20);
  kelmo = 0;
  EXPECT_EQ(code, 0) << ReadFile(dir / "stdout.txt");
}

}  // namespace
