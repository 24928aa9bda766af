// The main loop: one cycle per input event. Redraw, wait for the button to be released, poll the
// input (with the hover highlight, the coordinate read-out and the Shift group move), pause one
// clock tick, update the cursor's grid position and the pad under it, then dispatch the
// left-button, right-button and key commands, and end on Esc or on input over Exit.
//
// The view commands (scrolling, zoom, grid, sides, detail filling, detail-list paging, Save) are
// here; the editing commands are called at their places in the dispatch.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "board/board.h"
#include "platform/graph.h"
#include "platform/machine.h"
#include "quarlin/quarlin.h"
#include "shell/shell.h"
#include "view/view.h"

namespace {

constexpr float kBigStep = 12.5f;  // scroll step of the right button, mm
constexpr uint16_t kDetStep = 6;   // detail-list step: two rows of three buttons
// The zoom stops eight doublings either side of the starting 10 pixels per mm: far enough to see a
// drill hole large or a board of metres whole, and short of the scales at which the read-out of
// the cursor position would leave the range of a Single.
constexpr float kMinScale = MinPixPerMM, kMaxScale = MaxPixPerMM;

// The work area, the detail panel and the message strip.
void Redraw() {
  UpdateRatsnestView();
  MouseOff();
  OutScreen();
  DrawCheckOverlay();
  OutDetButton();
  ClearMessageStrip();  // a message of the last cycle stays until the next input event
  MouseOn();
}

// Over the scroll bars and the detail-list arrows a held button repeats once per cycle; over
// anything else the cycle waits until the button of the last dispatch is let go. A release seen
// since then (by a drag's own wait, by the redraw's cursor) ends the wait: a button held now is
// the next press, which the idle poll takes.
void ReleaseWait() {
  for (Area a : {kAreaScrollLeft, kAreaScrollRight, kAreaScrollUp, kAreaScrollDown,
                 kAreaDetListBack, kAreaDetListForward}) {
    if (MouseEvent(a)) return;
  }
  while (ButtonHeld() && ql.ButtonReleases == sh.ReleasesAtDispatch) {
    ButtonPoll();  // keys typed meanwhile wait for the next cycle
  }
}

// Highlights the detail whose button the cursor is over and shows its comment.
void Hover() {
  sh.SelectDet = kNoDetail;
  for (int a = kAreaFirstDet; a <= kAreaLastDet; ++a) {
    if (!MouseEvent(static_cast<uint8_t>(a))) continue;
    sh.SelectDet = ToWord(a - kAreaFirstDet + sh.TopDet);
    const int M = GetMaxColor();
    SetLineStyle(SolidLn, 0, ThickWidth);
    SetColor(M - 4);
    DetOut(sh.SelectDet, false);
    SetColor(0);
    DetOut(sh.SelectDet, false);
    SetLineStyle(DottedLn, 0, NormWidth);
    SetColor(M / 2);
    DetOut(sh.SelectDet, false);
    SetLineStyle(SolidLn, 0, NormWidth);
    if (vw.MessageHeld) return;  // the comment does not cover a message not yet answered
    TextOutIntroFontXY(20, ToInt(GetMaxY() - 110), Esc('1') + bd.det[sh.SelectDet].rem.str());
    SetFillStyle(SolidFill, 0);
    Bar(ql.XCoordIntroFont, GetMaxY() - 110, GetMaxX() - 350, GetMaxY() - 94);
    return;
  }
}

// The cursor's board position (not snapped) and the board size on the read-out line.
void CoordinateReadout() {
  const long double x =
      static_cast<long double>(static_cast<int>(ql.MouseX) - x1work) / vw.PixPerMMX + vw.TopX;
  const long double y =
      static_cast<long double>(static_cast<int>(ql.MouseY) - y1work) / vw.PixPerMMY + vw.TopY;
  TextOutIntroFontXY(20, ToInt(GetMaxY() - 38),
                     Esc('2') + ValToStr(static_cast<float>(x), 5) + " " + Esc('3') + "x" +
                         Esc('2') + " " + ValToStr(static_cast<float>(y), 5) + " ");
  GeomOut();
}

}  // namespace

void IdleFeedback() {
  Hover();
  if (MouseEvent(kAreaWork)) CoordinateReadout();
}

namespace {

// Poll until a key arrives or a button is held; after 30 s without input the unsaved changes go
// to the recovery scheme. The hover highlight and the read-out depend
// only on the cursor position (and on the board, which only the group move changes here), so
// they are drawn on the first turn and again whenever the cursor has moved or a group move has
// run: drawing the same pixels on every turn would keep the screen changing for nothing.
void IdlePoll() {
  bool redraw = true;
  uint16_t shownX = 0, shownY = 0;
  do {
    KeyIn();
    const bool moved = ql.MouseX != shownX || ql.MouseY != shownY;
    if (redraw || moved) {
      IdleFeedback();
      shownX = ql.MouseX;
      shownY = ql.MouseY;
    }
    redraw = ShiftHeld();
    ShiftTest();
    IdleRecovery(ql.KeyInResult != 0 || ButtonHeld() || moved || redraw);
  } while (ql.KeyInResult == 0 && !ButtonHeld() && ql.Wheel == 0);
  sh.KeyShift = ShiftHeld();  // as close to the key as can be: Shift may be let go by the dispatch
  ReleaseMessage();  // the input event that answers the message strip's message
  ReleaseCheckOverlay();
}

// Wait for the next clock tick (a change of the count, also its return to 0 at midnight).
void TickPause() {
  sh.timer = static_cast<int32_t>(MemL(0x0000, 0x046C));
  while (static_cast<int32_t>(MemL(0x0000, 0x046C)) == sh.timer) {
  }
}

void Zoom(float factor) {
  const float x = vw.PixPerMMX * factor, y = vw.PixPerMMY * factor;
  if (x < kMinScale || x > kMaxScale || y < kMinScale || y > kMaxScale) return;
  SetScale(x, y);
}

// The wheel over the work area: each step away from the user doubles the scale, each step towards
// the user halves it, about the board point under the cursor; a step beyond the bounds does
// nothing.
void WheelCommand(int steps) {
  if (steps == 0 || !MouseInArea()) return;
  for (int i = 0; i < std::abs(steps); ++i) {
    const float s = steps < 0 ? vw.PixPerMMX * 2.0f : vw.PixPerMMX / 2.0f;
    if (s < kMinScale || s > kMaxScale || vw.PixPerMMX != vw.PixPerMMY) return;
    ZoomAbout(s, ql.MouseX, ql.MouseY);
  }
}

void LeftCommands() {
  LeftEditCommands();  // detail selection; pad drag or new pad
  if (MouseEvent(kAreaScrollLeft) && vw.TopX >= StepXMove) SetOrigin(vw.TopX - StepXMove, vw.TopY);
  if (MouseEvent(kAreaScrollRight)) SetOrigin(vw.TopX + StepXMove, vw.TopY);
  if (MouseEvent(kAreaScrollUp) && vw.TopY >= StepYMove) SetOrigin(vw.TopX, vw.TopY - StepYMove);
  if (MouseEvent(kAreaScrollDown)) SetOrigin(vw.TopX, vw.TopY + StepYMove);
  if (MouseEvent(kAreaSave)) Save();
  if (MouseEvent(kAreaPrint)) PrintJob();
  if (MouseEvent(kAreaZoom)) Zoom(2.0f);
  if (MouseEvent(kAreaDetFill)) SetDetFill(!vw.DetFill);
  if (MouseEvent(kAreaGridCoarse)) SetStepGrid(MaxStepGrid);
  if (MouseEvent(kAreaGridFine)) SetStepGrid(FineStepGrid);
  if (MouseEvent(kAreaDetListBack)) sh.TopDet = sh.TopDet > kDetStep ? sh.TopDet - kDetStep : 0;
  if (MouseEvent(kAreaDetListForward)) {
    const int count = DetCount();
    sh.TopDet = ToWord(sh.TopDet + kDetStep < count ? sh.TopDet + kDetStep : count);
  }
  for (int a = kAreaMirror; a <= kAreaKindSquareLarge; ++a) {  // mirror all pads; pad kinds
    if (MouseEvent(static_cast<uint8_t>(a))) EditButtonCommand(static_cast<Area>(a));
  }
}

void RightCommands() {
  if (MouseEvent(kAreaScrollLeft) && vw.TopX >= kBigStep) SetOrigin(vw.TopX - kBigStep, vw.TopY);
  if (MouseEvent(kAreaScrollRight)) SetOrigin(vw.TopX + kBigStep, vw.TopY);
  if (MouseEvent(kAreaScrollUp) && vw.TopY >= kBigStep) SetOrigin(vw.TopX, vw.TopY - kBigStep);
  if (MouseEvent(kAreaScrollDown)) SetOrigin(vw.TopX, vw.TopY + kBigStep);
  if (MouseEvent(kAreaZoom)) Zoom(0.5f);
  if (MouseEvent(kAreaSide0)) SetVisual(!vw.VisualF, vw.VisualS);
  if (MouseEvent(kAreaSide1)) SetVisual(vw.VisualF, !vw.VisualS);
  RightEditCommands();  // group selection or track; comment entry
}

// "s" saves, "z" zooms to fit the board, "c" and "n" show the design check, "g" writes the
// manufacturing files, "i" switches the grid between the metric and the inch steps, Ctrl+Z undoes
// and Ctrl+Y or Ctrl+Shift+Z redo; KeyEditCommand acts on its own keys and leaves every other one
// alone.
void KeyCommand() {
  if (KeyInRes(0) == 's') {
    Save();
  } else if (KeyInRes(0) == 'c' || KeyInRes(0) == 'n') {
    DesignCheckKey(KeyInRes(0));
  } else if (KeyInRes(0) == 'z') {
    ZoomToFit();
  } else if (KeyInRes(0) == 'u') {
    RatsnestKey();
  } else if (KeyInRes(0) == 'g') {
    ExportGerber();
  } else if (KeyInRes(0) == 'f') {
    PlacePartKey();
  } else if (KeyInRes(0) == 'i') {
    SetInchGrid(!vw.InchGrid);
    MouseOff();
    RegisterGridButtons();
    MouseOn();
  } else if (!UndoKeyCommand()) {
    KeyEditCommand();
  }
}

}  // namespace

void CheckModelInvariants() {
  std::string why;
  if (ModelInvariantsHold(&why)) return;
  const std::string msg = Tr("Нарушена целостность схемы: ") + why + ". ";
  ConsoleWriteLn(msg);
  addlog(msg, rtRangeCheck);  // a fatal log line: it ends the program
  Halt(rtRangeCheck);
}

void MainLoop() {
  // A debugging aid for long random sessions: the model's invariants checked after every cycle.
  static const bool checkInvariants = std::getenv("KELMO_CHECK_INVARIANTS") != nullptr;
  bool first = true;
  for (;;) {
    Redraw();
    if (first) VideoPresentNow();  // the first whole picture shows at once, not at the next slot
    first = false;
    ReleaseWait();
    IdlePoll();
    TickPause();
    MouseSet();
    MouseInAreaCalc();
    UpdateNearPin();
    sh.ReleasesAtDispatch = ql.ButtonReleases;
    // Every command that changes the scheme is one undo step.
    HistoryMark();
    sh.Step = Tr("изменение схемы");
    WheelCommand(TakeWheel());
    if (ql.ButtonMouse == 1) LeftCommands();
    if (ql.ButtonMouse == 2) RightCommands();
    KeyCommand();
    HistoryCommit(sh.Step);
    if (checkInvariants) CheckModelInvariants();
    if (HelpKey()) {  // the page's closing input ends nothing
      ShowHelp();
      continue;
    }
    if (KeyInRes(0) == kEsc || MouseEvent(kAreaExit)) {
      if (MayLeave(KeyInRes(0) == kEsc)) return;
    } else {
      sh.LossWarned = false;
    }
  }
}
