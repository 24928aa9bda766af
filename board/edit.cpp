// The pad search, the group selection and the editing operations on the model. The interactive
// halves (cursor tests, rubber band, the group-move loop) are the shell's.
#include "board/board.h"

// ---- Search and selection -----------------------------------------------------------------

uint16_t FindNearPin(double mx, double my, bool visualF, bool visualS) {
  if (!visualF && !visualS) return NoPin;
  const double r2 = PrecesSearch * PrecesSearch;
  for (long i = 0; bd.pin[i].p != 0; ++i) {
    const TOncePin& p = bd.pin[i];
    const double dx = static_cast<double>(p.x) - mx;
    const double dy = static_cast<double>(p.y) - my;
    if (!(dx * dx + dy * dy < r2)) continue;
    if ((p.p == 2 || p.p == 7) && !visualF) continue;
    if ((p.p == 4 || p.p == 8) && !visualS) continue;
    return static_cast<uint16_t>(i);
  }
  return NoPin;
}

void ClearGroupSelection() {
  for (long i = 0; bd.pin[i].p != 0; ++i) bd.PinSt[i] &= 0xFE;
}

void SelectGroupFromDet(uint16_t n) {
  ClearGroupSelection();
  if (n >= DetCount()) return;
  const int np = PinCount();
  const TOnceDet& d = bd.det[n];
  for (int j = 0; j <= MaxPinD && d.pin[j] != NoPin; ++j) {
    if (d.pin[j] < np) bd.PinSt[d.pin[j]] |= 1;
  }
}

// ---- Editing operations -------------------------------------------------------------------

bool MakeDetFromSelection() {
  const int k = DetCount();
  const int np = PinCount();
  int count = 0;
  for (int i = 0; i < np; ++i) count += bd.PinSt[i] & 1;
  if (count == 0 || count > MaxPinD || k >= MaxDet) return false;
  TOnceDet& d = bd.det[k];
  int j = 0;
  for (int i = 0; i < np; ++i) {
    if (bd.PinSt[i] & 1) d.pin[j++] = static_cast<uint16_t>(i);
  }
  for (; j <= MaxPinD; ++j) d.pin[j] = NoPin;
  d.rem = TStr{};
  bd.det[k + 1].pin[0] = NoPin;
  return true;
}

void MoveSelection(double dx, double dy, float step) {
  const double s = step;
  for (long i = 0; bd.pin[i].p != 0; ++i) {
    if ((bd.PinSt[i] & 1) == 0) continue;
    TOncePin& p = bd.pin[i];
    p.x = static_cast<float>(s * RoundEven((p.x + dx) / s));
    p.y = static_cast<float>(s * RoundEven((p.y + dy) / s));
  }
}

void CreateLine() {
  const uint16_t a = bd.SelectPin, b = bd.NearPin;
  if (!IsPin(a) || !IsPin(b)) return;  // never a track to a slot that holds no pad
  for (long i = 0; bd.lines[i].p != 0; ++i) {
    TOnceLines& l = bd.lines[i];
    if ((l.p1 == a && l.p2 == b) || (l.p1 == b && l.p2 == a)) {
      if (l.p == 2)
        l.p = 4;
      else if (l.p == 4)
        l.p = 8;
      else if (l.p == 8)
        l.p = 2;
      return;
    }
  }
  bd.oLines.p1 = a;
  bd.oLines.p2 = b;
  bd.oLines.p = (bd.pin[a].p == 4 || bd.pin[b].p == 4) ? 4 : 2;
  if (!AddLine(bd.oLines)) return;  // the track list is full: nothing changes
  bd.SelectPin = b;
}

void CreatePin(float mx, float my, bool visualF, bool visualS) {
  if (!visualF && !visualS) return;
  uint8_t kind = IsPin(bd.SelectPin) ? bd.pin[bd.SelectPin].p : 1;
  if (!visualF) {
    if (kind == 2) kind = 4;
    if (kind == 7) kind = 8;
  }
  if (!visualS) {
    if (kind == 4) kind = 2;
    if (kind == 8) kind = 7;
  }
  bd.oPin.x = mx;
  bd.oPin.y = my;
  bd.oPin.p = kind;
  AddPin(bd.oPin);
}

void Mirror(bool AllPins) {
  float x1, y1, x2, y2;
  MaxMinSearch(x1, y1, x2, y2, AllPins);
  if (!(x1 < x2)) return;
  const float s = static_cast<float>(((static_cast<double>(x2) - x1) / 2 + x1) * 2);
  for (long i = 0; bd.pin[i].p != 0; ++i) {
    if (!AllPins && (bd.PinSt[i] & 1) == 0) continue;
    bd.pin[i].x = static_cast<float>(static_cast<double>(s) - bd.pin[i].x);
  }
}

// Acts, like Mirror, only when the box has width: pads that all lie on one vertical line stay.
void Rotate() {
  float x1, y1, x2, y2;
  MaxMinSearch(x1, y1, x2, y2, false);
  if (!(x1 < x2)) return;
  for (long i = 0; bd.pin[i].p != 0; ++i) {
    if ((bd.PinSt[i] & 1) == 0) continue;
    TOncePin& p = bd.pin[i];
    const float u = static_cast<float>(static_cast<double>(p.y) - y1);
    const float v = static_cast<float>(static_cast<double>(x2) - p.x);
    p.x = static_cast<float>(static_cast<double>(x1) + u);
    p.y = static_cast<float>(static_cast<double>(y1) + v);
  }
}

void DelLinesBetween(uint16_t a, uint16_t b) {
  if (!IsPin(a) || !IsPin(b)) return;
  for (long i = 0; bd.lines[i].p != 0;) {
    const TOnceLines& l = bd.lines[i];
    if ((l.p1 == a && l.p2 == b) || (l.p1 == b && l.p2 == a))
      DelLine(static_cast<uint16_t>(i));
    else
      ++i;
  }
}
