// The help page's legend draws each pad kind and each track code exactly as the work area does at
// 10 px/mm, whatever the view (scale, origin, hidden side, detail filling) is, and leaves the view
// as it was.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/view/view_fixture.h"

namespace {

using namespace vt;

class Legend : public ViewScreen {
 protected:
  // The pixels the board's drawing changed in the window (x1, y1)-(x2, y2), drawn by OutScreen
  // at 10 px/mm from the origin (0, 0) with nothing selected, must be the legend's, and the
  // legend may set no others.
  void ExpectAsTheBoard(const std::vector<Pad>& pads, const std::vector<Track>& tracks, int x1,
                        int y1, int x2, int y2, const std::function<void()>& legend,
                        const std::string& what) {
    SCOPED_TRACE(what);
    const ViewState keep = vw;
    vw = ViewState{};
    SetWorkRect(static_cast<uint16_t>(GetMaxX() - 150), static_cast<uint16_t>(GetMaxY() - 150));
    SetPads({});
    SetTracks({});
    OutScreen();
    const Screen empty = Snap();
    SetPads(pads);
    SetTracks(tracks);
    bd.SelectPin = NoPin;  // no selection cross
    OutScreen();
    const Screen board = Snap();
    vw = keep;
    Paint(0);
    legend();
    const Screen drawn = Snap();
    int wrong = 0, outside = 0;
    for (int y = 0; y < kVideoH; ++y)
      for (int x = 0; x < kVideoW; ++x) {
        const size_t i = static_cast<size_t>(y) * kVideoW + x;
        const bool in = x >= x1 && x <= x2 && y >= y1 && y <= y2;
        if (!in) {
          outside += drawn[i] != 0;
          continue;
        }
        if (board[i] != empty[i] && drawn[i] != board[i]) ++wrong;
        if (drawn[i] != 0 && drawn[i] != board[i]) ++wrong;
      }
    EXPECT_EQ(wrong, 0) << "pixels unlike the board's";
    EXPECT_EQ(outside, 0) << "pixels outside the sample";
    EXPECT_GT(Diff(drawn, Screen(drawn.size(), 0)), 0) << "nothing drawn";
  }
  // Each view the legend must not depend on.
  void ForEachView(const std::function<void()>& check) {
    const ViewState views[] = {
        ViewState{},
        [] { ViewState v; v.PixPerMMX = v.PixPerMMY = 2.5f; v.TopX = 30; v.TopY = -12.5f; return v; }(),
        [] { ViewState v; v.PixPerMMX = v.PixPerMMY = 40; v.VisualF = false; return v; }(),
        [] { ViewState v; v.VisualS = false; v.DetFill = true; return v; }(),
    };
    for (const ViewState& v : views) {
      const uint16_t x2 = vw.x2work, y2 = vw.y2work;
      vw = v;
      vw.x2work = x2, vw.y2work = y2;
      const ViewState before = vw;
      check();
      EXPECT_TRUE(vw.TopX == before.TopX && vw.TopY == before.TopY &&
                  vw.PixPerMMX == before.PixPerMMX && vw.VisualF == before.VisualF &&
                  vw.VisualS == before.VisualS && vw.DetFill == before.DetFill)
          << "the view was not put back";
    }
  }
};

// Screen point (x, y) of the work area at 10 px/mm from the origin (0, 0) is board point
// ((x - 40) / 10, (y - 40) / 10).
constexpr float Mm(int px) { return static_cast<float>(px - x1work) / 10.0f; }

TEST_F(Legend, EveryPadKindIsDrawnAsTheBoardDrawsIt) {
  ForEachView([&] {
    for (uint8_t kind = 1; kind <= 8; ++kind) {
      const int x = 200, y = 300;
      ExpectAsTheBoard({{Mm(x), Mm(y), static_cast<PadKind>(kind)}}, {}, x - 14, y - 14, x + 14, y + 14,
                       [&] { LegendPad(x, y, kind); }, "kind " + std::to_string(kind));
    }
  });
}

TEST_F(Legend, EveryTrackCodeAndASideConflictAreDrawnAsTheBoardDrawsThem) {
  struct Case {
    TrackCode code;
    bool conflict;
  };
  const Case cases[] = {{kTrackSide0, false}, {kTrackSide1, false}, {kTrackNeutral, false}, {kTrackSide0, true}};
  ForEachView([&] {
    for (const Case& c : cases) {
      const int x = 100, y = 250, x2 = 150;
      // A conflict: a side-0 track that ends on a side-1 point.
      const PadKind end = c.conflict ? kPadPoint1 : kPadRound;
      ExpectAsTheBoard({{Mm(x), Mm(y), kPadRound}, {Mm(x2), Mm(y), end}}, {{0, 1, c.code}}, x - 14,
                       y - 14, x2 + 14, y + 14,
                       [&] {
                         LegendTrack(x, y, x2, y, c.code, c.conflict);
                         LegendPad(x, y, kPadRound);
                         LegendPad(x2, y, end);
                       },
                       "code " + std::to_string(c.code) + (c.conflict ? " in conflict" : ""));
    }
  });
}

}  // namespace
