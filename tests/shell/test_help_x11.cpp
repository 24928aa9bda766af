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
  Image Shot(const std::string& name) { return Screen(name, wx, wy); }
  template <class Ready>
  Image ShotWhen(const std::string& name, Ready ready) {
    return ScreenWhen(name, wx, wy, ready);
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
  id = FindWindow(wx, wy);
  ASSERT_FALSE(id.empty()) << "no window";
  ASSERT_TRUE(Run("xdotool mousemove " + std::to_string(wx + 600) + " " + std::to_string(wy + 400)));
  // The first picture, once drawn: the Exit button there and the page's box as in the shot before.
  Image last;
  const Image before = ShotWhen("before.png", [&](const Image& img) {
    const bool still = last.ok() && img.is(913, 50, M - 2) && Changed(last, img) == 0;
    last = img;
    return still;
  });
  ASSERT_TRUE(before.ok());

  // A key closes it.
  ASSERT_TRUE(Do("key F1"));
  auto title = [](const Image& img) { return TextDiff(img, 419, 54, Cp866("Kelmo: кнопки и клавиши"), M - 4); };
  const Image help = ShotWhen("help.png", [&](const Image& img) {
    return title(img).empty() && TextDiff(img, 519, 86, Cp866("КЛАВИШИ"), M - 3).empty() &&
           TextDiff(img, 519, 118, "p", M - 4).empty() && img.is(16, 44, M - 3);
  });
  EXPECT_EQ(title(help), "");
  EXPECT_EQ(TextDiff(help, 519, 86, Cp866("КЛАВИШИ"), M - 3), "");
  EXPECT_EQ(TextDiff(help, 519, 118, "p", M - 4), "");
  EXPECT_TRUE(help.is(16, 44, M - 3)) << "frame";
  EXPECT_GT(Changed(before, help), 100000);
  ASSERT_TRUE(Do("key s"));  // closes the page and does not save
  auto asBefore = [&](const Image& img) { return Changed(before, img) == 0; };
  auto covered = [&](const Image& img) { return Changed(before, img) > 100000; };
  EXPECT_EQ(Changed(before, ShotWhen("after-key.png", asBefore)), 0);

  // So does a click, which places no pad.
  ASSERT_TRUE(Do("key F1"));
  EXPECT_GT(Changed(before, ShotWhen("help2.png", covered)), 100000);
  ASSERT_TRUE(Do("mousedown 1 sleep 0.15 mouseup 1"));
  EXPECT_EQ(Changed(before, ShotWhen("after-click.png", asBefore)), 0);

  // Esc still ends the program; nothing was saved.
  ASSERT_TRUE(Do("key Escape"));
  EXPECT_EQ(WaitExit(kelmo, 20), 0);
  kelmo = 0;
  EXPECT_EQ(ReadFile(dir / "demo.pin"), pads);
}

}  // namespace
