// The software mouse cursor, the event areas and the polling call KeyIn.
//
// The driver's own cursor stays hidden; the library draws the cursor itself and keeps the 17 x 17
// block beneath it in ql.CursorSpace. ql.NoMouse is true while the picture is on the screen.
// Without a mouse driver ql.ButtonMouse is FFFFh for the whole run and nothing here draws.
#include <algorithm>

#include "platform/graph.h"
#include "platform/machine.h"
#include "platform/runtime.h"
#include "quarlin/quarlin.h"

namespace {


void CallCursor(MouseCursorType c) {
  if (c == nullptr) c = StandartMouseCursor;
  c();
}

// A 16-bit area bound as a graphics coordinate: above 32767 it fails the range test.
int Coord(uint16_t v) { return ToInt(v); }

}  // namespace

void MouseStartup() {
  Regs r;
  r.ax = 0;
  Int33(r);
  ql.ButtonMouse = r.ax ^ 0xFFFF;
  if (ql.ButtonMouse != kNoMouseDriver) {
    r = Regs{};
    r.ax = 7;
    r.cx = 0;
    r.dx = ToWord(static_cast<long>(GetMaxX() - MouseSizeX) * MouseScale);
    Int33(r);
    r = Regs{};
    r.ax = 0x0F;
    r.cx = 1;
    r.dx = 1;
    Int33(r);
    r = Regs{};
    r.ax = 8;
    r.cx = 0;
    r.dx = ToWord(static_cast<long>(GetMaxY() - MouseSizeY) * MouseScale);
    Int33(r);
    r = Regs{};
    r.ax = 0x11;  // the wheel, where the driver has one
    Int33(r);
    r = Regs{};
    r.ax = 2;
    Int33(r);
    const int x = ql.MouseX, y = ql.MouseY;
    ql.CursorSpaceSize = ToWord(ImageSize(x, y, x + MouseSizeX, y + MouseSizeY));
    ql.CursorSpace.assign(ql.CursorSpaceSize, '\0');
    GetImage(x, y, x + MouseSizeX, y + MouseSizeY, ql.CursorSpace.data());
  }
  for (auto& a : ql.MouseArea) a = TMouseAreaEntry{0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, StandartMouseCursor};
}

void MouseGet(uint16_t& x1, uint16_t& y1) {
  if (ql.ButtonMouse == kNoMouseDriver) return;
  Regs r;
  r.ax = 3;
  Int33(r);
  if ((ql.ButtonMouse & 7) != 0 && (r.bx & 7) == 0) ++ql.ButtonReleases;
  ql.ButtonMouse = r.bx & 0xFF;
  ql.Wheel = std::clamp(ql.Wheel + static_cast<int8_t>(r.bx >> 8), -0x7FFF, 0x7FFF);
  x1 = static_cast<uint16_t>(r.cx / MouseScale);
  y1 = static_cast<uint16_t>(r.dx / MouseScale);
}

int TakeWheel() {
  const int w = ql.Wheel;
  ql.Wheel = 0;
  return w;
}

bool MouseEvent(uint8_t n) {
  const TMouseAreaEntry& a = ql.MouseArea[CheckRange(n, 0, NumEventMouse)];
  const long x = ql.MouseX, y = ql.MouseY;
  return x + MouseSizeX >= a.x1 && x <= a.x2 && y + MouseSizeY >= a.y1 && y <= a.y2;
}

void MouseDraw() {
  if (ql.NoMouse || ql.ButtonMouse == kNoMouseDriver) return;
  const int x = ql.MouseX, y = ql.MouseY;
  const unsigned need = ImageSize(x, y, x + MouseSizeX, y + MouseSizeY);
  if (ql.CursorSpace.size() < need) {
    ql.CursorSpaceSize = ToWord(need);
    ql.CursorSpace.assign(need, '\0');
  }
  GetImage(x, y, x + MouseSizeX, y + MouseSizeY, ql.CursorSpace.data());
  MouseCursorType shape = ql.MouseCursor;
  for (int n = 0; n <= NumEventMouse; ++n) {
    if (MouseEvent(static_cast<uint8_t>(n))) {
      shape = ql.MouseArea[n].curs;
      break;
    }
  }
  CallCursor(shape);
  ql.NoMouse = true;
}

void MouseOff() {
  if (ql.ButtonMouse == kNoMouseDriver || !ql.NoMouse) return;
  // Before the first save (a state record that never went through the start-up) there is no
  // block to put back.
  if (!ql.CursorSpace.empty()) PutImage(ql.MouseX, ql.MouseY, ql.CursorSpace.data(), CopyPut);
  ql.NoMouse = false;
}

void MouseOn() {
  MouseGet(ql.MouseX, ql.MouseY);
  MouseDraw();
}

void MouseSet() {
  if (ql.ButtonMouse == kNoMouseDriver || !ql.NoMouse) return;
  uint16_t x = ql.MouseX, y = ql.MouseY;
  MouseGet(x, y);
  if (x == ql.MouseX && y == ql.MouseY) return;
  MouseOff();
  if (ParamStr(2) == "P" && ql.ButtonMouse == 1) Line(ql.ax, ql.ay, ql.MouseX, ql.MouseY);
  ql.ax = ql.MouseX;
  ql.ay = ql.MouseY;
  ql.MouseX = x;
  ql.MouseY = y;
  MouseDraw();
}

void StandartMouseCursor() {
  const int x = ql.MouseX, y = ql.MouseY;
  SetColor(GetMaxColor() - 4);
  Line(x, y, x + 15, y + 15);
  Line(x, y, x + 3, y);
  Line(x, y, x, y + 3);
}

void StandartFullingTime() {}

void KeyIn() {
  Regs r;
  r.ax = 0x1100;
  Int16(r);
  if (!r.zf) {
    r = Regs{};
    r.ax = 0x1000;
    Int16(r);
    ql.KeyInResult = r.ax;
  } else {
    ql.KeyInResult = 0;
  }
  Calculation();
}

void ButtonPoll() {
  ql.KeyInResult = 0;
  MachineIdle(1);
  Calculation();
}

void SetMouseEvent(uint16_t x1, uint16_t y1, uint16_t x2, uint16_t y2, uint8_t n, uint8_t c1,
                   const std::string& text, MouseCursorType curs) {
  TMouseAreaEntry& a = ql.MouseArea[CheckRange(n, 0, NumEventMouse)];
  const int bx1 = Coord(x1), by1 = Coord(y1), bx2 = Coord(x2), by2 = Coord(y2);
  a = TMouseAreaEntry{x1, y1, x2, y2, curs != nullptr ? curs : StandartMouseCursor};
  SetFillStyle(InterleaveFill, GetMaxColor() / 2);
  Bar(bx1, by1, bx2, by2);
  SetColor(c1);
  MoveTo(bx1, by1);
  LineTo(bx2, by1);
  LineTo(bx2, by2);
  LineTo(bx1, by2);
  LineTo(bx1, by1);
  SetMessageMode(true);
  TextOutIntroFontXYPS(static_cast<int16_t>(bx1), static_cast<int16_t>(bx2),
                       static_cast<int16_t>(by1), text);
  SetMessageMode(false);
}

void SwapG(int16_t& a, int16_t& b) {
  if (a > b) {
    const int16_t t = a;
    a = b;
    b = t;
  }
}

void SetMouseCursor(MouseCursorType c) { ql.MouseCursor = c; }
void SetFullingTime(FullingTimeType f) { ql.FullingTime = f; }
void ClearKeyInResult() { ql.KeyInResult = 0; }
