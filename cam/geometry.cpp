// The copper of a scheme in the board frame: pads flashed on their sides, tracks at their width,
// holes with their tools, neutral links, detail frames and the outline. Fill regions: fill.cpp.
#include <polyclipping/clipper.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "cam/cam.h"

// Fill regions of both sides into g (fill.cpp).
void BuildCamFills(const Scheme& s, const CamOptions& o, const CamFrame& f, CamGeometry& g);
// The fill regions cut to the outline shrunk by `clearance` (edge.cpp).
void ClipCamFillsToEdge(CamGeometry& g, double clearance);
// The silkscreen from the frames and the details' references (silk.cpp).
void BuildCamSilk(const Scheme& s, const CamOptions& o, CamGeometry& g);

namespace {

std::string Num(long v) { return std::to_string(v); }

std::string At(double x, double y) {
  char b[96];
  std::snprintf(b, sizeof b, "(%g, %g)", x, y);
  return b;
}

// Whether a pad's kind is one the boards know (kinds 1..8).
bool KnownKind(uint8_t kind) { return kind >= 1 && kind <= kPadKindCount; }

struct Extent {
  double x1 = 1e300, y1 = 1e300, x2 = -1e300, y2 = -1e300;
  void Add(CamPoint p, double half) {
    x1 = std::min(x1, p.x - half);
    y1 = std::min(y1, p.y - half);
    x2 = std::max(x2, p.x + half);
    y2 = std::max(y2, p.y + half);
  }
  bool Empty() const { return x1 > x2; }
};

}  // namespace

CamGeometry BuildCamGeometry(const Scheme& s, const CamOptions& o, bool fills) {
  CamGeometry g;
  const int np = [&] {
    int n = 0;
    while (n < MaxPin && s.pin[n].p != kPadEnd) ++n;
    return n;
  }();
  // First in the editor's coordinates, mirrored and with y turned; shifted to the outline's
  // corner at the end.
  CamFrame f;
  f.mirror = o.viewFromBottom;
  auto at = [&](long pad) { return f.Of(s.pin[pad].x, s.pin[pad].y); };

  // A pad whose position is no number, or whose kind is unknown, is named.
  for (int i = 0; i < np; ++i) {
    const TOncePin& p = s.pin[i];
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) {
      g.fault = TrUtf8("площадка ") + Num(i) + TrUtf8(" в ") + At(p.x, p.y) + TrUtf8(": координата не число");
      return g;
    }
    if (!KnownKind(p.p)) g.warnings.push_back(TrUtf8("площадка ") + Num(i) + TrUtf8(" в ") + At(p.x, p.y) + TrUtf8(": неизвестный вид ") + Num(p.p) + TrUtf8(", не записана"));
  }
  // Pads: through-hole pads on both sides with their holes, side points on their own side.
  for (int i = 0; i < np; ++i) {
    const uint8_t kind = s.pin[i].p;
    const PadGeometry pg = PadGeometryOf(kind);
    CamFlash fl;
    fl.at = at(i);
    fl.pad = static_cast<uint16_t>(i);
    if (pg.drilled) {
      fl.shape = pg.shape == PadShape::Square ? CamShape::Square : CamShape::Round;
      fl.size = CamPadSize(kind);
      fl.throughHole = true;
      g.side[0].flashes.push_back(fl);
      g.side[1].flashes.push_back(fl);
      g.holes.push_back({fl.at, pg.large ? o.drillLarge : o.drill, fl.pad});
    }
  }
  for (int i = 0; i < np; ++i) {
    const uint8_t kind = s.pin[i].p;
    if (!IsSidePoint(kind)) continue;
    CamFlash fl;
    fl.at = at(i);
    fl.pad = static_cast<uint16_t>(i);
    fl.size = o.trackWidth;
    g.side[PadSide(kind)].flashes.push_back(fl);
  }

  // Tracks.
  for (int i = 0; i < MaxLines && s.lines[i].p != kTrackEnd; ++i) {
    const TOnceLines& l = s.lines[i];
    if (l.p1 >= np || l.p2 >= np) continue;  // the loader lets none through
    const uint8_t ka = s.pin[l.p1].p, kb = s.pin[l.p2].p;
    const int side = TrackSide(l.p);
    const bool conflict = IsSideConflict(l.p, ka, kb);
    const std::string which = TrUtf8("дорожка ") + Num(i) + TrUtf8(" (площадки ") + Num(l.p1) + TrUtf8(" и ") + Num(l.p2) + ")";
    if (conflict)
      g.warnings.push_back(which + TrUtf8(": конфликт сторон, ") +
                           (side >= 0 ? TrUtf8("записана на стороне ") + Num(side) + TrUtf8(" как нарисована")
                                      : TrUtf8("перемычка между точками разных сторон")));
    if (!KnownKind(ka) || !KnownKind(kb))
      g.warnings.push_back(which + TrUtf8(": идёт к площадке неизвестного вида ") + Num(KnownKind(ka) ? kb : ka));
    if (l.p == kTrackNeutral) {
      g.links.push_back({static_cast<uint16_t>(i), l.p1, l.p2, at(l.p1), at(l.p2)});
      continue;
    }
    if (side < 0) {
      g.warnings.push_back(which + TrUtf8(": неизвестный код ") + Num(l.p) + TrUtf8(", не записана"));
      continue;
    }
    CamTrack t;
    t.a = at(l.p1);
    t.b = at(l.p2);
    t.width = o.trackWidth;
    t.track = static_cast<uint16_t>(i);
    t.conflict = conflict;
    g.side[side].tracks.push_back(t);
  }

  g.padRef.assign(static_cast<size_t>(np), "");
  g.padPin.assign(static_cast<size_t>(np), 0);
  for (int d = 0; d < MaxDet && s.det[d].pin[0] != NoPin; ++d) {
    const std::string ref = CamReference(s, d);
    for (int j = 0; j <= MaxPinD && s.det[d].pin[j] != NoPin; ++j) {
      const uint16_t p = s.det[d].pin[j];
      if (p < np && g.padPin[p] == 0) g.padRef[p] = ref, g.padPin[p] = j + 1;
    }
  }

  // Detail frames: the box of the detail's pad centres, widened as the editor draws it.
  for (int d = 0; d < MaxDet && s.det[d].pin[0] != NoPin; ++d) {
    Extent e;
    for (int j = 0; j <= MaxPinD && s.det[d].pin[j] != NoPin; ++j)
      if (s.det[d].pin[j] < np) e.Add(at(s.det[d].pin[j]), kDetFrameMargin);
    if (!e.Empty()) {
      g.frames.push_back({e.x1, e.y1, e.x2, e.y2});
      g.frameDetail.push_back(static_cast<uint16_t>(d));
    }
  }

  // The outline: around all copper, plus the margin.
  Extent e;
  for (const CamSide& sd : g.side) {
    for (const CamFlash& fl : sd.flashes) e.Add(fl.at, fl.size / 2);
    for (const CamTrack& t : sd.tracks) {
      e.Add(t.a, t.width / 2);
      e.Add(t.b, t.width / 2);
    }
  }
  if (e.Empty()) {
    g.warnings.push_back(TrUtf8("в схеме нет меди: плата - одно поле"));
    e = Extent{};
    e.Add({0, 0}, 0);
  }
  // The corner on the 4.6 grid, so that shifting keeps every coordinate as exact as it was.
  const double ox = std::round((e.x1 - o.margin) * 1e6) / 1e6, oy = std::round((e.y1 - o.margin) * 1e6) / 1e6;
  auto shift = [&](CamPoint& p) {
    p.x -= ox;
    p.y -= oy;
  };
  for (CamSide& sd : g.side) {
    for (CamFlash& fl : sd.flashes) shift(fl.at);
    for (CamTrack& t : sd.tracks) shift(t.a), shift(t.b);
  }
  for (CamHole& h : g.holes) shift(h.at);
  for (CamLink& l : g.links) shift(l.pa), shift(l.pb);
  for (CamBox& b : g.frames) {
    b.x1 -= ox, b.x2 -= ox, b.y1 -= oy, b.y2 -= oy;
  }
  g.outline = {0, 0, e.x2 + o.margin - ox, e.y2 + o.margin - oy};
  f.ox = ox;
  f.oy = oy;
  g.frame = f;
  // What the files cannot hold: a board wider or taller than four integer digits of mm. The pad
  // named is the one farthest from the scheme's origin, the likeliest stray.
  if (!(g.outline.x2 < kCamMaxCoord && g.outline.y2 < kCamMaxCoord)) {
    int far = 0;
    double most = -1;
    for (int i = 0; i < np; ++i) {
      const double d = std::max(std::fabs(static_cast<double>(s.pin[i].x)), std::fabs(static_cast<double>(s.pin[i].y)));
      if (KnownKind(s.pin[i].p) && d > most) most = d, far = i;
    }
    char size[96];
    std::snprintf(size, sizeof size, TrUtf8("плата %.6g x %.6g мм").c_str(), g.outline.x2, g.outline.y2);
    g.fault = TrUtf8("площадка ") + Num(far) + TrUtf8(" в ") + At(s.pin[far].x, s.pin[far].y) + ": " + size +
              TrUtf8(", больше 9999 мм, что вмещают файлы");
    return g;
  }
  if (g.outline.x2 > 999.999 || g.outline.y2 > 999.999)
    g.warnings.push_back(TrUtf8("плата больше 999.999 мм: в списке цепей IPC-D-356A нет записей, их столбцы её не вмещают"));
  if (!fills) return g;
  try {
    BuildCamFills(s, o, f, g);
    ClipCamFillsToEdge(g, o.edgeClearance);
  } catch (const ClipperLib::clipperException& e) {
    g.fault = TrUtf8("заливки не построены: ") + e.what();
    for (CamSide& sd : g.side) sd.fills.clear();
    return g;
  }
  BuildCamSilk(s, o, g);
  return g;
}
