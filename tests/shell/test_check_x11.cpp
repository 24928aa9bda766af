// Keys "c" and "n" in a real window: an X server of its own (Xvfb), the SDL host, pointer and keys
// from xdotool, the screen read back with ImageMagick's import. The circle around a short and the
// highlighted net over a through-hole pad, each with its message, until the next key.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "tests/shell/x11_session.h"
#include "tests/shell/shell_test_util.h"

using namespace shelltest;

namespace {

class CheckX11 : public x11test::X11Test {
 protected:
  CheckX11() : X11Test({"Xvfb", "xdotool", "import"}, "check-x11", 220) {}
};

// Screen pixel of a board coordinate: the view opens at (2.5, 2.5) mm, the pads' margin before
// the pads at 6.25 mm, 10 pixels a millimetre.
int Px(double mm) { return 40 + static_cast<int>(std::lround((mm - 2.5) * 10)); }

// Pixels of colour `index` on a ring of radius 12 around (x, y), at 16 angles (one pixel of
// slack each way for the rasterized circle).
int OnRing(const Image& img, int x, int y, int index) {
  int n = 0;
  for (int k = 0; k < 16; ++k) {
    const double a = k * 3.14159265358979 / 8;
    const int px = x + static_cast<int>(std::lround(12 * std::cos(a)));
    const int py = y + static_cast<int>(std::lround(12 * std::sin(a)));
    bool hit = false;
    for (int d = -1; d <= 1 && !hit; ++d) hit = img.is(px + d, py, index) || img.is(px, py + d, index);
    n += hit ? 1 : 0;
  }
  return n;
}

TEST_F(CheckX11, WindowShowsTheShortsCircleAndThePadsNetUntilTheNextKey) {
  // Side-0 tracks 0-1 and 2-3 cross at (16.25, 16.25): the one finding. Pads 4 - side 0 -
  // through-hole pad 5 - side 1 - pad 6 are a net of their own.
  WriteScheme(dir / "t",
              {{6.25f, 6.25f, kPadRound},
               {26.25f, 26.25f, kPadRound},
               {6.25f, 26.25f, kPadRound},
               {26.25f, 6.25f, kPadRound},
               {36.25f, 6.25f, kPadRound},
               {56.25f, 6.25f, kPadRound},
               {56.25f, 26.25f, kPadRound}},
              {{0, 1, kTrackSide0}, {2, 3, kTrackSide0}, {4, 5, kTrackSide0}, {5, 6, kTrackSide1}},
              {});
  SpawnKelmo("t");
  ASSERT_NE(kelmo, 0);
  int wx = 0, wy = 0;
  const std::string id = FindWindow(wx, wy);
  ASSERT_FALSE(id.empty()) << "no window";
  std::this_thread::sleep_for(std::chrono::milliseconds(800));
  // The pointer to a window pixel, a key, and time for the redraw.
  auto key = [&](int x, int y, const char* k) {
    return Run("xdotool mousemove " + std::to_string(wx + x) + " " + std::to_string(wy + y) +
               " sleep 0.2 key --window " + id + " " + k + " sleep 0.5");
  };
  const int red = M - 2, yellow = M - 4;
  const int crossX = Px(16.25), crossY = Px(16.25);
  auto strip = [&](const Image& img, int index) {
    return img.count(20, kMaxY - 110, 400, kMaxY - 94, index);
  };

  const std::string checked = "\xFF" "2" + Cp866("Проверка: ошибок: ") + "1" +
                              Cp866(", предупреждений: ") + "0" +
                              Cp866(". Места обведены красным.");
  ASSERT_TRUE(key(500, 400, "c"));
  const Image marked = ScreenWhen("marked.png", wx, wy, [&](const Image& img) {
    return OnRing(img, crossX, crossY, red) == 16 && OnRing(img, Px(46.25), Px(6.25), red) == 0 &&
           TextDiff(img, 20, kMaxY - 110, checked, M).empty();
  });
  ASSERT_TRUE(marked.ok());
  EXPECT_EQ(OnRing(marked, crossX, crossY, red), 16) << "the circle around the short";
  EXPECT_EQ(OnRing(marked, Px(46.25), Px(6.25), red), 0) << "no circle on the clean net";
  EXPECT_EQ(TextDiff(marked, 20, kMaxY - 110, checked, M), "") << "the count in the message strip";

  ASSERT_TRUE(key(500, 450, "Tab"));
  const Image after = ScreenWhen("after-check.png", wx, wy, [&](const Image& img) {
    return OnRing(img, crossX, crossY, red) == 0 && strip(img, red) == 0;
  });
  EXPECT_EQ(OnRing(after, crossX, crossY, red), 0) << "the circle gone after the next key";
  EXPECT_EQ(strip(after, red), 0) << "the message gone with it";

  // "n" over pad 4: both of its tracks and pads 4 and 5 in yellow, beyond the hole on side 1 too.
  const int padX = Px(36.25), padY = Px(6.25);
  auto across = [&](const Image& img, int x, int y, bool vertical) {  // yellow pixels across a track
    int n = 0;
    for (int d = -1; d <= 1; ++d) n += img.is(vertical ? x + d : x, vertical ? y : y + d, yellow);
    return n;
  };
  const std::string netText = "\xFF" "4" + Cp866("Цепь: площадок: ") + "3" + ".";
  ASSERT_TRUE(key(padX, padY, "n"));
  const Image net = ScreenWhen("net.png", wx, wy, [&](const Image& img) {
    return across(img, Px(46.25), Px(6.25), false) == 3 &&
           across(img, Px(56.25), Px(16.25), true) == 3 &&
           img.count(Px(56.25) - 8, Px(6.25) - 8, Px(56.25) + 8, Px(6.25) + 8, yellow) > 150 &&
           img.count(Px(26.25) - 8, Px(6.25) - 8, Px(26.25) + 8, Px(6.25) + 8, yellow) == 0 &&
           across(img, Px(11.25), Px(11.25), false) == 0 &&
           TextDiff(img, 20, kMaxY - 110, netText, M).empty();
  });
  EXPECT_EQ(across(net, Px(46.25), Px(6.25), false), 3) << "the side-0 track of the net";
  EXPECT_EQ(across(net, Px(56.25), Px(16.25), true), 3) << "the side-1 track beyond the hole";
  EXPECT_GT(net.count(Px(56.25) - 8, Px(6.25) - 8, Px(56.25) + 8, Px(6.25) + 8, yellow), 150)
      << "the through-hole pad in the net's colour";
  EXPECT_EQ(net.count(Px(26.25) - 8, Px(6.25) - 8, Px(26.25) + 8, Px(6.25) + 8, yellow), 0)
      << "a pad of another net";
  EXPECT_EQ(across(net, Px(11.25), Px(11.25), false), 0) << "a track of another net";
  EXPECT_EQ(TextDiff(net, 20, kMaxY - 110, netText, M), "") << "the number of pads in the message strip";

  ASSERT_TRUE(key(500, 450, "Tab"));
  const Image plain = ScreenWhen("after-net.png", wx, wy, [&](const Image& img) {
    return across(img, Px(46.25), Px(6.25), false) == 0 &&
           across(img, Px(56.25), Px(16.25), true) == 0 && strip(img, yellow) == 0;
  });
  EXPECT_EQ(across(plain, Px(46.25), Px(6.25), false), 0) << "the net gone after the next key";
  EXPECT_EQ(across(plain, Px(56.25), Px(16.25), true), 0);
  EXPECT_EQ(strip(plain, yellow), 0);

  ASSERT_TRUE(Run("xdotool windowfocus " + id + " sleep 0.2 key Escape"));
  const int code = WaitExit(kelmo, 20);
  kelmo = 0;
  EXPECT_EQ(code, 0) << ReadFile(dir / "stdout.txt");
}

}  // namespace
