// The fill regions as the earlier implementation made them, one Clipper difference over a window
// about each fill point doubled until the region fits, kept so that the tests can compare the
// regions of the tiled implementation with it.
#include <polyclipping/clipper.hpp>

#include <algorithm>
#include <cmath>
#include <string>

#include "cam/cam.h"

namespace {

using ClipperLib::cInt;
using ClipperLib::IntPoint;
using ClipperLib::Path;
using ClipperLib::Paths;

constexpr double kUnits = 1e6;         // per mm
constexpr double kArcTolerance = 2000;  // largest distance of a chord from its arc: 2 um, in units
// How far a joined fill reaches into the copper that bounds it, mm: enough to merge with it in
// every reader, far less than any copper is wide.
constexpr double kJoinOverlap = 0.01;
// Half the side of the first window a region is looked for in, mm.
constexpr double kFirstWindow = 8;

cInt U(double mm) { return static_cast<cInt>(std::llround(mm * kUnits)); }
IntPoint P(CamPoint p) { return IntPoint(U(p.x), U(p.y)); }
CamPoint Mm(const IntPoint& p) { return {static_cast<double>(p.X) / kUnits, static_cast<double>(p.Y) / kUnits}; }

CamRing Ring(const Path& p) {
  CamRing r;
  r.reserve(p.size());
  for (const IntPoint& q : p) r.push_back(Mm(q));
  return r;
}

// The number of chords for a full circle of radius r (units) that keeps every chord within the
// arc tolerance of its arc, as Clipper's own offsetting counts them.
int ChordsOf(double r) {
  if (r <= kArcTolerance) return 8;
  return std::max(8, static_cast<int>(std::ceil(M_PI / std::acos(1 - kArcTolerance / r))));
}

// Appends the points of the arc of radius r (units) about c from angle a0 to a1 (counter-clockwise,
// radians), both ends included, chords as for a full circle of n.
void Arc(Path& out, double cx, double cy, double r, double a0, double a1, int n) {
  const int k = std::max(1, static_cast<int>(std::ceil((a1 - a0) / (2 * M_PI) * n - 1e-9)));
  for (int i = 0; i <= k; ++i) {
    const double a = a0 + (a1 - a0) * i / k;
    out.emplace_back(static_cast<cInt>(std::llround(cx + r * std::cos(a))),
                     static_cast<cInt>(std::llround(cy + r * std::sin(a))));
  }
}

// The outline of the segment a-b widened by r (units) with round ends, counter-clockwise; a disc
// when a == b. Its points lie on the exact outline, its chords within the arc tolerance inside.
Path Capsule(CamPoint a, CamPoint b, double r) {
  const double ax = a.x * kUnits, ay = a.y * kUnits, bx = b.x * kUnits, by = b.y * kUnits;
  const int n = ChordsOf(r);
  Path p;
  if (std::hypot(bx - ax, by - ay) < 1) {
    for (int i = 0; i < n; ++i) {
      const double t = 2 * M_PI * i / n;
      p.emplace_back(static_cast<cInt>(std::llround(ax + r * std::cos(t))),
                     static_cast<cInt>(std::llround(ay + r * std::sin(t))));
    }
    return p;
  }
  const double th = std::atan2(by - ay, bx - ax);
  Arc(p, bx, by, r, th - M_PI / 2, th + M_PI / 2, n);
  Arc(p, ax, ay, r, th + M_PI / 2, th + 3 * M_PI / 2, n);
  return p;
}

// A square of half side h (units) about c grown by g (units): round corners when g > 0,
// counter-clockwise.
Path GrownSquare(CamPoint c, double h, double g) {
  const double cx = c.x * kUnits, cy = c.y * kUnits;
  Path p;
  if (g <= 0) {
    const double e = h + g;
    if (e <= 0) return p;
    for (const auto& [sx, sy] : {std::pair{-1, -1}, {1, -1}, {1, 1}, {-1, 1}})
      p.emplace_back(static_cast<cInt>(std::llround(cx + sx * e)), static_cast<cInt>(std::llround(cy + sy * e)));
    return p;
  }
  const int n = ChordsOf(g);
  Arc(p, cx + h, cy - h, g, -M_PI / 2, 0, n);
  Arc(p, cx + h, cy + h, g, 0, M_PI / 2, n);
  Arc(p, cx - h, cy + h, g, M_PI / 2, M_PI, n);
  Arc(p, cx - h, cy - h, g, M_PI, 3 * M_PI / 2, n);
  return p;
}

// The copper of one side grown by `grow` mm (negative: shrunk) that reaches into the window w, as
// polygons that may overlap (the clipping that uses them unites them in the same pass).
Paths GrownCopper(const CamSide& side, double grow, const CamBox& w) {
  auto near = [&](double x1, double y1, double x2, double y2, double reach) {
    return x2 + reach >= w.x1 && x1 - reach <= w.x2 && y2 + reach >= w.y1 && y1 - reach <= w.y2;
  };
  Paths all;
  all.reserve(side.flashes.size() + side.tracks.size());
  for (const CamFlash& f : side.flashes) {
    const double h = f.size / 2;
    if (!near(f.at.x, f.at.y, f.at.x, f.at.y, h * 1.5 + grow)) continue;
    if (f.shape == CamShape::Round) {
      if (h + grow > 0) all.push_back(Capsule(f.at, f.at, (h + grow) * kUnits));
    } else {
      Path sq = GrownSquare(f.at, h * kUnits, grow * kUnits);
      if (!sq.empty()) all.push_back(std::move(sq));
    }
  }
  for (const CamTrack& t : side.tracks)
    if (t.width / 2 + grow > 0 &&
        near(std::min(t.a.x, t.b.x), std::min(t.a.y, t.b.y), std::max(t.a.x, t.b.x), std::max(t.a.y, t.b.y),
             t.width / 2 + grow))
      all.push_back(Capsule(t.a, t.b, (t.width / 2 + grow) * kUnits));
  return all;
}

// Whether the contour runs along a side of the window that is not on the board's edge (lo, hi).
bool Touches(const Path& contour, const Path& window, const IntPoint& lo, const IntPoint& hi) {
  const cInt x1 = window[0].X, y1 = window[0].Y, x2 = window[2].X, y2 = window[2].Y;
  for (const IntPoint& p : contour)
    if ((p.X == x1 && x1 != lo.X) || (p.X == x2 && x2 != hi.X) || (p.Y == y1 && y1 != lo.Y) || (p.Y == y2 && y2 != hi.Y))
      return true;
  return false;
}

// The outer node whose area (less its holes) holds pt, or null; *onEdge when pt lies on a
// boundary.
const ClipperLib::PolyNode* Containing(const ClipperLib::PolyNode& parent, const IntPoint& pt, bool* onEdge) {
  for (const ClipperLib::PolyNode* outer : parent.Childs) {
    const int in = ClipperLib::PointInPolygon(pt, outer->Contour);
    if (in == -1) *onEdge = true;
    if (in != 1) continue;
    for (const ClipperLib::PolyNode* hole : outer->Childs) {
      const int h = ClipperLib::PointInPolygon(pt, hole->Contour);
      if (h == -1) *onEdge = true;
      if (h != 0) return h == 1 ? Containing(*hole, pt, onEdge) : nullptr;
    }
    return outer;
  }
  return nullptr;
}

}  // namespace

namespace camt {

void ReferenceFills(const Scheme& s, const CamOptions& o, const CamFrame& f, CamGeometry& g) {
  const double grow = o.fillJoined ? -std::min(kJoinOverlap, o.trackWidth / 4) : o.clearance;
  const CamBox& b = g.outline;
  for (int side = 0; side < 2; ++side) {
    std::vector<uint16_t> seeds;
    for (int i = 0; i < MaxPin && s.pin[i].p != kPadEnd; ++i)
      if (IsFillPoint(s.pin[i].p) && PadSide(s.pin[i].p) == side) seeds.push_back(static_cast<uint16_t>(i));
    if (seeds.empty()) continue;
    const CamSide& copper = g.side[side];

    struct Found {
      Path outer;
      Paths holes;
      uint16_t seed;
    };
    std::vector<Found> found;
    for (uint16_t seed : seeds) {
      const std::string which = "точка заливки " + std::to_string(seed);
      const CamPoint at = f.Of(s.pin[seed].x, s.pin[seed].y);
      const IntPoint pt = P(at);
      if (at.x <= b.x1 || at.x >= b.x2 || at.y <= b.y1 || at.y >= b.y2) {
        g.warnings.push_back(which + ": за контуром платы, заливки нет");
        continue;
      }
      const auto same = std::find_if(found.begin(), found.end(), [&](const Found& r) {
        if (ClipperLib::PointInPolygon(pt, r.outer) != 1) return false;
        for (const Path& h : r.holes)
          if (ClipperLib::PointInPolygon(pt, h) != 0) return false;
        return true;
      });
      if (same != found.end()) {
        g.warnings.push_back(which + ": в той же области, что точка " + std::to_string(same->seed) +
                             ", заливка одна");
        continue;
      }
      // The region is found within a window about the fill point, with only the copper that
      // reaches into it; while the region runs into a side of the window that is not the
      // board's edge, the window is doubled.
      for (double half = kFirstWindow;; half *= 2) {
        const CamBox w = {std::max(b.x1, at.x - half), std::max(b.y1, at.y - half), std::min(b.x2, at.x + half),
                          std::min(b.y2, at.y + half)};
        const Path window = {P({w.x1, w.y1}), P({w.x2, w.y1}), P({w.x2, w.y2}), P({w.x1, w.y2})};
        ClipperLib::Clipper c;
        c.AddPath(window, ClipperLib::ptSubject, true);
        c.AddPaths(GrownCopper(copper, grow, w), ClipperLib::ptClip, true);
        ClipperLib::PolyTree free;
        c.Execute(ClipperLib::ctDifference, free, ClipperLib::pftNonZero, ClipperLib::pftNonZero);
        bool onEdge = false;
        const ClipperLib::PolyNode* n = Containing(free, pt, &onEdge);
        if (n == nullptr || onEdge) {
          g.warnings.push_back(which + ": в меди стороны " + std::to_string(side) + " или в её зазоре, заливки нет");
          break;
        }
        const bool whole = w.x1 == b.x1 && w.y1 == b.y1 && w.x2 == b.x2 && w.y2 == b.y2;
        if (!whole && Touches(n->Contour, window, P({b.x1, b.y1}), P({b.x2, b.y2}))) continue;
        Found r{n->Contour, {}, seed};
        if (!ClipperLib::Orientation(r.outer)) std::reverse(r.outer.begin(), r.outer.end());
        for (const ClipperLib::PolyNode* h : n->Childs) {
          r.holes.push_back(h->Contour);
          if (ClipperLib::Orientation(r.holes.back())) std::reverse(r.holes.back().begin(), r.holes.back().end());
        }
        found.push_back(std::move(r));
        break;
      }
    }
    // Regions are disjoint: one lies inside another's outer boundary only within one of its holes.
    for (const Found& r : found) {
      CamRegion out;
      out.seed = r.seed;
      for (const Found& q : found)
        if (&q != &r && ClipperLib::PointInPolygon(r.outer[0], q.outer) == 1) ++out.depth;
      out.outer = Ring(r.outer);
      for (const Path& h : r.holes) out.holes.push_back(Ring(h));
      g.side[side].fills.push_back(std::move(out));
    }
    std::stable_sort(g.side[side].fills.begin(), g.side[side].fills.end(),
                     [](const CamRegion& x, const CamRegion& y) { return x.depth < y.depth; });
  }
}

}  // namespace camt
