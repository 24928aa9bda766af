// The editing commands of the main loop: the pad under the cursor, the rubber band and the group
// selection, the group move while Shift is held, new details, the pad drag, the kind buttons, the
// track commands and the comment entry. The model changes go through the board module; the
// results show at the redraw that begins the next cycle (only the group move redraws by itself).
// Each command names its undo step (NameStep); the main loop commits it when the scheme changed.
#include "board/board.h"
#include "platform/graph.h"
#include "platform/machine.h"
#include "quarlin/quarlin.h"
#include "shell/shell.h"
#include "view/view.h"

namespace {

bool DetailUnderCursor() { return sh.SelectDet != kNoDetail && sh.SelectDet < DetCount(); }

// CreateLine, its step named by what it did: a new track, or the next code of an existing one.
void Line() {
  const int n = LineCount();
  NameStep(Tr("дорожка"));
  CreateLine();
  if (LineCount() > n) NameStep(Tr("новая дорожка"));
  else NameStep(Tr("вид дорожки"));
}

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
  // Ctrl+Shift+Z ends the move at once and stays in the key word for the main loop's redo.
  do {
    KeyIn();
    MouseInAreaCalc();
    if (ql.KeyInResult == kKeyUndo) return;
  } while (vw.mX == -1.0f);
  SetMouseCursor(MoveCurs);
  float sx = vw.mX, sy = vw.mY;
  do {
    KeyIn();
    MouseInAreaCalc();
    if ((vw.mX != sx || vw.mY != sy) && vw.mX != -1.0f) {
      MoveSelection(static_cast<double>(vw.mX) - sx, static_cast<double>(vw.mY) - sy,
                    static_cast<double>(GridStep()));
      MouseOff();
      OutScreen();
      MouseOn();
      sx = vw.mX;
      sy = vw.mY;
    }
    if (ql.KeyInResult == kKeyUndo) break;
  } while (ShiftHeld());
  SetMouseCursor(nullptr);
  if (KeyInRes(0) == kEsc) ClearKeyInResult();  // an Esc read by the move does not end the program
}

void UpdateNearPin() { SetNearPin(SearchNearPin()); }

void ShiftTest() {
  if (!ShiftHeld()) return;
  HistoryMark();  // the whole move, from the press of Shift to its release, is one step
  MoveGroup();
  HistoryCommit(Tr("сдвиг группы"));
}

void LeftEditCommands() {
  if (DetailUnderCursor()) SelectGroupFromDet(sh.SelectDet);
  if (bd.NearPin != NoPin) {
    // Drag the pad until it is dropped inside the work area, Esc, or the right button. An outline
    // of the pad follows the snapped cursor; it is taken away before the drop.
    const uint8_t kind = bd.pin[bd.NearPin].p;
    bool shown = false;
    float ox = 0, oy = 0;
    auto outline = [&](bool on) {
      if (shown == on) return;
      MouseOff();
      PadOutline(ox, oy, kind);
      MouseOn();
      shown = on;
    };
    for (;;) {
      KeyIn();
      MouseInAreaCalc();
      if (shown && (vw.mX == -1.0f || vw.mX != ox || vw.mY != oy)) outline(false);
      if (KeyInRes(0) == kEsc) break;
      if ((ql.ButtonMouse & 1) == 0 && vw.mX != -1.0f) break;
      if (ql.ButtonMouse & 2) break;
      if (!shown && vw.mX != -1.0f) {
        ox = vw.mX, oy = vw.mY;
        outline(true);
      }
    }
    outline(false);
    NameStep(Tr("перенос вывода"));
    // A drag ended by the right button outside the work area has no board position to drop the
    // pad at; the pad then stays where it was (and is selected all the same). An Esc cancels the
    // drag and ends there: the main loop does not see it.
    if (KeyInRes(0) != kEsc) {
      if (vw.mX != -1.0f) MovePin(bd.NearPin, vw.mX, vw.mY);
      SetSelectPin(bd.NearPin);
    } else {
      ClearKeyInResult();
    }
    if (ql.ButtonMouse != kNoMouseDriver && (ql.ButtonMouse & 2)) {
      NameStep(Tr("удаление вывода"));
      DelPin(bd.NearPin);
    }
  } else if (vw.mX != -1.0f) {
    NameStep(Tr("новый вывод"));
    CreatePin(vw.mX, vw.mY, vw.VisualF, vw.VisualS);
  }
}

void EditButtonCommand(Area area) {
  if (area == kAreaMirror) {
    NameStep(Tr("отражение всех выводов"));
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
  NameStep(Tr("вид вывода"));
  for (const KindButton& b : kButtons) {
    if (b.area == area && IsPin(bd.SelectPin)) SetPinKind(bd.SelectPin, b.kind);
  }
}

void RightEditCommands() {
  if (bd.NearPin == NoPin) {
    SelGroup();
  } else if (bd.SelectPin != bd.NearPin) {
    Line();
  }
  if (DetailUnderCursor()) {
    sh.s = bd.det[sh.SelectDet].rem;
    const std::string head = Tr("Редактирования комментария для детали # ") +
                             ValToStr(static_cast<float>(sh.SelectDet), 3) + " - ";
    NameStep(Tr("комментарий детали"));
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
        NameStep(near == NoPin ? Tr("новый вывод") : Tr("удаление вывода"));
        if (near == NoPin)
          CreatePin(vw.mX, vw.mY, vw.VisualF, vw.VisualS);
        else
          DelPin(near);
      }
      break;
    case '1': case '2': case '3': case '4': case '5': case '6': case '7': case '8':
      NameStep(Tr("вид вывода"));
      if (near != NoPin) SetPinKind(near, static_cast<uint8_t>(c - '0'));
      break;
    case ' ':
      if (near != NoPin) SetSelectPin(near);
      break;
    case 'l':
      if (near != NoPin) Line();
      break;
    case 'd':
      NameStep(DetailUnderCursor() ? Tr("удаление детали") : Tr("новая деталь"));
      if (DetailUnderCursor())
        DelDet(sh.SelectDet);
      else
        NewDet();
      break;
    case 'r':
      NameStep(Tr("поворот группы"));
      Rotate();
      break;
    case 'm':
      NameStep(Tr("отражение группы"));
      Mirror(false);
      break;
    case 0xE0:
      // The keys of the cursor and editing block; the letter "р" (the H key on the Russian
      // layout) deletes nothing.
      if (!CursorBlockKey()) break;
      NameStep(Tr("удаление дорожки"));
      if (near != bd.SelectPin) DelLinesBetween(bd.SelectPin, near);
      break;
    default:
      break;
  }
}
