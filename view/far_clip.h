#pragma once
// Inside the view module only: drawing at transformed pixel positions of any size.
//
// Coordinate range. Positions are formed in long double exactly as the transform prescribes
// (difference and product in extended precision, rounded half to even), so they are exact
// integer values of any size. The graphics layer takes ints and rasterizes every int value
// exactly, so whatever lies within +-kExact (2^30) is handed over unchanged: drawing is then
// bit-identical to the plain algorithm, far beyond the 16-bit range (zoom x 2^20 over a board of
// 100 mm). Beyond that, nothing that reaches the graphics layer can overflow and nothing outside
// the work rectangle is touched:
//   - a segment is first culled against the work rectangle, then each of lineW's parallel lines
//     is clipped on its own to the work rectangle widened by kMargin pixels. A cut end lies on the
//     major axis at a multiple of kPatternPeriod from the original end (the dash pattern keeps its
//     phase) and carries the exactly rounded minor coordinate of the original line (128-bit or
//     640-bit integer arithmetic, no rounding error however large the values). Axis-parallel and
//     45-degree lines are then pixel-exact; others may differ by one pixel across the line from
//     the rasterization of the full segment, since a chord of it cannot repeat its steps;
//   - a disc wholly outside is skipped; a visible one is drawn row by row as exact spans of
//     (x-cx)^2 + (y-cy)^2 <= r^2, with a one-pixel outline in the drawing colour;
//   - rectangle corners are moved to just outside the viewport, by a multiple of kPatternPeriod;
//   - a flood seed lies outside the viewport, where a flood paints nothing, and its marker circle
//     is invisible: both are skipped.
// Non-finite positions (a damaged file) draw nothing. ph2virtX/ph2virtY, the integer interface,
// clamp to +-kClamp (32000); NaN gives -kClamp.
#include <cmath>

#include "platform/graph.h"
#include "view/view.h"

namespace vclip {

using LD = long double;
using i64 = long long;

constexpr LD kExact = 1073741824.0L;  // 2^30: coordinates handed over unchanged up to this
constexpr int kMargin = 32;           // clip window beyond the viewport: wider than any line
constexpr int kPatternPeriod = 16;    // a line style pattern repeats after 16 pixels

inline int ViewW() { return static_cast<int>(vw.x2work) - x1work; }
inline int ViewH() { return static_cast<int>(vw.y2work) - y1work; }

inline bool Small(LD v) { return v >= -kExact && v <= kExact; }
// A whole long double of at most 2^53 as an int, by way of double: exact, and without the FPU
// control-word switch of a direct conversion.
inline int IntOf(LD v) { return static_cast<int>(static_cast<double>(v)); }
inline bool Finite(LD v) { return std::isfinite(v); }
// A transformed position within +-kExact as the integer it is exactly; false for any other value
// (far, infinite, NaN), which then takes the long double path. Sums and differences of a few such
// integers are exact in long double as well, so integer tests on them decide alike.
inline bool SmallInt(LD v, i64& out) {
  if (!Small(v)) return false;
  out = IntOf(v);
  return true;
}

// Round to nearest, halves to even, for any long double (non-finite values pass). Adding and
// taking away 2^63 leaves the rounding to the FPU's default mode, which is exactly that.
inline LD RoundHalfEven(LD v) {
  constexpr LD k63 = 9223372036854775808.0L;
  if (!(fabsl(v) < k63)) return v;
  return v >= 0 ? (v + k63) - k63 : (v - k63) + k63;
}

// Whether the box spanned by two exact positions lies wholly beyond the viewport widened by
// kMargin pixels.
template <class T>
inline bool OutsideView(T x1, T y1, T x2, T y2) {
  const T m = kMargin, w = ViewW(), h = ViewH();
  return (x1 < -m && x2 < -m) || (x1 > w + m && x2 > w + m) || (y1 < -m && y2 < -m) ||
         (y1 > h + m && y2 > h + m);
}

// lineW for finite positions of which at least one lies beyond +-kExact and whose box is not
// wholly outside the view: each of the parallel lines clipped on its own.
void FarLineW(LD x1, LD y1, LD x2, LD y2);

// PieSlice(cx, cy, 0, 360, r) in the current viewport, skipped when wholly outside it. The integer
// form takes exact values within +-kExact; the long double one is safe for any finite values
// (filled with the current fill, outlined in the drawing colour) and takes exact ones to the other.
inline void Disc(i64 cx, i64 cy, i64 r) {
  if (r < 0) return;
  const i64 m = kMargin;
  if (cx + r < -m || cx - r > ViewW() + m || cy + r < -m || cy - r > ViewH() + m) return;
  PieSlice(static_cast<int>(cx), static_cast<int>(cy), 0, 360, static_cast<unsigned>(r));
}
void Disc(LD cx, LD cy, LD r);

// Bar or Rectangle over two transformed corners: exact integers within +-kExact as they are, far
// corners clamped.
inline void Box(i64 x1, i64 y1, i64 x2, i64 y2, bool filled) {
  const int c0 = static_cast<int>(x1), c1 = static_cast<int>(y1);
  const int c2 = static_cast<int>(x2), c3 = static_cast<int>(y2);
  if (filled) Bar(c0, c1, c2, c3);
  else Rectangle(c0, c1, c2, c3);
}
void Box(LD x1, LD y1, LD x2, LD y2, bool filled);

}  // namespace vclip
