// The rasterizers of the graphics library: lines and rectangles (line style, thickness, write
// mode), circles and arcs, and the filled areas (bar, pie slice, flood fill).
//
// Every rasterizer clips once against the clip box and then walks only the pixels inside it, so a
// coordinate far off the screen costs nothing. Lines are clipped analytically: the first and last
// visible step of the Bresenham walk are computed, so a clipped line sets exactly the pixels the
// whole line would set inside the box, with its line-style phase.
#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <numbers>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/graph.h"
#include "platform/machine.h"

using graph_internal::ClipBox;
using graph_internal::Saturate;

namespace {
using i64 = int64_t;
using i128 = __int128;

constexpr i64 kLimit = i64{1} << 62;
i64 ClampI(i128 v) { return v < -kLimit ? -kLimit : v > kLimit ? kLimit : static_cast<i64>(v); }
i64 Abs(i64 v) { return v < 0 ? -v : v; }

i128 FloorDiv(i128 a, i128 b) {  // b > 0
  i128 q = a / b;
  if (a % b != 0 && a < 0) --q;
  return q;
}
i128 CeilDiv(i128 a, i128 b) { return -FloorDiv(-a, b); }
i64 CeilDiv64(i64 a, i64 b) {  // b > 0
  const i64 q = a / b;
  return a % b != 0 && a > 0 ? q + 1 : q;
}

bool Empty(const ClipBox& c) { return c.x1 > c.x2 || c.y1 > c.y2; }

// ---- Pens and fill patterns --------------------------------------------------------------------

struct Pen {
  uint8_t color;
  uint16_t pattern;  // bit 15 is the first pixel of a line
  bool xorMode;
};

uint16_t StylePattern() {
  switch (graph.line.LineStyle) {
    case DottedLn: return 0xCCCC;
    case CenterLn: return 0xF878;
    case DashedLn: return 0xF8F8;
    case UserBitLn: return static_cast<uint16_t>(graph.line.Pattern);
    default: return 0xFFFF;
  }
}

// Inline, so that the pen is built field by field where it is used: returned as one register it
// would be put together in memory a byte and a word at a time and read back whole, which stalls
// the load.
[[gnu::always_inline]] inline Pen CurrentPen() {
  return Pen{static_cast<uint8_t>(graph.color), StylePattern(), graph.writeMode == XORPut};
}
Pen SolidCopyPen() { return Pen{static_cast<uint8_t>(graph.color), 0xFFFF, false}; }

// Offsets of the parallel lines across the minor axis: thickness 1 one line, 2 two lines (the
// line and its neighbour on the positive side), 3 three lines (-1, 0, +1).
void Offsets(int& lo, int& hi) {
  lo = graph.line.Thickness == 3 ? -1 : 0;
  hi = graph.line.Thickness >= 2 ? 1 : 0;
}

// 8 x 8 fill patterns, one byte a row, bit 7 the leftmost pixel; aligned to the screen origin.
constexpr uint8_t kFillPatterns[12][8] = {
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},  // EmptyFill
    {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},  // SolidFill
    {0xFF, 0xFF, 0x00, 0x00, 0xFF, 0xFF, 0x00, 0x00},  // LineFill
    {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80},  // LtSlashFill
    {0x03, 0x06, 0x0C, 0x18, 0x30, 0x60, 0xC0, 0x81},  // SlashFill
    {0xC0, 0x60, 0x30, 0x18, 0x0C, 0x06, 0x03, 0x81},  // BkSlashFill
    {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01},  // LtBkSlashFill
    {0xFF, 0x88, 0x88, 0x88, 0xFF, 0x88, 0x88, 0x88},  // HatchFill
    {0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81},  // XHatchFill
    {0xCC, 0x33, 0xCC, 0x33, 0xCC, 0x33, 0xCC, 0x33},  // InterleaveFill
    {0x80, 0x00, 0x08, 0x00, 0x80, 0x00, 0x08, 0x00},  // WideDotFill
    {0x88, 0x00, 0x22, 0x00, 0x88, 0x00, 0x22, 0x00},  // CloseDotFill
};

const uint8_t* FillPattern() {
  const int p = graph.fill.Pattern;
  return p >= EmptyFill && p <= CloseDotFill ? kFillPatterns[p] : graph.userFill;
}

// n >= 1 bytes of colour c; short runs (pads, text-sized spans) with two overlapping stores.
inline void Put(uint8_t* p, uint8_t c, i64 n) {
  if (n > 16) {
    std::memset(p, c, static_cast<size_t>(n));
    return;
  }
  const uint64_t v8 = 0x0101010101010101ull * c;
  if (n >= 8) {
    std::memcpy(p, &v8, 8), std::memcpy(p + n - 8, &v8, 8);
  } else if (n >= 4) {
    const auto v4 = static_cast<uint32_t>(v8);
    std::memcpy(p, &v4, 4), std::memcpy(p + n - 4, &v4, 4);
  } else {
    p[0] = c, p[n - 1] = c, p[n / 2] = c;
  }
}

// kByteMask[b]: byte k is 0xFF where bit 7 - k of b is set (a pattern row, leftmost pixel first
// in memory order).
constexpr auto kByteMask = [] {
  std::array<uint64_t, 256> t{};
  for (unsigned b = 0; b < 256; ++b)
    for (unsigned k = 0; k < 8; ++k)
      if (b & (0x80u >> k)) t[b] |= uint64_t{0xFF} << (8 * k);
  return t;
}();

// One span of a filled area, already clipped: pattern 1-bits in the fill colour, 0-bits colour 0.
void FillSpan(uint8_t* fb, const uint8_t* pat, uint8_t col, i64 y, i64 xa, i64 xb) {
  const unsigned bits = pat[y & 7];
  uint8_t* p = fb + y * kVideoW + xa;
  const i64 n = xb - xa + 1;
  if (bits == 0xFF || bits == 0) {
    Put(p, bits ? col : 0, n);
    return;
  }
  // The eight pixels from a column whose position is a multiple of 8, in memory order; those from
  // column x on are the same eight turned by x & 7.
  const uint64_t v0 = kByteMask[bits] & (0x0101010101010101ull * col);
  auto from = [v0](i64 x) { return std::rotr(v0, static_cast<int>(8 * (x & 7))); };
  const uint64_t v = from(xa);
  if (n < 8) {
    for (i64 i = 0; i < n; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
    return;
  }
  if (n < 16) {
    const uint64_t t = from(xb - 7);
    std::memcpy(p, &v, 8), std::memcpy(p + n - 8, &t, 8);
    return;
  }
  const uint64_t head[2] = {v, v}, t = from(xb - 15), tail[2] = {t, t};
  for (i64 i = 0; i + 16 < n; i += 16) std::memcpy(p + i, head, 16);
  std::memcpy(p + n - 16, tail, 16);
}

// ---- Lines -------------------------------------------------------------------------------------

// The walk itself, over `lanes` parallel copies laneStep apart (all inside the clip box). The error
// term e is kept biased below zero: the minor axis moves when it reaches 0.
template <bool Xor, bool Solid, int Lanes>
void Walk(uint8_t* fb, i64 off, i64 laneStep, i64 stepMajor, i64 stepMinor, i64 count, i64 e,
          i64 twoM, i64 twoN, unsigned pat, uint8_t col) {
  for (i64 k = 0; k < count; ++k) {
    if (Solid || (pat & 0x8000u)) {
      for (int l = 0; l < Lanes; ++l) {
        if (Xor) fb[off + l * laneStep] ^= col;
        else fb[off + l * laneStep] = col;
      }
    }
    if (!Solid) pat = ((pat << 1) | (pat >> 15)) & 0xFFFF;
    e += twoM;
    const i64 carry = ~(e >> 63);  // all ones when the minor axis moves
    e -= twoN & carry;
    off += stepMajor + (stepMinor & carry);
  }
}

// Horizontal, vertical and diagonal lines: the same step every time.
template <bool Xor, bool Solid, int Lanes>
void WalkStraight(uint8_t* fb, i64 off, i64 laneStep, i64 step, i64 count, unsigned pat, uint8_t col) {
  for (i64 k = 0; k < count; ++k, off += step) {
    if (Solid || (pat & 0x8000u)) {
      for (int l = 0; l < Lanes; ++l) {
        if (Xor) fb[off + l * laneStep] ^= col;
        else fb[off + l * laneStep] = col;
      }
    }
    if (!Solid) pat = ((pat << 1) | (pat >> 15)) & 0xFFFF;
  }
}

template <bool Xor, bool Solid>
void WalkLanes(int lanes, uint8_t* fb, i64 off, i64 laneStep, i64 stepMajor, i64 stepMinor,
               i64 count, i64 e, i64 twoM, i64 twoN, unsigned pat, uint8_t col) {
  if (twoM == 0 || twoM == twoN) {
    const i64 step = stepMajor + (twoM ? stepMinor : 0);
    switch (lanes) {
      case 3: return WalkStraight<Xor, Solid, 3>(fb, off, laneStep, step, count, pat, col);
      case 2: return WalkStraight<Xor, Solid, 2>(fb, off, laneStep, step, count, pat, col);
      default: return WalkStraight<Xor, Solid, 1>(fb, off, laneStep, step, count, pat, col);
    }
  }
  switch (lanes) {
    case 3: return Walk<Xor, Solid, 3>(fb, off, laneStep, stepMajor, stepMinor, count, e, twoM, twoN, pat, col);
    case 2: return Walk<Xor, Solid, 2>(fb, off, laneStep, stepMajor, stepMinor, count, e, twoM, twoN, pat, col);
    default: return Walk<Xor, Solid, 1>(fb, off, laneStep, stepMajor, stepMinor, count, e, twoM, twoN, pat, col);
  }
}

// One line of one pixel width from (x1, y1) to (x2, y2), absolute coordinates. Step i of the walk
// along the major axis (0 .. n) moves the minor axis by floor((2 i m + n) / 2n), m and n the minor
// and major extents; the pattern bit of step i is bit 15 - ((i + phase) mod 16). With lanes > 1
// the copies shifted by 1 .. lanes-1 across the minor axis are drawn in the same walk; the caller
// makes sure they all lie inside the clip box.
void RawLine(i64 x1, i64 y1, i64 x2, i64 y2, const ClipBox& c, const Pen& pen, unsigned phase,
             int lanes = 1) {
  if (Empty(c)) return;
  const i64 dx = x2 - x1, dy = y2 - y1;
  const bool xMajor = Abs(dx) >= Abs(dy);
  const i64 n = xMajor ? Abs(dx) : Abs(dy), m = xMajor ? Abs(dy) : Abs(dx);
  const i64 u1 = xMajor ? x1 : y1, v1 = xMajor ? y1 : x1;
  const int su = (xMajor ? dx : dy) < 0 ? -1 : 1, sv = (xMajor ? dy : dx) < 0 ? -1 : 1;
  const i64 ulo = xMajor ? c.x1 : c.y1, uhi = xMajor ? c.x2 : c.y2;
  const i64 vlo = xMajor ? c.y1 : c.x1, vhi = xMajor ? c.y2 : c.x2;
  // Steps inside the box along the major axis ...
  i64 ia = 0, ib = n;
  if (su > 0) {
    ia = std::max(ia, ulo - u1), ib = std::min(ib, uhi - u1);
  } else {
    ia = std::max(ia, u1 - uhi), ib = std::min(ib, u1 - ulo);
  }
  // ... and along the minor axis, where the minor offset q(i) must lie in qlo .. qhi.
  const i64 qlo = sv > 0 ? vlo - v1 : v1 - vhi, qhi = sv > 0 ? vhi - v1 : v1 - vlo;
  if (qhi < 0 || qlo > m) return;
  // Small extents (every line on the screen) stay in 64 bits; far-off ones need 128.
  const i64 kSmall = i64{1} << 30;
  const bool small = n < kSmall && Abs(qlo) < kSmall && Abs(qhi) < kSmall;
  if (m > 0 && (qlo > 0 || qhi < m)) {
    if (small) {
      ia = std::max(ia, CeilDiv64(n * (2 * qlo - 1), 2 * m));
      ib = std::min(ib, CeilDiv64(n * (2 * qhi + 1), 2 * m) - 1);
    } else {
      const i128 wn = n, wm = m;
      ia = std::max(ia, ClampI(CeilDiv(wn * (2 * static_cast<i128>(qlo) - 1), 2 * wm)));
      ib = std::min(ib, ClampI(CeilDiv(wn * (2 * static_cast<i128>(qhi) + 1), 2 * wm) - 1));
    }
  }
  if (ia > ib) return;
  const i64 twoN = n == 0 ? 1 : 2 * n, twoM = 2 * m;
  i64 q = 0, err = n;
  if (ia > 0) {
    if (n < kSmall) {
      const i64 num = 2 * ia * m + n;
      q = num / twoN, err = num % twoN;
    } else {
      const i128 num = static_cast<i128>(2) * ia * m + n;
      q = static_cast<i64>(num / twoN), err = static_cast<i64>(num % twoN);
    }
  } else if (n == 0) {
    err = 0;
  }
  const i64 u = u1 + su * ia, v = v1 + sv * q;
  const i64 x = xMajor ? u : v, y = xMajor ? v : u;
  const i64 count = ib - ia + 1;
  const i64 laneStep = xMajor ? kVideoW : 1;
  uint8_t* fb = graph_internal::Frame();
  const bool solid = pen.pattern == 0xFFFF;
  if (m == 0 && xMajor && solid && !pen.xorMode) {  // horizontal runs
    const i64 left = y * kVideoW + std::min(x, x + su * (count - 1));
    for (int l = 0; l < lanes; ++l) std::memset(fb + left + l * laneStep, pen.color, static_cast<size_t>(count));
    return;
  }
  const i64 off = y * kVideoW + x;
  const i64 stepMajor = xMajor ? su : su * kVideoW, stepMinor = xMajor ? sv * kVideoW : sv;
  const unsigned rot = (static_cast<unsigned>(ia) + phase) & 15;
  const unsigned pat = ((pen.pattern << rot) | (pen.pattern >> (16 - rot))) & 0xFFFF;
  const i64 e = err - twoN;
  if (pen.xorMode) {
    if (solid) WalkLanes<true, true>(lanes, fb, off, laneStep, stepMajor, stepMinor, count, e, twoM, twoN, pat, pen.color);
    else WalkLanes<true, false>(lanes, fb, off, laneStep, stepMajor, stepMinor, count, e, twoM, twoN, pat, pen.color);
  } else {
    if (solid) WalkLanes<false, true>(lanes, fb, off, laneStep, stepMajor, stepMinor, count, e, twoM, twoN, pat, pen.color);
    else WalkLanes<false, false>(lanes, fb, off, laneStep, stepMajor, stepMinor, count, e, twoM, twoN, pat, pen.color);
  }
}

// A line with the current thickness: parallel one-pixel lines offset across the minor axis, each
// pixel set once. When all of them lie inside the clip box they share one walk.
void ThickLine(i64 x1, i64 y1, i64 x2, i64 y2, const Pen& pen, const ClipBox& c) {
  const bool xMajor = Abs(x2 - x1) >= Abs(y2 - y1);
  int lo, hi;
  Offsets(lo, hi);
  const i64 ox = xMajor ? 0 : 1, oy = xMajor ? 1 : 0;
  if (std::min(x1, x2) + ox * lo >= c.x1 && std::max(x1, x2) + ox * hi <= c.x2 &&
      std::min(y1, y2) + oy * lo >= c.y1 && std::max(y1, y2) + oy * hi <= c.y2) {
    RawLine(x1 + ox * lo, y1 + oy * lo, x2 + ox * lo, y2 + oy * lo, c, pen, 0, hi - lo + 1);
    return;
  }
  for (int o = lo; o <= hi; ++o) RawLine(x1 + ox * o, y1 + oy * o, x2 + ox * o, y2 + oy * o, c, pen, 0);
}

void ThickLine(i64 x1, i64 y1, i64 x2, i64 y2, const Pen& pen) {
  ThickLine(x1, y1, x2, y2, pen, graph_internal::Clip());
}

i64 AbsX(i64 x) { return graph.view.x1 + x; }
i64 AbsY(i64 y) { return graph.view.y1 + y; }

void LineVp(i64 x1, i64 y1, i64 x2, i64 y2) {
  if (!graph_internal::Drawable()) return;
  ThickLine(AbsX(x1), AbsY(y1), AbsX(x2), AbsY(y2), CurrentPen());
  VideoTouch();
}

// ---- Circles -----------------------------------------------------------------------------------

i64 ISqrt(i128 v) {  // v >= 0
  i64 s = v < (static_cast<i128>(1) << 52) ? static_cast<i64>(std::sqrt(static_cast<double>(v)))
                                           : static_cast<i64>(std::sqrt(static_cast<long double>(v)));
  while (static_cast<i128>(s) * s > v) --s;
  while (static_cast<i128>(s + 1) * (s + 1) <= v) ++s;
  return s;
}

// The midpoint circle of radius r >= 1 about the origin, row by row. In the octant 0 <= x <= y
// the walk keeps, for column x, the largest y with x^2 + y^2 - y <= r^2 - 1; xe is the last
// column of that octant. The other octants are its mirror images.
struct Ring {
  i128 r2m1;
  i64 xe;
  explicit Ring(i64 r)
      : r2m1(static_cast<i128>(r) * r - 1), xe((ISqrt(8 * static_cast<i128>(r) * r - 7) + 1) / 4) {}
  i64 Height(i64 x) const {  // the octant's y at column x
    const i128 t = r2m1 - static_cast<i128>(x) * x;
    return t < 0 ? -1 : (ISqrt(4 * t + 1) + 1) / 2;
  }
  i64 LastColumn(i64 d) const {  // the last octant column whose y reaches row d >= 1
    const i128 v = r2m1 - static_cast<i128>(d) * d + d;
    return v < 0 ? -1 : ISqrt(v);
  }
  // Row d (0 <= d <= r), right half: the outline's columns lo .. hi.
  void Row(i64 d, i64& lo, i64& hi) const {
    if (d > xe) {
      lo = LastColumn(d + 1) + 1, hi = LastColumn(d);
    } else if (d == xe && Height(d) == xe) {
      lo = LastColumn(d + 1) + 1, hi = xe;
    } else {
      lo = hi = Height(d);
    }
  }
  i64 HalfWidth(i64 d) const { return d > xe ? LastColumn(d) : Height(d); }
};

// The rows of a radius, tabled for the radii drawn lately (pads come in a few sizes); lo, hi and
// half as Ring::Row and Ring::HalfWidth give them.
struct Rows {
  i64 r = -1;
  std::vector<int32_t> lo, hi, half;
  void Get(i64 d, i64& l, i64& h) const { l = lo[static_cast<size_t>(d)], h = hi[static_cast<size_t>(d)]; }
  i64 Half(i64 d) const { return half[static_cast<size_t>(d)]; }
};

const Rows* TabledRows(i64 r) {
  constexpr i64 kMaxTabled = 4096;
  constexpr int kTables = 4;
  static Rows tables[kTables];
  static int next = 0;
  if (r < 1 || r > kMaxTabled) return nullptr;
  for (const Rows& t : tables)
    if (t.r == r) return &t;
  Rows& t = tables[next];
  next = (next + 1) % kTables;
  const Ring ring(r);
  t.r = r;
  t.lo.resize(static_cast<size_t>(r) + 1), t.hi.resize(static_cast<size_t>(r) + 1), t.half.resize(static_cast<size_t>(r) + 1);
  for (i64 d = 0; d <= r; ++d) {
    i64 l, h;
    ring.Row(d, l, h);
    const auto k = static_cast<size_t>(d);
    t.lo[k] = static_cast<int32_t>(l), t.hi[k] = static_cast<int32_t>(h);
    t.half[k] = static_cast<int32_t>(ring.HalfWidth(d));
  }
  return &t;
}

// A range of angles, degrees counter-clockwise from +x (screen y grows downwards).
struct Sector {
  bool full = true;
  double start = 0, span = 360;
  Sector(int from, int to) {
    const i64 d = static_cast<i64>(to) - from;
    if (d >= 360 || d <= -360) return;
    full = false;
    start = static_cast<double>(((from % 360) + 360) % 360);
    span = static_cast<double>(((d % 360) + 360) % 360);
  }
  // Does the pixel at (px, -m) from the centre (m upwards) lie in the range?
  bool In(i64 px, i64 m) const {
    if (full || (px == 0 && m == 0)) return true;
    double phi = std::atan2(static_cast<double>(m), static_cast<double>(px)) * (180.0 / std::numbers::pi);
    if (phi < 0) phi += 360;
    double rel = phi - start;
    if (rel < 0) rel += 360;
    return rel <= span + 1e-9 || rel >= 360 - 1e-9;
  }
};

void Plot(uint8_t* fb, const ClipBox& c, const Sector& sec, i64 cx, i64 cy, i64 y, i64 xa, i64 xb,
          uint8_t col) {
  xa = std::max(xa, c.x1), xb = std::min(xb, c.x2);
  if (xa > xb) return;
  if (sec.full) {
    Put(fb + y * kVideoW + xa, col, xb - xa + 1);
    return;
  }
  for (i64 x = xa; x <= xb; ++x)
    if (sec.In(x - cx, cy - y)) fb[y * kVideoW + x] = col;
}

// The outline of radius r about (cx, cy), absolute, in colour col, restricted to the sector.
void Outline(i64 cx, i64 cy, i64 r, const Sector& sec, uint8_t col) {
  const ClipBox c = graph_internal::Clip();
  if (r < 0 || Empty(c)) return;
  uint8_t* fb = graph_internal::Frame();
  const i64 ya = std::max(c.y1, cy - r), yb = std::min(c.y2, cy + r);
  if (r == 0) {
    if (ya <= yb) Plot(fb, c, sec, cx, cy, cy, cx, cx, col);
    return;
  }
  const Rows* table = TabledRows(r);
  const Ring ring(table ? 1 : r);
  for (i64 y = ya; y <= yb; ++y) {
    i64 lo, hi;
    if (table) table->Get(Abs(y - cy), lo, hi);
    else ring.Row(Abs(y - cy), lo, hi);
    if (lo == 0) {
      Plot(fb, c, sec, cx, cy, y, cx - hi, cx + hi, col);
    } else {
      Plot(fb, c, sec, cx, cy, y, cx + lo, cx + hi, col);
      Plot(fb, c, sec, cx, cy, y, cx - hi, cx - lo, col);
    }
  }
}

// An outline with the current thickness: radii r, r+1 (thickness 2) or r-1 .. r+1 (thickness 3).
void ThickOutline(i64 cx, i64 cy, i64 r, const Sector& sec, uint8_t col) {
  int lo, hi;
  Offsets(lo, hi);
  for (int o = lo; o <= hi; ++o) Outline(cx, cy, r + o, sec, col);
}

// The pixels of row m (upwards from the centre) between px = -w .. w that lie in the sector, as
// spans. The angle is monotonic along a row off the centre row, so the inside only changes next to
// where the two boundary rays cross the row, and at the centre column.
template <class F>
void SectorRow(const Sector& sec, i64 m, i64 w, F&& span) {
  i64 br[16];
  int nb = 0;
  auto add = [&](i64 v) { br[nb++] = std::clamp(v, -w, w + 1); };
  add(-w), add(w + 1), add(-1), add(0), add(1), add(2);
  for (const double deg : {sec.start, sec.start + sec.span}) {
    const double t = deg * (std::numbers::pi / 180.0), sn = std::sin(t);
    if (sn * static_cast<double>(m) <= 0) continue;
    const double at = std::clamp(static_cast<double>(m) * std::cos(t) / sn,
                                 static_cast<double>(-w - 4), static_cast<double>(w + 4));
    const i64 f = static_cast<i64>(std::floor(at));
    add(f - 1), add(f), add(f + 1), add(f + 2);
  }
  std::sort(br, br + nb);
  nb = static_cast<int>(std::unique(br, br + nb) - br);
  i64 open = 0;
  bool inside = false;
  for (int k = 0; k + 1 < nb; ++k) {
    const bool in = sec.In(br[k], m);
    if (in && !inside) open = br[k];
    if (!in && inside) span(open, br[k] - 1);
    inside = in;
  }
  if (inside) span(open, w);
}

}  // namespace

// ---- Lines -------------------------------------------------------------------------------------

void Line(int x1, int y1, int x2, int y2) { LineVp(x1, y1, x2, y2); }

void Lines(const int* segs, int n) {
  if (n <= 0 || !graph_internal::Drawable()) return;
  const Pen pen = CurrentPen();
  const ClipBox c = graph_internal::Clip();
  for (int i = 0; i < n; ++i, segs += 4)
    ThickLine(AbsX(segs[0]), AbsY(segs[1]), AbsX(segs[2]), AbsY(segs[3]), pen, c);
  VideoTouch();
}

void VerticalLines(const int* xs, int n, int y1, int y2) {
  if (n <= 0 || !graph_internal::Drawable()) return;
  if (graph.line.Thickness != NormWidth || graph.writeMode != CopyPut || StylePattern() != 0xFFFF) {
    for (int i = 0; i < n; ++i) LineVp(xs[i], y1, xs[i], y2);
    return;
  }
  const ClipBox c = graph_internal::Clip();
  const i64 ya = std::max(c.y1, AbsY(std::min(y1, y2))), yb = std::min(c.y2, AbsY(std::max(y1, y2)));
  static std::vector<i64> cols;  // kept between calls: no allocation per grid
  cols.clear();
  for (int i = 0; i < n; ++i) {
    const i64 x = AbsX(xs[i]);
    if (x >= c.x1 && x <= c.x2) cols.push_back(x);
  }
  uint8_t* fb = graph_internal::Frame();
  const auto col = static_cast<uint8_t>(graph.color);
  if (cols.empty() || ya > yb) return VideoTouch();
#if defined(__SSE2__)
  // Many columns close together (a fine grid): every row gets the same bytes, so a row's stretch
  // from the first column to the last goes 16 pixels at a time, the line pixels set through a
  // mask and the others written back as they were.
  const auto [lo, hi] = std::minmax_element(cols.begin(), cols.end());
  const i64 x0 = *lo, span = *hi - *lo + 1;
  if (span >= 16 && static_cast<i64>(cols.size()) * 8 >= span) {
    static std::vector<uint8_t> mask;
    mask.assign(static_cast<size_t>(span), 0);
    for (const i64 x : cols) mask[static_cast<size_t>(x - x0)] = 0xFF;
    // chunks at 0, 16, ... and the last one ending at the last column, overlapping the one before
    static std::vector<uint8_t> keep, put;  // per chunk: the mask and the line pixels in it
    keep.clear(), put.clear();
    auto chunk = [&](i64 o) {
      for (i64 b = 0; b < 16; ++b) {
        const uint8_t m = mask[static_cast<size_t>(o + b)];
        keep.push_back(m), put.push_back(m & col);
      }
    };
    for (i64 o = 0; o + 16 < span; o += 16) chunk(o);
    chunk(span - 16);
    const size_t nc = keep.size() / 16;
    auto blend = [&](uint8_t* at, size_t k) {
      const __m128i m = _mm_loadu_si128(reinterpret_cast<const __m128i*>(keep.data() + 16 * k));
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(put.data() + 16 * k));
      __m128i* q = reinterpret_cast<__m128i*>(at);
      _mm_storeu_si128(q, _mm_or_si128(_mm_andnot_si128(m, _mm_loadu_si128(q)), v));
    };
    for (i64 y = ya; y <= yb; ++y) {
      uint8_t* row = fb + y * kVideoW + x0;
      for (size_t k = 0; k + 1 < nc; ++k) blend(row + 16 * k, k);
      blend(row + span - 16, nc - 1);
    }
    return VideoTouch();
  }
#endif
  for (i64 y = ya; y <= yb; ++y) {
    uint8_t* row = fb + y * kVideoW;
    for (const i64 x : cols) row[x] = col;
  }
  VideoTouch();
}

void LineTo(int x, int y) {
  LineVp(graph.cpX, graph.cpY, x, y);
  graph.cpX = x, graph.cpY = y;
}

void LineRel(int dx, int dy) {
  const i64 x = static_cast<i64>(graph.cpX) + dx, y = static_cast<i64>(graph.cpY) + dy;
  LineVp(graph.cpX, graph.cpY, x, y);
  graph.cpX = Saturate(x), graph.cpY = Saturate(y);
}

// The outline as disjoint horizontal bands (top and bottom, full width) and vertical bands (the
// sides between them), so that in XOR mode every pixel changes once; the pattern runs along each
// side from the corner.
void Rectangle(int x1, int y1, int x2, int y2) {
  if (!graph_internal::Drawable()) return;
  const ClipBox c = graph_internal::Clip();
  const Pen pen = CurrentPen();
  i64 l = AbsX(std::min(x1, x2)), r = AbsX(std::max(x1, x2));
  i64 t = AbsY(std::min(y1, y2)), b = AbsY(std::max(y1, y2));
  int lo, hi;
  Offsets(lo, hi);
  const unsigned ph = static_cast<unsigned>(lo) & 15;
  for (i64 y = t + lo; y <= t + hi; ++y) RawLine(l + lo, y, r + hi, y, c, pen, ph);
  for (i64 y = std::max(b + lo, t + hi + 1); y <= b + hi; ++y) RawLine(l + lo, y, r + hi, y, c, pen, ph);
  const i64 ya = t + hi + 1, yb = b + lo - 1;
  if (ya > yb) return VideoTouch();
  const unsigned pv = static_cast<unsigned>(hi + 1) & 15;
  for (i64 x = l + lo; x <= l + hi; ++x) RawLine(x, ya, x, yb, c, pen, pv);
  for (i64 x = std::max(r + lo, l + hi + 1); x <= r + hi; ++x) RawLine(x, ya, x, yb, c, pen, pv);
  VideoTouch();
}

void Circle(int x, int y, unsigned r) {
  if (!graph_internal::Drawable()) return;
  ThickOutline(AbsX(x), AbsY(y), r, Sector(0, 360), static_cast<uint8_t>(graph.color));
  VideoTouch();
}

void Arc(int x, int y, int startAngle, int endAngle, unsigned r) {
  if (!graph_internal::Drawable()) return;
  ThickOutline(AbsX(x), AbsY(y), r, Sector(startAngle, endAngle), static_cast<uint8_t>(graph.color));
  VideoTouch();
}

// ---- Areas -------------------------------------------------------------------------------------

void Bar(int x1, int y1, int x2, int y2) {
  if (!graph_internal::Drawable()) return;
  const ClipBox c = graph_internal::Clip();
  const i64 xa = std::max(c.x1, AbsX(std::min(x1, x2))), xb = std::min(c.x2, AbsX(std::max(x1, x2)));
  const i64 ya = std::max(c.y1, AbsY(std::min(y1, y2))), yb = std::min(c.y2, AbsY(std::max(y1, y2)));
  if (xa > xb || ya > yb) return;
  uint8_t* fb = graph_internal::Frame();
  const uint8_t* pat = FillPattern();
  const auto col = static_cast<uint8_t>(graph.fill.Color);
  for (i64 y = ya; y <= yb; ++y) FillSpan(fb, pat, col, y, xa, xb);
  VideoTouch();
}

// The sector of the disc filled with the fill style, then outlined in the drawing colour: the
// arc, and for a partial sector the two radii.
void PieSlice(int x, int y, int startAngle, int endAngle, unsigned r) {
  if (!graph_internal::Drawable()) return;
  const ClipBox c = graph_internal::Clip();
  const i64 cx = AbsX(x), cy = AbsY(y), rr = r;
  const Sector sec(startAngle, endAngle);
  const i64 ya = std::max(c.y1, cy - rr), yb = std::min(c.y2, cy + rr);
  uint8_t* fb = graph_internal::Frame();
  const uint8_t* pat = FillPattern();
  const auto fcol = static_cast<uint8_t>(graph.fill.Color);
  const auto col = static_cast<uint8_t>(graph.color);
  if (rr == 0 && sec.full && graph.line.Thickness == NormWidth) {
    // A dot: the one pixel of the fill, then of the outline over it.
    if (ya <= yb && cx >= c.x1 && cx <= c.x2) fb[cy * kVideoW + cx] = col;
    return VideoTouch();
  }
  const Rows* table = TabledRows(rr);
  if (sec.full && table && graph.line.Thickness == NormWidth) {
    // The common pad: per row the outline's two ends in the drawing colour, the fill between;
    // a solid fill in the drawing colour is one span a row.
    const bool solid = graph.fill.Pattern == SolidFill;
    const bool oneSpan = solid && fcol == col;
    for (i64 yy = ya; yy <= yb && c.x1 <= c.x2; ++yy) {
      i64 lo, hi;
      table->Get(Abs(yy - cy), lo, hi);
      uint8_t* row = fb + yy * kVideoW;
      auto put = [&](i64 a, i64 b, uint8_t k) {
        a = std::max(c.x1, cx + a), b = std::min(c.x2, cx + b);
        if (a <= b) Put(row + a, k, b - a + 1);
      };
      if (lo == 0 || oneSpan) {
        put(-hi, hi, col);
        continue;
      }
      put(-hi, -lo, col);
      if (solid) {
        put(1 - lo, lo - 1, fcol);
      } else {
        const i64 a = std::max(c.x1, cx - lo + 1), b = std::min(c.x2, cx + lo - 1);
        if (a <= b) FillSpan(fb, pat, fcol, yy, a, b);
      }
      put(lo, hi, col);
    }
    return VideoTouch();
  }
  const Ring ring(table || rr == 0 ? 1 : rr);
  for (i64 yy = ya; yy <= yb && c.x1 <= c.x2; ++yy) {
    const i64 d = Abs(yy - cy);
    const i64 w = rr == 0 ? 0 : table ? table->Half(d) : ring.HalfWidth(d);
    auto span = [&](i64 a, i64 b) {
      a = std::max(c.x1, cx + a), b = std::min(c.x2, cx + b);
      if (a <= b) FillSpan(fb, pat, fcol, yy, a, b);
    };
    if (sec.full) span(-w, w);
    else SectorRow(sec, cy - yy, w, span);
  }
  ThickOutline(cx, cy, rr, sec, col);
  if (!sec.full) {
    for (const double deg : {sec.start, sec.start + sec.span}) {
      const double t = deg * (std::numbers::pi / 180.0);
      const i64 ex = cx + std::llround(static_cast<double>(rr) * std::cos(t));
      const i64 ey = cy - std::llround(static_cast<double>(rr) * std::sin(t));
      ThickLine(cx, cy, ex, ey, SolidCopyPen());
    }
  }
  VideoTouch();
}

// The region 4-connected to the seed whose pixels are not the border colour, inside the clip box.
// The search works on bit rows: per row of the clip box a bit for each pixel that is open (not the
// border colour and not reached yet), built from the frame when the search first touches the row.
// A run is found and closed 64 pixels at a time and painted at once, and every open stretch of the
// rows above and below it becomes a seed. Painting a run writes only its own row, which was built
// before the run was found; the search never reads the frame of a built row again, so the fill
// pattern cannot feed back into it, even where it paints the border colour.
namespace {

#if defined(__SSE2__)
// Bit b set where q[b] is not the border colour, b = 0 .. 63.
inline uint64_t OpenBits64(const uint8_t* q, __m128i border) {
  auto eq = [&](int b) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q + b));
    return static_cast<uint64_t>(static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, border))));
  };
  return ~(eq(0) | (eq(16) << 16) | (eq(32) << 32) | (eq(48) << 48));
}
#else
inline uint64_t OpenBits64(const uint8_t* q, uint8_t bc) {
  uint64_t m = 0;
  for (int b = 0; b < 64; b += 8) {
    uint64_t v;
    std::memcpy(&v, q + b, 8);
    // bytes equal to the border become 0x80 in e, then one bit each
    const uint64_t x = v ^ (0x0101010101010101ull * bc);
    const uint64_t e = ~(((x & 0x7F7F7F7F7F7F7F7Full) + 0x7F7F7F7F7F7F7F7Full) | x | 0x7F7F7F7F7F7F7F7Full);
    const uint64_t packed = ((e >> 7) * 0x0102040810204080ull) >> 56;
    m |= (~packed & 0xFFull) << b;
  }
  return m;
}
#endif

struct FloodRows {
  i64 x0 = 0, y0 = 0, w = 0, h = 0;
  size_t words = 0;
  std::vector<uint64_t> bits;  // h rows of `words` words, bit b of word k = column x0 + 64 k + b
  // 0 not yet, 1 built, 2 built and every pixel of it still open, 3 built and none left open
  std::vector<uint8_t> built;
  uint64_t lastMask = 0;       // the columns of the last word that lie in the clip box

  uint64_t* Row(i64 r) { return bits.data() + static_cast<size_t>(r) * words; }

  // Row r, built from the frame first if the search has not touched it yet.
  uint64_t* Built(const uint8_t* fb, uint8_t bc, i64 r) {
    if (!built[static_cast<size_t>(r)]) Build(fb, bc, r);
    return Row(r);
  }

  // Row r's open bits from the frame: 1 where the pixel is not the border colour.
  void Build(const uint8_t* fb, uint8_t bc, i64 r) {
    const uint8_t* p = fb + (y0 + r) * kVideoW + x0;
    uint64_t* row = Row(r);
    const size_t full = static_cast<size_t>(w / 64);
#if defined(__SSE2__)
    const __m128i border = _mm_set1_epi8(static_cast<char>(bc));
    for (size_t k = 0; k < full; ++k) row[k] = OpenBits64(p + k * 64, border);
#else
    for (size_t k = 0; k < full; ++k) row[k] = OpenBits64(p + k * 64, bc);
#endif
    if (full < words) {
      const i64 n = w - static_cast<i64>(full) * 64;
      const uint8_t* q = p + full * 64;
      uint64_t m = 0;
      for (i64 b = 0; b < n; ++b) m |= static_cast<uint64_t>(q[b] != bc) << b;
      row[full] = m;
    }
    uint64_t all = row[words - 1] | ~lastMask;
    for (size_t k = 0; k + 1 < words; ++k) all &= row[k];
    built[static_cast<size_t>(r)] = all == ~0ull ? 2 : 1;
  }
};

FloodRows fr;  // kept between calls: no allocation per fill

}  // namespace

void FloodFill(int x, int y, int border) {
  if (!graph_internal::Drawable()) return;
  const ClipBox c = graph_internal::Clip();
  const i64 sx = AbsX(x), sy = AbsY(y);
  if (Empty(c) || sx < c.x1 || sx > c.x2 || sy < c.y1 || sy > c.y2) return;
  uint8_t* fb = graph_internal::Frame();
  const auto bc = static_cast<uint8_t>(border);
  if (fb[sy * kVideoW + sx] == bc) return;

  fr.x0 = c.x1, fr.y0 = c.y1, fr.w = c.x2 - c.x1 + 1, fr.h = c.y2 - c.y1 + 1;
  fr.words = static_cast<size_t>((fr.w + 63) / 64);
  fr.bits.resize(fr.words * static_cast<size_t>(fr.h));
  fr.built.assign(static_cast<size_t>(fr.h), 0);
  fr.lastMask = fr.w % 64 == 0 ? ~0ull : (1ull << (fr.w % 64)) - 1;
  const uint8_t* pat = FillPattern();
  const auto col = static_cast<uint8_t>(graph.fill.Color);
  static std::vector<std::pair<i64, i64>> seeds;  // column and row, relative to the clip box
  static std::vector<uint64_t> none;  // the rows beyond the clip box: no open bits
  none.assign(fr.words, 0);
  // A seed at the first column of every open stretch in word q of row ny, whose bits are m;
  // carry is 1 when a stretch goes on into this word from the word before.
  auto seedStretches = [](uint64_t m, uint64_t carry, i64 q, i64 ny) __attribute__((always_inline)) {
    for (uint64_t st = m & ~((m << 1) | carry); st != 0; st &= st - 1)
      seeds.emplace_back(q * 64 + __builtin_ctzll(st), ny);
  };
  seeds.assign(1, {sx - fr.x0, sy - fr.y0});
  fr.Build(fb, bc, sy - fr.y0);
  const i64 lastWord = static_cast<i64>(fr.words) - 1;
  while (!seeds.empty()) {
    const auto [px, py] = seeds.back();
    seeds.pop_back();
    uint64_t* row = fr.Row(py);
    i64 k = px >> 6;
    if (((row[k] >> (px & 63)) & 1) == 0) continue;
    if (fr.built[static_cast<size_t>(py)] == 2) {
      // The whole row is open: one run across the clip box, and a seed at the first column of
      // every open stretch of the rows above and below (one for a row that is open throughout).
      fr.built[static_cast<size_t>(py)] = 3;
      for (const i64 ny : {py - 1, py + 1}) {
        if (ny < 0 || ny >= fr.h) continue;
        const uint64_t* nrow = fr.Built(fb, bc, ny);
        const uint8_t state = fr.built[static_cast<size_t>(ny)];
        if (state == 3) continue;
        if (state == 2) {
          seeds.emplace_back(0, ny);
          continue;
        }
        uint64_t carry = 0;
        for (i64 q = 0; q <= lastWord; ++q) {
          seedStretches(nrow[q], carry, q, ny);
          carry = nrow[q] >> 63;
        }
      }
      std::fill(row, row + fr.words, 0);
      FillSpan(fb, pat, col, fr.y0 + py, fr.x0, fr.x0 + fr.w - 1);
      continue;
    }
    // Left end: the first open bit of the stretch through px.
    uint64_t closed = ~row[k] & (~0ull >> (63 - (px & 63)));
    while (closed == 0 && k > 0) closed = ~row[--k];
    const i64 xa = closed == 0 ? 0 : k * 64 + 63 - __builtin_clzll(closed) + 1;
    // The neighbour rows, built before anything of this row is painted.
    const uint64_t* up = none.data();
    const uint64_t* down = none.data();
    if (py > 0) up = fr.Built(fb, bc, py - 1);
    if (py + 1 < fr.h) down = fr.Built(fb, bc, py + 1);
    // One pass to the right end: the run's bits of each word are closed, and every open stretch
    // of the rows above and below within them gives one seed, at its first column (a stretch
    // that goes on into the next word is the same stretch).
    uint64_t carryUp = 0, carryDown = 0;  // 1 when the stretch before goes on into this word
    uint64_t from = ~0ull << (xa & 63);
    i64 xb = 0;
    for (i64 q = xa >> 6;; ++q, from = ~0ull) {
      const uint64_t stop = ~row[q] & from;
      const uint64_t bits = stop == 0 ? from : from & ((stop & (~stop + 1)) - 1);
      row[q] &= ~bits;
      const uint64_t mu = up[q] & bits, md = down[q] & bits;
      seedStretches(mu, carryUp, q, py - 1);
      seedStretches(md, carryDown, q, py + 1);
      carryUp = mu >> 63, carryDown = md >> 63;
      if (stop != 0 || q == lastWord) {  // the run ends in this word, or with the word before
        xb = bits == 0 ? q * 64 - 1 : q * 64 + 63 - __builtin_clzll(bits);
        break;
      }
    }
    FillSpan(fb, pat, col, fr.y0 + py, fr.x0 + xa, fr.x0 + xb);
  }
  VideoTouch();
}
