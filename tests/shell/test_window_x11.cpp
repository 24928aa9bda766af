// The window on a large screen: opened at the largest whole scale that fits, KELMO_SCALE taking
// precedence; resized, it shows the picture at the largest whole scale that fits, centred on
// black, and the pointer still lands on the picture's pixels.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "tests/shell/shell_test_util.h"
#include "tests/shell/x11_session.h"

using namespace shelltest;

namespace {

class WindowX11 : public x11test::X11Test {
 protected:
  WindowX11() : X11Test({"Xvfb", "xdotool", "import"}, "window", 147) { xs.screen = "2560x1600x24"; }

  // The program's window: its id, position and size (id "" when none came).
  struct Geometry {
    std::string id;
    int x = 0, y = 0, w = 0, h = 0;
  };
  Geometry Window(int wantW) {
    Geometry g;
    for (int i = 0; i < 100; ++i) {
      std::string id = xs.X("xdotool search --class kelmo");
      if (!id.empty()) {
        g.id = id.substr(0, id.find('\n'));
        const std::string geo = xs.X("xdotool getwindowgeometry --shell " + g.id);
        std::sscanf(geo.c_str() + geo.find("X="), "X=%d", &g.x);
        std::sscanf(geo.c_str() + geo.find("Y="), "Y=%d", &g.y);
        std::sscanf(geo.c_str() + geo.find("WIDTH="), "WIDTH=%d", &g.w);
        std::sscanf(geo.c_str() + geo.find("HEIGHT="), "HEIGHT=%d", &g.h);
        if (g.w == wantW) break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return g;
  }
  Image Shot(const std::string& name) {
    Run("import -window root " + (dir / name).string());
    return ReadPng(dir / name);
  }
  // Clicks the left button at window position (x, y).
  bool Click(const Geometry& g, int x, int y) {
    return Run("xdotool mousemove " + std::to_string(g.x + x) + " " + std::to_string(g.y + y) +
               " sleep 0.3 mousedown 1 sleep 0.15 mouseup 1 sleep 0.3");
  }
};

TEST_F(WindowX11, FitsTheScreenScalesWhenResizedAndKeepsThePointerOnThePicture) {
  CopyDemo(dir);
  const size_t pads = ReadFile(dir / "demo.pin").size();
  SpawnKelmo("demo");
  ASSERT_NE(kelmo, 0);
  Geometry g = Window(2 * kVideoW);
  ASSERT_FALSE(g.id.empty()) << "no window";
  EXPECT_EQ(g.w, 2 * kVideoW);
  EXPECT_EQ(g.h, 2 * kVideoH);
  Image s = When([&] { return Shot("scale2.png"); }, [&](const Image& img) {
    return img.is(g.x + 2 * 913, g.y + 2 * 60, M - 2) && img.is(g.x + 2 * 913 + 1, g.y + 2 * 60 + 1, M - 2) &&
           !img.is(g.x + 2 * 912 + 1, g.y + 2 * 60, M - 2);
  });
  ASSERT_TRUE(s.ok());
  // The Exit button's red outline at x = 913, each picture pixel a 2 x 2 block.
  EXPECT_TRUE(s.is(g.x + 2 * 913, g.y + 2 * 60, M - 2));
  EXPECT_TRUE(s.is(g.x + 2 * 913 + 1, g.y + 2 * 60 + 1, M - 2));
  EXPECT_FALSE(s.is(g.x + 2 * 912 + 1, g.y + 2 * 60, M - 2));
  // A click at picture pixel (700, 500) places a pad.
  ASSERT_TRUE(Click(g, 2 * 700 + 1, 2 * 500 + 1));

  // Smaller: scale 1, the picture in the middle, black around it.
  ASSERT_TRUE(Run("xdotool windowsize " + g.id + " 1500 1000"));
  g = Window(1500);
  ASSERT_EQ(g.h, 1000);
  const int ox = (1500 - kVideoW) / 2, oy = (1000 - kVideoH) / 2;
  s = When([&] { return Shot("scale1.png"); }, [&](const Image& img) {
    return img.is(g.x + ox + 913, g.y + oy + 60, M - 2) && !img.is(g.x + ox + 912, g.y + oy + 60, M - 2) &&
           img.count(g.x, g.y, g.x + ox - 1, g.y + 999, 0) == ox * 1000 &&
           img.count(g.x + ox, g.y + oy + kVideoH, g.x + ox + kVideoW - 1, g.y + 999, 0) ==
               kVideoW * (1000 - oy - kVideoH);
  });
  EXPECT_TRUE(s.is(g.x + ox + 913, g.y + oy + 60, M - 2));
  EXPECT_FALSE(s.is(g.x + ox + 912, g.y + oy + 60, M - 2));
  EXPECT_EQ(s.count(g.x, g.y, g.x + ox - 1, g.y + 999, 0), ox * 1000) << "black on the left";
  EXPECT_EQ(s.count(g.x + ox, g.y + oy + kVideoH, g.x + ox + kVideoW - 1, g.y + 999, 0),
            kVideoW * (1000 - oy - kVideoH))
      << "black below";
  // Another pad at picture pixel (750, 500); then "s" saves both.
  ASSERT_TRUE(Click(g, ox + 750, oy + 500));
  ASSERT_TRUE(Run("xdotool windowfocus " + g.id + " sleep 0.2 key s sleep 0.5 key Escape"));
  EXPECT_EQ(WaitExit(kelmo, 20), 0) << ReadFile(dir / "stdout.txt");
  kelmo = 0;
  EXPECT_EQ(ReadFile(dir / "demo.pin").size(), pads + 2 * 9) << "two pads added";

  // The scale the window had at the end is remembered, and the next start takes it.
  EXPECT_NE(ReadFile(dir / "config/kelmo/kelmo.conf").find("\nscale=1\n"), std::string::npos);
  SpawnKelmo("demo");
  ASSERT_NE(kelmo, 0);
  g = Window(kVideoW);
  EXPECT_EQ(g.w, kVideoW);
  EXPECT_EQ(g.h, kVideoH);
  ASSERT_TRUE(Run("xdotool windowfocus " + g.id + " sleep 0.2 key Escape"));
  EXPECT_EQ(WaitExit(kelmo, 20), 0) << ReadFile(dir / "stdout.txt");
  kelmo = 0;

  // KELMO_SCALE decides where it is set.
  SpawnKelmo("demo", {{"KELMO_SCALE", "2"}});
  ASSERT_NE(kelmo, 0);
  g = Window(2 * kVideoW);
  EXPECT_EQ(g.w, 2 * kVideoW);
  EXPECT_EQ(g.h, 2 * kVideoH);
}

}  // namespace
