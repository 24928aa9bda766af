// The real program on the headless host: started as a child process in a scratch directory with a
// copy of the example scheme, driven by an input script, judged by its screenshots, the files it
// leaves and its exit code.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/runtime.h"
#include "tests/shell/shell_test_util.h"

using namespace shelltest;

namespace {

constexpr int kX2 = kWorkX2, kY2 = kWorkY2;

struct Demo {
  std::vector<Pad> pads;
  int tracks = 0, details = 0;
  std::string firstRem;  // comment of detail 0
  float topX = 0, topY = 0;  // the view origin the program opens with
};

// The opening origin: the largest pad's half size (1.1 mm) and a step of the 1.25 mm grid before
// the smallest pad coordinate, down to a multiple of 2.5 mm.
float Opening(float v) { return 2.5f * static_cast<float>(std::floor((v - 2.35) / 2.5)); }

Demo ReadDemo() {
  Demo d;
  const fs::path ex = fs::path(KELMO_SOURCE_DIR) / "examples";
  const std::string pin = ReadFile(ex / "demo.pin"), lin = ReadFile(ex / "demo.lin"),
                    det = ReadFile(ex / "demo.det");
  float minX = 1000, minY = 1000;
  for (size_t o = 0; o + 9 <= pin.size() && pin[o + 8] != 0; o += 9) {
    Pad p;
    std::memcpy(&p.x, &pin[o], 4);
    std::memcpy(&p.y, &pin[o + 4], 4);
    p.kind = static_cast<PadKind>(pin[o + 8]);
    d.pads.push_back(p);
    minX = std::min(minX, p.x);
    minY = std::min(minY, p.y);
  }
  d.topX = minX >= 1000 ? 0 : Opening(minX);
  d.topY = minY >= 1000 ? 0 : Opening(minY);
  for (size_t o = 0; o + 5 <= lin.size() && lin[o + 4] != 0; o += 5) ++d.tracks;
  for (size_t o = 0; o + 125 <= det.size(); o += 125) {
    uint16_t first;
    std::memcpy(&first, &det[o], 2);
    if (first == NoPin) break;
    if (d.details == 0) d.firstRem.assign(&det[o + 83], static_cast<uint8_t>(det[o + 82]));
    ++d.details;
  }
  return d;
}

// The number format of the screen for the small whole numbers of the detail buttons (3 places).
std::string Num3(int v) {
  if (v < 10) return std::to_string(v) + ".0";
  return std::to_string(v);
}
// ... and for the counters (4 places).
std::string Num4(int v) {
  if (v < 10) return std::to_string(v) + ".00";
  if (v < 100) return std::to_string(v) + ".0";
  return std::to_string(v);
}

std::string Move(int x, int y) {
  return "move " + std::to_string(x) + " " + std::to_string(y) + "\nwait 50\n";
}
std::string Click(int x, int y, const char* b = "left") {
  return Move(x, y) + "click " + b + " 100\nwait 300\n";
}
std::string Move(Pt p) { return Move(p.x, p.y); }
std::string Click(Pt p, const char* b = "left") { return Click(p.x, p.y, b); }
std::string ShotCmd(const char* name) { return std::string("shot ") + name + "\n"; }

int CountIn(const Image& img, int index) { return img.count(41, 41, kX2 - 1, kY2 - 1, index); }

// Pixels of the grid colour along a column of the work area.
int GridColumn(const Image& img, int x) { return img.count(x, 41, x, kY2 - 1, M / 3); }

class E2eHeadless : public ::testing::Test {
 protected:
  fs::path dir;
  void SetUp() override {
    ASSERT_TRUE(fs::exists(KelmoBinary()));
    dir = ScratchDir("e2e");
  }
  void TearDown() override {
    if (!HasFailure()) fs::remove_all(dir);
  }
  Image Shot(const std::string& name) {
    Image img = ReadPng(dir / name);
    EXPECT_TRUE(img.ok()) << name << " was not written";
    return img;
  }
};

TEST_F(E2eHeadless, WithoutASchemeNameSaysSoAndEndsWithCodeZero) {
  const RunResult r = RunScript(dir, {}, "");
  EXPECT_EQ(r.code, 0);
  const size_t msg = r.out.find("Не указано обязательное имя схемы.");
  ASSERT_NE(msg, std::string::npos) << r.out;
  EXPECT_LT(msg, r.out.find("Quarlin: Shutdown. Message: ")) << "the message comes first";
}

TEST_F(E2eHeadless, DemoSessionShowsTheLayoutAndRunsTheViewCommands) {
  CopyDemo(dir);
  const Demo demo = ReadDemo();
  ASSERT_GT(demo.details, 6) << "the example needs more details than one page of the panel";
  ASSERT_FALSE(demo.pads.empty());

  // A free grid point in the opening view, for a new pad.
  const float topX = demo.topX, topY = demo.topY;
  float newX = -1, newY = -1;
  for (int gy = 2; gy < 40 && newX < 0; ++gy)
    for (int gx = 2; gx < 60 && newX < 0; ++gx) {
      const float x = topX + 1.25f * gx, y = topY + 1.25f * gy;
      bool free = true;
      for (const Pad& p : demo.pads) free = free && std::hypot(p.x - x, p.y - y) > 3.0;
      if (free) newX = x, newY = y;
    }
  ASSERT_GE(newX, 0) << "no free place for a pad";
  const int padPx = 40 + static_cast<int>(std::lround((newX - topX) * 10));
  const int padPy = 40 + static_cast<int>(std::lround((newY - topY) * 10));

  const std::string script =
      "wait 500\n" + ShotCmd("start.png") + Move(padPx, padPy) + "key p\nwait 300\n" +  // a new pad
      Move(DetButton(0)) + "wait 300\n" + ShotCmd("hover.png") +  // over the button of detail 0
      Move(500, 300) + "wait 300\n" + ShotCmd("left.png") +       // hover stays; read-out shows
      // Scroll right twice; a click on a scroll bar lasts one cycle or more, so a step or more.
      Click(Centre(kAreaScrollRight)) + ShotCmd("scroll1.png") + Click(Centre(kAreaScrollRight)) +
      ShotCmd("scroll2.png") + Click(Centre(kAreaZoom)) +
      ShotCmd("zoom.png") +  // zoom in, then out
      Click(Centre(kAreaZoom), "right") + ShotCmd("unzoom.png") + Click(Centre(kAreaGridCoarse)) +
      ShotCmd("grid25.png") +  // grid 2.5, then 1.25
      Click(Centre(kAreaGridFine)) + Click(Centre(kAreaSide0), "right") +
      ShotCmd("noside0.png") +  // hide side 0, show it again
      Click(Centre(kAreaSide0), "right") + Click(Centre(kAreaSide1), "right") +
      ShotCmd("noside1.png") +  // hide side 1, show it again
      Click(Centre(kAreaSide1), "right") + Click(Centre(kAreaDetFill)) +
      ShotCmd("fill.png") +  // detail filling on, off
      Click(Centre(kAreaDetFill)) + Click(Centre(kAreaDetListForward)) +
      ShotCmd("page.png") +  // detail list forward, back
      Click(Centre(kAreaDetListBack)) + Click(Centre(kAreaDetListBack)) + ShotCmd("unpage.png") +
      Click(Centre(kAreaSave)) +  // Save
      "key Esc\nwait 500\n" + ShotCmd("late.png");
  const RunResult r = RunScript(dir, {"demo"}, script);
  ASSERT_FALSE(r.timedOut);
  EXPECT_EQ(r.code, 0) << r.out;
  EXPECT_FALSE(fs::exists(dir / "late.png")) << "the program went on after Esc";

  // ---- Start-up picture: buttons, labels, counters, frame, grid, panel.
  const Image start = Shot("start.png");
  ASSERT_TRUE(start.ok());
  EXPECT_TRUE(start.is(913, 50, M - 2)) << "Exit outline";
  EXPECT_EQ(TextDiff(start, 947, 52, "\xFF" "1Exit", M - 2), "");
  EXPECT_EQ(TextDiff(start, 947, 82, "\xFF" "3Save", M), "");
  EXPECT_EQ(TextDiff(start, 935, 142, "\xFF" "2" + Cp866("Масштаб"), M - 3), "");
  EXPECT_EQ(TextDiff(start, 17, 237, "\x1A", M - 5), "") << "arrow of the left scroll bar";
  EXPECT_TRUE(start.is(40, 600, M / 2)) << "frame of the work rectangle";
  EXPECT_TRUE(start.is(kX2, 300, M / 2));
  EXPECT_GT(GridColumn(start, 40 + 125), 300) << "grid line 12.5 mm right of the origin";
  const std::string counter = "\xFF" "0" + Cp866("Деталей: максимум: ") + "\xFF" "5200\xFF" "0" +
                              Cp866(", всего: ") + "\xFF" "4" + Num4(demo.details) + "\xFF" "0. ";
  EXPECT_EQ(TextDiff(start, 310, 677, counter, M), "");
  const std::string pads = "\xFF" "0" + Cp866("  Точек: максимум: ") + "\xFF" "51200\xFF" "0" +
                           Cp866(", всего: ") + "\xFF" "4" + Num4(static_cast<int>(demo.pads.size())) +
                           "\xFF" "0. ";
  EXPECT_EQ(TextDiff(start, 310, 709, pads, M), "");
  EXPECT_TRUE(start.is(913, 294, M)) << "button of detail 0";
  EXPECT_EQ(TextDiff(start, 926 - 12, 296, "\xFF" "3" + Num3(0), M), "");

  // ---- Hover over the button of detail 0: its comment in the strip, kept after leaving.
  const Image hover = Shot("hover.png"), left = Shot("left.png");
  EXPECT_EQ(TextDiff(hover, 20, 657, "\xFF" "1" + demo.firstRem, M), "");
  EXPECT_EQ(TextDiff(left, 20, 657, "\xFF" "1" + demo.firstRem, M), "");
  // The cursor's board position on the read-out line: (500 - 40) / 10 + TopX.
  char buf[16];
  std::snprintf(buf, sizeof buf, "%.2f", 46.0 + demo.topX);
  const std::string xs = std::string(buf).substr(0, 5);
  EXPECT_EQ(TextDiff(left, 20, 729, "\xFF" "2" + xs + " ", M), "");

  // ---- Each scroll step of 2.5 mm moves the board 25 pixels to the left. (The grid lines of a
  // 12.5-pixel step round to alternate columns, so the grid repeats only every 50 pixels: grid
  // and background count as one.)
  const Image s1 = Shot("scroll1.png"), s2 = Shot("scroll2.png");
  auto board = [](const Image& img, int x, int y) {
    return img.is(x, y, M / 3) ? Rgb{} : img.at(x, y);
  };
  int steps = 0;
  for (int k = 1; k <= 4 && steps == 0; ++k) {
    bool same = true;
    for (int y = 41; y < kY2 && same; ++y)
      for (int x = 41; x + 25 * k < kX2 && same; ++x)
        same = board(s1, x + 25 * k, y) == board(s2, x, y);
    if (same) steps = k;
  }
  EXPECT_GT(steps, 0) << "the second picture is not the first one moved by whole steps";
  int moved = 0;
  for (int y = 41; y < kY2; y += 3)
    for (int x = 41; x < kX2; x += 3) moved += s1.at(x, y) == s2.at(x, y) ? 0 : 1;
  EXPECT_GT(moved, 50) << "the picture did not move";

  // ---- Zoom doubles the scale: grid lines 25 pixels apart; zoom out restores 12.5.
  const Image zoom = Shot("zoom.png"), unzoom = Shot("unzoom.png"), g25 = Shot("grid25.png");
  // (Columns in the right part of the view, where the example has nothing.)
  for (const Image* img : {&zoom, &g25}) {
    EXPECT_GT(GridColumn(*img, 40 + 750), 300);
    EXPECT_LT(GridColumn(*img, 40 + 762), 100);
  }
  EXPECT_GT(GridColumn(unzoom, 40 + 750), 300);
  EXPECT_GT(GridColumn(unzoom, 40 + 762), 300);

  // ---- Sides: hiding side 0 removes every green mark, hiding side 1 every cyan one.
  ASSERT_GT(CountIn(s2, M - 1), 0) << "the example has nothing on side 0";
  ASSERT_GT(CountIn(s2, M - 3), 0) << "the example has nothing on side 1";
  EXPECT_EQ(CountIn(Shot("noside0.png"), M - 1), 0);
  EXPECT_EQ(CountIn(Shot("noside1.png"), M - 3), 0);

  // ---- Detail filling paints the detail frames in the interleave pattern.
  EXPECT_GT(CountIn(Shot("fill.png"), M / 2), CountIn(s2, M / 2) + 200);

  // ---- The detail list moves by six buttons (or to the end of the list, a panel without
  // buttons, when the click lasted two cycles) and back.
  const Image page = Shot("page.png"), unpage = Shot("unpage.png");
  const bool sixOn = TextDiff(page, 914, 296, "\xFF" "3" + Num3(6), M).empty();
  const bool atEnd = demo.details <= 12 && page.count(913, 294, 1022, 633, 0) == 110 * 340;
  EXPECT_TRUE(sixOn || atEnd);
  EXPECT_EQ(TextDiff(unpage, 914, 296, "\xFF" "3" + Num3(0), M), "");

  // ---- The new pad was saved by the Save button: one more record, at the grid point.
  const std::string pin = ReadFile(dir / "demo.pin");
  ASSERT_EQ(pin.size(), (demo.pads.size() + 2) * 9);
  float x, y;
  std::memcpy(&x, &pin[demo.pads.size() * 9], 4);
  std::memcpy(&y, &pin[demo.pads.size() * 9 + 4], 4);
  EXPECT_FLOAT_EQ(x, newX);
  EXPECT_FLOAT_EQ(y, newY);
  EXPECT_EQ(ReadFile(dir / "demo.lin"), ReadFile(fs::path(KELMO_SOURCE_DIR) / "examples/demo.lin"));
}

TEST_F(E2eHeadless, SaveKeyOnANewSchemeThenExitButton) {
  // A scheme without files opens empty; "s" writes the three files holding only their end
  // records; a click on Exit ends with code 0.
  const std::string script = "wait 300\n" + ShotCmd("empty.png") + Move(400, 300) +
                             "key s\nwait 300\n" + Click(Centre(kAreaExit)) + "wait 500\n" +
                             ShotCmd("late.png");
  const RunResult r = RunScript(dir, {"fresh"}, script);
  EXPECT_EQ(r.code, 0) << r.out;
  EXPECT_FALSE(fs::exists(dir / "late.png")) << "the program went on after Exit";
  EXPECT_EQ(ReadFile(dir / "fresh.pin").size(), 9u);
  EXPECT_EQ(ReadFile(dir / "fresh.lin").size(), 5u);
  EXPECT_EQ(ReadFile(dir / "fresh.det").size(), 125u);
  const Image empty = Shot("empty.png");
  // An empty board: grid and frame only, no detail buttons.
  EXPECT_EQ(CountIn(empty, M - 5), 0);
  EXPECT_FALSE(empty.is(913, 294, M));
  EXPECT_NE(r.out.find("Your program correct halted"), std::string::npos) << r.out;
}

}  // namespace
