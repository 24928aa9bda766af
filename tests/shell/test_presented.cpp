// What reaches the window: the pictures the headless host is handed while the editor runs (not
// the video memory, which may hold a drawing that no picture ever shows). The rubber band in every
// picture of its drag and gone after it, a message in the strip from its command until the next
// input, the print's refusal, its tiles as they are drawn, with the cursor off meanwhile.
#include <cmath>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "tests/shell/shell_fixture.h"

using namespace shelltest;

namespace {

// One picture as the host got it.
struct Frame {
  const uint8_t* fb;
  const uint32_t* rgb;
  int at(int x, int y) const { return fb[static_cast<size_t>(y) * kVideoW + x]; }
  Image image() const {
    Image img;
    img.w = kVideoW;
    img.h = kVideoH;
    img.rgb.resize(static_cast<size_t>(kVideoW) * kVideoH * 3);
    for (size_t i = 0; i < img.rgb.size() / 3; ++i) {
      const uint32_t c = rgb[fb[i]];
      img.rgb[i * 3] = static_cast<uint8_t>(c >> 16);
      img.rgb[i * 3 + 1] = static_cast<uint8_t>(c >> 8);
      img.rgb[i * 3 + 2] = static_cast<uint8_t>(c);
    }
    return img;
  }
  // Pixels of colour `index` in a rectangle (inclusive corners).
  int count(int x1, int y1, int x2, int y2, int index) const {
    int n = 0;
    for (int y = y1; y <= y2; ++y)
      for (int x = x1; x <= x2; ++x) n += at(x, y) == index ? 1 : 0;
    return n;
  }
};

// Calls `judge` with every picture shown while it lives.
class Watch {
 public:
  explicit Watch(std::function<void(const Frame&)> judge) {
    HeadlessOnPresent([judge = std::move(judge)](const uint8_t* fb, int, int, const uint32_t* rgb) {
      judge(Frame{fb, rgb});
    });
  }
  ~Watch() { HeadlessOnPresent(nullptr); }
  Watch(const Watch&) = delete;
  Watch& operator=(const Watch&) = delete;
};

class Presented : public ShellFixture {};

bool BandPixel(int v) { return v != 0 && v != M / 3; }  // grid and background, XORed with M

TEST_F(Presented, RubberBandIsInEveryPictureOfTheDrag) {
  WriteScheme("t", {{10, 10, kPadRound}}, {}, {});
  // Anchor (300, 300); the corner moves down and right in steps of 10 pixels.
  std::string script = "wait 300\nmove 300 300\nwait 50\ndown right\nwait 150\n";
  for (int i = 1; i <= 12; ++i)
    script += "move " + std::to_string(300 + 10 * i) + " " + std::to_string(300 + 8 * i) + "\nwait 40\n";
  script += "up right\nwait 300\nkey Esc\n";
  int judged = 0;
  std::string bad;
  {
    Watch w([&](const Frame& f) {
      // While the band runs (its move cursor is the default one) and its corner is well away
      // from the anchor, the edges that leave the anchor are on the screen.
      if (ql.MouseCursor != MoveCurs || ql.MouseX < 340 || ql.MouseY < 332) return;
      ++judged;
      for (int d = 2; d <= 30; ++d) {
        if (!BandPixel(f.at(300 + d, 300)) || !BandPixel(f.at(300, 300 + d))) {
          bad += "picture " + std::to_string(judged) + " lacks the band at " + std::to_string(d) + "; ";
          return;
        }
      }
    });
    EXPECT_TRUE(RunEditor(script));
  }
  EXPECT_GE(judged, 5);
  EXPECT_EQ(bad, "");
}

TEST_F(Presented, RubberBandEndsInsideTheWorkAreaAndLeavesNothingBehind) {
  // Pads at (20, 20) and (30, 25) of a board whose origin is (10, 10): screen (140, 140), (240, 190).
  WriteScheme("t", {{10, 10, kPadRound}, {20, 20, kPadRound}, {30, 25, kPadRound}}, {}, {});
  // The band is dragged over the right scroll bar and released there: it goes on, and ends where
  // the cursor comes back inside with the button up.
  const std::string script =
      "wait 300\nmove 100 100\nwait 50\ndown right\nwait 150\nmove 600 300\nwait 60\n"
      "move 895 300\nwait 60\nup right\nwait 200\nmove 895 400\nwait 60\nmove 230 180\nwait 300\n"
      "key Esc\n";
  std::vector<uint8_t> barBefore, barAfter;
  bool outsideWithBand = false;
  auto bar = [](const Frame& f) {
    std::vector<uint8_t> v;
    for (int y = 40; y <= 617; ++y)
      for (int x = 882; x <= 902; ++x) v.push_back(static_cast<uint8_t>(f.at(x, y)));
    return v;
  };
  {
    Watch w([&](const Frame& f) {
      if (ql.MouseCursor == MoveCurs) {
        // Outside the work area with the button up, the band still runs and is still shown.
        if (ql.MouseY == 400 && !ButtonHeld() && BandPixel(f.at(400, 100))) outsideWithBand = true;
        return;
      }
      if (ql.MouseX == 100) barBefore = bar(f);
      if (ql.MouseX == 230) barAfter = bar(f);
    });
    EXPECT_TRUE(RunEditor(script));
  }
  EXPECT_TRUE(outsideWithBand);
  ASSERT_FALSE(barBefore.empty());
  ASSERT_FALSE(barAfter.empty());
  EXPECT_TRUE(barBefore == barAfter) << "the band left a trace on the scroll bar";
  EXPECT_EQ(bd.PinSt[1] & 1, 1);
  EXPECT_EQ(bd.PinSt[2] & 1, 0) << "the band ends at (230, 180), left of and above pad 2";
}

// A scheme of 12 details, whose comments are "D0", "D1", ...
void DetailScheme() {
  std::vector<Pad> pads{{10, 10, kPadRound}};
  std::vector<Detail> dets;
  for (int i = 0; i < 12; ++i) {
    pads.push_back({20.0f + 5 * i, 20, kPadRound});
    dets.push_back({{static_cast<uint16_t>(1 + i)}, "D" + std::to_string(i)});
  }
  WriteScheme("t", pads, {}, dets);
}

TEST_F(Presented, SavedIsShownUntilTheNextInput) {
  DetailScheme();
  // Save, then the cursor rests over a detail button (whose comment would go to the strip), then
  // a key that gives no command.
  const std::string script =
      "wait 300\n" + MoveLine(Centre(kAreaSave)) + "wait 50\nclick left 100\nwait 300\n" +
          MoveLine(DetButton(4)) + "wait 400\n"
      "at 1500\nkey x\nwait 400\nkey Esc\n";
  int withText = 0, without = 0, lastStrip = -1;
  std::string bad;
  const std::string saved = "\xFF" "3Saved...";
  const int64_t start = HeadlessNowMs();  // the script's time line starts here
  {
    Watch w([&](const Frame& f) {
      const int64_t t = HeadlessNowMs() - start;
      if (t > 500 && t < 1500) {
        const std::string d = TextDiff(f.image(), 20, GetMaxY() - 110, saved, M);
        if (d.empty()) {
          ++withText;
        } else if (std::filesystem::exists("t.pin")) {
          ++without;
          bad = d;
        }
      } else if (t > 1500) {
        lastStrip = f.count(20, GetMaxY() - 110, GetMaxX() - 350, GetMaxY() - 94, M - 3);
      }
    });
    EXPECT_TRUE(RunEditor(script));
  }
  EXPECT_GE(withText, 3);
  EXPECT_EQ(without, 0) << bad;
  EXPECT_EQ(lastStrip, 0) << "the key that answers the message clears it";
}

TEST_F(Presented, KeyTypedAheadStillLetsTheMessageBeSeen) {
  WriteScheme("t", {{10, 10, kPadRound}}, {}, {});
  // "s" and "x" arrive together: the "x" ends the next idle poll at once, and the redraw after it
  // clears the strip. Each Save's message must reach a picture all the same, wherever the pair
  // falls between two pictures.
  constexpr int kPairs = 16;
  std::string script = "wait 300\nmove 400 300\nwait 50\n";
  for (int k = 0; k < kPairs; ++k) {
    // The pointer moves just before, so that the read-out was drawn and shown a moment ago.
    script += "move " + std::to_string(400 + k) + " 300\nwait " + std::to_string(k % 8) +
              "\nkey s\nkey x\nwait " + std::to_string(200 + 3 * k) + "\n";
  }
  int episodes = 0;
  bool shown = false;
  {
    Watch w([&](const Frame& f) {
      const bool now = TextDiff(f.image(), 20, GetMaxY() - 110, "\xFF" "3Saved...", M).empty();
      if (now && !shown) ++episodes;
      shown = now;
    });
    EXPECT_TRUE(RunEditor(script + "key Esc\n"));
  }
  EXPECT_EQ(episodes, kPairs);
}

// A message goes to the window as it is written, whatever the loop does next.
TEST_F(Presented, AMessageGoesToTheWindowAtOnce) {
  StartLayout();
  bool seen = false;
  {
    Watch w([&](const Frame& f) {
      seen = seen || TextDiff(f.image(), 20, GetMaxY() - 110, "\xFF" "3Saved...", M).empty();
    });
    ShowMessage(Esc('3') + "Saved...");
  }
  EXPECT_TRUE(seen);
}

TEST_F(Presented, PrintRefusalIsShown) {
  // 30 m across: more than a print job can hold.
  WriteScheme("t", {{0, 0, kPadRound}, {30000, 10, kPadRound}}, {}, {});
  int red = 0;
  {
    Watch w([&](const Frame& f) {
      if (f.count(20, GetMaxY() - 110, GetMaxX() - 350, GetMaxY() - 94, M - 2) > 50) ++red;
    });
    EXPECT_TRUE(RunEditor("wait 300\n" + MoveLine(Centre(kAreaPrint)) +
                          "wait 50\nclick left 100\nwait 400\nkey Esc\n"));
  }
  EXPECT_FALSE(std::filesystem::exists("lp.prn"));
  EXPECT_GE(red, 2);
}

TEST_F(Presented, PrintTilesAreShownAsTheyAreDrawnWithTheCursorOff) {
  // 100 x 60 mm at 300 dots per inch: two tiles across and two down.
  WriteScheme("t", {{0, 0, kPadRound}, {100, 60, kPadRound}, {50, 30, kPadSquare}}, {{0, 1, kTrackSide0}}, {});
  const float dots = static_cast<float>(300.0 / 25.4);
  std::set<std::pair<float, float>> tiles;
  int cursorShown = 0;
  {
    Watch w([&](const Frame& f) {
      if (vw.PixPerMMX != dots) return;  // the print scale: a tile on the screen
      tiles.insert({vw.TopX, vw.TopY});
      // The cursor is off: its cell holds what was saved beneath it.
      const uint8_t* under = reinterpret_cast<const uint8_t*>(ql.CursorSpace.data()) + 4;
      for (int r = 0; r <= MouseSizeY; ++r)
        for (int c = 0; c <= MouseSizeX; ++c)
          if (f.at(ql.MouseX + c, ql.MouseY + r) != under[r * (MouseSizeX + 1) + c]) {
            ++cursorShown;
            return;
          }
    });
    EXPECT_TRUE(RunEditor("wait 300\n" + MoveLine(Centre(kAreaPrint)) +
                          "wait 50\nclick left 100\nwait 400\nkey Esc\n"));
  }
  EXPECT_TRUE(std::filesystem::exists("lp.prn"));
  EXPECT_EQ(tiles.size(), 4u);
  EXPECT_EQ(cursorShown, 0);
}

}  // namespace
