// The picture of the scheme: the work area with its counters (OutScreen), one detail's frame
// (DetOut), the board size read-out (GeomOut), the rubber-band rectangle (Ramka) and the outline
// of a dragged pad (PadOutline).
//
// Grid bound. Each family of grid lines runs the accumulation loop as written (positions added up
// in Single), with two exact shortcuts: a line that falls on the same pixel column (row) as the
// one before is not drawn again, and a sum that no longer grows ends the loop (every further line
// would be that same line). At every scale where the grid step is at least one pixel the loop ends
// well within its budget of 8 * (extent + 2) + 64 passes. When the budget runs out, the steps are
// a fraction of a pixel: the lines then cover every column (row) up to the last line's, which is
// computed from the step count, and those columns are drawn once each. The loop never hangs and
// never draws more lines than the budget plus the rectangle's width (height).
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "board/board.h"
#include "platform/graph.h"
#include "quarlin/quarlin.h"
#include "view/view.h"

namespace {

using LD = long double;

// The lattice families: lines at the multiples k * GridStep() from the first one at or after the view
// origin to the far edge, each where the transform puts the Single nearest to it. A line on the
// pixel of the one before is not drawn again; past the budget the steps are a fraction of a pixel
// and the remaining columns (rows) up to the last line's are drawn once each, as in the metric
// family.
template <class Draw>
void InchFamily(Draw& draw, bool vertical, float top, float far, LD scale, int extent, long budget) {
  const LD step = GridStep();
  auto at = [&](LD k) {
    const float g = static_cast<float>(k * step);
    return vertical ? ph2virtXL(g) : ph2virtYL(g);
  };
  LD k = ceill(static_cast<LD>(top) / step);
  // the last multiple: at the far edge, or (no finite edge) one past the rectangle
  const LD kEnd = std::isfinite(far) ? floorl(static_cast<LD>(far) / step)
                                     : k + ceill(extent / (step * scale)) + 1;
  LD last = NAN;
  for (long n = 0; k <= kEnd; k += 1, ++n) {
    if (n >= budget) {
      const LD cLast = fminl(extent, at(kEnd));
      for (LD c = last + 1; c <= cLast; ++c) draw(c);
      return;
    }
    const LD c = at(k);
    if (!(c == last)) {
      draw(c);
      last = c;
    }
  }
}

// One family of grid lines: vertical lines at TopX, TopX + StepGrid, ... (vertical) or
// horizontal lines at TopY, ... until the position passes the far edge.
void GridFamily(bool vertical, float maxX, float maxY) {
  const float step = vw.StepGrid;
  const float top = vertical ? vw.TopX : vw.TopY;
  const float far = vertical ? maxX : maxY;
  const LD scale = vertical ? vw.PixPerMMX : vw.PixPerMMY;
  const int extent = (vertical ? vw.x2work : vw.y2work) - (vertical ? x1work : y1work);
  if (!(step > 0) || !std::isfinite(step) || !(scale > 0) || !std::isfinite(scale) ||
      !std::isfinite(top))
    return;
  // the two ends of every line across the family
  const LD a0 = vertical ? ph2virtYL(vw.TopY) : ph2virtXL(vw.TopX);
  const LD a1 = vertical ? ph2virtYL(maxY) : ph2virtXL(maxX);
  static std::vector<LD> columns;  // a vertical family is drawn in one call at the end
  columns.clear();
  auto draw = [&](LD c) {
    if (vertical) columns.push_back(c);
    else LineWL(a0, c, a1, c);
  };
  CoordTest();
  const long budget = 8L * (extent + 2) + 64;
  // The inch family, and the metric one while the origin is off its lattice (after a zoom about
  // the cursor or to fit), lie on the multiples of the step in board coordinates.
  if (vw.InchGrid || fmodl(static_cast<LD>(top), static_cast<LD>(step)) != 0) {
    InchFamily(draw, vertical, top, far, scale, extent, budget);
    if (vertical) VerticalLinesWL(columns.data(), static_cast<int>(columns.size()), a0, a1);
    ViewportAll();
    return;
  }
  float g = top;
  LD last = NAN;
  bool done = false;
  for (long n = 0; n < budget; ++n) {
    const LD c = vertical ? ph2virtXL(g) : ph2virtYL(g);
    if (!(c == last)) {
      draw(c);
      last = c;
    }
    const float next = g + step;
    if (next == g || next > far) {
      done = true;
      break;
    }
    g = next;
  }
  if (!done) {
    LD cLast = extent;
    if (std::isfinite(far)) {
      const LD k = floorl((static_cast<LD>(far) - top) / step);
      cLast = fminl(cLast, nearbyintl(k * step * scale));
    }
    for (LD c = last + 1; c <= cLast; ++c) draw(c);
  }
  if (vertical) VerticalLinesWL(columns.data(), static_cast<int>(columns.size()), a0, a1);
  ViewportAll();
}

// The copper of side 0 is drawn in the top colour but one, that of side 1 three below the top.
int SideColour(int side) { return GetMaxColor() - (side == 0 ? 1 : 3); }
bool SideShown(int side) { return side == 0 ? vw.VisualF : vw.VisualS; }

// The colour and line style of a track of code k (a side conflict when `conflict`); false when
// such a track is not drawn (its side hidden).
bool TrackStyle(int k, bool conflict) {
  const int M = GetMaxColor();
  if (conflict) {
    SetColor(M - 2);
    SetLineStyle(CenterLn, 0, ThickWidth);
  } else if (k == kTrackSide0 && vw.VisualF) {
    SetColor(SideColour(0));
    SetLineStyle(SolidLn, 0, wdWayF);
  } else if (k == kTrackSide1 && vw.VisualS) {
    SetColor(SideColour(1));
    SetLineStyle(DashedLn, 0, wdWayS);
  } else if (k == kTrackNeutral) {
    SetColor(M >> 1);
    SetLineStyle(SolidLn, 0, wdWayN);
  } else {
    return false;
  }
  return true;
}

// A detail's frame as DetOut draws it: the box of its pads' centres widened by dmDetFrame.
struct Frame {
  float x1, y1, x2, y2;
};

// One pad as the work area shows it (nothing when its side is hidden); a fill point's flood held to `within` when one is given.
void PadOut(const TOncePin& p, const Frame* within = nullptr) {
  const int M = GetMaxColor();
  const PadGeometry g = PadGeometryOf(p.p);
  const int side = PadSide(p.p);
  if (side >= 0 && !SideShown(side)) return;
  const float half = static_cast<float>(g.half);
  switch (g.shape) {
    case PadShape::Round: SetColor(M - 5), Circle1(p.x, p.y, half, false); break;
    case PadShape::Square: SetColor(M - 5), BarPin(p.x, p.y, half); break;
    case PadShape::Point: SetColor(SideColour(side)), Circle1(p.x, p.y, half, true); break;
    case PadShape::Fill: {
      const int c = SideColour(side);
      SetColor(c);
      if (within != nullptr)
        FloodPixelWithin(p.x, p.y, static_cast<uint8_t>(c), within->x1, within->y1, within->x2,
                         within->y2);
      else
        FloodPixel(p.x, p.y, static_cast<uint8_t>(c));
      break;
    }
    case PadShape::None: break;
  }
}

// The legend draws at the default 10 px/mm from the work area's corner, both sides shown and
// detail filling off (a flood there would fill the page); the view is put back afterwards.
constexpr float kLegendScale = 10.0f;
ViewState LegendView() {
  const ViewState keep = vw;
  vw.TopX = vw.TopY = 0;
  vw.PixPerMMX = vw.PixPerMMY = kLegendScale;
  vw.VisualF = vw.VisualS = true;
  vw.DetFill = false;
  return keep;
}
float LegendMM(int px) { return static_cast<float>(px - x1work) / kLegendScale; }

void Cross(const TOncePin& p) {
  const LD x = p.x, y = p.y, h = PrecesSearch;
  Line1(static_cast<float>(x - h), static_cast<float>(y - h), static_cast<float>(x + h),
        static_cast<float>(y + h));
  Line1(static_cast<float>(x + h), static_cast<float>(y - h), static_cast<float>(x - h),
        static_cast<float>(y + h));
}

// The track at index i, from its first pad to its second.
void LineOut(int i) {
  const TOnceLines& l = bd.lines[i];
  const TOncePin& a = bd.pin[l.p1];
  const TOncePin& b = bd.pin[l.p2];
  Line1(a.x, a.y, b.x, b.y);
}

Frame FrameOf(int n) {
  float minX = 1e10f, minY = 1e10f, maxX = -1e10f, maxY = -1e10f;
  const TOnceDet& d = bd.det[n];
  for (int j = 0; j <= MaxPinD && d.pin[j] != NoPin; ++j) {
    const TOncePin& p = bd.pin[d.pin[j]];
    if (p.x > maxX) maxX = p.x;
    if (p.x < minX) minX = p.x;
    if (p.y > maxY) maxY = p.y;
    if (p.y < minY) minY = p.y;
  }
  const LD e = dmDetFrame;
  return {static_cast<float>(minX - e), static_cast<float>(minY - e), static_cast<float>(maxX + e),
          static_cast<float>(maxY + e)};
}

// Where the flood of each fill point may go: the frame of the first detail that holds it, else
// the smallest frame around it, else the board's extent (the pads' box widened by the largest
// pad). Worked out once a redraw, when a flood is drawn.
class FloodBounds {
 public:
  Frame Of(int pad, int nDets, int nPins) {
    if (!ready_) Build(nDets, nPins);
    const int owner = owner_[static_cast<size_t>(CheckRange(pad, 0, static_cast<long>(owner_.size()) - 1))];
    if (owner >= 0) return frames_[static_cast<size_t>(CheckRange(owner, 0, static_cast<long>(frames_.size()) - 1))];
    const TOncePin& p = bd.pin[pad];
    const Frame* best = nullptr;
    LD bestArea = 0;
    for (const Frame& f : frames_) {
      if (!(p.x >= f.x1 && p.x <= f.x2 && p.y >= f.y1 && p.y <= f.y2)) continue;
      const LD area = (static_cast<LD>(f.x2) - f.x1) * (static_cast<LD>(f.y2) - f.y1);
      if (best == nullptr || area < bestArea) best = &f, bestArea = area;
    }
    return best != nullptr ? *best : board_;
  }

 private:
  void Build(int nDets, int nPins) {
    ready_ = true;
    owner_.assign(static_cast<size_t>(nPins), -1);
    frames_.clear();
    for (int n = 0; n < nDets; ++n) {
      frames_.push_back(FrameOf(n));
      const TOnceDet& d = bd.det[n];
      for (int j = 0; j <= MaxPinD && d.pin[j] != NoPin; ++j) {
        const uint16_t i = d.pin[j];
        if (i < nPins && owner_[i] < 0) owner_[i] = n;  // i < nPins = owner_.size()
      }
    }
    float x1, y1, x2, y2;
    MaxMinSearch(x1, y1, x2, y2, true);
    const LD largest = LargestPadHalf();
    board_ = {static_cast<float>(x1 - largest), static_cast<float>(y1 - largest),
              static_cast<float>(x2 + largest), static_cast<float>(y2 + largest)};
  }
  bool ready_ = false;
  std::vector<int> owner_;
  std::vector<Frame> frames_;
  Frame board_{};
};

std::string Counter(const std::string& label, int max, int total) {
  const std::string kTotal = Tr(", всего: ");
  return Esc('0') + label + Esc('5') + ValToStr(static_cast<float>(max), 4) + Esc('0') + kTotal +
         Esc('4') + ValToStr(static_cast<float>(total), 4) + Esc('0') + ". ";
}

}  // namespace

void OutScreen() {
  const std::string kDet = Tr("Деталей: максимум: ");
  const std::string kLin = Tr("  Линий: максимум: ");
  const std::string kPin = Tr("  Точек: максимум: ");
  const int M = GetMaxColor();

  // The counters; then the work area layer by layer, each over the ones before it.
  const int nDets = DetCount(), nLines = LineCount(), nPins = PinCount();
  const int my = GetMaxY();
  TextOutIntroFontXY(310, static_cast<int16_t>(my - 90), Counter(kDet, MaxDet, nDets));
  TextOutIntroFontXY(310, static_cast<int16_t>(my - 74), Counter(kLin, MaxLines, nLines));
  TextOutIntroFontXY(310, static_cast<int16_t>(my - 58), Counter(kPin, MaxPin, nPins));

  // Clear, one pixel beyond the frame.
  SetFillStyle(SolidFill, 0);
  Bar(x1work - 1, y1work - 1, vw.x2work + 1, vw.y2work + 1);

  // The grid.
  SetColor(M / 3);
  const float maxX =
      static_cast<float>(vw.TopX + static_cast<LD>(vw.x2work - x1work) / vw.PixPerMMX);
  const float maxY =
      static_cast<float>(vw.TopY + static_cast<LD>(vw.y2work - y1work) / vw.PixPerMMY);
  GridFamily(true, maxX, maxY);
  GridFamily(false, maxX, maxY);

  // The frame.
  SetColor(M >> 1);
  MoveTo(x1work, y1work);
  LineTo(x1work, vw.y2work);
  LineTo(vw.x2work, vw.y2work);
  LineTo(vw.x2work, y1work);
  LineTo(x1work, y1work);

  // The details' frames.
  SetColor(M >> 1);
  SetLineStyle(DottedLn, 0, NormWidth);
  SetFillStyle(InterleaveFill, M >> 1);
  for (int n = 0; n < nDets; ++n) DetOut(static_cast<uint16_t>(n), true);

  // The tracks, by side and conflict.
  for (int i = 0; i < nLines; ++i) {
    const TOnceLines& l = bd.lines[i];
    const int a = bd.pin[l.p1].p, b = bd.pin[l.p2].p, k = l.p;
    const bool conflict = IsSideConflict(static_cast<uint8_t>(k), static_cast<uint8_t>(a),
                                         static_cast<uint8_t>(b));
    if (TrackStyle(k, conflict)) LineOut(i);
  }
  SetLineStyle(SolidLn, 0, NormWidth);

  // The pads, each over its selection cross.
  FloodBounds bounds;
  for (int i = 0; i < nPins; ++i) {
    const TOncePin& p = bd.pin[i];
    if (i == bd.SelectPin) {
      SetColor(M - 2);
      Cross(p);
    } else if (bd.PinSt[i] & 1) {
      SetColor(M - 4);
      Cross(p);
    }
    if (vw.DetFill && PadGeometryOf(p.p).shape == PadShape::Fill) {
      const Frame f = bounds.Of(i, nDets, nPins);
      PadOut(p, &f);
    } else {
      PadOut(p);
    }
  }

  // The ratsnest, thin straight lines over everything.
  if (vw.RatsShown && !vw.Rats.empty()) {
    SetColor(M - kRatsnestColourFromMax);
    SetLineStyle(SolidLn, 0, NormWidth);
    for (const auto& [a, b] : vw.Rats)
      if (a < nPins && b < nPins) Line1(bd.pin[a].x, bd.pin[a].y, bd.pin[b].x, bd.pin[b].y);
  }
}

void LegendPad(int x, int y, uint8_t kind) {
  const ViewState keep = LegendView();
  PadOut({LegendMM(x), LegendMM(y), kind});
  vw = keep;
}

void LegendTrack(int x1, int y1, int x2, int y2, uint8_t code, bool conflict) {
  const ViewState keep = LegendView();
  if (TrackStyle(code, conflict)) Line1(LegendMM(x1), LegendMM(y1), LegendMM(x2), LegendMM(y2));
  SetLineStyle(SolidLn, 0, NormWidth);
  vw = keep;
}

void DetOut(uint16_t n, bool mode) {
  const Frame f = FrameOf(n);
  BarDet(f.x2, f.y2, f.x1, f.y1, mode);  // the larger corner first
}

void GeomOut() {
  float x1, y1, x2, y2;
  MaxMinSearch(x1, y1, x2, y2, true);
  if (x2 < x1 || y2 < y1) x1 = y1 = x2 = y2 = 0;  // no pads: an empty board, 0 x 0
  const std::string kCm = Tr(" см)");
  TextOutIntroFont(Esc('3') + "(" + Esc('2') +
                   ValToStr(static_cast<float>((static_cast<LD>(x2) - x1) / 10), 5) + Esc('3') +
                   " x " + Esc('2') +
                   ValToStr(static_cast<float>((static_cast<LD>(y2) - y1) / 10), 5) + Esc('3') +
                   kCm);
}

void PadOutline(float x, float y, uint8_t kind) {
  const PadGeometry g = PadGeometryOf(kind);
  const LD r = g.half > PrecesSearch / 2 ? g.half : PrecesSearch / 2;
  const LD cx = ph2virtXL(x), cy = ph2virtYL(y), rx = r * vw.PixPerMMX, ry = r * vw.PixPerMMY;
  // Plain lines of the graphics layer: lineW draws each line twice in XOR mode.
  constexpr LD kFar = 30000;
  if (!(fabsl(cx) + rx < kFar) || !(fabsl(cy) + ry < kFar)) return;
  auto seg = [](LD a, LD b, LD c, LD d) {
    Line(static_cast<int>(nearbyintl(a)), static_cast<int>(nearbyintl(b)),
         static_cast<int>(nearbyintl(c)), static_cast<int>(nearbyintl(d)));
  };
  CoordTest();
  SetWriteMode(XORPut);
  SetColor(GetMaxColor());
  if (g.shape == PadShape::Square) {
    // each side without its last corner, so that no pixel is drawn twice
    seg(cx - rx, cy - ry, cx + rx - 1, cy - ry);
    seg(cx + rx, cy - ry, cx + rx, cy + ry - 1);
    seg(cx + rx, cy + ry, cx - rx + 1, cy + ry);
    seg(cx - rx, cy + ry, cx - rx, cy - ry + 1);
  } else {
    constexpr int kSides = 16;
    for (int i = 0; i < kSides; ++i) {
      const LD a = 2 * M_PIl * i / kSides, b = 2 * M_PIl * (i + 1) / kSides;
      seg(cx + rx * cosl(a), cy + ry * sinl(a), cx + rx * cosl(b), cy + ry * sinl(b));
    }
  }
  SetWriteMode(CopyPut);
  ViewportAll();
}

void Ramka(int x1, int y1, int x2, int y2) {
  SetWriteMode(XORPut);
  SetColor(GetMaxColor());
  MoveTo(x1, y1);
  LineTo(x2, y1);
  LineTo(x2, y2);
  LineTo(x1, y2);
  LineTo(x1, y1);
  SetWriteMode(CopyPut);
}
