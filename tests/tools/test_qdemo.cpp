// qdemo, the small program on the library alone, run headless on one input script: its buttons,
// cursors, clock, key lamps, heap indicator and line editor, judged by the screenshots it takes
// along the way and by how it ends.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "platform/runtime.h"
#include "tests/shell/shell_test_util.h"

using namespace shelltest;

namespace {

constexpr int X = kVideoW - 1, Y = kVideoH - 1;  // GetMaxX, GetMaxY
constexpr int kYellow = M - 4, kWhite = M - 5, kGreen = M - 1, kCyan = M - 3, kRed = M - 2;

std::string QdemoBinary() { return std::string(KELMO_BINARY_DIR) + "/bin/qdemo"; }

RunResult RunQdemo(const fs::path& dir, const std::string& script) {
  WriteFile(dir / "script.txt", script);
  return RunIn(dir, {},
               {{"KELMO_HOST", "headless"}, {"KELMO_SCRIPT", (dir / "script.txt").string()},
                {"KELMO_CLOCK", "2026-01-05 12:34:56"}, {"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}},
               60, QdemoBinary());
}

// One session: the pointer in the open, on (500, 300) and back; the clock at 1.5 s and 2.5 s;
// Left Shift and Caps Lock on and off; the cursors over two buttons; the line editor confirmed
// with Enter, then opened again and cancelled with Esc; last an Esc that ends the program.
const char* const kScript = R"(move 600 400
at 1500
shot idle1.png
move 500 300
wait 50
shot cursor.png
move 600 400
wait 50
shot away.png
at 2500
shot idle2.png
hold lshift on
lock caps on
wait 100
shot lamps_on.png
hold lshift off
lock caps off
wait 100
shot lamps_off.png
move 360 100
wait 50
shot cross.png
move 600 90
wait 50
shot exit_hover.png
move 120 100
wait 50
click left 50
wait 200
key End
text , друг
key Enter
wait 200
move 600 400
wait 50
shot entry.png
move 120 100
wait 50
click left 50
wait 200
text x
key Esc
wait 200
move 600 400
wait 50
shot cancelled.png
key Esc
wait 300
shot gone.png
)";

class Qdemo : public ::testing::Test {
 protected:
  static inline fs::path dir;
  static inline RunResult run;
  static void SetUpTestSuite() {
    dir = ScratchDir("qdemo");
    run = RunQdemo(dir, kScript);
  }
  static void TearDownTestSuite() {
    if (!::testing::UnitTest::GetInstance()->Failed()) fs::remove_all(dir);
  }
  static Image Shot(const char* name) {
    Image img = ReadPng(dir / name);
    EXPECT_TRUE(img.ok()) << (dir / name) << " missing";
    return img;
  }
};

// The label lines of a button stand centred between its sides: as many pixels left of the first
// cell as right of the last (one more on the right when the difference is odd).
int CentredStart(int x1, int x2, const std::string& label) {
  const int gap = (x2 - x1 + 1) - LabelWidth(label);
  return x1 + gap / 2;
}

TEST_F(Qdemo, ButtonLabelsAreCentredInTheirColours) {
  const Image img = Shot("idle1.png");
  ASSERT_TRUE(img.ok());
  struct Line {
    int x1, x2, y;
    std::string text;
    int colour;  // before the line's own escapes
  };
  const Line lines[] = {
      {40, 240, 82, Cp866("Строка"), kCyan},  // the escape of the first line holds for the second
      {40, 240, 97, Cp866("ввода"), kCyan},
      {280, 480, 82, Cp866("Курсор"), kYellow},
      {280, 480, 97, "\xFF" "2" + Cp866("крестик"), kYellow},
      {520, 720, 82, Cp866("Выход"), kRed},  // no escape: the outline's colour
  };
  for (const Line& l : lines) {
    const int x = CentredStart(l.x1, l.x2, l.text);
    EXPECT_EQ(TextDiff(img, x, l.y, l.text, l.colour), "") << Utf8(l.text);
  }
  EXPECT_TRUE(img.is(520, 80, kRed) && img.is(720, 114, kRed)) << "outline of the exit button";
}

TEST_F(Qdemo, CursorFollowsThePointerAndLeavesNoTrail) {
  const Image before = Shot("idle1.png"), at = Shot("cursor.png"), after = Shot("away.png");
  ASSERT_TRUE(before.ok() && at.ok() && after.ok());
  for (int i = 0; i <= 15; ++i) EXPECT_TRUE(at.is(500 + i, 300 + i, kYellow)) << "diagonal " << i;
  for (int i = 1; i <= 3; ++i) {
    EXPECT_TRUE(at.is(500 + i, 300, kYellow) && at.is(500, 300 + i, kYellow)) << "barb " << i;
  }
  EXPECT_EQ(at.count(500, 300, 516, 316, kYellow), 16 + 3 + 3);
  for (int y = 300; y <= 316; ++y)
    for (int x = 500; x <= 516; ++x) {
      ASSERT_EQ(after.at(x, y), before.at(x, y)) << "trail at (" << x << "," << y << ")";
    }
  EXPECT_TRUE(after.is(600, 400, kYellow) && after.is(615, 415, kYellow));
}

TEST_F(Qdemo, EachButtonShowsItsCursor) {
  const Image cross = Shot("cross.png"), exitHover = Shot("exit_hover.png");
  ASSERT_TRUE(cross.ok() && exitHover.ok());
  // A cross through the middle of the cursor square, and no arrow.
  for (int i = 0; i <= 16; ++i) {
    EXPECT_TRUE(cross.is(368, 100 + i, kCyan) && cross.is(360 + i, 108, kCyan)) << i;
  }
  EXPECT_FALSE(cross.is(375, 115, kYellow));
  // The exit button was registered without a shape: the standard arrow.
  for (int i = 0; i <= 15; ++i) EXPECT_TRUE(exitHover.is(600 + i, 90 + i, kYellow)) << i;
}

// The second hand's tip at s seconds, from the centre of the dial.
void Tip(int s, int& x, int& y) {
  const double t = s / 60.0 * 2 * M_PI - M_PI / 2;
  x = X - 75 + static_cast<int>(std::nearbyint(std::cos(t) * 16));
  y = Y - 17 + static_cast<int>(std::nearbyint(std::sin(t) * 16));
}

TEST_F(Qdemo, ClockRunsByItself) {
  const Image a = Shot("idle1.png"), b = Shot("idle2.png");
  ASSERT_TRUE(a.ok() && b.ok());
  EXPECT_EQ(TextDiff(a, X - 190, Y - 22, " 12: 34: 57 ", kGreen), "");
  EXPECT_EQ(TextDiff(b, X - 190, Y - 22, " 12: 34: 58 ", kGreen), "");
  int x57, y57, x58, y58;
  Tip(57, x57, y57);
  Tip(58, x58, y58);
  ASSERT_NE(std::make_pair(x57, y57), std::make_pair(x58, y58));
  EXPECT_TRUE(a.is(x57, y57, kGreen));
  EXPECT_FALSE(a.is(x58, y58, kGreen));
  EXPECT_TRUE(b.is(x58, y58, kGreen));
  EXPECT_TRUE(b.is(x57, y57, kWhite)) << "the old tip stays as a dial mark";
}

TEST_F(Qdemo, KeyLampsFollowShiftAndCapsLock) {
  const Image on = Shot("lamps_on.png"), off = Shot("lamps_off.png");
  ASSERT_TRUE(on.ok() && off.ok());
  auto lamp = [](const Image& img, int k, int colour) {
    const int x = X - 320, y = Y - 96 + 10 * k;
    return img.is(x, y, colour) && img.is(x + 2, y - 3, colour) && img.is(x + 4, y, colour) &&
           img.is(x + 2, y + 3, colour);
  };
  EXPECT_TRUE(lamp(on, 1, kWhite)) << "Left Shift";
  EXPECT_TRUE(lamp(on, 6, kWhite)) << "Caps Lock";
  for (int k : {0, 2, 3, 4}) EXPECT_TRUE(lamp(on, k, 0)) << "lamp " << k;
  EXPECT_TRUE(lamp(off, 1, 0));
  EXPECT_TRUE(lamp(off, 6, 0));
}

TEST_F(Qdemo, HeapIndicatorShowsItsText) {
  const Image img = Shot("idle1.png");
  ASSERT_TRUE(img.ok());
  int n = 0, lo = kVideoW, hi = -1;
  for (int y = 30; y <= 38; ++y)
    for (int x = X - 120; x < X; ++x)
      if (img.is(x, y, kWhite)) {
        ++n;
        lo = std::min(lo, x);
        hi = std::max(hi, x);
      }
  EXPECT_GT(n, 40) << "no text in the indicator's box";
  // "MU: " and a number and " %", 8 to 10 characters of 8 pixels, centred on X-58.
  EXPECT_NEAR((lo + hi) / 2.0, X - 58, 4.0);
  EXPECT_GE(hi - lo, 8 * 8 - 8);
}

TEST_F(Qdemo, LineEditorConfirmsAndCancels) {
  const Image done = Shot("entry.png"), cancelled = Shot("cancelled.png");
  ASSERT_TRUE(done.ok() && cancelled.ok());
  const std::string head = Cp866("Строка: "), result = Cp866("Привет, мир, друг");
  const int field = 40 + LabelWidth(head);
  EXPECT_EQ(TextDiff(done, 40, 200, head, kWhite), "");
  EXPECT_EQ(TextDiff(done, field, 200, result, kGreen), "") << "the field after the last edit";
  EXPECT_EQ(done.count(field + 8 * 17, 213, field + 8 * 17 + 7, 215, M), 24) << "cursor bar";
  EXPECT_EQ(TextDiff(done, 40, 240, Cp866("Итог: ") + result, kWhite), "");
  // Opened again: the first key replaced the text, Esc cancelled, the result stayed.
  EXPECT_EQ(TextDiff(cancelled, field, 200, "x", kGreen), "");
  EXPECT_EQ(TextDiff(cancelled, field + 16, 200, std::string(16, ' '), kGreen), "") << "rest cleared";
  EXPECT_EQ(cancelled.count(field + 8, 213, field + 15, 215, M), 24) << "cursor bar after the x";
  EXPECT_EQ(TextDiff(cancelled, 40, 240, Cp866("Итог: ") + result, kWhite), "");
}

TEST_F(Qdemo, EscOutsideTheEditorEndsTheProgram) {
  EXPECT_FALSE(run.timedOut);
  EXPECT_EQ(run.code, 0);
  EXPECT_TRUE(fs::exists(dir / "cancelled.png")) << "an Esc in the editor must not end the program";
  EXPECT_FALSE(fs::exists(dir / "gone.png")) << "still running after Esc";
  EXPECT_NE(run.out.find("Quarlin: Shutdown. Message: "), std::string::npos) << run.out;
  EXPECT_NE(ReadFile(dir / "Quarlin.log").find("Quarlin: Shutdown"), std::string::npos);
}

TEST(QdemoExit, AClickOnExitEndsTheProgram) {
  const fs::path d = ScratchDir("qdemo-exit");
  const RunResult r = RunQdemo(d, "move 600 90\nwait 50\nclick left 50\nwait 300\nshot after.png\n");
  EXPECT_EQ(r.code, 0);
  EXPECT_FALSE(fs::exists(d / "after.png"));
  fs::remove_all(d);
}

}  // namespace
