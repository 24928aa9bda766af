// Fill regions: for each fill point, the part of the board around it that is outside its side's
// copper grown by the clearance (or, joined, outside the copper itself, reaching a little into
// it), within the outline. Computed with Clipper on the real copper shapes, in units of 1e-6 mm,
// the resolution the files are written at.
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

cInt U(double mm) { return static_cast<cInt>(std::llround(mm * kUnits)); }
IntPoint P(CamPoint p) { return IntPoint(U(p.x), U(p.y)); }
CamPoint Mm(const IntPoint& p) { return {static_cast<double>(p.X) / kUnits, static_cast<double>(p.Y) / kUnits}; }

CamRing Ring(const Path& p) {
  CamRing r;
  r.reserve(p.size());
  for (const IntPoint& q : p) r.push_back(Mm(q));
  return r;
}

// The copper of one side grown by `grow` mm (negative: shrunk), as one set of polygons.
Paths GrownCopper(const CamSide& side, double grow) {
  Paths all;
  // Round shapes and tracks: points and open paths widened with round ends, grouped by width.
  auto widen = [&](const Paths& paths, double half) {
    if (paths.empty() || half + grow <= 0) return;
    ClipperLib::ClipperOffset off;
    off.ArcTolerance = kArcTolerance;
    off.AddPaths(paths, ClipperLib::jtRound, ClipperLib::etOpenRound);
    Paths out;
    off.Execute(out, (half + grow) * kUnits);
    all.insert(all.end(), out.begin(), out.end());
  };
  std::vector<std::pair<double, Paths>> bySize;  // radius -> paths
  auto group = [&](double half) -> Paths& {
    for (auto& g : bySize)
      if (g.first == half) return g.second;
    bySize.push_back({half, {}});
    return bySize.back().second;
  };
  Paths squares;
  for (const CamFlash& f : side.flashes) {
    if (f.shape == CamShape::Round) {
      group(f.size / 2).push_back({P(f.at)});
    } else {
      const double h = f.size / 2;
      squares.push_back({P({f.at.x - h, f.at.y - h}), P({f.at.x + h, f.at.y - h}),
                         P({f.at.x + h, f.at.y + h}), P({f.at.x - h, f.at.y + h})});
    }
  }
  for (const CamTrack& t : side.tracks) group(t.width / 2).push_back({P(t.a), P(t.b)});
  for (const auto& g : bySize) widen(g.second, g.first);
  if (!squares.empty()) {
    if (grow == 0) {
      all.insert(all.end(), squares.begin(), squares.end());
    } else {
      ClipperLib::ClipperOffset off;
      off.ArcTolerance = kArcTolerance;
      off.AddPaths(squares, grow > 0 ? ClipperLib::jtRound : ClipperLib::jtMiter,
                   ClipperLib::etClosedPolygon);
      Paths out;
      off.Execute(out, grow * kUnits);
      all.insert(all.end(), out.begin(), out.end());
    }
  }
  return all;
}

// How many outer boundaries enclose node n, itself not counted.
int Depth(const ClipperLib::PolyNode* n) {
  int d = 0;
  for (const ClipperLib::PolyNode* p = n->Parent; p != nullptr; p = p->Parent)
    if (p->Parent != nullptr && !p->IsHole()) ++d;
  return d;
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

void BuildCamFills(const Scheme& s, const CamOptions& o, const CamFrame& f, CamGeometry& g) {
  const double grow = o.fillJoined ? -std::min(kJoinOverlap, o.trackWidth / 4) : o.clearance;
  for (int side = 0; side < 2; ++side) {
    std::vector<uint16_t> seeds;
    for (int i = 0; i < MaxPin && s.pin[i].p != kPadEnd; ++i)
      if (IsFillPoint(s.pin[i].p) && PadSide(s.pin[i].p) == side) seeds.push_back(static_cast<uint16_t>(i));
    if (seeds.empty()) continue;

    const CamBox& b = g.outline;
    const Path board = {P({b.x1, b.y1}), P({b.x2, b.y1}), P({b.x2, b.y2}), P({b.x1, b.y2})};
    ClipperLib::Clipper c;
    c.AddPath(board, ClipperLib::ptSubject, true);
    const Paths copper = GrownCopper(g.side[side], grow);
    c.AddPaths(copper, ClipperLib::ptClip, true);
    ClipperLib::PolyTree free;
    c.Execute(ClipperLib::ctDifference, free, ClipperLib::pftNonZero, ClipperLib::pftNonZero);

    std::vector<std::pair<const ClipperLib::PolyNode*, uint16_t>> used;
    for (uint16_t seed : seeds) {
      const std::string which = "точка заливки " + std::to_string(seed);
      const CamPoint at = f.Of(s.pin[seed].x, s.pin[seed].y);
      bool onEdge = false;
      const ClipperLib::PolyNode* n = Containing(free, P(at), &onEdge);
      if (n == nullptr || onEdge) {
        const bool outside = at.x <= b.x1 || at.x >= b.x2 || at.y <= b.y1 || at.y >= b.y2;
        g.warnings.push_back(which + (outside ? ": за контуром платы, заливки нет"
                                              : ": в меди стороны " + std::to_string(side) +
                                                    " или в её зазоре, заливки нет"));
        continue;
      }
      const auto same = std::find_if(used.begin(), used.end(), [&](const auto& u) { return u.first == n; });
      if (same != used.end()) {
        g.warnings.push_back(which + ": в той же области, что точка " + std::to_string(same->second) +
                             ", заливка одна");
        continue;
      }
      used.push_back({n, seed});
      CamRegion r;
      r.seed = seed;
      r.depth = Depth(n);
      Path outer = n->Contour;
      if (!ClipperLib::Orientation(outer)) std::reverse(outer.begin(), outer.end());
      r.outer = Ring(outer);
      for (const ClipperLib::PolyNode* h : n->Childs) {
        Path hole = h->Contour;
        if (ClipperLib::Orientation(hole)) std::reverse(hole.begin(), hole.end());
        r.holes.push_back(Ring(hole));
      }
      g.side[side].fills.push_back(std::move(r));
    }
    std::stable_sort(g.side[side].fills.begin(), g.side[side].fills.end(),
                     [](const CamRegion& x, const CamRegion& y) { return x.depth < y.depth; });
  }
}
