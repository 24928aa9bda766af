// The software cursor, event areas and KeyIn, on the headless machine.
#include <gtest/gtest.h>

#include <vector>

#include "platform/graph.h"
#include "platform/machine.h"
#include "platform/runtime.h"
#include "quarlin/quarlin.h"

namespace {

using Screen = std::vector<uint8_t>;
// Copies the whole frame of kVideoW * kVideoH bytes, so two snapshots compared with == differ if
// even one pixel does.
Screen Snapshot() { return Screen(VideoMemory(), VideoMemory() + kVideoW * kVideoH); }

// Number of the shape procedure that ran last. A test sets it to -1 first, so a value left by an
// earlier draw cannot pass for a new one.
int lastShape = -1;
void Shape5() { lastShape = 5; }
void Shape7() { lastShape = 7; }
void ShapeOutside() { lastShape = 99; }
int hookCalls = 0;
void CountingHook() { ++hookCalls; }

class MouseTest : public ::testing::Test {
 protected:
  // Builds a fresh machine and graphics screen; a test may call it again to replace what SetUp
  // made. The driver's presence is set before any test calls MouseStartup, which acts on it. A
  // failed ASSERT here returns from Start only, not from the calling test.
  void Start(bool withDriver) {
    MachineReset();
    MachineStart(&kHeadlessHost);
    SetMousePresent(withDriver);
    ql = QuarlinState{};
    rt.args = {"scheme"};
    int gd = InstallUserDriver(GrDriver, nullptr);
    int gm = GrMode;
    InitGraph(gd, gm, KELMO_DATADIR);
    ASSERT_EQ(GraphResult(), grOk);
  }
  void SetUp() override { Start(true); }
  void TearDown() override {
    CloseGraph();
    // rt is global and outlives the fixture, so the arguments must not reach the next test.
    rt.args.clear();
  }
  // Moves the pointer and lets the cursor follow it.
  void MoveTo(int x, int y) {
    FeedPointer(x, y);
    MouseSet();
  }
  // Paints a pattern so that restoring the wrong block shows.
  static void Pattern() {
    // Colours run from 1 to 200, so no painted point is black. Neighbours in a row differ by 21
    // modulo 200, so a block put back a few pixels off does not match.
    for (int y = 0; y <= GetMaxY(); y += 7)
      for (int x = 0; x <= GetMaxX(); x += 3) PutPixel(x, y, (x * 7 + y) % 200 + 1);
  }
};

TEST_F(MouseTest, CursorSquareTouchesAreaWithInclusiveBounds) {
  MouseStartup();
  SetMouseEvent(200, 100, 300, 120, 3, 255, "", nullptr);
  // The position is the top left of a square that reaches 16 pixels further. At x = 184 it ends at
  // 200 and touches the area, at 183 it ends at 199 and misses; on the far side 300 still hits and
  // 301 does not.
  struct Case {
    uint16_t x, y;
    bool hit;
  } cases[] = {
      {184, 104, true},  {183, 104, false}, {300, 120, true}, {301, 120, false},
      {250, 84, true},   {250, 83, false},  {250, 121, false}, {184, 84, true},
  };
  for (const Case& c : cases) {
    ql.MouseX = c.x;
    ql.MouseY = c.y;
    EXPECT_EQ(MouseEvent(3), c.hit) << c.x << "," << c.y;
    EXPECT_FALSE(MouseEvent(4)) << "a free area is never hit";
  }
}

TEST_F(MouseTest, OverlappingAreasTakeTheLowerNumbersShape) {
  MouseStartup();
  SetMouseEvent(300, 300, 400, 400, 7, 255, "", Shape7);
  SetMouseEvent(350, 350, 450, 450, 5, 255, "", Shape5);
  SetMouseCursor(ShapeOutside);
  // (370, 370) lies in both areas and gets shape 5, although area 7 was set first. At (310, 310)
  // the square ends at 326, short of area 5, and (600, 600) is outside both, which leaves the
  // shape given to SetMouseCursor.
  struct Case {
    int x, y, shape;
  } cases[] = {{370, 370, 5}, {310, 310, 7}, {440, 440, 5}, {600, 600, 99}};
  for (const Case& c : cases) {
    MoveTo(c.x, c.y);
    // Hiding and showing again makes the cursor choose its shape anew. The reset in between means
    // that only the draw made by MouseOn is judged.
    MouseOff();
    lastShape = -1;
    MouseOn();
    EXPECT_EQ(lastShape, c.shape) << c.x << "," << c.y;
  }
}

TEST_F(MouseTest, WithoutDriverNothingIsDrawnAndKeysStillArrive) {
  Start(false);
  Pattern();
  // Plants a value that MouseStartup has to overwrite with 0xFFFF, even though there is no driver.
  ql.MouseArea[3].x1 = 5;
  MouseStartup();
  EXPECT_EQ(ql.ButtonMouse, 0xFFFF);
  EXPECT_TRUE(ql.CursorSpace.empty());
  EXPECT_EQ(ql.MouseArea[3].x1, 0xFFFF) << "the table is cleared all the same";
  const Screen before = Snapshot();
  FeedPointer(500, 500);
  FeedButton(0, true);
  MouseSet();
  MouseOn();
  MouseOff();
  MouseOn();
  EXPECT_EQ(Snapshot(), before);
  EXPECT_EQ(ql.ButtonMouse, 0xFFFF);
  EXPECT_EQ(ql.MouseX, 100);
  EXPECT_EQ(ql.MouseY, 100);

  // MouseEvent tests the fixed position (100, 100).
  ql.MouseArea[9] = {110, 110, 120, 120, nullptr};
  // The square at 100 reaches 116, so an area starting at 110 is hit and one starting at 117 is
  // not.
  EXPECT_TRUE(MouseEvent(9));
  ql.MouseArea[9] = {117, 100, 120, 120, nullptr};
  EXPECT_FALSE(MouseEvent(9));

  SetFullingTime(CountingHook);
  hookCalls = 0;
  FeedKey(0x1C0D);
  KeyIn();
  EXPECT_EQ(ql.KeyInResult, 0x1C0D);
  EXPECT_EQ(hookCalls, 1);
}

TEST_F(MouseTest, KeyInTakesAWaitingKeyOnceAndRunsTheHook) {
  MouseStartup();
  SetFullingTime(CountingHook);
  hookCalls = 0;
  FeedKey(0x1E61);
  KeyIn();
  EXPECT_EQ(ql.KeyInResult, 0x1E61);
  EXPECT_EQ(KeyInRes(0), 0x61);
  EXPECT_EQ(KeyInRes(1), 0x1E);
  // With no key waiting KeyIn returns at once with 0 instead of the old key, and the hook still
  // runs, which makes two calls.
  KeyIn();
  EXPECT_EQ(ql.KeyInResult, 0);
  EXPECT_EQ(hookCalls, 2);
  ClearKeyInResult();
}

TEST_F(MouseTest, CursorBlockLeftArrowDiffersFromKeypad) {
  MouseStartup();
  HeadlessSetScript("key Left\nkey KP4\nwait 600000\n");  // the script's end would close the window
  std::vector<uint16_t> keys;
  // KeyIn does not wait, so it is polled until both keys have come. The limit of 5000 rounds ends
  // the test if one never does.
  for (int i = 0; i < 5000 && keys.size() < 2; ++i) {
    KeyIn();
    if (ql.KeyInResult != 0) keys.push_back(ql.KeyInResult);
  }
  ASSERT_EQ(keys.size(), 2u);
  // Both keys share the high byte 0x4B; only the low byte, 0xE0 or 0, tells the arrow from the
  // keypad.
  EXPECT_EQ(keys[0], 0x4BE0);
  EXPECT_EQ(keys[1], 0x4B00);
}

TEST_F(MouseTest, SwapGOrdersThePair) {
  struct Case {
    int16_t a, b, lo, hi;
  } cases[] = {{5, 3, 3, 5}, {3, 5, 3, 5}, {4, 4, 4, 4}, {-2, -7, -7, -2}};
  for (const Case& c : cases) {
    int16_t a = c.a, b = c.b;
    SwapG(a, b);
    EXPECT_EQ(a, c.lo);
    EXPECT_EQ(b, c.hi);
  }
}

TEST_F(MouseTest, MovingTheCursorLeavesNoTrace) {
  Pattern();
  MouseStartup();
  const Screen before = Snapshot();
  const int M = GetMaxColor();
  // The path has short steps, where the old and new squares overlap, a long jump, the top left
  // corner, and a target far off the screen that must be clamped.
  const int path[][2] = {{105, 103}, {110, 110}, {400, 300}, {405, 300}, {0, 0}, {2000, 2000}};
  for (const auto& p : path) {
    MoveTo(p[0], p[1]);
    EXPECT_EQ(GetPixel(ql.MouseX + 8, ql.MouseY + 8), M - 4) << "the arrow is on the screen";
  }
  // The driver's range keeps the whole cursor square on the screen.
  EXPECT_EQ(ql.MouseX, GetMaxX() - MouseSizeX);
  EXPECT_EQ(ql.MouseY, GetMaxY() - MouseSizeY);
  MouseOff();
  EXPECT_EQ(Snapshot(), before);
  // Hidden, the cursor does not follow the mouse.
  FeedPointer(300, 200);
  MouseSet();
  EXPECT_EQ(Snapshot(), before);
  // Showing the cursor picks up the pointer position that was ignored while it was hidden.
  MouseOn();
  EXPECT_EQ(ql.MouseX, 300);
  MouseOff();
  EXPECT_EQ(Snapshot(), before);
}

TEST_F(MouseTest, TrailOnlyWithPAndTheLeftButtonAlone) {
  struct Case {
    const char* second;
    int buttons;  // bit 0 left, bit 1 right
    bool trail;
  } cases[] = {{"P", 1, true}, {"P", 2, false}, {"P", 3, false}, {"", 1, false}, {"p", 1, false}};
  for (const Case& c : cases) {
    // Each case needs a black screen and the start position (100, 100), since the trail is looked
    // for as any non-black pixel.
    Start(true);
    rt.args = {"scheme", c.second};
    MouseStartup();
    MoveTo(300, 300);  // buttons up: no trail yet
    FeedButton(0, c.buttons & 1);
    FeedButton(1, (c.buttons & 2) != 0);
    // The trail lags one move behind: each step joins the two positions before it, so a third
    // position is needed to see the second line.
    MoveTo(500, 300);  // line from (100, 100) to (300, 300)
    MoveTo(500, 500);  // line from (300, 300) to (500, 300)
    MouseOff();
    EXPECT_EQ(GetPixel(200, 200) != 0, c.trail) << c.second << " " << c.buttons;
    EXPECT_EQ(GetPixel(400, 300) != 0, c.trail) << c.second << " " << c.buttons;
  }
}

TEST_F(MouseTest, ButtonIsDrawnAndBoundsAreChecked) {
  MouseStartup();
  const int M = GetMaxColor();
  SetMouseEvent(10000, 10000, 10000, 10000, 30, M - 1, "", nullptr);  // off screen: harmless
  EXPECT_EQ(ql.MouseArea[30].x1, 10000);
  SetMouseEvent(40, 50, 120, 90, 12, M - 2, "", ShapeOutside);
  EXPECT_EQ(GetPixel(40, 50), M - 2);
  EXPECT_EQ(GetPixel(120, 90), M - 2);
  EXPECT_EQ(GetPixel(80, 50), M - 2);
  // The inside is the interleaved grey: rows alternate between mid grey and black.
  EXPECT_NE(GetPixel(80, 60), GetPixel(80, 61));
  EXPECT_TRUE(GetPixel(80, 60) == M / 2 || GetPixel(80, 61) == M / 2);
  EXPECT_FALSE(ql.MessageMode);

  struct Bad {
    uint16_t x1, y1, x2, y2;
    uint8_t n;
  } bad[] = {{0, 0, 32768, 10, 13}, {0, 40000, 10, 50000, 13}, {0, 0, 10, 10, 81}};
  // 32768 and 40000 are beyond a signed 16-bit coordinate, and 81 is beyond the last area number.
  // Each must raise the range error 201; ADD_FAILURE is reached only if nothing was thrown.
  for (const Bad& b : bad) {
    try {
      SetMouseEvent(b.x1, b.y1, b.x2, b.y2, b.n, 1, "", nullptr);
      ADD_FAILURE() << "no run-time error";
    } catch (const RunError& e) {
      EXPECT_EQ(e.code, 201);
    }
  }
  try {
    MouseEvent(81);
    ADD_FAILURE() << "no run-time error";
  } catch (const RunError& e) {
    EXPECT_EQ(e.code, 201);
  }
}

}  // namespace
