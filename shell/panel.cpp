// The detail panel (one numbered button per detail from TopDet on, areas kAreaFirstDet up) and the
// fifteen cursor icons of the editor's buttons. Every icon stays inside the 17 x 17 cursor cell
// whose top-left corner is (MouseX, MouseY).
#include <cstdint>
#include <string>

#include "board/board.h"
#include "platform/graph.h"
#include "platform/machine.h"
#include "quarlin/quarlin.h"
#include "shell/shell.h"

namespace {

// The phase of the animated icons: the low byte of the tick count divided by 8, masked.
int TickPhase(int mask) { return (MemB(0x0040, 0x006C) >> 3) & mask; }

}  // namespace

void OutDetButton() {
  const int mx = GetMaxX(), my = GetMaxY();
  SetFillStyle(SolidFill, 0);
  Bar(mx - 110, 294, mx - 1, my - 134);
  // Details are shown only up to the end of the list; a TopDet left behind it by deleted details
  // shows an empty panel rather than the stale records behind the end marker.
  const int count = DetCount();
  int d = sh.TopDet;
  for (;; ++d) {
    const int slot = d - sh.TopDet;
    const ScreenBox b = DetButtonBox(slot, mx);
    if (d >= count || bd.det[d].pin[0] == NoPin || b.y1 >= my - 143 ||
        kAreaFirstDet + slot > kAreaLastDet)
      break;
    SetMouseEvent(ToWord(b.x1), ToWord(b.y1), ToWord(b.x2), ToWord(b.y2),
                  ToByte(kAreaFirstDet + slot), ToByte(GetMaxColor()),
                  Esc('3') + ValToStr(static_cast<float>(d), 3), DetCurs);
  }
  // The areas of the slots left empty lie off the screen.
  for (int a = kAreaFirstDet + d - sh.TopDet; a <= kAreaLastDet; ++a) {
    SetMouseEvent(10000, 10000, 10000, 10000, ToByte(a), 0, "", StandartMouseCursor);
  }
}

// ---- Cursor icons ---------------------------------------------------------------------------

void LeftArrowCurs() {
  const int X = ql.MouseX, Y = ql.MouseY;
  SetColor(GetMaxColor() - 2);
  Line(X, Y + 6, X + 5, Y + 1);
  Line(X, Y + 6, X + 15, Y + 3);
  Line(X, Y + 6, X + 5, Y + 11);
  Line(X, Y + 6, X + 15, Y + 9);
}

void RightArrowCurs() {
  const int X = ql.MouseX, Y = ql.MouseY;
  SetColor(GetMaxColor() - 2);
  Line(X + 15, Y + 6, X + 10, Y + 1);
  Line(X + 15, Y + 6, X, Y + 3);
  Line(X + 15, Y + 6, X + 10, Y + 11);
  Line(X + 15, Y + 6, X, Y + 9);
}

void DownArrowCurs() {
  const int X = ql.MouseX, Y = ql.MouseY;
  SetColor(GetMaxColor() - 2);
  Line(X + 6, Y + 15, X + 1, Y + 10);
  Line(X + 6, Y + 15, X + 3, Y);
  Line(X + 6, Y + 15, X + 11, Y + 10);
  Line(X + 6, Y + 15, X + 9, Y);
}

void UpArrowCurs() {
  const int X = ql.MouseX, Y = ql.MouseY;
  SetColor(GetMaxColor() - 2);
  Line(X + 6, Y, X + 1, Y + 5);
  Line(X + 6, Y, X + 3, Y + 15);
  Line(X + 6, Y, X + 11, Y + 5);
  Line(X + 6, Y, X + 9, Y + 15);
}

void ExitCurs() {
  const int X = ql.MouseX, Y = ql.MouseY;
  SetColor(GetMaxColor() - 3);
  MoveTo(X + 6, Y);
  LineRel(2, 14);
  LineRel(-4, -4);
  MoveTo(X + 10, Y);
  LineRel(-2, 14);
  LineRel(4, -4);
}

// A square with a scan line moving down it, one pixel every 8 ticks.
void PrintCurs() {
  const int X = ql.MouseX, Y = ql.MouseY;
  SetWriteMode(XORPut);
  MoveTo(X, Y);
  SetColor(GetMaxColor() - 2);
  LineRel(15, 0);
  LineRel(0, 15);
  LineRel(-15, 0);
  LineRel(0, -15);
  MoveTo(X, Y + TickPhase(15));
  SetColor(GetMaxColor() - 3);
  LineRel(15, 0);
  SetWriteMode(CopyPut);
}

// A square with a circle growing inside it.
void DiskCurs() {
  const int X = ql.MouseX, Y = ql.MouseY;
  SetColor(GetMaxColor() - 5);
  MoveTo(X, Y);
  LineRel(14, 0);
  LineRel(0, 14);
  LineRel(-14, 0);
  LineRel(0, -14);
  Circle(X + 7, Y + 7, static_cast<unsigned>(TickPhase(7)));
}

// A component body with three legs on each side.
void DetCurs() {
  const int X = ql.MouseX, Y = ql.MouseY;
  SetWriteMode(XORPut);
  SetColor(GetMaxColor() / 2);
  MoveTo(X, Y + 4);
  LineRel(15, 0);
  LineRel(0, 6);
  LineRel(-15, 0);
  LineRel(0, -6);
  SetColor(GetMaxColor() - 4);
  Line(X + 2, Y + 4, X + 2, Y);
  Line(X + 7, Y + 4, X + 7, Y);
  Line(X + 12, Y + 4, X + 12, Y);
  Line(X + 2, Y + 10, X + 2, Y + 14);
  Line(X + 7, Y + 10, X + 7, Y + 14);
  Line(X + 12, Y + 10, X + 12, Y + 14);
  SetWriteMode(CopyPut);
}

void ResizeCurs() {
  const int X = ql.MouseX, Y = ql.MouseY;
  SetColor(GetMaxColor() - 5);
  MoveTo(X, Y);
  LineRel(4, 0);
  MoveTo(X, Y);
  LineRel(0, 4);
  MoveTo(X, Y);
  LineRel(13, 13);
  LineRel(-4, 0);
  MoveTo(X + 13, Y + 13);
  LineRel(0, -4);
}

// Two double-headed arrows crossing at (X+8, Y+8).
void MoveCurs() {
  const int X = ql.MouseX, Y = ql.MouseY;
  SetWriteMode(XORPut);
  SetColor(GetMaxColor() - 1);
  MoveTo(X + 3, Y + 11);
  LineRel(-3, -3);
  LineRel(16, 0);
  LineRel(-3, -3);
  Line(X, Y + 8, X + 3, Y + 5);
  Line(X + 16, Y + 8, X + 13, Y + 11);
  MoveTo(X + 11, Y + 3);
  LineRel(-3, -3);
  LineRel(0, 16);
  LineRel(-3, -3);
  Line(X + 8, Y, X + 5, Y + 3);
  Line(X + 8, Y + 16, X + 11, Y + 13);
  SetWriteMode(CopyPut);
}

void DoublePinCurs() {
  const int X = ql.MouseX, Y = ql.MouseY;
  SetColor(GetMaxColor() - 5);
  Circle(X + 7, Y + 7, 4);
  Circle(X + 7, Y + 7, 3);
}

void DoubleFirstPinCurs() {
  const int X = ql.MouseX, Y = ql.MouseY;
  SetColor(GetMaxColor() - 5);
  MoveTo(X + 5, Y + 5);
  LineRel(4, 0);
  LineRel(0, 4);
  LineRel(-4, 0);
  LineRel(0, -4);
  MoveTo(X + 4, Y + 4);
  LineRel(6, 0);
  LineRel(0, 6);
  LineRel(-6, 0);
  LineRel(0, -6);
}

void Side0Curs() {
  SetColor(GetMaxColor() - 1);
  Circle(ql.MouseX + 7, ql.MouseY + 7, 3);
}

void Side1Curs() {
  SetColor(GetMaxColor() - 3);
  Circle(ql.MouseX + 7, ql.MouseY + 7, 3);
}

// A curved arrow.
void XMirrorCurs() {
  const int X = ql.MouseX, Y = ql.MouseY;
  SetColor(GetMaxColor() - 1);
  Arc(X + 8, Y + 8, 30, 240, 6);
  Line(X + 13, Y + 1, X + 14, Y + 6);
  Line(X + 8, Y + 5, X + 13, Y + 6);
}
