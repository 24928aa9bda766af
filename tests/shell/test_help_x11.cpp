// F1 in the real window: the help page covers the screen until the next key or button, which does
// nothing else, and then the screen is as it was.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "platform/runtime.h"
#include "tests/shell/shell_test_util.h"
#include "tests/shell/x11_session.h"

using namespace shelltest;

namespace {

class HelpX11 : public x11test::X11Test {
 protected:
  HelpX11() : X11Test({"Xvfb", "xdotool", "import"}, "help", 197) {}
  int wx = 0, wy = 0;
  std::string id;
  Image Shot(const std::string& name) {
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    Run("import -window root " + (dir / name).string());
    return Crop(ReadPng(dir / name), wx, wy, kVideoW, kVideoH);
  }
  bool Do(const std::string& xdotool) {
    return Run("xdotool windowfocus " + id + " sleep 0.2 " + xdotool + " sleep 0.3");
  }
};

// The pixels of the page's box that differ (the heap indicator above it and the clock below it
// keep running).
int Changed(const Image& a, const Image& b) {
  int n = 0;
  for (int y = 44; y <= kVideoH - 1 - 48; ++y)
    for (int x = 16; x <= kVideoW - 1 - 16; ++x) n += a.at(x, y) == b.at(x, y) ? 0 : 1;
  return n;
}

TEST_F(HelpX11, F1ShowsThePageUntilTheNextInputThenThePictureIsAsBefore) {
  CopyDemo(dir);
  const std::string pads = ReadFile(dir / "demo.pin");
  SpawnKelmo("demo");
  ASSERT_NE(kelmo, 0);
  for (int i = 0; i < 100 && id.empty(); ++i) {
    id = xs.X("xdotool search --class kelmo");
    if (id.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  ASSERT_FALSE(id.empty()) << "no window";
  id = id.substr(0, id.find('\n'));
  const std::string geo = xs.X("xdotool getwindowgeometry --shell " + id);
  std::sscanf(geo.c_str() + geo.find("X="), "X=%d", &wx);
  std::sscanf(geo.c_str() + geo.find("Y="), "Y=%d", &wy);
  ASSERT_TRUE(Run("xdotool mousemove " + std::to_string(wx + 600) + " " + std::to_string(wy + 400)));
  const Image before = Shot("before.png");
  ASSERT_TRUE(before.ok());

  // A key closes it.
  ASSERT_TRUE(Do("key F1"));
  const Image help = Shot("help.png");
  EXPECT_EQ(TextDiff(help, 419, 54, Cp866("Kelmo: кнопки и клавиши"), M - 4), "");
  EXPECT_EQ(TextDiff(help, 519, 86, Cp866("КЛАВИШИ"), M - 3), "");
  EXPECT_EQ(TextDiff(help, 519, 118, "p", M - 4), "");
  EXPECT_TRUE(help.is(16, 44, M - 3)) << "frame";
  EXPECT_GT(Changed(before, help), 100000);
  ASSERT_TRUE(Do("key s"));  // closes the page and does not save
  EXPECT_EQ(Changed(before, Shot("after-key.png")), 0);

  // So does a click, which places no pad.
  ASSERT_TRUE(Do("key F1"));
  EXPECT_GT(Changed(before, Shot("help2.png")), 100000);
  ASSERT_TRUE(Do("mousedown 1 sleep 0.15 mouseup 1"));
  EXPECT_EQ(Changed(before, Shot("after-click.png")), 0);

  // Esc still ends the program; nothing was saved.
  ASSERT_TRUE(Do("key Escape"));
  EXPECT_EQ(WaitExit(kelmo, 20), 0);
  kelmo = 0;
  EXPECT_EQ(ReadFile(dir / "demo.pin"), pads);
}

}  // namespace
