// Copper off the board's edge: the finished fill regions cut to the outline shrunk by the edge
// clearance. A region the cut divides becomes several, each with the same fill point and depth.
#include <polyclipping/clipper.hpp>

#include <algorithm>
#include <cmath>
#include <vector>

#include "cam/cam.h"
#include "cam/round.h"
#include "platform/runtime.h"

namespace {

using ClipperLib::cInt;
using ClipperLib::IntPoint;
using ClipperLib::Path;

constexpr double kUnits = 1e6;  // per mm, the files' resolution
cInt U(double mm) { return cam_round::HalfAway(mm * kUnits); }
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

// The pieces of region r (its outer boundary and the holes given) within the box `in`, with
// r's fill point and depth, into `pieces`; false when they hold no piece.
bool Cut(const CamRegion& r, const std::vector<const CamRing*>& holes, const CamBox& in, std::vector<CamRegion>& pieces) {
  ClipperLib::Clipper c;
  c.AddPath(ToPath(r.outer), ClipperLib::ptSubject, true);
  for (const CamRing* h : holes) c.AddPath(ToPath(*h), ClipperLib::ptSubject, true);
  const Path box = {{U(in.x1), U(in.y1)}, {U(in.x2), U(in.y1)}, {U(in.x2), U(in.y2)}, {U(in.x1), U(in.y2)}};
  c.AddPath(box, ClipperLib::ptClip, true);
  ClipperLib::PolyTree tree;
  c.Execute(ClipperLib::ctIntersection, tree, ClipperLib::pftEvenOdd, ClipperLib::pftNonZero);
  for (const ClipperLib::PolyNode* n : tree.Childs) {
    CamRegion piece;
    piece.seed = r.seed;
    piece.depth = r.depth;
    piece.leftOut = r.leftOut;  // (a drawing takes them for the whole side)
    Path outer = n->Contour;
    if (!ClipperLib::Orientation(outer)) std::reverse(outer.begin(), outer.end());
    piece.outer = ToRing(outer);
    for (const ClipperLib::PolyNode* h : n->Childs) {
      Path hole = h->Contour;
      if (ClipperLib::Orientation(hole)) std::reverse(hole.begin(), hole.end());
      piece.holes.push_back(ToRing(hole));
    }
    pieces.push_back(std::move(piece));
  }
  return !pieces.empty();
}

// Each hole into the one piece whose outer boundary holds its first point, with its solid flag;
// false when some hole finds no such piece or more than one.
bool Place(const std::vector<const CamRing*>& holes, const std::vector<uint8_t>& solid, std::vector<CamRegion>& pieces) {
  std::vector<Path> outers;
  if (pieces.size() > 1)
    for (const CamRegion& p : pieces) outers.push_back(ToPath(p.outer));
  std::vector<std::vector<size_t>> into(pieces.size());
  for (size_t i = 0; i < holes.size(); ++i) {
    const CamRing& h = *holes[i];
    size_t at = 0, found = pieces.size() > 1 ? 0 : 1;
    if (pieces.size() > 1) {
      const IntPoint q(U(h[0].x), U(h[0].y));
      for (size_t k = 0; k < outers.size(); ++k)
        if (ClipperLib::PointInPolygon(q, outers[k]) == 1) at = k, ++found;
    }
    if (found != 1) return false;
    into[static_cast<size_t>(CheckRange(static_cast<long>(at), 0, static_cast<long>(into.size()) - 1))].push_back(i);
  }
  for (size_t k = 0; k < pieces.size(); ++k) {
    CamRegion& p = pieces[k];
    p.solid.resize(p.holes.size(), 0);  // the holes the cut made: not known
    for (size_t i : into[k]) {
      p.holes.push_back(*holes[i]);
      p.solid.push_back(i < solid.size() ? solid[i] : 0);
    }
  }
  return true;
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
      // The holes wholly within the shrunk outline are not cut: they go into the piece that
      // holds them as they are, and only the outer boundary and the holes it may reach are cut
      // (a pour over the board has thousands of holes, most far from the edge).
      std::vector<const CamRing*> kept, cut;
      std::vector<uint8_t> keptSolid;
      for (size_t i = 0; i < r.holes.size(); ++i) {
        const CamRing& h = r.holes[i];
        bool within = !h.empty();
        for (const CamPoint& p : h) within = within && p.x > in.x1 && p.x < in.x2 && p.y > in.y1 && p.y < in.y2;
        (within ? kept : cut).push_back(&h);
        if (within) keptSolid.push_back(CamSolidHole(r, i) ? 1 : 0);
      }
      std::vector<CamRegion> pieces;
      if (!Cut(r, cut, in, pieces) || !Place(kept, keptSolid, pieces)) {
        std::vector<const CamRing*> all;
        for (const CamRing& h : r.holes) all.push_back(&h);
        pieces.clear();
        Cut(r, all, in, pieces);
      }
      for (CamRegion& piece : pieces) out.push_back(std::move(piece));
    }
    side.fills = std::move(out);
  }
}
