// The pad search, the group selection and the editing operations on the model. The interactive
// halves (cursor tests, rubber band, the group-move loop) are the shell's.
#include "board/board.h"

#include <cmath>
#include <limits>

// ---- Search and selection -----------------------------------------------------------------

uint16_t FindNearPin(double mx, double my, bool visualF, bool visualS) {
  if (!visualF && !visualS) return NoPin;
  const double r2 = PrecesSearch * PrecesSearch;
  for (long i = 0; bd.pin[i].p != kPadEnd; ++i) {
    const TOncePin& p = bd.pin[i];
    const double dx = static_cast<double>(p.x) - mx;
    const double dy = static_cast<double>(p.y) - my;
    if (!(dx * dx + dy * dy < r2)) continue;
    const int side = PadSide(p.p);
    if (side == 0 && !visualF) continue;
    if (side == 1 && !visualS) continue;
    return static_cast<uint16_t>(i);
  }
  return NoPin;
}

void ClearGroupSelection() {
  for (long i = 0; bd.pin[i].p != kPadEnd; ++i) bd.PinSt[i] &= 0xFE;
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
  NoteSchemeChange();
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

void MoveSelection(double dx, double dy, double step) {
  const double s = step;
  bool moved = false;
  for (long i = 0; bd.pin[i].p != kPadEnd; ++i) {
    if ((bd.PinSt[i] & 1) == 0) continue;
    if (!moved) NoteSchemeChange();
    moved = true;
    TOncePin& p = bd.pin[i];
    p.x = static_cast<float>(s * RoundEven((p.x + dx) / s));
    p.y = static_cast<float>(s * RoundEven((p.y + dy) / s));
  }
}

namespace {

// The code that follows c when the user cycles the track between two pads.
uint8_t NextTrackCode(uint8_t c) {
  switch (c) {
    case kTrackSide0: return kTrackSide1;
    case kTrackSide1: return kTrackNeutral;
    case kTrackNeutral: return kTrackSide0;
    default: return c;
  }
}

}  // namespace

void CreateLine() {
  const uint16_t a = bd.SelectPin, b = bd.NearPin;
  if (!IsPin(b)) return;
  if (!IsPin(a)) {  // no track from a slot that holds no pad; the chain starts at b
    bd.SelectPin = b;
    return;
  }
  for (long i = 0; bd.lines[i].p != kTrackEnd; ++i) {
    TOnceLines& l = bd.lines[i];
    if ((l.p1 == a && l.p2 == b) || (l.p1 == b && l.p2 == a)) {
      const uint8_t next = NextTrackCode(l.p);
      if (next != l.p) NoteSchemeChange();
      l.p = next;
      return;
    }
  }
  TOnceLines track;
  track.p1 = a;
  track.p2 = b;
  track.p = (bd.pin[a].p == kPadPoint1 || bd.pin[b].p == kPadPoint1) ? kTrackSide1 : kTrackSide0;
  if (!AddLine(track)) return;  // the track list is full: nothing changes
  bd.SelectPin = b;
}

void CreatePin(float mx, float my, bool visualF, bool visualS) {
  if (!visualF && !visualS) return;
  uint8_t kind = kPadRound;
  if (IsPin(bd.SelectPin)) kind = bd.pin[bd.SelectPin].p;
  if (!visualF) {
    if (kind == kPadPoint0) kind = kPadPoint1;
    if (kind == kPadFill0) kind = kPadFill1;
  }
  if (!visualS) {
    if (kind == kPadPoint1) kind = kPadPoint0;
    if (kind == kPadFill1) kind = kPadFill0;
  }
  TOncePin pad;
  pad.x = mx;
  pad.y = my;
  pad.p = kind;
  AddPin(pad);
}

namespace {

// Whether a value computed in double precision can be stored as a Single: a finite value within
// its range (a conversion from outside it has no defined result).
bool FitsSingle(double v) {
  return std::isfinite(v) && std::fabs(v) <= std::numeric_limits<float>::max();
}

}  // namespace

// Both act only when the box has width: pads that all lie on one vertical line stay. Both refuse,
// leaving every pad where it is, when a result would leave the range of a Single.
bool Mirror(bool AllPins) {
  float x1, y1, x2, y2;
  MaxMinSearch(x1, y1, x2, y2, AllPins);
  if (!(x1 < x2)) return false;
  const double sd = ((static_cast<double>(x2) - x1) / 2 + x1) * 2;
  if (!FitsSingle(sd)) return false;
  const float s = static_cast<float>(sd);
  auto counted = [AllPins](long i) { return AllPins || (bd.PinSt[i] & 1) != 0; };
  for (long i = 0; bd.pin[i].p != kPadEnd; ++i)
    if (counted(i) && !FitsSingle(static_cast<double>(s) - bd.pin[i].x)) return false;
  NoteSchemeChange();
  for (long i = 0; bd.pin[i].p != kPadEnd; ++i)
    if (counted(i)) bd.pin[i].x = static_cast<float>(static_cast<double>(s) - bd.pin[i].x);
  return true;
}

bool Rotate() {
  float x1, y1, x2, y2;
  MaxMinSearch(x1, y1, x2, y2, false);
  if (!(x1 < x2)) return false;
  // u = y - y1 and v = x2 - x, each stored as Single; then x1 + u and y1 + v, each stored.
  auto turned = [&](const TOncePin& p, float& x, float& y) {
    const double u = static_cast<double>(p.y) - y1, v = static_cast<double>(x2) - p.x;
    if (!FitsSingle(u) || !FitsSingle(v)) return false;
    const double nx = static_cast<double>(x1) + static_cast<float>(u);
    const double ny = static_cast<double>(y1) + static_cast<float>(v);
    if (!FitsSingle(nx) || !FitsSingle(ny)) return false;
    x = static_cast<float>(nx);
    y = static_cast<float>(ny);
    return true;
  };
  float x = 0, y = 0;
  for (long i = 0; bd.pin[i].p != kPadEnd; ++i)
    if ((bd.PinSt[i] & 1) != 0 && !turned(bd.pin[i], x, y)) return false;
  NoteSchemeChange();
  for (long i = 0; bd.pin[i].p != kPadEnd; ++i) {
    if ((bd.PinSt[i] & 1) == 0) continue;
    turned(bd.pin[i], x, y);
    bd.pin[i].x = x;
    bd.pin[i].y = y;
  }
  return true;
}

void DelLinesBetween(uint16_t a, uint16_t b) {
  if (!IsPin(a) || !IsPin(b)) return;
  for (long i = 0; bd.lines[i].p != kTrackEnd;) {
    const TOnceLines& l = bd.lines[i];
    if ((l.p1 == a && l.p2 == b) || (l.p1 == b && l.p2 == a))
      DelLine(static_cast<uint16_t>(i));
    else
      ++i;
  }
}
