// The idle indicators: tick throttle, key lamps, clock, heap indicator and trail, on the headless
// machine with its virtual clock.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/graph.h"
#include "platform/machine.h"
#include "platform/runtime.h"
#include "quarlin/quarlin.h"

namespace {

bool AllBlack() {
  const uint8_t* v = VideoMemory();
  for (int i = 0; i < kVideoW * kVideoH; ++i)
    if (v[i] != 0) return false;
  return true;
}

class StatusTest : public ::testing::Test {
 protected:
  void Start(const char* clock = nullptr) {
    if (clock)
      setenv("KELMO_CLOCK", clock, 1);
    else
      unsetenv("KELMO_CLOCK");
    MachineReset();
    MachineStart(&kHeadlessHost);
    ql = QuarlinState{};
    rt.args = {"scheme"};
    int gd = InstallUserDriver(GrDriver, nullptr);
    int gm = GrMode;
    InitGraph(gd, gm, KELMO_DATADIR);
    ASSERT_EQ(GraphResult(), grOk);
    MouseStartup();
    MouseOff();  // keep the cursor out of the pictures
  }
  void SetUp() override { Start(); }
  void TearDown() override {
    CloseGraph();
    rt.args.clear();
    unsetenv("KELMO_CLOCK");
  }
  static int X() { return GetMaxX(); }
  static int Y() { return GetMaxY(); }
  static int M() { return GetMaxColor(); }
};

TEST_F(StatusTest, SlotIsDueOnceMoreThanNineteenTicksHavePassed) {
  ASSERT_GT(static_cast<int32_t>(MemL(0x40, 0x6C)), OutWaitState);
  ASSERT_TRUE(TestWaitState(5)) << "a fresh slot is due at once";
  const int32_t first = ql.WaitStateArr[5];
  EXPECT_FALSE(TestWaitState(5));
  bool due = false;
  for (int i = 0; i < 5000 && !due; ++i) {
    due = TestWaitState(5);
    if (!due) {
      EXPECT_EQ(ql.WaitStateArr[5], first);
      MachineIdle(2);
    }
  }
  ASSERT_TRUE(due);
  EXPECT_EQ(ql.WaitStateArr[5], first + OutWaitState + 1);
  EXPECT_EQ(ql.WaitStateArr[6], 0) << "slots are apart";
}

TEST_F(StatusTest, HeldButtonMakesEverySlotDue) {
  struct Case {
    uint16_t buttons;
    bool due;
  } cases[] = {{1, true}, {2, true}, {3, true}, {4, false}, {0, false}, {0xFFFF, false}};
  for (const Case& c : cases) {
    ASSERT_TRUE(TestWaitState(8));
    ql.ButtonMouse = c.buttons;
    EXPECT_EQ(TestWaitState(8), c.due) << c.buttons;
    EXPECT_EQ(TestWaitState(8), c.due) << c.buttons;
    ql.ButtonMouse = 0;
    ql.WaitStateArr[8] = 0;
  }
}

TEST_F(StatusTest, AfterMidnightASlotWaitsForItsOldTime) {
  // A slot restarted just before the tick count went back to 0 at midnight.
  const int32_t now = static_cast<int32_t>(MemL(0x40, 0x6C));
  ql.WaitStateArr[7] = now + 100000;
  EXPECT_FALSE(TestWaitState(7));
  EXPECT_EQ(ql.WaitStateArr[7], now + 100000);
  ql.ButtonMouse = 1;
  EXPECT_TRUE(TestWaitState(7));
  EXPECT_LT(ql.WaitStateArr[7], now + 100);
  try {
    TestWaitState(31);
    ADD_FAILURE() << "no run-time error";
  } catch (const RunError& e) {
    EXPECT_EQ(e.code, 201);
  }
}

TEST_F(StatusTest, CapsLockLampFollowsTheFlag) {
  const int x = X() - 320, y = Y() - 36;
  const int corners[][2] = {{x, y}, {x + 2, y - 3}, {x + 4, y}, {x + 2, y + 3}};
  FeedShift(0x40);
  CtrlKey();
  for (const auto& p : corners) EXPECT_EQ(GetPixel(p[0], p[1]), M() - 5);
  EXPECT_EQ(GetPixel(x + 2, y), 0) << "an outline only";
  EXPECT_EQ(GetPixel(x + 2, y - 63), 0) << "the right Shift lamp stays dark";

  PutPixel(x, y, 7);  // no change of the flags: nothing is redrawn
  CtrlKey();
  EXPECT_EQ(GetPixel(x, y), 7);

  FeedShift(0x00);
  CtrlKey();
  for (const auto& p : corners) EXPECT_EQ(GetPixel(p[0], p[1]), 0);
}

TEST_F(StatusTest, IndicatorsUnderTheCursorOutlastIt) {
  // The cursor stands over the Caps Lock lamp, then over the heap indicator; when it leaves, the
  // block it puts back must already hold the new picture.
  const int x = X() - 320, y = Y() - 36;
  FeedPointer(x - 6, y - 6);
  MouseOn();
  FeedShift(0x40);
  CtrlKey();
  MouseOff();
  EXPECT_EQ(GetPixel(x, y), M() - 5);
  EXPECT_EQ(GetPixel(x + 4, y), M() - 5);

  FeedPointer(X() - 62, 26);
  MouseOn();
  StatusMemory();
  MouseOff();
  int lit = 0;
  for (int yy = 30; yy < 38; ++yy)
    for (int xx = X() - 62; xx <= X() - 46; ++xx) lit += GetPixel(xx, yy) == M() - 5;
  EXPECT_GT(lit, 0);
}

TEST_F(StatusTest, ClockAtHalfPastThree) {
  Start("2026-01-05 15:30:45");
  ASSERT_EQ(GetCMOS(4), 15);
  ASSERT_EQ(GetCMOS(0), 45);
  const int cx = X() - 75, cy = Y() - 17;
  ql.XCoordIntroFont = 123;
  ql.YCoordIntroFont = 45;
  Clock();
  EXPECT_EQ(ql.XCoordIntroFont, 123);
  EXPECT_EQ(ql.YCoordIntroFont, 45);
  EXPECT_FLOAT_EQ(ql.oldhour, 1.25f);
  // The hour hand (fraction 1.25) points right like 3 o'clock, the minute hand down, the second
  // hand left.
  EXPECT_EQ(GetPixel(cx + 8, cy), M() - 3);
  EXPECT_EQ(GetPixel(cx + 9, cy), 0);
  EXPECT_EQ(GetPixel(cx, cy + 12), M() - 2);
  EXPECT_EQ(GetPixel(cx - 16, cy), M() - 1);
  EXPECT_EQ(ql.as, 45);

  // A second later the old second hand is erased but for a white tip.
  for (int i = 0; i < 3000 && GetCMOS(0) == 45; ++i) MachineIdle(1);
  ASSERT_EQ(GetCMOS(0), 46);
  Clock();
  EXPECT_EQ(GetPixel(cx - 16, cy), M() - 5);
  EXPECT_EQ(GetPixel(cx - 16, cy - 2), M() - 1);
  EXPECT_EQ(GetPixel(cx + 8, cy), M() - 3);
}

TEST_F(StatusTest, HeapIndicatorOnlyWhenDue) {
  const int x = X() - 58;
  auto lit = [&] {
    int n = 0;
    for (int yy = 30; yy < 38; ++yy)
      for (int xx = x - 60; xx <= x + 60; ++xx) n += GetPixel(xx, yy) == M() - 5;
    return n;
  };
  StatusMemory();
  EXPECT_GT(lit(), 0);
  SetFillStyle(SolidFill, 0);
  Bar(x - 60, 30, x + 60, 38);
  StatusMemory();
  EXPECT_EQ(lit(), 0) << "not due again so soon";
}

// The idle work in its order: clock, trail, lamps, cursor, heap indicator, idle hook. A cursor shape
// and an idle hook of the test note how far the work had come when each was called.
struct Progress {
  bool lamps, trail, heap, cursorMoved;
};
std::vector<Progress> atCursor, atHook;
uint8_t wantKey = 0;
float trailX = 0, trailY = 0;
int32_t heapSlot = 0;
uint16_t cursorFrom = 0;
Progress Now() {
  return {ql.oldkey == wantKey, ql.SnakeX[0] != trailX || ql.SnakeY[0] != trailY,
          ql.WaitStateArr[29] != heapSlot, ql.MouseX != cursorFrom};
}
void ProbeCursor() { atCursor.push_back(Now()); }
void ProbeHook() { atHook.push_back(Now()); }

TEST_F(StatusTest, IdleWorkRunsInItsOrder) {
  rt.args = {"S"};
  MouseOn();
  SetMouseCursor(ProbeCursor);
  SetFullingTime(ProbeHook);
  // One KeyIn with everything to do: a new second, new shift flags, the pointer moved, the heap
  // indicator due.
  auto round = [](bool newSecond, uint8_t flags, int x) {
    atCursor.clear();
    atHook.clear();
    ql.as = newSecond ? static_cast<uint8_t>(GetCMOS(0) ^ 1) : GetCMOS(0);
    wantKey = flags;
    FeedShift(flags);
    trailX = ql.SnakeX[0];
    trailY = ql.SnakeY[0];
    heapSlot = ql.WaitStateArr[29] = static_cast<int32_t>(MemL(0x40, 0x6C)) - 100;
    cursorFrom = ql.MouseX;
    FeedPointer(x, 300);
    KeyIn();
  };
  // The clock puts the cursor back first (and so moves it): nothing else has run yet; the trail
  // puts it back next, before the lamps and the heap indicator.
  round(true, 0x20, 300);
  ASSERT_EQ(atCursor.size(), 2u);
  EXPECT_FALSE(atCursor[0].lamps || atCursor[0].trail || atCursor[0].heap);
  EXPECT_TRUE(atCursor[1].trail);
  EXPECT_FALSE(atCursor[1].lamps || atCursor[1].heap);
  // Without a new second and without the trail the cursor is drawn by its own move: the lamps
  // before, the heap indicator after, the idle hook last of all.
  rt.args = {"scheme"};
  round(false, 0x40, 400);
  ASSERT_EQ(atCursor.size(), 1u);
  EXPECT_TRUE(atCursor[0].lamps);
  EXPECT_TRUE(atCursor[0].cursorMoved);
  EXPECT_FALSE(atCursor[0].heap);
  ASSERT_EQ(atHook.size(), 1u);
  EXPECT_TRUE(atHook[0].lamps && atHook[0].heap && atHook[0].cursorMoved);
  SetMouseCursor(nullptr);
  SetFullingTime(nullptr);
}

// The heap indicator's text, "MU: ", the share to four places and " %", centred at (X - 58, 30):
// the same as that text drawn anew there.
TEST_F(StatusTest, HeapIndicatorText) {
  auto expected = [] {
    const HeapBounds h = GetHeapBounds();
    const double a = (h.end - h.start) / 16.0, b = (h.top - h.start) / 16.0;
    return "MU: " + ValToStr(static_cast<float>(b / a * 100.0), 4) + " %";
  };
  const std::string before = expected();
  StatusMemory();
  const std::string after = expected();
  const int x1 = X() - 120, x2 = X() - 1, y1 = 28, y2 = 40;
  auto grab = [&] {
    std::vector<int> px;
    for (int y = y1; y <= y2; ++y)
      for (int x = x1; x <= x2; ++x) px.push_back(GetPixel(x, y));
    return px;
  };
  const std::vector<int> drawn = grab();
  bool same = false;
  for (const std::string& t : {before, after}) {
    SetFillStyle(SolidFill, 0);
    Bar(x1, y1, x2, y2);
    SetColor(M() - 5);
    MessageOut(static_cast<int16_t>(X() - 58), 30, t);
    same = same || grab() == drawn;
  }
  EXPECT_TRUE(same) << before;
}

TEST_F(StatusTest, TrailOnlyWithS) {
  rt.args = {"scheme"};
  for (int i = 0; i < 50; ++i) snake();
  EXPECT_TRUE(AllBlack());
  rt.args = {"S"};
  for (int i = 0; i < 50; ++i) snake();
  EXPECT_FALSE(AllBlack());
}

TEST_F(StatusTest, TrailEndsItsStepOnAScreenWithoutBlack) {
  rt.args = {"S"};
  SetFillStyle(SolidFill, 1);
  Bar(0, 0, X(), Y());
  for (int i = 0; i < 5; ++i) snake();
  for (int i = 0; i <= LenSnake; ++i) {
    EXPECT_GE(ql.SnakeX[i], 0.0f);
    EXPECT_LE(ql.SnakeX[i], static_cast<float>(X()));
    EXPECT_GE(ql.SnakeY[i], 0.0f);
    EXPECT_LE(ql.SnakeY[i], static_cast<float>(Y()));
  }
}

}  // namespace
