// The view state, the millimetre-to-pixel transform, the cursor's grid position and the drawing
// primitives of the work area. Positions too far for the graphics layer go through the exact
// clipping of far_clip.cpp.
#include "view/view.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <type_traits>
#include <vector>

#include "board/board.h"
#include "board/geometry.h"
#include "platform/graph.h"
#include "platform/machine.h"
#include "quarlin/quarlin.h"
#include "view/far_clip.h"

ViewState vw;

namespace {

using namespace vclip;

constexpr int kClamp = 32000;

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

// The primitives below (Line1Px behind Line1, Circle1Px behind Circle1, ...) take transformed
// positions, all exact integers within +-kExact (i64, the usual case) or any long double values:
// the same culling and the same drawing state changes either way.
template <class T>
void Line1Px(T x1, T y1, T x2, T y2) {
  if (!CullOutside(x1, y1, x2, y2)) {
    CoordTest();
    if constexpr (std::is_same_v<T, i64>)
      lineW(static_cast<int>(x1), static_cast<int>(y1), static_cast<int>(x2), static_cast<int>(y2));
    else
      LineWL(x1, y1, x2, y2);
  }
  ViewportAll();  // the state drawing leaves: whole screen, current position (0, 0)
}

// A pad, frame or fill point that CullOutside puts wholly off the work rectangle makes the same
// changes of the drawing state as one drawn, and sets no pixel.
template <class T>
void Circle1Px(T px, T py, T ro, T rh, bool Fill) {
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
void BarPinPx(T l, T t, T r, T b, T cx, T cy, T rh) {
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
void BarDetPx(T a, T b, T c, T d, bool filled) {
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
void SetInchGrid(bool on) { vw.InchGrid = on; }
long double GridStep() {
  const LD s = vw.StepGrid;
  return vw.InchGrid ? s * 254 / 250 : s;
}
void SetVisual(bool f, bool s) { vw.VisualF = f, vw.VisualS = s; }
void SetDetFill(bool on) { vw.DetFill = on; }
void SetRatsnest(std::vector<std::pair<uint16_t, uint16_t>> lines, bool shown) {
  vw.Rats = std::move(lines);
  vw.RatsShown = shown;
}

void ZoomAbout(float ppmm, int sx, int sy) {
  const LD ox = sx - x1work, oy = sy - y1work;
  const LD bx = vw.TopX + ox / vw.PixPerMMX, by = vw.TopY + oy / vw.PixPerMMY;
  SetScale(ppmm, ppmm);
  SetOrigin(static_cast<float>(bx - ox / ppmm), static_cast<float>(by - oy / ppmm));
}

long double PadsMargin() { return static_cast<LD>(LargestPadHalf()) + GridStep(); }

float MarginOrigin(float low) {
  const LD v = static_cast<LD>(low) - PadsMargin();
  if (!std::isfinite(v)) return low;
  return static_cast<float>(floorl(v / MaxStepGrid) * MaxStepGrid);
}

float OpeningOrigin(float low) { return low == 1000.0f ? 0.0f : MarginOrigin(low); }

bool ZoomToFit() {
  float x1, y1, x2, y2;
  MaxMinSearch(x1, y1, x2, y2, true);
  if (!(x1 <= x2 && y1 <= y2)) return false;
  const LD m = PadsMargin();
  const LD w = static_cast<LD>(x2) - x1 + 2 * m, h = static_cast<LD>(y2) - y1 + 2 * m;
  const LD pw = vw.x2work - x1work, ph = vw.y2work - y1work;
  if (!std::isfinite(w) || !std::isfinite(h) || !(pw > 0) || !(ph > 0)) return false;
  const float s = static_cast<float>(std::clamp<LD>(std::min(pw / w, ph / h), MinPixPerMM, MaxPixPerMM));
  const LD cx = (static_cast<LD>(x1) + x2) / 2, cy = (static_cast<LD>(y1) + y2) / 2;
  SetScale(s, s);
  SetOrigin(static_cast<float>(cx - pw / 2 / s), static_cast<float>(cy - ph / 2 / s));
  return true;
}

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
  FarLineW(x1, y1, x2, y2);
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
    Line1Px(ia, ib, ic, id);
  else
    Line1Px(a, b, c, d);
}

void Circle1(float x, float y, float r, bool Fill) {
  const LD px = VirtX(x), py = VirtY(y), ro = RadiusPx(r), rh = RadiusPx(dmPinHL);
  i64 ix, iy, iro, irh;
  if (SmallInt(px, ix) && SmallInt(py, iy) && SmallInt(ro, iro) && SmallInt(rh, irh))
    Circle1Px(ix, iy, iro, irh, Fill);
  else
    Circle1Px(px, py, ro, rh, Fill);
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
    BarPinPx(il, it, ir, ib, icx, icy, irh);
  else
    BarPinPx(l, t, r, b, cx, cy, rh);
}

void BarDet(float x1, float y1, float x2, float y2, bool mode) {
  const LD a = VirtX(x1), b = VirtY(y1), c = VirtX(x2), d = VirtY(y2);
  const bool filled = mode && vw.DetFill;
  i64 ia, ib, ic, id;
  if (SmallInt(a, ia) && SmallInt(b, ib) && SmallInt(c, ic) && SmallInt(d, id))
    BarDetPx(ia, ib, ic, id, filled);
  else
    BarDetPx(a, b, c, d, filled);
}

namespace {

struct FloodBound {
  float x1, y1, x2, y2;
};

void FloodPixelIn(float x, float y, uint8_t c, const FloodBound* bound) {
  const LD a = VirtX(x), b = VirtY(y);
  i64 ia = 0, ib = 0;
  const bool near = SmallInt(a, ia) && SmallInt(b, ib);  // beyond: outside the viewport, nothing to paint
  const bool off = near ? CullOutside(ia, ib, ia, ib)  // the seed and its circle off the work rectangle
                        : CullOutside(a, b, a, b);
  if (!off) CoordTest();
  SetFillStyle(HatchFill, GetMaxColor() >> 1);
  if (vw.DetFill && near && !off) {
    if (bound == nullptr) {
      FloodFill(static_cast<int>(ia), static_cast<int>(ib), c);
    } else {
      // The viewport becomes the bound's pixels inside the work rectangle; the seed is counted
      // from its corner.
      const LD w = vw.x2work - x1work, h = vw.y2work - y1work;
      const LD l = fmaxl(0, fminl(w, VirtX(bound->x1))), r = fmaxl(0, fminl(w, VirtX(bound->x2)));
      const LD t = fmaxl(0, fminl(h, VirtY(bound->y1))), d = fmaxl(0, fminl(h, VirtY(bound->y2)));
      if (ia >= l && ia <= r && ib >= t && ib <= d) {
        const int il = IntOf(l), it = IntOf(t);
        SetViewPort(x1work + il, y1work + it, x1work + IntOf(r), y1work + IntOf(d), ClipOn);
        FloodFill(static_cast<int>(ia) - il, static_cast<int>(ib) - it, c);
        CoordTest();
      }
    }
  }
  SetColor(c);
  if (near && !off) Circle(static_cast<int>(ia), static_cast<int>(ib), 5);
  ViewportAll();
}

}  // namespace

void FloodPixel(float x, float y, uint8_t c) { FloodPixelIn(x, y, c, nullptr); }

void FloodPixelWithin(float x, float y, uint8_t c, float x1, float y1, float x2, float y2) {
  const FloodBound b{std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)};
  FloodPixelIn(x, y, c, &b);
}

bool MouseInArea() {
  return ql.MouseX > x1work && ql.MouseX < vw.x2work && ql.MouseY > y1work &&
         ql.MouseY < vw.y2work;
}

void MouseInAreaCalc() {
  if (MouseInArea()) {
    const LD step = GridStep();
    vw.mX = static_cast<float>(static_cast<LD>(ql.MouseX - x1work) / vw.PixPerMMX + vw.TopX);
    vw.mX = static_cast<float>(RoundHalfEven(vw.mX / step) * step);
    vw.mY = static_cast<float>(static_cast<LD>(ql.MouseY - y1work) / vw.PixPerMMY + vw.TopY);
    vw.mY = static_cast<float>(RoundHalfEven(vw.mY / step) * step);
  } else {
    vw.mX = -1.0f;
  }
}
