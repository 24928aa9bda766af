// The manufactured copper (cam/) as the check measures it, back in the scheme's coordinates, and
// the check of a scheme with the export options.
#include <cmath>

#include "drc/drc.h"

namespace drc {

namespace {

// Whether p lies inside the ring (even-odd rule; a point on an edge counts as either).
bool InRing(const CamRing& ring, double x, double y) {
  bool in = false;
  const size_t n = ring.size();
  for (size_t i = 0, j = n - 1; i < n; j = i++) {
    const CamPoint &a = ring[i], &b = ring[j];
    if ((a.y > y) != (b.y > y) && x < (b.x - a.x) * (y - a.y) / (b.y - a.y) + a.x) in = !in;
  }
  return in;
}

bool InRegion(const CamRegion& r, double x, double y) {
  if (r.outer.empty() || !InRing(r.outer, x, y)) return false;
  for (const CamRing& h : r.holes)
    if (h.size() > 2 && InRing(h, x, y)) return false;
  return true;
}

}  // namespace

Layout LayoutOf(const Scheme& s, const CamGeometry& g) {
  Layout L;
  L.fillKeep = g.fillKeep;
  const CamFrame& f = g.frame;
  // The board frame back to the scheme's: undo the shift, turn y back, mirror x back.
  auto back = [&](CamPoint p, double& x, double& y) {
    const double mx = p.x + f.ox;
    x = f.mirror ? -mx : mx;
    y = -(p.y + f.oy);
  };
  size_t items = 0;
  for (const CamSide& cs : g.side) {
    items += cs.flashes.size() + cs.tracks.size();
    for (const CamRegion& r : cs.fills) {
      items += r.outer.size();
      for (const CamRing& h : r.holes) items += h.size();
    }
  }
  L.copper.reserve(items);
  for (int side = 0; side < 2; ++side) {
    const CamSide& cs = g.side[side];
    for (const CamFlash& fl : cs.flashes) {
      Layout::Item it;
      it.side = side;
      it.pad = fl.pad;
      it.shape.form = fl.shape == CamShape::Square ? Shape::Square : Shape::Capsule;
      back(fl.at, it.shape.ax, it.shape.ay);
      it.shape.bx = it.shape.ax, it.shape.by = it.shape.ay;
      it.shape.r = fl.size / 2;
      L.copper.push_back(it);
    }
    for (const CamTrack& t : cs.tracks) {
      Layout::Item it;
      it.side = side;
      it.track = t.track;
      back(t.a, it.shape.ax, it.shape.ay);
      back(t.b, it.shape.bx, it.shape.by);
      it.shape.r = t.width / 2;
      L.copper.push_back(it);
    }
    for (const CamRegion& r : cs.fills) {
      auto edges = [&](const CamRing& ring) {
        for (size_t i = 0; i < ring.size(); ++i) {
          Layout::Item it;
          it.side = side;
          it.fill = r.seed;
          back(ring[i], it.shape.ax, it.shape.ay);
          back(ring[(i + 1) % ring.size()], it.shape.bx, it.shape.by);
          L.copper.push_back(it);
        }
      };
      edges(r.outer);
      for (const CamRing& h : r.holes) edges(h);
    }
  }
  for (const CamHole& h : g.holes) {
    Layout::Drill d;
    back(h.at, d.x, d.y);
    d.d = h.tool;
    d.pad = h.pad;
    L.drills.push_back(d);
  }
  // A fill point with no region of its own either shares the region of another (one fill) or
  // gives none.
  const int np = PadCount(s);
  for (int p = 0; p < np; ++p) {
    if (!IsFillPoint(s.pin[p].p)) continue;
    const CamSide& cs = g.side[PadSide(s.pin[p].p)];
    bool own = false, shared = false;
    const CamPoint at = f.Of(s.pin[p].x, s.pin[p].y);
    for (const CamRegion& r : cs.fills) {
      own = own || r.seed == p;
      shared = shared || InRegion(r, at.x, at.y);
    }
    if (!own && !shared) L.emptyFills.push_back(p);
  }
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  back({g.outline.x1, g.outline.y1}, x1, y1);
  back({g.outline.x2, g.outline.y2}, x2, y2);
  L.outline[0] = std::min(x1, x2), L.outline[1] = std::min(y1, y2);
  L.outline[2] = std::max(x1, x2), L.outline[3] = std::max(y1, y2);
  L.hasOutline = true;
  return L;
}

Result CheckScheme(const Scheme& s, const CamOptions& o, const Limits& limits) {
  const CamGeometry g = BuildCamGeometry(s, o, true);
  if (!g.fault.empty()) {
    Result r;
    r.fault = g.fault;
    return r;
  }
  return Check(s, LayoutOf(s, g), limits);
}

}  // namespace drc
