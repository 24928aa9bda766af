// The scheme in memory: the arrays with their sentinels, the revision count, the list primitives,
// the bounding box and the direct edits of one pad or one detail's comment.
#include "board/board.h"

#include <cmath>

BoardState bd;

// ---- Model --------------------------------------------------------------------------------

void EmptyModel() {
  NoteSchemeChange();
  bd.det[0].pin[0] = NoPin;
  bd.lines[0].p = kTrackEnd;
  bd.pin[0].p = kPadEnd;
}

int PinCount() {
  int i = 0;
  while (bd.pin[i].p != kPadEnd) ++i;
  return i;
}

int LineCount() {
  int i = 0;
  while (bd.lines[i].p != kTrackEnd) ++i;
  return i;
}

int DetCount() {
  int i = 0;
  while (bd.det[i].pin[0] != NoPin) ++i;
  return i;
}

void SetName(const std::string& s) { bd.Name = SchemeName{s}; }
void SetSelectPin(uint16_t n) { bd.SelectPin = n; }
void SetNearPin(uint16_t n) { bd.NearPin = n; }

uint64_t SchemeRevision() { return bd.Revision; }
bool SchemeChangedSince(uint64_t revision) { return bd.Revision != revision; }
void NoteSchemeChange() { ++bd.Revision; }
const Scheme& CurrentScheme() { return bd; }

void RestoreScheme(const Scheme& s) {
  static_cast<Scheme&>(bd) = s;
  NoteSchemeChange();
}

bool IsPin(uint16_t n) {
  // Scan at most up to n: an index far behind the sentinel is answered without walking the list.
  for (int i = 0; i <= MaxPin; ++i) {
    if (bd.pin[i].p == kPadEnd) return false;
    if (i == n) return true;
  }
  return false;
}

// ---- List primitives ----------------------------------------------------------------------

void DelDet(uint16_t n) {
  if (n >= DetCount()) return;
  NoteSchemeChange();
  long i = n;
  do {
    bd.det[i] = bd.det[i + 1];
    ++i;
  } while (bd.det[i - 1].pin[0] != NoPin);
}

void DelLine(uint16_t n) {
  if (n >= LineCount()) return;
  NoteSchemeChange();
  long i = n;
  do {
    bd.lines[i] = bd.lines[i + 1];
    ++i;
  } while (bd.lines[i - 1].p != kTrackEnd);
}

bool AddPin(TOncePin p) {
  if (p.p == kPadEnd) return false;
  const int i = PinCount();
  if (i >= MaxPin) return false;  // the last slot is the sentinel's
  NoteSchemeChange();
  bd.pin[i] = p;
  bd.PinSt[i] = 0;
  bd.pin[i + 1].p = kPadEnd;
  return true;
}

bool AddLine(TOnceLines l) {
  if (l.p == kTrackEnd) return false;
  const int i = LineCount();
  if (i >= MaxLines) return false;
  NoteSchemeChange();
  bd.lines[i] = l;
  bd.lines[i + 1].p = kTrackEnd;
  return true;
}

void DelPin(uint16_t n) {
  if (n >= PinCount()) return;
  const int nd = DetCount();
  // A pad that belongs to a detail stays.
  for (int d = 0; d < nd; ++d) {
    for (int j = 0; j <= MaxPinD && bd.det[d].pin[j] != NoPin; ++j) {
      if (bd.det[d].pin[j] == n) return;
    }
  }
  NoteSchemeChange();
  for (int d = 0; d < nd; ++d) {
    for (int j = 0; j <= MaxPinD && bd.det[d].pin[j] != NoPin; ++j) {
      if (bd.det[d].pin[j] > n) --bd.det[d].pin[j];
    }
  }
  for (long i = 0; bd.lines[i].p != kTrackEnd;) {
    TOnceLines& l = bd.lines[i];
    if (l.p1 == n || l.p2 == n) {
      DelLine(static_cast<uint16_t>(i));
      continue;
    }
    if (l.p1 > n) --l.p1;
    if (l.p2 > n) --l.p2;
    ++i;
  }
  long i = n;
  do {
    bd.pin[i] = bd.pin[i + 1];
    bd.PinSt[i] = bd.PinSt[i + 1];
    ++i;
  } while (bd.pin[i - 1].p != kPadEnd);
  // The selected pad keeps being the same pad under its new number; none when it was deleted.
  if (bd.SelectPin == n) {
    bd.SelectPin = NoPin;
  } else if (bd.SelectPin > n && bd.SelectPin != NoPin) {
    --bd.SelectPin;
  }
}

void MaxMinSearch(float& x1, float& y1, float& x2, float& y2, bool AllPins) {
  x1 = 1.0E10f;
  x2 = -1.0E10f;
  y1 = 1.0E10f;
  y2 = -1.0E10f;
  for (long i = 0; bd.pin[i].p != kPadEnd; ++i) {
    if (!AllPins && (bd.PinSt[i] & 1) == 0) continue;
    const TOncePin& p = bd.pin[i];
    if (p.x > x2) x2 = p.x;
    if (p.x < x1) x1 = p.x;
    if (p.y > y2) y2 = p.y;
    if (p.y < y1) y1 = p.y;
  }
}

// ---- Direct edits -------------------------------------------------------------------------

void MovePin(uint16_t n, float x, float y) {
  if (!IsPin(n)) return;
  NoteSchemeChange();
  bd.pin[n].x = x;
  bd.pin[n].y = y;
}

void SetPinKind(uint16_t n, uint8_t kind) {
  if (kind == kPadEnd || !IsPin(n)) return;  // the end kind would cut the pad list here
  NoteSchemeChange();
  bd.pin[n].p = kind;
}

void SetDetRem(uint16_t n, const TStr& rem) {
  if (n >= DetCount()) return;
  NoteSchemeChange();
  TStr r = rem;
  if (r.len > LenStr) r.len = LenStr;
  bd.det[n].rem = r;
}

void SetGroupFlag(uint16_t n, bool on) {
  if (!IsPin(n)) return;
  bd.PinSt[n] = static_cast<uint8_t>((bd.PinSt[n] & 0xFE) | (on ? 1 : 0));
}

double RoundEven(double v) {
  if (!std::isfinite(v)) return v;
  double whole;
  const double frac = std::modf(v, &whole);  // exact
  if (std::fabs(frac) != 0.5) return std::round(v);
  if (std::fmod(whole, 2.0) == 0.0) return whole;
  return v > 0 ? whole + 1.0 : whole - 1.0;
}
