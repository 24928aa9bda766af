// Keys "c" and "n" as the window shows them: the circles around the check's findings and the
// highlighted net, each with its message, in the pictures handed to the headless host until the
// next input, and the picture as before after it.
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "tests/shell/shell_fixture.h"

using namespace shelltest;

namespace {

std::string MoveKey(int x, int y, const char* key) {
  return "move " + std::to_string(x) + " " + std::to_string(y) + "\nwait 100\nkey " + key +
         "\nwait 300\n";
}

// Screen pixel of a board coordinate: the view opens at (2.5, 2.5) mm, the pads' margin before
// the pads at 6.25 mm, 10 pixels a millimetre.
int Px(double mm) { return 40 + static_cast<int>(std::lround((mm - 2.5) * 10)); }

// Red pixels on a ring of radius 12 around (x, y), at 16 angles.
int RedOnRing(const LastPictures& p, int cx, int cy, int x, int y) {
  int n = 0;
  for (int k = 0; k < 16; ++k) {
    const double a = k * 3.14159265358979 / 8;
    const int px = x + static_cast<int>(std::lround(12 * std::cos(a)));
    const int py = y + static_cast<int>(std::lround(12 * std::sin(a)));
    bool red = false;
    for (int d = -1; d <= 1 && !red; ++d)
      red = p.At(cx, cy, px + d, py) == M - 2 || p.At(cx, cy, px, py + d) == M - 2;
    n += red ? 1 : 0;
  }
  return n;
}

class CheckKeys : public ShellFixture {};

TEST_F(CheckKeys, CheckCirclesEachFindingUntilTheNextInput) {
  // Two side-0 tracks cross at (16.25, 16.25): one short, nothing else.
  WriteScheme("t",
              {{6.25f, 6.25f, kPadRound},
               {26.25f, 26.25f, kPadRound},
               {6.25f, 26.25f, kPadRound},
               {26.25f, 6.25f, kPadRound}},
              {{0, 1, kTrackSide0}, {2, 3, kTrackSide0}}, {});
  LastPictures pics;
  EXPECT_TRUE(
      RunEditor("wait 300\n" + MoveKey(500, 400, "c") + MoveKey(500, 450, "Tab") + "key Esc\n"));
  const int x = Px(16.25), y = Px(16.25);
  EXPECT_EQ(RedOnRing(pics, 500, 400, x, y), 16) << "the circle around the short";
  EXPECT_GT(pics.Count(500, 400, 20, GetMaxY() - 110, 400, GetMaxY() - 94, M - 2), 50)
      << "the count in red in the message strip";
  EXPECT_EQ(RedOnRing(pics, 500, 450, x, y), 0) << "gone after the next input";
  EXPECT_EQ(pics.Count(500, 450, 20, GetMaxY() - 110, 400, GetMaxY() - 94, M - 2), 0);
  // Elsewhere the picture is the same before and after.
  EXPECT_EQ(pics.At(500, 450, Px(6.25) + 20, Px(6.25) + 20),
            pics.At(500, 400, Px(6.25) + 20, Px(6.25) + 20));
}

// The counts in the message strip are whole numbers: errors and warnings of "c", pads of "n".
TEST_F(CheckKeys, TheCountsInTheMessageStripAreWholeNumbers) {
  WriteScheme("t",
              {{6.25f, 6.25f, kPadRound},
               {26.25f, 26.25f, kPadRound},
               {6.25f, 26.25f, kPadRound},
               {26.25f, 6.25f, kPadRound}},
              {{0, 1, kTrackSide0}, {2, 3, kTrackSide0}}, {});
  EXPECT_TRUE(RunEditor("wait 300\n" + MoveKey(500, 400, "c") + "shot c.png\n" +
                        MoveKey(Px(6.25), Px(6.25), "n") + "shot n.png\nkey Esc\n"));
  const std::string checked =
      "\xFF" "2" + Cp866("Проверка: ошибок: 1, предупреждений: 0. Места обведены красным.");
  EXPECT_EQ(TextDiff(ReadPng("c.png"), 20, GetMaxY() - 110, checked, M), "");
  const std::string net = "\xFF" "4" + Cp866("Цепь: площадок: 4.");  // the short joins both tracks
  EXPECT_EQ(TextDiff(ReadPng("n.png"), 20, GetMaxY() - 110, net, M), "");
}

TEST_F(CheckKeys, NetKeyHighlightsThePadsNetOverBothSidesUntilTheNextInput) {
  // Pad 0 - side 0 - through-hole pad 1 - side 1 - side-1 point 2; the side-0 track from the
  // point to pad 3 ends on a point of the other side and joins nothing there.
  WriteScheme("t",
              {{6.25f, 6.25f, kPadRound},
               {26.25f, 6.25f, kPadRound},
               {26.25f, 26.25f, kPadPoint1},
               {6.25f, 26.25f, kPadRound}},
              {{0, 1, kTrackSide0}, {1, 2, kTrackSide1}, {2, 3, kTrackSide0}}, {});
  LastPictures pics;
  const int padX = Px(6.25), padY = Px(6.25);
  EXPECT_TRUE(
      RunEditor("wait 300\n" + MoveKey(padX, padY, "n") + MoveKey(500, 450, "Tab") + "key Esc\n"));
  const int yellow = M - 4;
  auto thick = [&](int cx, int cy, int x, int y, bool vertical) {  // 3 yellow pixels across
    int n = 0;
    for (int d = -1; d <= 1; ++d)
      n += pics.At(cx, cy, vertical ? x + d : x, vertical ? y : y + d) == yellow;
    return n;
  };
  EXPECT_EQ(thick(padX, padY, Px(16.25), Px(6.25), false), 3) << "the side-0 track of the net";
  EXPECT_EQ(thick(padX, padY, Px(26.25), Px(16.25), true), 3) << "the side-1 track beyond the hole";
  EXPECT_EQ(thick(padX, padY, Px(16.25), Px(26.25), false), 0)
      << "the track the point does not join";
  EXPECT_GT(
      pics.Count(padX, padY, Px(26.25) - 8, Px(6.25) - 8, Px(26.25) + 8, Px(6.25) + 8, yellow), 150)
      << "pad 1 in the net's colour";
  EXPECT_EQ(
      pics.Count(padX, padY, Px(6.25) - 8, Px(26.25) - 8, Px(6.25) + 8, Px(26.25) + 8, yellow), 0)
      << "pad 3 is not of the net";
  EXPECT_GT(pics.Count(padX, padY, 20, GetMaxY() - 110, 400, GetMaxY() - 94, yellow), 50)
      << "the number of pads in the message strip";
  EXPECT_EQ(thick(500, 450, Px(16.25), Px(6.25), false), 0) << "gone after the next input";
  EXPECT_EQ(pics.Count(500, 450, 20, GetMaxY() - 110, 400, GetMaxY() - 94, yellow), 0);
}

}  // namespace
