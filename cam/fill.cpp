// Fill regions: for each fill point, the part of the board around it that is outside its side's
// copper grown by the clearance (or, joined, outside the copper itself, reaching a little into
// it), within the outline. Computed with Clipper on the real copper shapes, in units of 1e-6 mm,
// the resolution the files are written at. The grown shapes of a side are made once; a small
// region is found within a window about its fill point, a larger one (a pour over the board) from
// tiles of the side's free board, each made once, joined along the tile lines. The two sides are
// made at once where the process may use two cores.
#include <polyclipping/clipper.hpp>
#include <sched.h>

#include <algorithm>
#include <cmath>
#include <exception>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "cam/cam.h"
#include "platform/runtime.h"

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
// The side of the tiles the free board is cut into, mm.
constexpr double kTile = 40;
constexpr cInt kMaxTiles = 64;
// Half the side of the window a region is first looked for in, mm: most fills are small, and a
// larger window costs a pour over the board as much as its tiles.
constexpr double kWindow = 8;

// v[i], range-checked: a bad index ends the program through the run-time error path.
template <class V, class I>
auto& Item(V& v, I i) {
  return v[static_cast<size_t>(CheckRange(static_cast<long>(i), 0, static_cast<long>(v.size()) - 1))];
}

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

// The unit circle in n chords, counter-clockwise from angle 0: the cosines and sines, made once per
// number of chords (and thread).
const std::vector<std::pair<double, double>>& UnitCircle(int n) {
  thread_local std::vector<std::vector<std::pair<double, double>>> made;
  if (static_cast<size_t>(n) >= made.size()) made.resize(static_cast<size_t>(n) + 1);
  auto& c = made[static_cast<size_t>(n)];
  if (c.empty())
    for (int i = 0; i < n; ++i) {
      const double t = 2 * M_PI * i / n;
      c.emplace_back(std::cos(t), std::sin(t));
    }
  return c;
}

// The outline of the segment a-b widened by r (units) with round ends, counter-clockwise; a disc
// when a == b. Its points lie on the exact outline, its chords within the arc tolerance inside.
// An end that lies in copper that covers its round end (a pad at least as wide, centred there)
// is cut square: the union is the same, with far fewer points.
Path Capsule(CamPoint a, CamPoint b, double r, bool squareA = false, bool squareB = false) {
  const double ax = a.x * kUnits, ay = a.y * kUnits, bx = b.x * kUnits, by = b.y * kUnits;
  const int n = ChordsOf(r);
  Path p;
  if (std::hypot(bx - ax, by - ay) < 1) {
    for (const auto& [c, sn] : UnitCircle(n))
      p.emplace_back(static_cast<cInt>(std::llround(ax + r * c)), static_cast<cInt>(std::llround(ay + r * sn)));
    return p;
  }
  const double th = std::atan2(by - ay, bx - ax);
  Arc(p, bx, by, r, th - M_PI / 2, th + M_PI / 2, squareB ? 1 : n);
  Arc(p, ax, ay, r, th + M_PI / 2, th + 3 * M_PI / 2, squareA ? 1 : n);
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

// A grown copper shape of one side: its outline and its box, in units.
struct Grown {
  Path path;
  cInt x1, y1, x2, y2;
};

// The copper of one side grown by `grow` mm (negative: shrunk), every shape once.
std::vector<Grown> GrownCopper(const CamSide& side, double grow) {
  std::vector<Grown> all;
  all.reserve(side.flashes.size() + side.tracks.size());
  auto add = [&](Path p) {
    if (p.empty()) return;
    Grown g{std::move(p), 0, 0, 0, 0};
    g.x1 = g.x2 = g.path[0].X, g.y1 = g.y2 = g.path[0].Y;
    for (const IntPoint& q : g.path)
      g.x1 = std::min(g.x1, q.X), g.x2 = std::max(g.x2, q.X), g.y1 = std::min(g.y1, q.Y), g.y2 = std::max(g.y2, q.Y);
    all.push_back(std::move(g));
  };
  for (const CamFlash& f : side.flashes) {
    const double h = f.size / 2;
    if (f.shape == CamShape::Round) {
      if (h + grow > 0) add(Capsule(f.at, f.at, (h + grow) * kUnits));
    } else {
      add(GrownSquare(f.at, h * kUnits, grow * kUnits));
    }
  }
  // The widest flash centred at each point.
  std::map<std::pair<double, double>, double> widest;
  for (const CamFlash& f : side.flashes) {
    double& w = widest[{f.at.x, f.at.y}];
    w = std::max(w, f.size);
  }
  auto covered = [&](CamPoint p, double width) {
    const auto it = widest.find({p.x, p.y});
    return it != widest.end() && it->second >= width;
  };
  for (const CamTrack& t : side.tracks)
    if (t.width / 2 + grow > 0)
      add(Capsule(t.a, t.b, (t.width / 2 + grow) * kUnits, covered(t.a, t.width), covered(t.b, t.width)));
  return all;
}

// The free board of one side (outside the grown copper, inside the outline) cut into tiles, each
// tile's part made on its own when a region first reaches it: a union over the whole board is
// slow, as every edge of it is met on every scan line, while a tile's few edges are not. The parts
// of the tiles a region spans are joined again along the tile lines they share.
class FreeTiles {
 public:
  // A connected part of one tile's free board: its outer boundary (counter-clockwise, running
  // along the tile's sides where it reaches them), its holes (clockwise, never on a tile side),
  // and the stretches of each tile side it runs along.
  struct Piece {
    Path outer;
    Paths holes;
    std::vector<uint8_t> solid;  // per hole: no free board inside it
    std::vector<std::pair<cInt, cInt>> along[4];  // left, bottom, right, top: from, to
  };
  struct Tile {
    bool made = false;
    cInt x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    std::vector<Piece> pieces;
    std::vector<const ClipperLib::PolyNode*> nodes;  // each piece's outer node in tree
    ClipperLib::PolyTree tree;  // the tile's free board as Clipper gives it, to find a point in
  };

  FreeTiles(const std::vector<Grown>& copper, IntPoint hi, const std::vector<IntPoint>& avoid)
      : copper_(copper) {
    // Tile lines every kTile, moved off any fill point that would lie on one.
    auto lines = [&](cInt end, bool x) {
      std::vector<cInt> v = {0};
      // (at most kMaxTiles a side, however large the board)
      const cInt step = std::max(U(kTile), end / kMaxTiles + 1);
      for (cInt at = step; at < end - step / 4; at += step) {
        cInt l = at;
        for (bool moved = true; moved;) {
          moved = false;
          for (const IntPoint& p : avoid)
            if ((x ? p.X : p.Y) == l) ++l, moved = true;
        }
        v.push_back(l);
      }
      v.push_back(end);
      return v;
    };
    xs_ = lines(hi.X, true);
    ys_ = lines(hi.Y, false);
    nx_ = static_cast<int>(xs_.size()) - 1;
    ny_ = static_cast<int>(ys_.size()) - 1;
    for (int t = 0; t < nx_ * ny_; ++t) tiles_.push_back(std::make_unique<Tile>());
    bins_.resize(tiles_.size());
    for (size_t k = 0; k < copper_.size(); ++k) {
      const Grown& g = copper_[k];
      const int i1 = Column(g.x1, xs_), i2 = Column(g.x2, xs_), j1 = Column(g.y1, ys_), j2 = Column(g.y2, ys_);
      for (int j = j1; j <= j2; ++j)
        for (int i = i1; i <= i2; ++i) bins_[At(i, j)].push_back(static_cast<int>(k));
    }
  }

  int Count() const { return nx_ * ny_; }
  // The outer boundary of piece p of tile t (made) pushed a unit or two across the tile's sides
  // that are not the board's edge, so that the pieces of neighbouring tiles overlap instead of
  // meeting along a line: a union of pieces that only meet makes Clipper join their common edges
  // and test each loop it closes against the whole boundary. The amount alternates from tile to
  // tile so that no two pieces run along one line. A union of overlapping pieces is the same
  // board, their slivers within two units of the tile lines.
  Path Overlapping(int t, size_t p) const {
    const Tile& tile = *Item(tiles_, t);
    const int i = t % nx_, j = t / nx_;
    const cInt dx = 1 + j % 2, dy = 1 + i % 2;
    Path out = Item(tile.pieces, p).outer;
    for (IntPoint& q : out) {
      if (q.X == tile.x1 && i > 0) q.X -= dx;
      else if (q.X == tile.x2 && i + 1 < nx_) q.X += dx;
      if (q.Y == tile.y1 && j > 0) q.Y -= dy;
      else if (q.Y == tile.y2 && j + 1 < ny_) q.Y += dy;
    }
    return out;
  }
  // The tile that holds p (inside the board).
  int TileOf(const IntPoint& p) const { return static_cast<int>(At(Column(p.X, xs_), Column(p.Y, ys_))); }
  // The tiles that the box (x1, y1) to (x2, y2) reaches into.
  std::vector<int> TilesIn(cInt x1, cInt y1, cInt x2, cInt y2) const {
    std::vector<int> out;
    for (int j = Column(y1, ys_); j <= Column(y2, ys_); ++j)
      for (int i = Column(x1, xs_); i <= Column(x2, xs_); ++i) out.push_back(static_cast<int>(At(i, j)));
    return out;
  }
  Tile& Get(int t) {
    Tile& tile = *Item(tiles_, t);
    if (!tile.made) Make(t, tile);
    return tile;
  }
  // The neighbour across side k (0 left, 1 bottom, 2 right, 3 top), or -1 at the board's edge.
  int Across(int t, int k) const {
    const int i = t % nx_, j = t / nx_;
    const int di[4] = {-1, 0, 1, 0}, dj[4] = {0, -1, 0, 1};
    const int ni = i + di[k], nj = j + dj[k];
    if (ni < 0 || nj < 0 || ni >= nx_ || nj >= ny_) return -1;
    return static_cast<int>(At(ni, nj));
  }

 private:
  static int Column(cInt v, const std::vector<cInt>& lines) {
    const auto it = std::upper_bound(lines.begin(), lines.end(), v);
    const long k = static_cast<long>(it - lines.begin()) - 1;
    return static_cast<int>(std::clamp(k, 0L, static_cast<long>(lines.size()) - 2));
  }
  size_t At(int i, int j) const { return static_cast<size_t>(j * nx_ + i); }

  void Make(int t, Tile& tile) {
    const int i = t % nx_, j = t / nx_;
    tile.x1 = Item(xs_, i), tile.x2 = Item(xs_, i + 1);
    tile.y1 = Item(ys_, j), tile.y2 = Item(ys_, j + 1);
    const Path rect = {{tile.x1, tile.y1}, {tile.x2, tile.y1}, {tile.x2, tile.y2}, {tile.x1, tile.y2}};
    ClipperLib::Clipper c;
    c.AddPath(rect, ClipperLib::ptSubject, true);
    for (int k : Item(bins_, t)) c.AddPath(Item(copper_, k).path, ClipperLib::ptClip, true);
    c.Execute(ClipperLib::ctDifference, tile.tree, ClipperLib::pftNonZero, ClipperLib::pftNonZero);
    // Every outer node is a piece, the islands in holes too.
    std::vector<const ClipperLib::PolyNode*> todo(tile.tree.Childs.begin(), tile.tree.Childs.end());
    while (!todo.empty()) {
      const ClipperLib::PolyNode* n = todo.back();
      todo.pop_back();
      Piece pc;
      pc.outer = n->Contour;
      if (!ClipperLib::Orientation(pc.outer)) std::reverse(pc.outer.begin(), pc.outer.end());
      for (const ClipperLib::PolyNode* h : n->Childs) {
        pc.holes.push_back(h->Contour);
        if (ClipperLib::Orientation(pc.holes.back())) std::reverse(pc.holes.back().begin(), pc.holes.back().end());
        pc.solid.push_back(h->Childs.empty() ? 1 : 0);
        todo.insert(todo.end(), h->Childs.begin(), h->Childs.end());
      }
      const size_t m = pc.outer.size();
      for (size_t e = 0; e < m; ++e) {
        const IntPoint &a = pc.outer[e], &b = pc.outer[(e + 1) % m];
        if (a.X == b.X && (a.X == tile.x1 || a.X == tile.x2))
          pc.along[a.X == tile.x1 ? 0 : 2].emplace_back(std::min(a.Y, b.Y), std::max(a.Y, b.Y));
        else if (a.Y == b.Y && (a.Y == tile.y1 || a.Y == tile.y2))
          pc.along[a.Y == tile.y1 ? 1 : 3].emplace_back(std::min(a.X, b.X), std::max(a.X, b.X));
      }
      tile.nodes.push_back(n);
      tile.pieces.push_back(std::move(pc));
    }
    tile.made = true;
  }

  const std::vector<Grown>& copper_;
  std::vector<cInt> xs_, ys_;
  int nx_ = 0, ny_ = 0;
  std::vector<std::unique_ptr<Tile>> tiles_;
  std::vector<std::vector<int>> bins_;  // tile -> the copper that reaches into it
};

// Whether the contour runs along a side of the window that is not on the board's edge (lo, hi).
bool Touches(const Path& contour, const Path& window, const IntPoint& lo, const IntPoint& hi) {
  const cInt x1 = window[0].X, y1 = window[0].Y, x2 = window[2].X, y2 = window[2].Y;
  for (const IntPoint& p : contour)
    if ((p.X == x1 && x1 != lo.X) || (p.X == x2 && x2 != hi.X) || (p.Y == y1 && y1 != lo.Y) || (p.Y == y2 && y2 != hi.Y))
      return true;
  return false;
}

// Whether two lists of stretches of one line share a stretch of some length.
bool Share(const std::vector<std::pair<cInt, cInt>>& a, const std::vector<std::pair<cInt, cInt>>& b) {
  for (const auto& [a1, a2] : a)
    for (const auto& [b1, b2] : b)
      if (std::min(a2, b2) > std::max(a1, b1)) return true;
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

// What a look for a fill point's region within a window found.
enum class Look { Found, None, Wider };
// The region about pt within the window w of the board b, made of the copper that reaches into
// the window: None when pt lies in the copper or its clearance, Wider when the region runs into a
// side of the window that is not the board's edge.
Look InWindow(const std::vector<Grown>& copper, const CamBox& w, const CamBox& b, const IntPoint& pt, Path& outer,
              Paths& holes, std::vector<uint8_t>& solid) {
  const Path window = {P({w.x1, w.y1}), P({w.x2, w.y1}), P({w.x2, w.y2}), P({w.x1, w.y2})};
  ClipperLib::Clipper c;
  c.AddPath(window, ClipperLib::ptSubject, true);
  for (const Grown& g : copper)
    if (g.x2 >= window[0].X && g.x1 <= window[2].X && g.y2 >= window[0].Y && g.y1 <= window[2].Y)
      c.AddPath(g.path, ClipperLib::ptClip, true);
  ClipperLib::PolyTree free;
  c.Execute(ClipperLib::ctDifference, free, ClipperLib::pftNonZero, ClipperLib::pftNonZero);
  bool onEdge = false;
  const ClipperLib::PolyNode* n = Containing(free, pt, &onEdge);
  if (n == nullptr || onEdge) return Look::None;
  const bool whole = w.x1 == b.x1 && w.y1 == b.y1 && w.x2 == b.x2 && w.y2 == b.y2;
  if (!whole && Touches(n->Contour, window, P({b.x1, b.y1}), P({b.x2, b.y2}))) return Look::Wider;
  outer = n->Contour;
  if (!ClipperLib::Orientation(outer)) std::reverse(outer.begin(), outer.end());
  for (const ClipperLib::PolyNode* h : n->Childs) {
    holes.push_back(h->Contour);
    if (ClipperLib::Orientation(holes.back())) std::reverse(holes.back().begin(), holes.back().end());
    solid.push_back(h->Childs.empty() ? 1 : 0);
  }
  return Look::Found;
}

}  // namespace

namespace {

// The fill regions of one side into `fills` (outer regions first) and the warnings of its fill
// points into `warnings`, in their order; reads only the scheme and the copper in g.
void SideFills(const Scheme& s, const CamOptions& o, const CamFrame& f, const CamGeometry& g, int side,
               std::vector<CamRegion>& fills, std::vector<std::string>& warnings) {
  const double grow = CamFillGrowth(o);
  const CamBox& b = g.outline;
  {
    std::vector<uint16_t> seeds;
    std::vector<IntPoint> points;
    for (int i = 0; i < MaxPin && s.pin[i].p != kPadEnd; ++i)
      if (IsFillPoint(s.pin[i].p) && PadSide(s.pin[i].p) == side) {
        seeds.push_back(static_cast<uint16_t>(i));
        points.push_back(P(f.Of(s.pin[i].x, s.pin[i].y)));
      }
    if (seeds.empty()) return;
    const std::vector<Grown> copper = GrownCopper(g.side[side], grow);
    std::unique_ptr<FreeTiles> made;  // only when a region is larger than the largest window
    auto tiles = [&]() -> FreeTiles& {
      if (!made) made = std::make_unique<FreeTiles>(copper, P({b.x2, b.y2}), points);
      return *made;
    };

    struct Found {
      Path outer;
      Paths holes;
      uint16_t seed;
      std::vector<uint8_t> solid;  // per hole, as CamRegion's
    };
    std::vector<Found> found;
    for (size_t k = 0; k < seeds.size(); ++k) {
      const uint16_t seed = seeds[k];
      const std::string which = TrUtf8("точка заливки ") + std::to_string(seed);
      const CamPoint at = f.Of(s.pin[seed].x, s.pin[seed].y);
      const IntPoint pt = points[k];
      if (at.x <= b.x1 || at.x >= b.x2 || at.y <= b.y1 || at.y >= b.y2) {
        warnings.push_back(which + TrUtf8(": за контуром платы, заливки нет"));
        continue;
      }
      const auto same = std::find_if(found.begin(), found.end(), [&](const Found& r) {
        if (ClipperLib::PointInPolygon(pt, r.outer) != 1) return false;
        for (const Path& h : r.holes)
          if (ClipperLib::PointInPolygon(pt, h) != 0) return false;
        return true;
      });
      if (same != found.end()) {
        warnings.push_back(which + TrUtf8(": в той же области, что точка ") + std::to_string(same->seed) +
                             TrUtf8(", заливка одна"));
        continue;
      }
      // First within a window about the fill point, with only the copper that reaches into it.
      Found r{{}, {}, seed, {}};
      const CamBox w = {std::max(b.x1, at.x - kWindow), std::max(b.y1, at.y - kWindow),
                        std::min(b.x2, at.x + kWindow), std::min(b.y2, at.y + kWindow)};
      const Look look = InWindow(copper, w, b, pt, r.outer, r.holes, r.solid);
      if (look == Look::None) {
        warnings.push_back(which + TrUtf8(": в меди стороны ") + std::to_string(side) + TrUtf8(" или в её зазоре, заливки нет"));
        continue;
      }
      if (look == Look::Found) {
        found.push_back(std::move(r));
        continue;
      }
      // A region that runs into a side of the window that is not the board's edge: the piece of
      // the fill point's tile that holds it, then every piece joined to it across the tile lines.
      const int t0 = tiles().TileOf(pt);
      const FreeTiles::Tile& first = tiles().Get(t0);
      bool onEdge = false;
      const ClipperLib::PolyNode* n = Containing(first.tree, pt, &onEdge);
      if (n == nullptr || onEdge) {
        warnings.push_back(which + TrUtf8(": в меди стороны ") + std::to_string(side) + TrUtf8(" или в её зазоре, заливки нет"));
        continue;
      }
      const size_t p0 = static_cast<size_t>(std::find(first.nodes.begin(), first.nodes.end(), n) - first.nodes.begin());
      std::vector<std::pair<int, size_t>> region = {{t0, p0}}, todo = region;
      std::vector<std::vector<char>> seen(static_cast<size_t>(tiles().Count()));
      auto mark = [&](int t, size_t p) {
        auto& v = Item(seen, t);
        if (v.empty()) v.assign(tiles().Get(t).pieces.size(), 0);
        if (Item(v, p) != 0) return false;
        Item(v, p) = 1;
        return true;
      };
      mark(t0, p0);
      while (!todo.empty()) {
        const auto [t, p] = todo.back();
        todo.pop_back();
        for (int k4 = 0; k4 < 4; ++k4) {
          const auto& mine = Item(tiles().Get(t).pieces, p).along[k4];
          const int u = mine.empty() ? -1 : tiles().Across(t, k4);
          if (u < 0) continue;
          const FreeTiles::Tile& next = tiles().Get(u);
          for (size_t q = 0; q < next.pieces.size(); ++q)
            if (Share(mine, next.pieces[q].along[(k4 + 2) % 4]) && mark(u, q)) {
              region.emplace_back(u, q);
              todo.emplace_back(u, q);
            }
        }
      }
      if (region.size() == 1) {
        r.outer = Item(first.pieces, p0).outer;
      } else {
        // The outer boundaries of the pieces joined: the copper across the tile lines becomes
        // holes, the tile lines go.
        ClipperLib::Clipper c;
        for (const auto& [t, p] : region) c.AddPath(tiles().Overlapping(t, p), ClipperLib::ptSubject, true);
        Paths joined;
        c.Execute(ClipperLib::ctUnion, joined, ClipperLib::pftNonZero, ClipperLib::pftNonZero);
        // One region: one outer boundary (counter-clockwise, positive area), the rest holes.
        for (Path& q : joined) {
          if (ClipperLib::Orientation(q) && r.outer.empty()) r.outer = std::move(q);
          else r.holes.push_back(std::move(q)), r.solid.push_back(0);
        }
        // A hole across tile lines is all grown copper when no piece of free board of another
        // region (or of none) lies within it: the pieces outside the region are far from its
        // boundary (across the copper), so one point of each tells.
        for (size_t h = 0; h < r.holes.size(); ++h) {
          const Path& hole = r.holes[h];
          cInt x1 = hole[0].X, x2 = x1, y1 = hole[0].Y, y2 = y1;
          for (const IntPoint& q : hole)
            x1 = std::min(x1, q.X), x2 = std::max(x2, q.X), y1 = std::min(y1, q.Y), y2 = std::max(y2, q.Y);
          bool free = false;
          for (const int t : tiles().TilesIn(x1, y1, x2, y2)) {
            const FreeTiles::Tile& tile = tiles().Get(t);
            const std::vector<char>& in = Item(seen, t);
            for (size_t q = 0; q < tile.pieces.size() && !free; ++q) {
              if (!in.empty() && Item(in, q) != 0) continue;
              const Path& outer = tile.pieces[q].outer;
              if (outer.empty()) continue;
              const IntPoint& at = outer[0];
              free = at.X >= x1 && at.X <= x2 && at.Y >= y1 && at.Y <= y2 && ClipperLib::PointInPolygon(at, hole) != 0;
            }
            if (free) break;
          }
          Item(r.solid, h) = free ? 0 : 1;
        }
      }
      for (const auto& [t, p] : region) {
        const FreeTiles::Piece& piece = Item(tiles().Get(t).pieces, p);
        r.holes.insert(r.holes.end(), piece.holes.begin(), piece.holes.end());
        r.solid.insert(r.solid.end(), piece.solid.begin(), piece.solid.end());
      }
      if (r.outer.size() < 3) {  // (the pieces joined to nothing: no region)
        warnings.push_back(which + TrUtf8(": в меди стороны ") + std::to_string(side) + TrUtf8(" или в её зазоре, заливки нет"));
        continue;
      }
      found.push_back(std::move(r));
    }
    // Regions are disjoint: one lies inside another's outer boundary only within one of its holes.
    for (const Found& r : found) {
      CamRegion out;
      out.seed = r.seed;
      for (const Found& q : found)
        if (&q != &r && ClipperLib::PointInPolygon(r.outer[0], q.outer) == 1) ++out.depth;
      out.outer = Ring(r.outer);
      for (const Path& h : r.holes) out.holes.push_back(Ring(h));
      out.solid = r.solid;
      fills.push_back(std::move(out));
    }
    std::stable_sort(fills.begin(), fills.end(),
                     [](const CamRegion& x, const CamRegion& y) { return x.depth < y.depth; });
  }
}

}  // namespace

double CamFillGrowth(const CamOptions& o) {
  return o.fillJoined ? -std::min(kJoinOverlap, o.trackWidth / 4) : o.clearance;
}

void BuildCamFills(const Scheme& s, const CamOptions& o, const CamFrame& f, CamGeometry& g) {
  std::vector<CamRegion> fills[2];
  std::vector<std::string> warnings[2];
  // Both sides at once where the process may run on a second core: they only read what they share. A
  // fault on the second thread ends the program on the first, through the one error path.
  std::exception_ptr fault;
  std::thread other;
  cpu_set_t cpus;
  CPU_ZERO(&cpus);
  if (::sched_getaffinity(0, sizeof cpus, &cpus) == 0 && CPU_COUNT(&cpus) > 1)
    other = std::thread([&] {
      try {
        SideFills(s, o, f, g, 1, fills[1], warnings[1]);
      } catch (...) {
        fault = std::current_exception();
      }
    });
  SideFills(s, o, f, g, 0, fills[0], warnings[0]);
  if (other.joinable()) other.join();
  else SideFills(s, o, f, g, 1, fills[1], warnings[1]);
  if (fault) std::rethrow_exception(fault);
  for (int side = 0; side < 2; ++side) {
    g.side[side].fills = std::move(fills[side]);
    g.warnings.insert(g.warnings.end(), warnings[side].begin(), warnings[side].end());
  }
}
