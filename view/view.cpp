// The view state, the millimetre-to-pixel transform, the cursor's grid position and the drawing
// primitives of the work area.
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
#include "view/view.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "board/board.h"
#include "platform/graph.h"
#include "platform/machine.h"
#include "quarlin/quarlin.h"

ViewState vw;

namespace {

using LD = long double;
using i128 = __int128;
using u128 = unsigned __int128;
using i64 = long long;

constexpr LD kExact = 1073741824.0L;  // 2^30: coordinates handed over unchanged up to this
constexpr int kMargin = 32;        // clip window beyond the viewport: wider than any line
constexpr int kPatternPeriod = 16; // a line style pattern repeats after 16 pixels
constexpr int kClamp = 32000;
constexpr LD kNarrow = 576460752303423488.0L;  // 2^59: 128-bit arithmetic suffices below
constexpr LD kFar = 1048576.0L;                // 2^20: an interpolated coordinate this far is off

// ---- Wide integers --------------------------------------------------------------------------
// Two's complement, 640 bits: products of two pixel coordinates of any float-derived size fit.
struct Big {
  static constexpr int N = 10;
  uint64_t w[N] = {};
  Big() = default;
  Big(long long v) {  // NOLINT: implicit on purpose, like an integer
    for (auto& x : w) x = v < 0 ? ~0ull : 0ull;
    w[0] = static_cast<uint64_t>(v);
  }
  bool neg() const { return (w[N - 1] >> 63) != 0; }
  friend Big operator+(const Big& a, const Big& b) {
    Big r;
    u128 c = 0;
    for (int i = 0; i < N; ++i) {
      c += static_cast<u128>(a.w[i]) + b.w[i];
      r.w[i] = static_cast<uint64_t>(c);
      c >>= 64;
    }
    return r;
  }
  friend Big operator-(const Big& a) {
    Big r;
    for (int i = 0; i < N; ++i) r.w[i] = ~a.w[i];
    return r + Big(1);
  }
  friend Big operator-(const Big& a, const Big& b) { return a + (-b); }
  friend Big operator*(const Big& a, const Big& b) {
    Big r;
    for (int i = 0; i < N; ++i) {
      if (a.w[i] == 0) continue;
      u128 c = 0;
      for (int j = 0; i + j < N; ++j) {
        c += static_cast<u128>(a.w[i]) * b.w[j] + r.w[i + j];
        r.w[i + j] = static_cast<uint64_t>(c);
        c >>= 64;
      }
    }
    return r;
  }
  friend bool operator==(const Big& a, const Big& b) {
    for (int i = 0; i < N; ++i)
      if (a.w[i] != b.w[i]) return false;
    return true;
  }
  friend bool operator<(const Big& a, const Big& b) {
    if (a.neg() != b.neg()) return a.neg();
    for (int i = N - 1; i >= 0; --i)
      if (a.w[i] != b.w[i]) return a.w[i] < b.w[i];
    return false;
  }
  friend bool operator>(const Big& a, const Big& b) { return b < a; }
  friend bool operator<=(const Big& a, const Big& b) { return !(b < a); }
  friend bool operator>=(const Big& a, const Big& b) { return !(a < b); }
};

// An integer-valued, finite long double into the wide types (exact).
void FromLD(LD v, i128& out) { out = static_cast<i128>(v); }
void FromLD(LD v, Big& out) {
  const bool neg = v < 0;
  v = fabsl(v);
  out = Big(0);
  if (v == 0) return;
  int e = 0;
  const LD m = frexpl(v, &e);                                     // v = m * 2^e, m in [0.5, 1)
  const uint64_t mant = static_cast<uint64_t>(ldexpl(m, 64));    // the 64 significant bits
  const int shift = e - 64;
  if (shift <= 0) {
    out.w[0] = mant >> -shift;
  } else {
    const int limb = shift / 64, bit = shift % 64;
    if (limb < Big::N) out.w[limb] = mant << bit;
    if (bit != 0 && limb + 1 < Big::N) out.w[limb + 1] = mant >> (64 - bit);
  }
  if (neg) out = -out;
}
LD ToLD(i128 v) { return static_cast<LD>(v); }
LD ToLD(const Big& v) {
  if (v.neg()) return -ToLD(-v);
  LD r = 0;
  for (int i = Big::N - 1; i >= 0; --i) r = ldexpl(r, 64) + static_cast<LD>(v.w[i]);
  return r;
}
unsigned Low4(i128 v) { return static_cast<unsigned>(v & 15); }
unsigned Low4(const Big& v) { return static_cast<unsigned>(v.w[0] & 15); }
template <class T>
T Abs(const T& v) {
  return v < T(0) ? -v : v;
}

// Round to nearest, halves to even, for any long double (non-finite values pass). Adding and
// taking away 2^63 leaves the rounding to the FPU's default mode, which is exactly that.
LD RoundHalfEven(LD v) {
  constexpr LD k63 = 9223372036854775808.0L;
  if (!(fabsl(v) < k63)) return v;
  return v >= 0 ? (v + k63) - k63 : (v - k63) + k63;
}

// ---- Pixel space ----------------------------------------------------------------------------
struct Window {
  int l, t, r, b;
};

int ViewW() { return static_cast<int>(vw.x2work) - x1work; }
int ViewH() { return static_cast<int>(vw.y2work) - y1work; }

bool Small(LD v) { return v >= -kExact && v <= kExact; }
// A whole long double of at most 2^53 as an int, by way of double: exact, and without the FPU
// control-word switch of a direct conversion.
int IntOf(LD v) { return static_cast<int>(static_cast<double>(v)); }
bool Finite(LD v) { return std::isfinite(v); }
// A transformed position within +-kExact as the integer it is exactly; false for any other value
// (far, infinite, NaN), which then takes the long double path. Sums and differences of a few such
// integers are exact in long double as well, so integer tests on them decide alike.
bool SmallInt(LD v, i64& out) {
  if (!Small(v)) return false;
  out = IntOf(v);
  return true;
}

// round((num / den)) with den > 0, halves to even; false when the quotient is beyond +-kFar.
template <class T>
bool RoundDiv(T num, T den, long long& q) {
  const LD est = ToLD(num) / ToLD(den);
  if (!(fabsl(est) <= kFar)) return false;
  q = static_cast<long long>(RoundHalfEven(est));
  const T two(2);
  T rem = two * (num - T(q) * den);  // 2 * (num - q * den), compared with +-den
  while (rem > den) {
    ++q;
    rem = rem - two * den;
  }
  while (rem < -den) {
    --q;
    rem = rem + two * den;
  }
  if ((q & 1) != 0) {
    if (rem == den) ++q;
    else if (rem == -den) --q;
  }
  return true;
}

// Clips the segment a-b (exact integers, at least one of them large) to the window. The ends that
// are cut lie on the major axis at a multiple of kPatternPeriod from the original end and carry
// the exactly rounded minor coordinate of the original line. false: nothing of it is visible.
template <class T>
bool ClipSegment(const T& ax, const T& ay, const T& bx, const T& by, const Window& w, int out[4]) {
  const T dx = bx - ax, dy = by - ay;
  if (dx == T(0) && dy == T(0)) return false;  // a single far point
  const bool xmaj = Abs(dx) >= Abs(dy);
  const T u0 = xmaj ? ax : ay, v0 = xmaj ? ay : ax, u1 = xmaj ? bx : by;
  const T du = xmaj ? dx : dy, dv = xmaj ? dy : dx;
  const long long lu = xmaj ? w.l : w.t, ru = xmaj ? w.r : w.b;
  const long long tv = xmaj ? w.t : w.l, bv = xmaj ? w.b : w.r;
  const bool up = u1 > u0;
  const T lo = up ? u0 : u1, hi = up ? u1 : u0;
  if (hi < T(lu) || lo > T(ru)) return false;
  long long ua, ub;
  if (u0 >= T(lu) && u0 <= T(ru)) {
    ua = static_cast<long long>(ToLD(u0));
  } else {  // entering: the edge on A's side, moved back towards A to keep the pattern phase
    const long long edge = up ? lu : ru;
    const unsigned k = Low4(up ? T(edge) - u0 : u0 - T(edge));
    ua = up ? edge - k : edge + k;
  }
  if (u1 >= T(lu) && u1 <= T(ru)) {
    ub = static_cast<long long>(ToLD(u1));
  } else {
    const long long edge = up ? ru : lu;
    const unsigned k = Low4(up ? u1 - T(edge) : T(edge) - u1);
    ub = up ? edge + k : edge - k;
  }
  // minor coordinate v(u) = (v0 * du + (u - u0) * dv) / du
  const bool flip = du < T(0);
  const T den = flip ? -du : du;
  auto minor = [&](long long u, long long& v) {
    T num = v0 * du + (T(u) - u0) * dv;
    if (flip) num = -num;
    return RoundDiv(num, den, v);
  };
  long long va, vb;
  if (!minor(ua, va) || !minor(ub, vb)) return false;  // both off: |va - vb| <= |ua - ub|
  if ((va < tv && vb < tv) || (va > bv && vb > bv)) return false;
  if (xmaj) {
    out[0] = static_cast<int>(ua), out[1] = static_cast<int>(va);
    out[2] = static_cast<int>(ub), out[3] = static_cast<int>(vb);
  } else {
    out[0] = static_cast<int>(va), out[1] = static_cast<int>(ua);
    out[2] = static_cast<int>(vb), out[3] = static_cast<int>(ub);
  }
  return true;
}

// Whether the box spanned by two exact positions lies wholly beyond the viewport widened by
// kMargin pixels.
template <class T>
bool OutsideView(T x1, T y1, T x2, T y2) {
  const T m = kMargin, w = ViewW(), h = ViewH();
  return (x1 < -m && x2 < -m) || (x1 > w + m && x2 > w + m) || (y1 < -m && y2 < -m) ||
         (y1 > h + m && y2 > h + m);
}

Window ClipWindow() { return {-kMargin, -kMargin, ViewW() + kMargin, ViewH() + kMargin}; }

// lineW's loop over far endpoints: each parallel line is clipped on its own.
template <class T>
void FarLineW(LD x1, LD y1, LD x2, LD y2) {
  T ax, ay, bx, by;
  FromLD(x1, ax), FromLD(y1, ay), FromLD(x2, bx), FromLD(y2, by);
  LineSettingsType ls;
  GetLineSettings(ls);
  const int wd = ls.Thickness - 1;
  const bool horiz = Abs(bx - ax) > Abs(by - ay);
  const Window win = ClipWindow();
  int c[4];
  auto draw = [&](const T& px, const T& py, const T& qx, const T& qy) {
    if (ClipSegment(px, py, qx, qy, win, c)) Line(c[0], c[1], c[2], c[3]);
  };
  const bool twice = graph.writeMode != CopyPut;
  for (int o = -wd; o <= wd; ++o) {
    const T to(o);
    if (horiz) {
      draw(ax, ay + to, bx, by + to);
      if (o != 0 || twice) draw(ax, ay - to, bx, by + to);
    } else {
      draw(ax + to, ay, bx + to, by);
      if (o != 0 || twice) draw(ax - to, ay, bx + to, by);
    }
  }
}

// The pixels (x, y) of the viewport with (x-cx)^2 + (y-cy)^2 <= r^2, as runs of Bar with the
// current fill; used only when the disc is too large or too far for the platform's PieSlice.
template <class T>
void DiscSpans(LD cxl, LD cyl, LD rl) {
  T cx, cy, r;
  FromLD(cxl, cx), FromLD(cyl, cy), FromLD(rl, r);
  const long long w = ViewW(), h = ViewH();
  if (w < 0 || h < 0) return;
  if (cy - r > T(h) || cy + r < T(0)) return;
  long long y0 = 0, y1 = h;
  if (cy - r > T(0)) y0 = static_cast<long long>(ToLD(cy - r));  // then cy - r <= h, small
  if (cy + r < T(h)) y1 = static_cast<long long>(ToLD(cy + r));
  const T r2 = r * r;
  long long xm;  // the column nearest the centre
  if (cx < T(0)) xm = 0;
  else if (cx > T(w)) xm = w;
  else xm = static_cast<long long>(ToLD(cx));
  long long runL = 0, runR = -1, runY = 0;
  auto flush = [&](long long yEnd) {
    if (runR >= runL)
      Bar(static_cast<int>(runL), static_cast<int>(runY), static_cast<int>(runR),
          static_cast<int>(yEnd));
  };
  for (long long y = y0; y <= y1; ++y) {
    const T dy = T(y) - cy;
    const T rem = r2 - dy * dy;
    auto inside = [&](long long x) {
      const T d = T(x) - cx;
      return d * d <= rem;
    };
    long long l = 0, rr = -1;
    if (rem >= T(0) && inside(xm)) {
      long long a = 0, b = xm;  // first inside in [0, xm]
      while (a < b) {
        const long long m = a + (b - a) / 2;
        if (inside(m)) b = m;
        else a = m + 1;
      }
      l = a;
      a = xm, b = w;  // last inside in [xm, w]
      while (a < b) {
        const long long m = a + (b - a + 1) / 2;
        if (inside(m)) a = m;
        else b = m - 1;
      }
      rr = a;
    }
    if (l != runL || rr != runR) {
      flush(y - 1);
      runL = l, runR = rr, runY = y;
    }
  }
  flush(y1);
}

void DiscSpansAny(LD cx, LD cy, LD r) {
  if (fabsl(cx) <= kNarrow && fabsl(cy) <= kNarrow && r <= kNarrow)
    DiscSpans<i128>(cx, cy, r);
  else
    DiscSpans<Big>(cx, cy, r);
}

// PieSlice(cx, cy, 0, 360, r) in the current viewport, skipped when wholly outside it. The integer
// form takes exact values within +-kExact; the long double one is safe for any finite values
// (filled with the current fill, outlined in the drawing colour) and takes exact ones to the other.
void Disc(i64 cx, i64 cy, i64 r) {
  if (r < 0) return;
  const i64 m = kMargin;
  if (cx + r < -m || cx - r > ViewW() + m || cy + r < -m || cy - r > ViewH() + m) return;
  PieSlice(static_cast<int>(cx), static_cast<int>(cy), 0, 360, static_cast<unsigned>(r));
}

void Disc(LD cx, LD cy, LD r) {
  if (Small(cx) && Small(cy) && Small(r)) {
    Disc(i64{IntOf(cx)}, i64{IntOf(cy)}, i64{IntOf(r)});
    return;
  }
  if (!Finite(cx) || !Finite(cy) || !Finite(r) || r < 0) return;
  const LD m = kMargin;
  if (cx + r < -m || cx - r > ViewW() + m || cy + r < -m || cy - r > ViewH() + m) return;
  FillSettingsType fs;
  GetFillSettings(fs);
  if (GetColor() != fs.Color) {  // the one-pixel outline, then the inside
    SetFillStyle(SolidFill, GetColor());
    DiscSpansAny(cx, cy, r);
    SetFillStyle(fs.Pattern, fs.Color);
    if (r >= 1) DiscSpansAny(cx, cy, r - 1);
  } else {
    DiscSpansAny(cx, cy, r);
  }
}

// A coordinate far outside [lo, hi] moved to just outside it, by a multiple of kPatternPeriod.
int ClampPhase(LD v, int lo, int hi) {
  if (v >= lo && v <= hi) return IntOf(v);
  const int vm = IntOf(fmodl(v, kPatternPeriod));  // exact, in (-16, 16)
  auto mod = [](int a) { return ((a % kPatternPeriod) + kPatternPeriod) % kPatternPeriod; };
  if (v < lo) return lo - mod(lo - vm);
  return hi + mod(vm - hi);
}

// Bar or Rectangle over two transformed corners: exact integers within +-kExact as they are, far
// corners clamped.
void Box(i64 x1, i64 y1, i64 x2, i64 y2, bool filled) {
  const int c0 = static_cast<int>(x1), c1 = static_cast<int>(y1);
  const int c2 = static_cast<int>(x2), c3 = static_cast<int>(y2);
  if (filled) Bar(c0, c1, c2, c3);
  else Rectangle(c0, c1, c2, c3);
}
void Box(LD x1, LD y1, LD x2, LD y2, bool filled) {
  if (Small(x1) && Small(y1) && Small(x2) && Small(y2)) {
    Box(i64{IntOf(x1)}, i64{IntOf(y1)}, i64{IntOf(x2)}, i64{IntOf(y2)}, filled);
    return;
  }
  if (!Finite(x1) || !Finite(y1) || !Finite(x2) || !Finite(y2)) return;
  if (OutsideView(x1, y1, x2, y2)) return;
  const Window win = ClipWindow();
  Box(i64{ClampPhase(x1, win.l, win.r)}, i64{ClampPhase(y1, win.t, win.b)},
      i64{ClampPhase(x2, win.l, win.r)}, i64{ClampPhase(y2, win.t, win.b)}, filled);
}

LD VirtX(float x) {
  return RoundHalfEven((static_cast<LD>(x) - static_cast<LD>(vw.TopX)) * static_cast<LD>(vw.PixPerMMX));
}
LD VirtY(float y) {
  return RoundHalfEven((static_cast<LD>(y) - static_cast<LD>(vw.TopY)) * static_cast<LD>(vw.PixPerMMY));
}
LD RadiusPx(LD r) { return RoundHalfEven(r * static_cast<LD>(vw.PixPerMMX)); }

// True when nothing of the box spanned by two transformed points, widened by kMargin pixels (more
// than any line, pad or frame reaches beyond its points), can fall inside the work rectangle's
// viewport: drawing there would not set a pixel. Only while the graphics are open and the work
// rectangle is a valid viewport, so that the drawing's other effects are the same without it.
// The integer form takes exact pixel positions and decides as the long double one would.
bool CullActive() {
  return graph.open && VideoIsOpen() && vw.x2work >= x1work && vw.y2work >= y1work &&
         vw.x2work <= GetMaxX() && vw.y2work <= GetMaxY();
}
template <class T>
bool CullOutside(T x1, T y1, T x2, T y2) {
  return CullActive() && OutsideView<T>(x1, y1, x2, y2);
}

// fmaxl and fminl for the culling tests, inline: the greater (smaller) of two values, the other one
// where one is NaN. Which zero comes out of +0 and -0 is left open, as with those; the tests
// compare, where both are the same.
LD MaxL(LD a, LD b) { return a > b || std::isnan(b) ? a : b; }
LD MinL(LD a, LD b) { return a < b || std::isnan(b) ? a : b; }
i64 MaxL(i64 a, i64 b) { return std::max(a, b); }
i64 MinL(i64 a, i64 b) { return std::min(a, b); }

// lineW over exact integer positions within +-kExact, LineWL over any others.
void LineAt(i64 x1, i64 y1, i64 x2, i64 y2) {
  lineW(static_cast<int>(x1), static_cast<int>(y1), static_cast<int>(x2), static_cast<int>(y2));
}
void LineAt(LD x1, LD y1, LD x2, LD y2) { LineWL(x1, y1, x2, y2); }

// The primitives below over transformed positions, all exact integers within +-kExact (i64, the
// usual case) or any long double values: the same culling and the same drawing state changes.
template <class T>
void DrawLine(T x1, T y1, T x2, T y2) {
  if (!CullOutside(x1, y1, x2, y2)) {
    CoordTest();
    LineAt(x1, y1, x2, y2);
  }
  ViewportAll();  // the state drawing leaves: whole screen, current position (0, 0)
}

// A pad, frame or fill point that CullOutside puts wholly off the work rectangle makes the same
// changes of the drawing state as one drawn, and sets no pixel.
template <class T>
void DrawCircle(T px, T py, T ro, T rh, bool Fill) {
  const T rm = Fill ? ro : MaxL(ro, rh);
  const bool off = CullOutside(px - rm, py - rm, px + rm, py + rm);
  if (!off) CoordTest();
  const int c = GetColor();
  SetFillStyle(SolidFill, c);
  SetColor(c);
  if (!off) Disc(px, py, ro);
  if (!Fill) {
    SetFillStyle(SolidFill, 0);
    SetColor(0);
    if (!off) Disc(px, py, rh);
  }
  ViewportAll();
}

template <class T>
void DrawBarPin(T l, T t, T r, T b, T cx, T cy, T rh) {
  const bool off = CullOutside(MinL(MinL(l, r), cx - rh), MinL(MinL(t, b), cy - rh),
                               MaxL(MaxL(l, r), cx + rh), MaxL(MaxL(t, b), cy + rh));
  if (!off) CoordTest();
  SetFillStyle(SolidFill, GetColor());
  if (!off) Box(l, t, r, b, true);
  SetFillStyle(SolidFill, 0);
  if (!off) Disc(cx, cy, rh);
  ViewportAll();
}

template <class T>
void DrawBarDet(T a, T b, T c, T d, bool filled) {
  if (!CullOutside(MinL(a, c), MinL(b, d), MaxL(a, c), MaxL(b, d))) {
    CoordTest();
    Box(a, b, c, d, filled);
  }
  ViewportAll();
}

int ClampInt(LD v) {
  if (!(v >= -kClamp)) return -kClamp;  // also NaN
  if (v > kClamp) return kClamp;
  return IntOf(v);
}

}  // namespace

// ---- View state changes ---------------------------------------------------------------------
void SetWorkRect(uint16_t x2, uint16_t y2) { vw.x2work = x2, vw.y2work = y2; }
void SetOrigin(float x, float y) { vw.TopX = x, vw.TopY = y; }
void SetScale(float ppmmX, float ppmmY) { vw.PixPerMMX = ppmmX, vw.PixPerMMY = ppmmY; }
void SetStepGrid(float s) { vw.StepGrid = s; }
void SetVisual(bool f, bool s) { vw.VisualF = f, vw.VisualS = s; }
void SetDetFill(bool on) { vw.DetFill = on; }

// ---- Transform ------------------------------------------------------------------------------
int ph2virtX(float x) { return ClampInt(VirtX(x)); }
int ph2virtY(float y) { return ClampInt(VirtY(y)); }
long double ph2virtXL(float x) { return VirtX(x); }
long double ph2virtYL(float y) { return VirtY(y); }

void CoordTest() { SetViewPort(x1work, y1work, vw.x2work, vw.y2work, ClipOn); }
void ViewportAll() { SetViewPort(0, 0, GetMaxX(), GetMaxY(), ClipOn); }

// ---- Primitives -----------------------------------------------------------------------------
// In CopyPut mode lineW leaves out the lines that would add no pixel; in XORPut mode every line is
// drawn, as each pass changes what the one before drew:
// - at offset 0 the two lines are the same line;
// - the graphics layer draws a line of thickness t as parallel lanes across its minor axis (-1, 0,
//   +1 for 3; 0, +1 for 2), so the parallel lines at offsets o cover o-1 .. o+1 (o .. o+1): with
//   thickness 3 the lines at -2, 0 and 2 cover -3 .. 3, and those at -1 and 1 repeat lanes of
//   theirs pixel for pixel; with thickness 2 the lines at -1 and 1 cover -1 .. 2, and the one at 0
//   repeats them. That needs the layer's minor axis to be lineW's: always for a mostly horizontal
//   segment, for the other branch only when it is steeper than 45 degrees (the layer takes a
//   45-degree line as horizontal).
void lineW(int x1, int y1, int x2, int y2) {
  LineSettingsType ls;
  GetLineSettings(ls);
  const int wd = ls.Thickness - 1;
  const bool twice = graph.writeMode != CopyPut;
  const long long adx = std::llabs(static_cast<long long>(x2) - x1);
  const long long ady = std::llabs(static_cast<long long>(y2) - y1);
  const bool horizontal = adx > ady;
  const bool lanesAcross = horizontal || adx < ady;
  auto repeated = [&](int o) { return !twice && lanesAcross && wd >= 1 && (o - wd) % 2 != 0; };
  int segs[4 * 10], n = 0;  // the lines in their order, handed over in one call
  auto line = [&](int a, int b, int c, int d) {
    int* p = segs + 4 * n++;
    p[0] = a, p[1] = b, p[2] = c, p[3] = d;
  };
  for (int o = -wd; o <= wd; ++o) {
    if (horizontal) {
      if (!repeated(o)) line(x1, y1 + o, x2, y2 + o);
      if (o != 0 || twice) line(x1, y1 - o, x2, y2 + o);
    } else {
      if (!repeated(o)) line(x1 + o, y1, x2 + o, y2);
      if (o != 0 || twice) line(x1 - o, y1, x2 + o, y2);
    }
  }
  Lines(segs, n);
}

void LineWL(long double x1, long double y1, long double x2, long double y2) {
  if (Small(x1) && Small(y1) && Small(x2) && Small(y2)) {
    lineW(IntOf(x1), IntOf(y1), IntOf(x2), IntOf(y2));
    return;
  }
  if (!Finite(x1) || !Finite(y1) || !Finite(x2) || !Finite(y2)) return;
  if (OutsideView(x1, y1, x2, y2)) return;
  if (fabsl(x1) <= kNarrow && fabsl(y1) <= kNarrow && fabsl(x2) <= kNarrow && fabsl(y2) <= kNarrow)
    FarLineW<i128>(x1, y1, x2, y2);
  else
    FarLineW<Big>(x1, y1, x2, y2);
}

// Runs of exact, nearby columns go to the graphics layer's VerticalLines in one call when lineW's
// vertical segment is a single line there (width 1, CopyPut): the same lines, drawn row by row.
void VerticalLinesWL(const long double* xs, int n, long double y1, long double y2) {
  LineSettingsType ls;
  GetLineSettings(ls);
  if (ls.Thickness != NormWidth || graph.writeMode != CopyPut || !Small(y1) || !Small(y2)) {
    for (int i = 0; i < n; ++i) LineWL(xs[i], y1, xs[i], y2);
    return;
  }
  static std::vector<int> run;
  run.clear();
  auto flush = [&] {
    VerticalLines(run.data(), static_cast<int>(run.size()), IntOf(y1), IntOf(y2));
    run.clear();
  };
  for (int i = 0; i < n; ++i) {
    if (Small(xs[i])) {
      run.push_back(IntOf(xs[i]));
    } else {
      flush();
      LineWL(xs[i], y1, xs[i], y2);
    }
  }
  flush();
}

// Each primitive below takes its transformed positions as integers when they all lie within
// +-kExact (the usual case), and otherwise the long double path, which handles any value.
void Line1(float x1, float y1, float x2, float y2) {
  const LD a = VirtX(x1), b = VirtY(y1), c = VirtX(x2), d = VirtY(y2);
  i64 ia, ib, ic, id;
  if (SmallInt(a, ia) && SmallInt(b, ib) && SmallInt(c, ic) && SmallInt(d, id))
    DrawLine(ia, ib, ic, id);
  else
    DrawLine(a, b, c, d);
}

void Circle1(float x, float y, float r, bool Fill) {
  const LD px = VirtX(x), py = VirtY(y), ro = RadiusPx(r), rh = RadiusPx(dmPinHL);
  i64 ix, iy, iro, irh;
  if (SmallInt(px, ix) && SmallInt(py, iy) && SmallInt(ro, iro) && SmallInt(rh, irh))
    DrawCircle(ix, iy, iro, irh, Fill);
  else
    DrawCircle(px, py, ro, rh, Fill);
}

void BarPin(float x, float y, float s) {
  const float xl = static_cast<float>(static_cast<LD>(x) - s);
  const float yt = static_cast<float>(static_cast<LD>(y) - s);
  const float xr = static_cast<float>(static_cast<LD>(x) + s);
  const float yb = static_cast<float>(static_cast<LD>(y) + s);
  const LD l = VirtX(xl), t = VirtY(yt), r = VirtX(xr), b = VirtY(yb);
  const LD cx = VirtX(x), cy = VirtY(y), rh = RadiusPx(dmPinHL);
  i64 il, it, ir, ib, icx, icy, irh;
  if (SmallInt(l, il) && SmallInt(t, it) && SmallInt(r, ir) && SmallInt(b, ib) &&
      SmallInt(cx, icx) && SmallInt(cy, icy) && SmallInt(rh, irh))
    DrawBarPin(il, it, ir, ib, icx, icy, irh);
  else
    DrawBarPin(l, t, r, b, cx, cy, rh);
}

void BarDet(float x1, float y1, float x2, float y2, bool mode) {
  const LD a = VirtX(x1), b = VirtY(y1), c = VirtX(x2), d = VirtY(y2);
  const bool filled = mode && vw.DetFill;
  i64 ia, ib, ic, id;
  if (SmallInt(a, ia) && SmallInt(b, ib) && SmallInt(c, ic) && SmallInt(d, id))
    DrawBarDet(ia, ib, ic, id, filled);
  else
    DrawBarDet(a, b, c, d, filled);
}

void FloodPixel(float x, float y, uint8_t c) {
  const LD a = VirtX(x), b = VirtY(y);
  i64 ia = 0, ib = 0;
  const bool near = SmallInt(a, ia) && SmallInt(b, ib);  // beyond: outside the viewport, nothing to paint
  const bool off = near ? CullOutside(ia, ib, ia, ib)  // the seed and its circle off the work rectangle
                        : CullOutside(a, b, a, b);
  if (!off) CoordTest();
  SetFillStyle(HatchFill, GetMaxColor() >> 1);
  if (vw.DetFill && near && !off) FloodFill(static_cast<int>(ia), static_cast<int>(ib), c);
  SetColor(c);
  if (near && !off) Circle(static_cast<int>(ia), static_cast<int>(ib), 5);
  ViewportAll();
}

bool MouseInArea() {
  return ql.MouseX > x1work && ql.MouseX < vw.x2work && ql.MouseY > y1work &&
         ql.MouseY < vw.y2work;
}

void MouseInAreaCalc() {
  if (MouseInArea()) {
    const LD step = vw.StepGrid;
    vw.mX = static_cast<float>(static_cast<LD>(ql.MouseX - x1work) / vw.PixPerMMX + vw.TopX);
    vw.mX = static_cast<float>(RoundHalfEven(vw.mX / step) * step);
    vw.mY = static_cast<float>(static_cast<LD>(ql.MouseY - y1work) / vw.PixPerMMY + vw.TopY);
    vw.mY = static_cast<float>(RoundHalfEven(vw.mY / step) * step);
  } else {
    vw.mX = -1.0f;
  }
}
