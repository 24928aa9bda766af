// The idle indicators: tick throttle, key lamps, clock, heap indicator and trail, on the headless
// machine with its virtual clock.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/graph.h"
#include "platform/machine.h"
#include "platform/runtime.h"
#include "quarlin/quarinfo.h"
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
