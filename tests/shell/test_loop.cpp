// The main loop driven by headless input scripts, in process: the view commands and their guards,
// the order of the dispatch (two buttons under one click, a key over Exit), held buttons, the
// hover highlight and the coordinate read-out.
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "tests/shell/shell_fixture.h"

using namespace shelltest;
namespace fs = std::filesystem;

namespace {

const Pt kLeft = Centre(kAreaScrollLeft), kRight = Centre(kAreaScrollRight),
         kUp = Centre(kAreaScrollUp), kDown = Centre(kAreaScrollDown), kExit = Centre(kAreaExit),
         kSave = Centre(kAreaSave), kZoom = Centre(kAreaZoom), kFill = Centre(kAreaDetFill),
         kGrid25 = Centre(kAreaGridCoarse), kGrid125 = Centre(kAreaGridFine),
         kListBack = Centre(kAreaDetListBack), kListFwd = Centre(kAreaDetListForward),
         kSide0 = Centre(kAreaSide0), kSide1 = Centre(kAreaSide1);

std::string MoveTo(Pt p) {
  return "move " + std::to_string(p.x) + " " + std::to_string(p.y) + "\nwait 50\n";
}
std::string Click(Pt p, const char* button = "left") {
  return MoveTo(p) + "click " + button + " 100\nwait 200\n";
}
std::string Right(Pt p) { return Click(p, "right"); }

// A pad at (12.5, 12.5) puts the origin at (10, 10), the pads' margin before it; details 0..29
// each join pad (20 + 5i, 20) and pad (20 + 5i, 30), with the comment "D<i>".
void DemoScheme(const std::string& name) {
  std::vector<Pad> pads{{12.5f, 12.5f, kPadRound}};
  std::vector<Detail> dets;
  for (int i = 0; i < 30; ++i) {
    pads.push_back({20.0f + 5 * i, 20, kPadRound});
    pads.push_back({20.0f + 5 * i, 30, kPadSquare});
    dets.push_back({{static_cast<uint16_t>(1 + 2 * i), static_cast<uint16_t>(2 + 2 * i)},
                    "D" + std::to_string(i)});
  }
  WriteScheme(name, pads, {{1, 2, kTrackSide0}}, dets);
}

struct LoopCase {
  const char* name;
  std::string script;  // "key Esc" is added at the end unless `endsItself`
  std::function<void()> check;
  bool endsItself = false;
  bool withScheme = true;
};

void PrintTo(const LoopCase& c, std::ostream* os) { *os << c.name; }

class LoopTest : public ShellFixture, public ::testing::WithParamInterface<LoopCase> {};

TEST_P(LoopTest, Runs) {
  const LoopCase& c = GetParam();
  if (c.withScheme) DemoScheme("t");
  const std::string script = c.script + (c.endsItself ? "wait 500\n" : "wait 100\nkey Esc\n");
  EXPECT_TRUE(RunEditor(script)) << "the loop did not end by itself";
  c.check();
}

bool Saved(const std::string& name) {
  return fs::exists(name + ".pin") && fs::file_size(name + ".pin") == 9 &&
         fs::file_size(name + ".lin") == 5 && fs::file_size(name + ".det") == 125;
}

std::string Times(int n, const std::string& s) {
  std::string r;
  for (int i = 0; i < n; ++i) r += s;
  return r;
}

// A click on a scroll bar or a list arrow lasts one cycle or a few (the command repeats while the
// button is held): `delta` must be a whole number of steps, 1 to 3.
void ExpectSteps(float delta, float step) {
  const float n = delta / step;
  EXPECT_EQ(n, std::floor(n)) << delta;
  EXPECT_GE(n, 1) << delta;
  EXPECT_LE(n, 3) << delta;
}

const LoopCase kCases[] = {
    {"ScrollLeftByTheBigStepIsGuarded", Right(kLeft),  // TopX 10 < 12.5
     [] { EXPECT_FLOAT_EQ(vw.TopX, 10.0f); }},
    {"ScrollLeftByTheSmallStepStillMoves", Right(kLeft) + Click(kLeft),
     [] { ExpectSteps(10.0f - vw.TopX, 2.5f); }},
    {"ScrollLeftNeverGoesBelowZero", Times(5, Click(kLeft)),
     [] { EXPECT_FLOAT_EQ(vw.TopX, 0.0f); EXPECT_FLOAT_EQ(vw.TopY, 10.0f); }},
    {"ScrollRightBySmallSteps", Click(kRight), [] { ExpectSteps(vw.TopX - 10.0f, 2.5f); }},
    {"ScrollRightByBigSteps", Right(kRight), [] { ExpectSteps(vw.TopX - 10.0f, 12.5f); }},
    {"ScrollUpByTheBigStepIsGuarded", Right(kUp), [] { EXPECT_FLOAT_EQ(vw.TopY, 10.0f); }},
    {"ScrollUpNeverGoesBelowZero", Times(5, Click(kUp)),
     [] { EXPECT_FLOAT_EQ(vw.TopY, 0.0f); EXPECT_FLOAT_EQ(vw.TopX, 10.0f); }},
    {"ScrollDownBySmallSteps", Click(kDown), [] { ExpectSteps(vw.TopY - 10.0f, 2.5f); }},
    {"ScrollDownByBigSteps", Right(kDown), [] { ExpectSteps(vw.TopY - 10.0f, 12.5f); }},
    {"ZoomInTwiceOutOnce", Click(kZoom) + Click(kZoom) + Right(kZoom),
     [] { EXPECT_FLOAT_EQ(vw.PixPerMMX, 20.0f); EXPECT_FLOAT_EQ(vw.PixPerMMY, 20.0f); }},
    // Clicks 40 ms apart, quicker than a press is shown held: each is a press of its own.
    {"ThreeQuickClicksZoomThreeTimes",
     MoveTo(kZoom) + Times(3, "click left\nwait 20\n") + "wait 500\n",
     [] { EXPECT_FLOAT_EQ(vw.PixPerMMX, 80.0f); EXPECT_FLOAT_EQ(vw.PixPerMMY, 80.0f); }},
    {"ZoomInStopsAfterEightDoublings", Times(9, Click(kZoom)),
     [] { EXPECT_FLOAT_EQ(vw.PixPerMMX, 10.0f * 256); EXPECT_FLOAT_EQ(vw.PixPerMMY, 10.0f * 256); }},
    {"ZoomOutStopsAfterEightHalvings", Times(9, Right(kZoom)),
     [] { EXPECT_FLOAT_EQ(vw.PixPerMMX, 10.0f / 256); EXPECT_FLOAT_EQ(vw.PixPerMMY, 10.0f / 256); }},
    {"GridButtons", Click(kGrid25),
     [] { EXPECT_FLOAT_EQ(vw.StepGrid, 2.5f); }},
    {"GridBackToFine", Click(kGrid25) + Click(kGrid125),
     [] { EXPECT_FLOAT_EQ(vw.StepGrid, 1.25f); }},
    {"DetailFillToggles", Click(kFill) + Click(kFill) + Click(kFill),
     [] { EXPECT_TRUE(vw.DetFill); }},
    {"SidesToggleWithTheRightButton", Right(kSide0) + Right(kSide1) + Right(kSide1),
     [] { EXPECT_FALSE(vw.VisualF); EXPECT_TRUE(vw.VisualS); }},
    {"DetailListForwardBySix", Click(kListFwd), [] { ExpectSteps(sh.TopDet, 6); }},
    {"DetailListForwardStopsAtTheEnd", Times(6, Click(kListFwd)),
     [] { EXPECT_EQ(sh.TopDet, 30); }},
    {"DetailListBackBySix", Times(6, Click(kListFwd)) + Click(kListBack),
     [] { ExpectSteps(30 - sh.TopDet, 6); }},
    {"DetailListBackStopsAtZero", Click(kListFwd) + Times(4, Click(kListBack)),
     [] { EXPECT_EQ(sh.TopDet, 0); }},
    {"HeldScrollButtonRepeatsOncePerCycle",
     MoveTo(kRight) + "down left\nwait 1000\nup left\nwait 200\n",
     [] {
       // About 18 cycles a second (one clock tick each).
       EXPECT_GE(vw.TopX, 10.0f + 2.5f * 12);
       EXPECT_LE(vw.TopX, 10.0f + 2.5f * 25);
     }},
    {"HeldOtherButtonActsOnce", MoveTo(kFill) + "down left\nwait 1000\nup left\nwait 200\n",
     [] { EXPECT_TRUE(vw.DetFill); }},
    // A key typed while the cycle waits for the button's release stays for the next cycle.
    {"KeyTypedWhileAButtonIsHeldIsKept",
     MoveTo(kFill) + "down left\nwait 300\nkey s\nwait 300\nup left\nwait 300\n",
     [] {
       EXPECT_TRUE(vw.DetFill);
       EXPECT_TRUE(Saved("t"));
     },
     false, false},
    // The cursor box reaches from Save into Print (Exit into Save).
    {"OneClickOverSaveAndPrintDoesBoth",
     MoveTo({kSave.x, Box(kAreaPrint).y1 - 15}) + "click left 100\nwait 300\n",
     [] {
       EXPECT_TRUE(Saved("t"));
       EXPECT_TRUE(fs::exists("lp.prn"));
     },
     false, false},
    {"OneClickOverExitAndSaveSavesThenEnds",
     MoveTo({kExit.x, Box(kAreaSave).y1 - 15}) + "click left 100\n",
     [] { EXPECT_TRUE(Saved("t")); }, true, false},
    {"SaveKeyOverExitSavesThenEnds", MoveTo(kExit) + "key s\n",
     [] { EXPECT_TRUE(Saved("t")); }, true, false},
    {"SaveButton", Click(kSave), [] { EXPECT_TRUE(Saved("t")); }, false, false},
    {"UpperCaseLetterGivesNoCommand", "move 400 300\nlock caps on\nwait 50\nkey s\nwait 200\n"
                                      "lock caps off\n",
     [] { EXPECT_FALSE(fs::exists("t.pin")); }, false, false},
    {"ExitButtonEnds", Click(kExit), [] {}, true},
    {"ClickNearTheRightEdgeEditsAndScrolls",
     // The hot spot 5 pixels inside the work area, the cursor box over the right scroll bar.
     Click({Box(kAreaWork).x2 - 5, 500}),
     [] {
       EXPECT_GE(PinCount(), 62) << "no new pad";
       ExpectSteps(vw.TopX - 10.0f, 2.5f);
     }},
    {"HoverHighlightsTheDetailAndShowsItsComment",
     // The cursor over the button of detail 4 (second row, second column).
     MoveTo(DetButton(4)) + "wait 250\n",
     [] {
       EXPECT_EQ(sh.SelectDet, 4);
       const Image img = ScreenImage();
       EXPECT_EQ(TextDiff(img, 20, GetMaxY() - 110, "\xFF" "1D4", M), "");
       // The frame of detail 4 runs down x = 40 + 10 * (39.8 - 10) = 338: a thick black line
       // (it cuts the grid line at y = 190) under a dotted grey one; the yellow pass is covered.
       EXPECT_TRUE(img.is(337, 190, 0));
       EXPECT_TRUE(img.is(339, 190, 0));
       EXPECT_TRUE(img.is(335, 190, M / 3));
       EXPECT_GT(img.count(338, 170, 338, 210, M / 2), 5);
       EXPECT_EQ(img.count(330, 130, 350, 250, M - 4), 0);
     }},
    // The panel paged on: its buttons stand for the details of that page (button 4 of the page
    // is the second of the second row).
    {"PagedPanelHoverShowsTheDetailOfThePage", Click(kListFwd) + MoveTo(DetButton(4)) + "wait 250\n",
     [] {
       ASSERT_GT(sh.TopDet, 0);
       const int k = sh.TopDet + 4;
       EXPECT_EQ(sh.SelectDet, k);
       EXPECT_EQ(TextDiff(ScreenImage(), 20, GetMaxY() - 110, "\xFF" "1D" + std::to_string(k), M), "");
     }},
    {"PagedPanelLeftClickSelectsTheDetailOfThePage", Click(kListFwd) + Click(DetButton(4)),
     [] {
       const int k = sh.TopDet + 4;
       for (int i = 0; i < PinCount(); ++i)
         EXPECT_EQ(bd.PinSt[i] & 1, i == 1 + 2 * k || i == 2 + 2 * k ? 1 : 0) << i;
     }},
    {"PagedPanelCommentEntryEditsTheDetailOfThePage",
     Click(kListFwd) + MoveTo(DetButton(4)) + "click right 100\nwait 200\nshot entry.png\n"
                       "text Q\nwait 50\nkey Enter\nwait 250\n",
     [] {
       const int k = sh.TopDet + 4;
       EXPECT_EQ(bd.det[k].rem.str(), "Q");
       EXPECT_EQ(bd.det[k - 1].rem.str(), "D" + std::to_string(k - 1));
       // The heading names the detail; it is drawn in the colour in force.
       const std::string head = Cp866("Редактирования комментария для детали # ") +
                                ValToStr(static_cast<float>(k), 3) + " - ";
       const Image img = ReadPng("entry.png");
       std::string diff = "no colour fits";
       for (int c : {M, M - 1, M - 2, M - 3, M - 4, M - 5, M / 2, M / 3})
         if (TextDiff(img, 20, GetMaxY() - 110, head, c).empty()) diff = "";
       EXPECT_EQ(diff, "") << TextDiff(img, 20, GetMaxY() - 110, head, M - 4);
     }},
    {"PagedPanelDDeletesTheDetailOfThePage", Click(kListFwd) + MoveTo(DetButton(4)) + "key d\nwait 250\n",
     [] {
       const int k = sh.TopDet + 4;
       EXPECT_EQ(DetCount(), 29);
       EXPECT_EQ(bd.det[k].rem.str(), "D" + std::to_string(k + 1));
       EXPECT_EQ(bd.det[k - 1].rem.str(), "D" + std::to_string(k - 1));
     }},
    // Held on a list arrow the button pages once per cycle (about 18 a second).
    {"HeldListArrowsRepeatOncePerCycle",
     MoveTo(kListFwd) + "down left\nwait 160\nup left\nwait 300\n",
     [] {
       EXPECT_GE(sh.TopDet, 12);
       EXPECT_LE(sh.TopDet, 24);
     }},
    {"HeldListBackArrowRepeatsOncePerCycle",
     Times(6, Click(kListFwd)) + MoveTo(kListBack) + "down left\nwait 160\nup left\nwait 300\n",
     [] {
       EXPECT_GE(sh.TopDet, 6);
       EXPECT_LE(sh.TopDet, 18);
     }},
    // The read-out is drawn while the cursor box touches the work area: the hot spot may lie up to
    // 16 pixels left of or above it, and its offsets are then negative.
    {"CoordinateReadoutLeftOfTheWorkArea", "move 30 240\nwait 300\n",
     [] {
       const std::string line = "\xFF" "2" + ValToStr(-1.0f, 5) + " \xFF" "3x\xFF" "2 " +
                                ValToStr(20.0f, 5) + " ";
       EXPECT_EQ(TextDiff(ScreenImage(), 20, GetMaxY() - 38, line, M), "");
     },
     false, false},
    {"CoordinateReadoutAboveTheWorkArea", "move 140 25\nwait 300\n",
     [] {
       const std::string line = "\xFF" "2" + ValToStr(10.0f, 5) + " \xFF" "3x\xFF" "2 " +
                                ValToStr(-1.5f, 5) + " ";
       EXPECT_EQ(TextDiff(ScreenImage(), 20, GetMaxY() - 38, line, M), "");
     },
     false, false},
    {"CoordinateReadoutOverTheWorkArea", "move 140 240\nwait 300\n",
     [] {
       // (140 - 40) / 10 + 10 and (240 - 40) / 10 + 10, then the board size.
       const std::string line = "\xFF" "220.00 \xFF" "3x\xFF" "2 30.00 ";
       EXPECT_EQ(TextDiff(ScreenImage(), 20, GetMaxY() - 38, line, M), "");
     }},
};

INSTANTIATE_TEST_SUITE_P(Shell, LoopTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<LoopCase>& i) { return i.param.name; });

// Quick clicks land in every phase of the cycle: the first press is put 0 to 119 ms after the
// pointer reached the zoom button, 1 ms apart, so that over the runs a press and a release fall
// into the redraw, the wait for the release, the idle poll, the tick pause and the dispatch of
// the cycle before. Three clicks, each held `hold` ms with `gap` ms between them, always zoom in
// three times. The scheme named S runs the idle animation, whose cursor redraw reads the buttons
// once more in every poll (as the status indicators do now and then).
class QuickClicks : public ShellFixture {};

TEST_F(QuickClicks, EveryPressInEveryPhaseOfTheCycleCounts) {
  const struct {
    int hold, gap;
    const char* name;
  } rhythms[] = {{30, 70, "t"}, {20, 20, "t"}, {60, 10, "t"}, {30, 70, "S"}, {20, 20, "S"}, {60, 10, "S"}};
  for (const auto& r : rhythms) {
    std::vector<int> lost;
    for (int d = 0; d < 120; ++d) {
      if (d > 0 || &r != rhythms) {
        TearDown();
        SetUp();
      }
      rt.args = {r.name};
      DemoScheme(r.name);
      std::string script = MoveTo(kZoom) + "wait 300\nwait " + std::to_string(d) + "\n";
      for (int k = 0; k < 3; ++k)
        script += "click left " + std::to_string(r.hold) + "\nwait " + std::to_string(r.gap) + "\n";
      ASSERT_TRUE(RunEditor(script + "wait 500\nkey Esc\n"));
      if (vw.PixPerMMX != 80.0f) lost.push_back(d);
    }
    EXPECT_TRUE(lost.empty()) << r.name << ": held " << r.hold << " ms, " << r.gap << " ms apart: "
                              << lost.size() << " of 120 runs lost a click, the first at "
                              << (lost.empty() ? 0 : lost[0]) << " ms";
  }
}

// A quick click on a pad (a drag that ends where it began) and at once a second press on it,
// held while the pointer moves away: the drag's own wait has seen the first release, so the
// cycle's wait for a release must not take the second press for the first one held on; the
// second press drags the pad to where the button is let go, in every phase of the cycle.
TEST_F(QuickClicks, ASecondPressRightAfterAPadDragDragsAgain) {
  const Pt pad{40 + 10 * (20 - 10), 40 + 10 * (20 - 10)}, empty{40 + 10 * (22 - 10) + 5, 40 + 10 * (40 - 10)};
  std::vector<int> lost;
  for (int d = 0; d < 120; ++d) {
    if (d > 0) {
      TearDown();
      SetUp();
    }
    rt.args = {"S"};
    DemoScheme("S");
    const std::string script = MoveTo(pad) + "wait 300\nwait " + std::to_string(d) +
                               "\nclick left 30\nwait 10\ndown left\nwait 150\nmove " +
                               std::to_string(empty.x) + " " + std::to_string(empty.y) +
                               "\nwait 50\nup left\nwait 500\nkey Esc\n";
    ASSERT_TRUE(RunEditor(script));
    if (bd.pin[1].x != 22.5f || bd.pin[1].y != 40.0f) lost.push_back(d);
  }
  EXPECT_TRUE(lost.empty()) << lost.size() << " of 120 runs lost the press after the drag, the first at "
                            << (lost.empty() ? 0 : lost[0]) << " ms";
}

using StartTest = ShellFixture;

// A long name is never cut: the scheme whose name shares its first 42 characters is another one,
// left as it is by the load and by a save.
TEST_F(StartTest, ALongSchemeNameNamesItsOwnFilesWhole) {
  const std::string longName = "amplifier_second_revision_of_the_output_stage/amp";
  fs::create_directories(longName.substr(0, longName.rfind('/')));
  WriteScheme(longName, {{10, 10, kPadRound}, {20, 20, kPadRound}}, {}, {});
  WriteScheme(longName.substr(0, 42), {{5, 5, kPadRound}}, {}, {});
  const std::string other = ReadFile(longName.substr(0, 42) + ".pin");
  rt.args = {longName};
  EXPECT_TRUE(RunEditor("wait 100\nkey s\nwait 100\nkey Esc\n"));
  EXPECT_EQ(bd.Name.str(), longName);
  EXPECT_EQ(PinCount(), 2);
  EXPECT_EQ(ReadFile(longName.substr(0, 42) + ".pin"), other);
}

TEST_F(StartTest, KeyWaitingAtStartIsReadAndDropped) {
  // An "s" typed before the layout is up never saves.
  EXPECT_TRUE(RunEditor("key s\nwait 300\nkey Esc\n"));
  EXPECT_FALSE(fs::exists("t.pin"));
}

}  // namespace
