// The copper of a scheme in the board frame: pads flashed on their sides, tracks at their width,
// holes with their tools, neutral links, detail frames and the outline. Fill regions: fill.cpp.
#include <algorithm>
#include <cmath>
#include <string>

#include "cam/cam.h"

// Fill regions of both sides into g (fill.cpp).
void BuildCamFills(const Scheme& s, const CamOptions& o, const CamFrame& f, CamGeometry& g);

namespace {

std::string Num(long v) { return std::to_string(v); }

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

  // Detail frames: the box of the detail's pad centres, widened as the editor draws it.
  for (int d = 0; d < MaxDet && s.det[d].pin[0] != NoPin; ++d) {
    Extent e;
    for (int j = 0; j <= MaxPinD && s.det[d].pin[j] != NoPin; ++j)
      if (s.det[d].pin[j] < np) e.Add(at(s.det[d].pin[j]), kDetFrameMargin);
    if (!e.Empty()) g.frames.push_back({e.x1, e.y1, e.x2, e.y2});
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
  if (fills) BuildCamFills(s, o, f, g);
  return g;
}
