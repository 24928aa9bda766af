// Copper off the board's edge: the finished fill regions cut to the outline shrunk by the edge
// clearance. A region the cut divides becomes several, each with the same fill point and depth.
#include <polyclipping/clipper.hpp>

#include <algorithm>
#include <cmath>
#include <vector>

#include "cam/cam.h"

namespace {

using ClipperLib::cInt;
using ClipperLib::IntPoint;
using ClipperLib::Path;

constexpr double kUnits = 1e6;  // per mm, the files' resolution
cInt U(double mm) { return static_cast<cInt>(std::llround(mm * kUnits)); }
Path ToPath(const CamRing& r) {
  Path p;
  p.reserve(r.size());
  for (const CamPoint& q : r) p.emplace_back(U(q.x), U(q.y));
  return p;
}
CamRing ToRing(const Path& p) {
  CamRing r;
  r.reserve(p.size());
  for (const IntPoint& q : p) r.push_back({static_cast<double>(q.X) / kUnits, static_cast<double>(q.Y) / kUnits});
  return r;
}

}  // namespace

void ClipCamFillsToEdge(CamGeometry& g, double clearance) {
  const CamBox& b = g.outline;
  const CamBox in = {b.x1 + clearance, b.y1 + clearance, b.x2 - clearance, b.y2 - clearance};
  for (CamSide& side : g.side) {
    if (side.fills.empty()) continue;
    std::vector<CamRegion> out;
    for (const CamRegion& r : side.fills) {
      // A region wholly inside stays as it is.
      bool inside = true;
      for (const CamPoint& p : r.outer)
        inside = inside && p.x >= in.x1 && p.x <= in.x2 && p.y >= in.y1 && p.y <= in.y2;
      if (inside) {
        out.push_back(r);
        continue;
      }
      if (in.x1 >= in.x2 || in.y1 >= in.y2) continue;
      ClipperLib::Clipper c;
      c.AddPath(ToPath(r.outer), ClipperLib::ptSubject, true);
      for (const CamRing& h : r.holes) c.AddPath(ToPath(h), ClipperLib::ptSubject, true);
      const Path box = {{U(in.x1), U(in.y1)}, {U(in.x2), U(in.y1)}, {U(in.x2), U(in.y2)}, {U(in.x1), U(in.y2)}};
      c.AddPath(box, ClipperLib::ptClip, true);
      ClipperLib::PolyTree tree;
      c.Execute(ClipperLib::ctIntersection, tree, ClipperLib::pftEvenOdd, ClipperLib::pftNonZero);
      for (const ClipperLib::PolyNode* n : tree.Childs) {
        CamRegion piece;
        piece.seed = r.seed;
        piece.depth = r.depth;
        Path outer = n->Contour;
        if (!ClipperLib::Orientation(outer)) std::reverse(outer.begin(), outer.end());
        piece.outer = ToRing(outer);
        for (const ClipperLib::PolyNode* h : n->Childs) {
          Path hole = h->Contour;
          if (ClipperLib::Orientation(hole)) std::reverse(hole.begin(), hole.end());
          piece.holes.push_back(ToRing(hole));
        }
        out.push_back(std::move(piece));
      }
    }
    side.fills = std::move(out);
  }
}
