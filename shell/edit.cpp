// The editing commands of the main loop: the pad under the cursor, the rubber band and the group
// selection, the group move while Shift is held, new details, the pad drag, the kind buttons, the
// track commands and the comment entry. The model changes go through the board module; the
// results show at the redraw that begins the next cycle (only the group move redraws by itself).
#include "board/board.h"
#include "platform/graph.h"
#include "platform/machine.h"
#include "quarlin/quarlin.h"
#include "shell/shell.h"
#include "view/view.h"

namespace {

bool DetailUnderCursor() { return sh.SelectDet != kNoDetail && sh.SelectDet < DetCount(); }

}  // namespace

bool ShiftHeld() { return (MemB(0x40, 0x17) & 3) != 0; }

bool ButtonHeld() { return ql.ButtonMouse != kNoMouseDriver && (ql.ButtonMouse & 7) != 0; }

uint16_t SearchNearPin() {
  if (!MouseInArea() || (!vw.VisualF && !vw.VisualS)) return NoPin;
  return FindNearPin(vw.mX, vw.mY, vw.VisualF, vw.VisualS);
}

bool Region(int16_t& ax, int16_t& ay, int16_t& bx, int16_t& by) {
  SetMouseCursor(MoveCurs);
  ax = static_cast<int16_t>(ql.MouseX);
  ay = static_cast<int16_t>(ql.MouseY);
  // The outline stays on the screen while the input is polled, so that every picture the window
  // shows has it; it moves (erased and drawn again at once) when the cursor has moved. It is drawn
  // with the cursor taken off, so that the block saved under the cursor always holds it.
  int bandX = ax, bandY = ay;
  bool drawn = false;
  auto band = [&](bool draw) {  // the outline drawn is erased, and drawn to the cursor if `draw`
    const bool shown = ql.NoMouse;
    MouseOff();
    if (drawn) Ramka(ax, ay, bandX, bandY);
    bandX = ql.MouseX;
    bandY = ql.MouseY;
    if (draw) Ramka(ax, ay, bandX, bandY);
    drawn = draw;
    if (shown) MouseDraw();
  };
  band(true);
  bool esc = false;
  for (;;) {
    KeyIn();
    if (ql.MouseX != bandX || ql.MouseY != bandY) band(true);
    MouseInAreaCalc();
    esc = KeyInRes(0) == kEsc;
    if (esc) break;
    // Buttons up with the hot spot in the work area. Without a mouse the band ends at once, so
    // that "d" still makes its detail instead of waiting for an Esc.
    if (!ButtonHeld() && vw.mX != -1.0f) break;
  }
  band(false);
  if (esc) ClearKeyInResult();  // the Esc ends the band, not the program
  bx = static_cast<int16_t>(ql.MouseX);
  by = static_cast<int16_t>(ql.MouseY);
  SwapG(ax, bx);
  SwapG(ay, by);
  SetMouseCursor(nullptr);
  return !esc;
}

void SelGroup() {
  if (!MouseInArea()) return;
  int16_t ax, ay, bx, by;
  if (!Region(ax, ay, bx, by)) return;
  const int n = PinCount();
  for (int i = 0; i < n; i++) {
    const long sx = x1work + static_cast<long>(ph2virtX(bd.pin[i].x));
    const long sy = y1work + static_cast<long>(ph2virtY(bd.pin[i].y));
    SetGroupFlag(static_cast<uint16_t>(i), ax < sx && sx < bx && ay < sy && sy < by);
  }
}

void NewDet() {
  int16_t ax, ay, bx, by;
  Region(ax, ay, bx, by);  // the rectangle and its result play no part
  MakeDetFromSelection();
}

void MoveGroup() {
  do {
    KeyIn();
    MouseInAreaCalc();
  } while (vw.mX == -1.0f);
  SetMouseCursor(MoveCurs);
  float sx = vw.mX, sy = vw.mY;
  do {
    KeyIn();
    MouseInAreaCalc();
    if ((vw.mX != sx || vw.mY != sy) && vw.mX != -1.0f) {
      MoveSelection(static_cast<double>(vw.mX) - sx, static_cast<double>(vw.mY) - sy, vw.StepGrid);
      MouseOff();
      OutScreen();
      MouseOn();
      sx = vw.mX;
      sy = vw.mY;
    }
  } while (ShiftHeld());
  SetMouseCursor(nullptr);
  if (KeyInRes(0) == kEsc) ClearKeyInResult();  // an Esc read by the move does not end the program
}

void UpdateNearPin() { SetNearPin(SearchNearPin()); }

void ShiftTest() {
  if (ShiftHeld()) MoveGroup();
}

void LeftEditCommands() {
  if (DetailUnderCursor()) SelectGroupFromDet(sh.SelectDet);
  if (bd.NearPin != NoPin) {
    // Drag the pad until it is dropped inside the work area, Esc, or the right button.
    for (;;) {
      KeyIn();
      MouseInAreaCalc();
      if (KeyInRes(0) == kEsc) break;
      if ((ql.ButtonMouse & 1) == 0 && vw.mX != -1.0f) break;
      if (ql.ButtonMouse & 2) break;
    }
    // A drag ended by the right button outside the work area has no board position to drop the
    // pad at; the pad then stays where it was (and is selected all the same). An Esc cancels the
    // drag and ends there: the main loop does not see it.
    if (KeyInRes(0) != kEsc) {
      if (vw.mX != -1.0f) MovePin(bd.NearPin, vw.mX, vw.mY);
      SetSelectPin(bd.NearPin);
    } else {
      ClearKeyInResult();
    }
    if (ql.ButtonMouse != kNoMouseDriver && (ql.ButtonMouse & 2)) DelPin(bd.NearPin);
  } else if (vw.mX != -1.0f) {
    CreatePin(vw.mX, vw.mY, vw.VisualF, vw.VisualS);
  }
}

void EditButtonCommand(Area area) {
  if (area == kAreaMirror) {
    Mirror(true);
    return;
  }
  struct KindButton {
    Area area;
    PadKind kind;
  };
  static constexpr KindButton kButtons[] = {
      {kAreaKindRound, kPadRound},
      {kAreaKindSquare, kPadSquare},
      {kAreaSide0, kPadPoint0},
      {kAreaSide1, kPadPoint1},
      {kAreaKindRoundLarge, kPadRoundLarge},
      {kAreaKindSquareLarge, kPadSquareLarge},
  };
  for (const KindButton& b : kButtons) {
    if (b.area == area && IsPin(bd.SelectPin)) SetPinKind(bd.SelectPin, b.kind);
  }
}

void RightEditCommands() {
  if (bd.NearPin == NoPin) {
    SelGroup();
  } else if (bd.SelectPin != bd.NearPin) {
    CreateLine();
  }
  if (DetailUnderCursor()) {
    sh.s = bd.det[sh.SelectDet].rem;
    const std::string head = Cp866("Редактирования комментария для детали # ") +
                             ValToStr(static_cast<float>(sh.SelectDet), 3) + " - ";
    if (!enterstring(sh.s, head, 20, ToWord(GetMaxY() - 110))) SetDetRem(sh.SelectDet, sh.s);
    ClearKeyInResult();
  }
}

void KeyEditCommand() {
  const uint8_t c = KeyInRes(0);
  const uint16_t near = bd.NearPin;
  switch (c) {
    case 'p':
      if (vw.mX != -1.0f) {
        if (near == NoPin)
          CreatePin(vw.mX, vw.mY, vw.VisualF, vw.VisualS);
        else
          DelPin(near);
      }
      break;
    case '1': case '2': case '3': case '4': case '5': case '6': case '7': case '8':
      if (near != NoPin) SetPinKind(near, static_cast<uint8_t>(c - '0'));
      break;
    case ' ':
      if (near != NoPin) SetSelectPin(near);
      break;
    case 'l':
      if (near != NoPin) CreateLine();
      break;
    case 'd':
      if (DetailUnderCursor())
        DelDet(sh.SelectDet);
      else
        NewDet();
      break;
    case 'r':
      Rotate();
      break;
    case 'm':
      Mirror(false);
      break;
    case 0xE0:
      // The keys of the cursor and editing block; the letter "р" (the H key on the Russian
      // layout) deletes nothing.
      if (!CursorBlockKey()) break;
      if (near != bd.SelectPin) DelLinesBetween(bd.SelectPin, near);
      break;
    default:
      break;
  }
}
