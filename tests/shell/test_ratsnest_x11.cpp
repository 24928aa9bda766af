// The ratsnest in a real window (Xvfb, the SDL host, keys from xdotool, the screen read back with
// ImageMagick's import): the blue line of the net still to route, gone after "u" with the count
// in the message strip.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "netlist/netlist.h"
#include "tests/shell/shell_test_util.h"
#include "tests/shell/x11_session.h"

using namespace shelltest;

namespace {

class RatsnestX11 : public x11test::X11Test {
 protected:
  RatsnestX11() : X11Test({"Xvfb", "xdotool", "import"}, "ratsnest-x11", 250) {}
};

// The scheme opens with its origin at 2.5 mm, the pads' margin before the first pad.
int Px(double mm) { return 40 + static_cast<int>(std::lround((mm - 2.5) * 10)); }

TEST_F(RatsnestX11, WindowShowsTheLineStillToRouteAndUHidesIt) {
  WriteScheme(dir / "t",
              {{6.25f, 6.25f, kPadRound},
               {26.25f, 6.25f, kPadRound},
               {6.25f, 26.25f, kPadRound},
               {26.25f, 26.25f, kPadRound}},
              {{0, 2, kTrackSide0}}, {{{0, 1}, "R1 1k"}, {{2, 3}, "R2 1k"}});
  netlist::Netlist n;
  ASSERT_FALSE(netlist::ReadPcb("A R1-1 R2-1\nB R1-2 R2-2\n", n));
  WriteFile(dir / "t.nets", netlist::NetsText(n));
  SpawnKelmo("t");
  ASSERT_NE(kelmo, 0);
  int wx = 0, wy = 0;
  const std::string id = FindWindow(wx, wy);
  ASSERT_FALSE(id.empty()) << "no window";
  std::this_thread::sleep_for(std::chrono::milliseconds(800));
  auto key = [&](int x, int y, const char* k) {
    return Run("xdotool mousemove " + std::to_string(wx + x) + " " + std::to_string(wy + y) +
               " sleep 0.2 key --window " + id + " " + k + " sleep 0.5");
  };
  const int blue = M, lx = Px(26.25), y1 = Px(6.25) + 10, y2 = Px(26.25) - 10;
  auto line = [&](const Image& img) { return img.count(lx - 1, y1, lx + 1, y2, blue); };
  const Image shown = ScreenWhen("shown.png", wx, wy, [&](const Image& img) {
    return line(img) == y2 - y1 + 1;
  });
  EXPECT_EQ(line(shown), y2 - y1 + 1) << "the line of net B, one pixel a row";
  EXPECT_EQ(shown.count(Px(6.25) - 1, y1, Px(6.25) + 1, y2, blue), 0) << "net A is routed";
  const std::string left = "\xFF" "4" + Cp866("не разведено: ") + "1" + Cp866(" (связи скрыты)");
  ASSERT_TRUE(key(500, 400, "u"));
  const Image hidden = ScreenWhen("hidden.png", wx, wy, [&](const Image& img) {
    return line(img) == 0 && TextDiff(img, 20, kMaxY - 110, left, M).empty();
  });
  EXPECT_EQ(line(hidden), 0) << "hidden by u";
  EXPECT_EQ(TextDiff(hidden, 20, kMaxY - 110, left, M), "") << "the count in the message strip";
}

}  // namespace
