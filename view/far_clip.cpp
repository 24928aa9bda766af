// The exact clipping of far pixel positions (see far_clip.h): wide integers, rounded division,
// segment clipping with the dash phase kept, discs as exact spans, clamped rectangle corners.
#include "view/far_clip.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "platform/graph.h"

namespace vclip {
namespace {

using i128 = __int128;
using u128 = unsigned __int128;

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

struct Window {
  int l, t, r, b;
};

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

Window ClipWindow() { return {-kMargin, -kMargin, ViewW() + kMargin, ViewH() + kMargin}; }

// lineW's loop over far endpoints in the wide integer type T.
template <class T>
void FarLineIn(LD x1, LD y1, LD x2, LD y2) {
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

// A coordinate far outside [lo, hi] moved to just outside it, by a multiple of kPatternPeriod.
int ClampPhase(LD v, int lo, int hi) {
  if (v >= lo && v <= hi) return IntOf(v);
  const int vm = IntOf(fmodl(v, kPatternPeriod));  // exact, in (-16, 16)
  auto mod = [](int a) { return ((a % kPatternPeriod) + kPatternPeriod) % kPatternPeriod; };
  if (v < lo) return lo - mod(lo - vm);
  return hi + mod(vm - hi);
}

}  // namespace

void FarLineW(LD x1, LD y1, LD x2, LD y2) {
  if (fabsl(x1) <= kNarrow && fabsl(y1) <= kNarrow && fabsl(x2) <= kNarrow && fabsl(y2) <= kNarrow)
    FarLineIn<i128>(x1, y1, x2, y2);
  else
    FarLineIn<Big>(x1, y1, x2, y2);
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

}  // namespace vclip
