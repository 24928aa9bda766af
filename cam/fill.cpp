// Fill regions: for each fill point, the part of the board around it that is outside its side's
// copper grown by the clearance (or, joined, outside the copper itself, reaching a little into
// it), within the outline. Computed with Clipper on the real copper shapes, in units of 1e-6 mm,
// the resolution the files are written at. The grown shapes of a side are made once; a small
// region is found within a window about its fill point, a larger one (a pour over the board) from
// the side's copper joined cluster by cluster into blobs, made once. The two sides are made at
// once where the process may use two cores.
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
#include "cam/round.h"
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
// Half the side of the window a region is first looked for in, mm: most fills are small, and a
// larger window costs a pour over the board as much as its blobs.
constexpr double kWindow = 8;

// v[i], range-checked: a bad index ends the program through the run-time error path.
template <class V, class I>
auto& Item(V& v, I i) {
  return v[static_cast<size_t>(CheckRange(static_cast<long>(i), 0, static_cast<long>(v.size()) - 1))];
}

using cam_round::HalfAway;
cInt U(double mm) { return HalfAway(mm * kUnits); }
IntPoint P(CamPoint p) { return IntPoint(U(p.x), U(p.y)); }
CamPoint Mm(const IntPoint& p) { return {static_cast<double>(p.X) / kUnits, static_cast<double>(p.Y) / kUnits}; }

// The box of the points of p (all 0 for none).
void BoxOf(const Path& p, cInt& x1, cInt& y1, cInt& x2, cInt& y2) {
  x1 = x2 = p.empty() ? 0 : p[0].X, y1 = y2 = p.empty() ? 0 : p[0].Y;
  for (const IntPoint& q : p) x1 = std::min(x1, q.X), x2 = std::max(x2, q.X), y1 = std::min(y1, q.Y), y2 = std::max(y2, q.Y);
}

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
    out.emplace_back(HalfAway(cx + r * std::cos(a)), HalfAway(cy + r * std::sin(a)));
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
    p.reserve(static_cast<size_t>(n));
    for (const auto& [c, sn] : UnitCircle(n)) p.emplace_back(HalfAway(ax + r * c), HalfAway(ay + r * sn));
    return p;
  }
  p.reserve(static_cast<size_t>((squareA ? 2 : n / 2 + 2) + (squareB ? 2 : n / 2 + 2)));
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
      p.emplace_back(HalfAway(cx + sx * e), HalfAway(cy + sy * e));
    return p;
  }
  const int n = ChordsOf(g);
  p.reserve(static_cast<size_t>(n + 8));
  Arc(p, cx + h, cy - h, g, -M_PI / 2, 0, n);
  Arc(p, cx + h, cy + h, g, 0, M_PI / 2, n);
  Arc(p, cx - h, cy + h, g, M_PI / 2, M_PI, n);
  Arc(p, cx - h, cy - h, g, M_PI, 3 * M_PI / 2, n);
  return p;
}

// A grown copper shape of one side: its outline and its box, in units.
// A grown copper shape of one side: its outline and its box, in units, and a capsule (the
// segment a-b widened by r) that holds it, to tell shapes that cannot meet.
struct Grown {
  Path path;
  cInt x1, y1, x2, y2;
  double ax = 0, ay = 0, bx = 0, by = 0, r = 0;
};

// The copper of one side grown by `grow` mm (negative: shrunk), every shape once.
std::vector<Grown> GrownCopper(const CamSide& side, double grow) {
  std::vector<Grown> all;
  all.reserve(side.flashes.size() + side.tracks.size());
  auto add = [&](Path p, CamPoint a, CamPoint b, double r) {
    if (p.empty()) return;
    Grown g{std::move(p), 0, 0, 0, 0, a.x * kUnits, a.y * kUnits, b.x * kUnits, b.y * kUnits, r * kUnits + 2};
    BoxOf(g.path, g.x1, g.y1, g.x2, g.y2);
    all.push_back(std::move(g));
  };
  for (const CamFlash& f : side.flashes) {
    const double h = f.size / 2;
    if (f.shape == CamShape::Round) {
      if (h + grow > 0) add(Capsule(f.at, f.at, (h + grow) * kUnits), f.at, f.at, h + grow);
    } else {
      add(GrownSquare(f.at, h * kUnits, grow * kUnits), f.at, f.at, grow > 0 ? h * M_SQRT2 + grow : (h + grow) * M_SQRT2);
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
      add(Capsule(t.a, t.b, (t.width / 2 + grow) * kUnits, covered(t.a, t.width), covered(t.b, t.width)), t.a, t.b,
          t.width / 2 + grow);
  return all;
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

// The distance between the segments p1-p2 and q1-q2.
double SegmentDistance(double p1x, double p1y, double p2x, double p2y, double q1x, double q1y, double q2x, double q2y) {
  auto toSegment = [](double x, double y, double ax, double ay, double bx, double by) {
    const double dx = bx - ax, dy = by - ay, l = dx * dx + dy * dy;
    const double t = l > 0 ? std::clamp(((x - ax) * dx + (y - ay) * dy) / l, 0.0, 1.0) : 0.0;
    return std::hypot(x - ax - t * dx, y - ay - t * dy);
  };
  auto side = [](double ax, double ay, double bx, double by, double x, double y) {
    return (bx - ax) * (y - ay) - (by - ay) * (x - ax);
  };
  const double d1 = side(p1x, p1y, p2x, p2y, q1x, q1y), d2 = side(p1x, p1y, p2x, p2y, q2x, q2y);
  const double d3 = side(q1x, q1y, q2x, q2y, p1x, p1y), d4 = side(q1x, q1y, q2x, q2y, p2x, p2y);
  if (((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0))) return 0;
  return std::min({toSegment(q1x, q1y, p1x, p1y, p2x, p2y), toSegment(q2x, q2y, p1x, p1y, p2x, p2y),
                   toSegment(p1x, p1y, q1x, q1y, q2x, q2y), toSegment(p2x, p2y, q1x, q1y, q2x, q2y)});
}

// Whether two grown shapes may meet: their boxes do, and their capsules.
bool MayMeet(const Grown& g, const Grown& h) {
  return h.x1 <= g.x2 && g.x1 <= h.x2 && h.y1 <= g.y2 && g.y1 <= h.y2 &&
         SegmentDistance(g.ax, g.ay, g.bx, g.by, h.ax, h.ay, h.bx, h.by) <= g.r + h.r;
}

// The union of two convex counter-clockwise outlines a and b into `out` (one outline, both, or
// the one that holds the other), found by walking round them and changing from one to the other
// where their edges cross: the same outline a general union gives, for the commonest cluster of
// two shapes in a fraction of its time. Two that only touch at a corner of both stay two. False,
// with nothing made, where edges touch otherwise or run along each other (the general union takes
// those).
bool ConvexUnion(const Path& a, const Path& b, Paths& out) {
  const size_t na = a.size(), nb = b.size();
  if (na < 3 || nb < 3 || !ClipperLib::Orientation(a) || !ClipperLib::Orientation(b)) return false;
  using Wide = __int128;
  // Which side of p-q the point r lies on: > 0 left (inside, for a counter-clockwise outline).
  auto turn = [](const IntPoint& p, const IntPoint& q, const IntPoint& r) {
    const Wide v = static_cast<Wide>(q.X - p.X) * (r.Y - p.Y) - static_cast<Wide>(q.Y - p.Y) * (r.X - p.X);
    return v > 0 ? 1 : (v < 0 ? -1 : 0);
  };
  // A point where edge i of a crosses edge j of b: where along each, and the point.
  struct Cross {
    size_t i, j;
    double ta, tb;
    IntPoint at;
    bool intoB;  // a goes into b here
  };
  std::vector<Cross> cross;
  bool touch = false;  // at a corner of both
  // Only the edges of each within the other's box can meet it.
  auto within = [](const Path& o, const cInt v[4], std::vector<size_t>& edges) {
    const size_t n = o.size();
    for (size_t k = 0; k < n; ++k) {
      const IntPoint &u = o[k], &w = o[(k + 1) % n];
      if (std::max(u.X, w.X) >= v[0] && std::min(u.X, w.X) <= v[2] && std::max(u.Y, w.Y) >= v[1] && std::min(u.Y, w.Y) <= v[3])
        edges.push_back(k);
    }
  };
  cInt boxA[4], boxB[4];
  BoxOf(a, boxA[0], boxA[1], boxA[2], boxA[3]), BoxOf(b, boxB[0], boxB[1], boxB[2], boxB[3]);
  thread_local std::vector<size_t> edgesA, edgesB;
  edgesA.clear(), edgesB.clear();
  within(a, boxB, edgesA), within(b, boxA, edgesB);
  for (size_t i : edgesA) {
    const IntPoint &p0 = a[i], &p1 = a[(i + 1) % na];
    const cInt ax1 = std::min(p0.X, p1.X), ax2 = std::max(p0.X, p1.X), ay1 = std::min(p0.Y, p1.Y), ay2 = std::max(p0.Y, p1.Y);
    for (size_t j : edgesB) {
      const IntPoint &q0 = b[j], &q1 = b[(j + 1) % nb];
      if (std::max(q0.X, q1.X) < ax1 || std::min(q0.X, q1.X) > ax2 || std::max(q0.Y, q1.Y) < ay1 ||
          std::min(q0.Y, q1.Y) > ay2)
        continue;
      const int s0 = turn(q0, q1, p0), s1 = turn(q0, q1, p1), s2 = turn(p0, p1, q0), s3 = turn(p0, p1, q1);
      if (s0 == 0 || s1 == 0 || s2 == 0 || s3 == 0) {
        // Touching or along each other, where the boxes meet: unless plainly apart or meeting at a
        // corner of both (and nowhere else along these two edges), not ours.
        if ((s0 == 0 || s1 == 0 || s0 != s1) && (s2 == 0 || s3 == 0 || s2 != s3)) {
          const bool corner = p0 == q0 || p0 == q1 || p1 == q0 || p1 == q1;
          // (on one line: along each other where they overlap in more than that corner)
          const bool wide = std::abs(p1.X - p0.X) >= std::abs(p1.Y - p0.Y);
          auto lo = [&](const IntPoint& u, const IntPoint& v) { return wide ? std::min(u.X, v.X) : std::min(u.Y, v.Y); };
          auto hi = [&](const IntPoint& u, const IntPoint& v) { return wide ? std::max(u.X, v.X) : std::max(u.Y, v.Y); };
          const bool along = s0 == 0 && s1 == 0 && std::min(hi(p0, p1), hi(q0, q1)) > std::max(lo(p0, p1), lo(q0, q1));
          if (!corner || along) return false;
          touch = true;
        }
        continue;
      }
      if (s0 == s1 || s2 == s3) continue;
      const double dx = static_cast<double>(p1.X - p0.X), dy = static_cast<double>(p1.Y - p0.Y);
      const double ex = static_cast<double>(q1.X - q0.X), ey = static_cast<double>(q1.Y - q0.Y);
      const double den = dx * ey - dy * ex;
      const double fx = static_cast<double>(q0.X - p0.X), fy = static_cast<double>(q0.Y - p0.Y);
      const double ta = (fx * ey - fy * ex) / den, tb = (fx * dy - fy * dx) / den;
      cross.push_back({i, j, ta, tb, IntPoint(HalfAway(static_cast<double>(p0.X) + ta * dx), HalfAway(static_cast<double>(p0.Y) + ta * dy)),
                       s1 > 0});
    }
  }
  // Where the corners of p lie against the other outline o: 1 inside, -1 outside (of the first
  // corner not on its boundary: with no crossing, all the others lie on the same side), 0 all on it.
  auto where = [&](const Path& p, const Path& o) {
    for (const IntPoint& r : p) {
      int least = 1;
      for (size_t k = 0; k < o.size() && least > -1; ++k) least = std::min(least, turn(o[k], o[(k + 1) % o.size()], r));
      if (least != 0) return least;
    }
    return 0;
  };
  out.clear();
  if (cross.empty()) {  // apart, touching at a corner, or one within the other
    const int aInB = where(a, b);
    if (aInB == 0) return false;
    if (aInB > 0) {
      out.push_back(b);
      return true;
    }
    const int bInA = where(b, a);
    if (bInA == 0) return false;
    if (bInA > 0) out.push_back(a);
    else out.push_back(a), out.push_back(b);
    return true;
  }
  if (touch || cross.size() % 2 != 0) return false;
  // The crossings in order along a and along b.
  std::vector<size_t> alongA(cross.size()), alongB(cross.size()), placeA(cross.size()), placeB(cross.size());
  for (size_t k = 0; k < cross.size(); ++k) alongA[k] = alongB[k] = k;
  std::sort(alongA.begin(), alongA.end(), [&](size_t x, size_t y) {
    return std::pair(cross[x].i, cross[x].ta) < std::pair(cross[y].i, cross[y].ta);
  });
  std::sort(alongB.begin(), alongB.end(), [&](size_t x, size_t y) {
    return std::pair(cross[x].j, cross[x].tb) < std::pair(cross[y].j, cross[y].tb);
  });
  for (size_t k = 0; k < cross.size(); ++k) placeA[alongA[k]] = k, placeB[alongB[k]] = k;
  for (size_t k = 0; k + 1 < cross.size(); ++k)
    if ((cross[alongA[k]].i == cross[alongA[k + 1]].i && cross[alongA[k]].ta == cross[alongA[k + 1]].ta) ||
        (cross[alongB[k]].j == cross[alongB[k + 1]].j && cross[alongB[k]].tb == cross[alongB[k + 1]].tb))
      return false;
  // From each crossing where a leaves b (b goes into a): along a to its next crossing, where a goes
  // into b, then along b to b's next crossing, and so on round.
  Path loop;
  auto emit = [&](const IntPoint& p) {
    if (loop.empty() || !(loop.back() == p)) loop.push_back(p);
  };
  std::vector<char> used(cross.size(), 0);
  for (size_t start = 0; start < cross.size(); ++start) {
    if (cross[start].intoB || used[start] != 0) continue;
    loop.clear();
    size_t k = start;
    bool onA = true;
    for (size_t steps = 0;; ++steps) {
      if (steps > 2 * cross.size()) return false;
      used[k] = 1;
      emit(cross[k].at);
      // Along the one we are on, from crossing k to the next crossing on it.
      const size_t next = onA ? alongA[(placeA[k] + 1) % cross.size()] : alongB[(placeB[k] + 1) % cross.size()];
      const Path& p = onA ? a : b;
      const size_t n = p.size();
      size_t e = onA ? cross[k].i : cross[k].j;
      const size_t eNext = onA ? cross[next].i : cross[next].j;
      const double t = onA ? cross[k].ta : cross[k].tb, tNext = onA ? cross[next].ta : cross[next].tb;
      if (!(e == eNext && tNext > t && next != k))
        do {
          e = (e + 1) % n;
          emit(p[e]);
        } while (e != eNext);
      // (on a the next crossing goes into b, on b into a: change over)
      if (onA != cross[next].intoB) return false;
      k = next;
      onA = !onA;
      if (k == start) break;
      if (used[k] != 0 && onA) return false;
    }
    if (loop.size() > 1 && loop.front() == loop.back()) loop.pop_back();
    if (loop.size() < 3 || !ClipperLib::Orientation(loop)) return false;
    out.push_back(loop);
  }
  return out.size() == 1;  // two convex outlines that cross: one outline
}

// The grown copper of one side as disjoint blobs, and the free board they enclose as islands. The
// shapes that may meet are joined into clusters and each cluster's union is made on its own: a
// union over the whole board is slow, as every edge of it is met on every scan line, while a
// cluster's few edges are not; shapes of different clusters cannot meet. A region in the open
// board is then the board less the blobs that reach its edge, with every other blob of the open
// board as a hole; a region in an island is the island with the blobs it holds as holes.
class CopperBlobs {
 public:
  struct Blob {
    Path outer;  // counter-clockwise
    cInt x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    bool solid = true;  // no island inside it
    bool edge = false;  // its box reaches the board's edge
    int in = -1;        // the innermost island that holds it, or -1: the open board
    bool leftOut = false;  // a cluster all of copper not made: `outer` is one of its shapes
  };
  struct Island {
    Path ring;  // counter-clockwise, as a region's outer boundary
    cInt x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    double area = 0;
  };

  // keepSolid false: a cluster whose shapes can close no loop (no free board inside), within the
  // box `within` (mm), is not made: it would be a hole all of copper, and only its box is kept.
  CopperBlobs(const std::vector<Grown>& copper, IntPoint lo, IntPoint hi, bool keepSolid, const CamBox& within)
      : lo_(lo), hi_(hi) {
    // Clusters: the shapes that may meet, found by a sweep along x.
    const size_t n = copper.size();
    std::vector<size_t> parent(n), order(n), meets;  // meets: a shape of each pair that may meet
    for (size_t i = 0; i < n; ++i) parent[i] = order[i] = i;
    auto root = [&](size_t i) {
      while (parent[i] != i) i = parent[i] = parent[parent[i]];
      return i;
    };
    std::sort(order.begin(), order.end(), [&](size_t i, size_t j) { return copper[i].x1 < copper[j].x1; });
    for (size_t a = 0; a < n; ++a) {
      const Grown& g = copper[order[a]];
      for (size_t b = a + 1; b < n && copper[order[b]].x1 <= g.x2; ++b) {
        const Grown& h = copper[order[b]];
        if (MayMeet(g, h)) {
          meets.push_back(order[a]);
          const size_t ra = root(order[a]), rb = root(order[b]);
          if (ra != rb) parent[std::max(ra, rb)] = std::min(ra, rb);
        }
      }
    }
    std::vector<std::vector<size_t>> members(n);
    for (size_t i = 0; i < n; ++i) members[root(i)].push_back(i);
    // With no more pairs that may meet than a tree has edges, a cluster closes no loop: convex
    // shapes only enclose free board in a ring of three or more, each meeting the next.
    std::vector<size_t> pairs(n, 0);
    for (size_t i : meets) ++pairs[root(i)];
    ClipperLib::Clipper c;  // one for all clusters, its memory kept from one to the next
    Paths joined;
    for (const std::vector<size_t>& m : members) {
      if (!keepSolid && !m.empty() && pairs[m[0]] + 1 == m.size()) {
        cInt x1 = copper[m[0]].x1, y1 = copper[m[0]].y1, x2 = copper[m[0]].x2, y2 = copper[m[0]].y2;
        for (size_t i : m)
          x1 = std::min(x1, copper[i].x1), y1 = std::min(y1, copper[i].y1), x2 = std::max(x2, copper[i].x2),
          y2 = std::max(y2, copper[i].y2);
        if (static_cast<double>(x1) / kUnits > within.x1 && static_cast<double>(y1) / kUnits > within.y1 &&
            static_cast<double>(x2) / kUnits < within.x2 && static_cast<double>(y2) / kUnits < within.y2) {
          Blob ghost;
          ghost.outer = copper[m[0]].path;
          ghost.leftOut = true;
          Add(std::move(ghost));
          Blob& added = blobs_.back();
          added.x1 = x1, added.y1 = y1, added.x2 = x2, added.y2 = y2, added.edge = false;
          continue;
        }
      }
      if (m.size() == 1) {
        Blob blob;
        blob.outer = copper[m[0]].path;
        if (!ClipperLib::Orientation(blob.outer)) std::reverse(blob.outer.begin(), blob.outer.end());
        Add(std::move(blob));
        continue;
      }
      if (m.empty()) continue;
      if (m.size() == 2 && ConvexUnion(copper[m[0]].path, copper[m[1]].path, joined)) {
        for (Path& q : joined) {
          Blob blob;
          blob.outer = std::move(q);
          Add(std::move(blob));
        }
        continue;
      }
      c.Clear();
      for (size_t i : m) c.AddPath(copper[i].path, ClipperLib::ptSubject, true);
      joined.clear();
      c.Execute(ClipperLib::ctUnion, joined, ClipperLib::pftNonZero, ClipperLib::pftNonZero);
      // Outer boundaries counter-clockwise, islands clockwise; a cluster with an island is not
      // known to be solid anywhere.
      const bool solid = std::all_of(joined.begin(), joined.end(), [](const Path& q) { return ClipperLib::Orientation(q); });
      for (Path& q : joined) {
        if (ClipperLib::Orientation(q)) {
          Blob blob;
          blob.outer = std::move(q);
          blob.solid = solid;
          Add(std::move(blob));
        } else {
          Island island;
          island.ring.assign(q.rbegin(), q.rend());
          BoxOf(island.ring, island.x1, island.y1, island.x2, island.y2);
          island.area = ClipperLib::Area(island.ring);
          islands_.push_back(std::move(island));
        }
      }
    }
    // Each blob's innermost island: islands nest, so the smallest that holds it.
    std::sort(islands_.begin(), islands_.end(), [](const Island& x, const Island& y) { return x.area < y.area; });
    if (!islands_.empty())
      for (Blob& blob : blobs_)
        for (size_t k = 0; k < islands_.size(); ++k)
          if (Holds(islands_[k], blob.x1, blob.y1, blob.x2, blob.y2) && Inside(blob.outer, islands_[k].ring)) {
            blob.in = static_cast<int>(k);
            break;
          }
  }

  // The region about pt, a point of the free board: its outer boundary (counter-clockwise), its
  // holes (clockwise) and which of them are all copper; false when pt lies on a boundary.
  bool Region(const IntPoint& pt, Path& outer, Paths& holes, std::vector<uint8_t>& solid, std::vector<CamBox>& leftOut) {
    int in = -1;
    for (size_t k = 0; k < islands_.size() && in < 0; ++k) {
      const Island& island = islands_[k];
      if (!Holds(island, pt.X, pt.Y, pt.X, pt.Y)) continue;
      const int at = ClipperLib::PointInPolygon(pt, island.ring);
      if (at == -1) return false;
      if (at == 1) in = static_cast<int>(k);
    }
    const ClipperLib::PolyNode* piece = nullptr;
    if (in >= 0) {
      outer = Item(islands_, in).ring;
    } else {
      const ClipperLib::PolyTree& board = OpenBoard();
      bool onEdge = false;
      piece = Containing(board, pt, &onEdge);
      if (piece == nullptr || onEdge) return false;
      outer = piece->Contour;
      if (!ClipperLib::Orientation(outer)) std::reverse(outer.begin(), outer.end());
      for (const ClipperLib::PolyNode* h : piece->Childs) {
        holes.push_back(h->Contour);
        if (ClipperLib::Orientation(holes.back())) std::reverse(holes.back().begin(), holes.back().end());
        solid.push_back(0);
      }
      if (board.ChildCount() == 1) piece = nullptr;  // every blob of the open board lies in it
    }
    for (const Blob& blob : blobs_) {
      if (blob.in != in || (in < 0 && blob.edge)) continue;
      if (piece != nullptr && !Inside(blob.outer, piece->Contour)) continue;
      if (blob.leftOut) {
        leftOut.push_back({static_cast<double>(blob.x1) / kUnits, static_cast<double>(blob.y1) / kUnits,
                           static_cast<double>(blob.x2) / kUnits, static_cast<double>(blob.y2) / kUnits});
        continue;
      }
      holes.emplace_back(blob.outer.rbegin(), blob.outer.rend());
      solid.push_back(blob.solid ? 1 : 0);
    }
    return outer.size() >= 3;
  }

 private:
  static bool Holds(const Island& i, cInt x1, cInt y1, cInt x2, cInt y2) {
    return i.x1 <= x1 && i.y1 <= y1 && x2 <= i.x2 && y2 <= i.y2;
  }
  // Whether the ring a, which meets no boundary of b but maybe at points, lies inside b.
  static bool Inside(const Path& a, const Path& b) {
    for (const IntPoint& q : a) {
      const int at = ClipperLib::PointInPolygon(q, b);
      if (at != -1) return at == 1;
    }
    return false;
  }
  void Add(Blob blob) {
    if (blob.outer.size() < 3) return;
    BoxOf(blob.outer, blob.x1, blob.y1, blob.x2, blob.y2);
    blob.edge = blob.x1 <= lo_.X || blob.y1 <= lo_.Y || blob.x2 >= hi_.X || blob.y2 >= hi_.Y;
    blobs_.push_back(std::move(blob));
  }
  // The open board: the board less the blobs of the open board that reach its edge, made once.
  const ClipperLib::PolyTree& OpenBoard() {
    if (!boardMade_) {
      const Path rect = {{lo_.X, lo_.Y}, {hi_.X, lo_.Y}, {hi_.X, hi_.Y}, {lo_.X, hi_.Y}};
      ClipperLib::Clipper c;
      c.AddPath(rect, ClipperLib::ptSubject, true);
      for (const Blob& blob : blobs_)
        if (blob.edge && blob.in < 0) c.AddPath(blob.outer, ClipperLib::ptClip, true);
      c.Execute(ClipperLib::ctDifference, board_, ClipperLib::pftNonZero, ClipperLib::pftNonZero);
      boardMade_ = true;
    }
    return board_;
  }

  IntPoint lo_, hi_;
  std::vector<Blob> blobs_;
  std::vector<Island> islands_;
  bool boardMade_ = false;
  ClipperLib::PolyTree board_;
};

// Whether the contour runs along a side of the window that is not on the board's edge (lo, hi).
bool Touches(const Path& contour, const Path& window, const IntPoint& lo, const IntPoint& hi) {
  const cInt x1 = window[0].X, y1 = window[0].Y, x2 = window[2].X, y2 = window[2].Y;
  for (const IntPoint& p : contour)
    if ((p.X == x1 && x1 != lo.X) || (p.X == x2 && x2 != hi.X) || (p.Y == y1 && y1 != lo.Y) || (p.Y == y2 && y2 != hi.Y))
      return true;
  return false;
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
    std::unique_ptr<CopperBlobs> blobs;  // only when a region is larger than the largest window

    struct Found {
      Path outer;
      Paths holes;
      uint16_t seed;
      std::vector<uint8_t> solid;  // per hole, as CamRegion's
      std::vector<CamBox> leftOut;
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
      // (a point within copper lies in no region, also where the region leaves its holes of copper
      // out)
      const bool inCopper = std::any_of(copper.begin(), copper.end(), [&](const Grown& c) {
        return pt.X >= c.x1 && pt.X <= c.x2 && pt.Y >= c.y1 && pt.Y <= c.y2 && ClipperLib::PointInPolygon(pt, c.path) != 0;
      });
      const auto same = std::find_if(found.begin(), found.end(), [&](const Found& r) {
        if (inCopper || ClipperLib::PointInPolygon(pt, r.outer) != 1) return false;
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
      Found r{{}, {}, seed, {}, {}};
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
      // A region that runs into a side of the window that is not the board's edge: from the blobs
      // of the side's copper.
      // (holes left out only where the edge clearance will not cut them: there it keeps holes as
      // they are)
      const CamBox within = {b.x1 + o.edgeClearance, b.y1 + o.edgeClearance, b.x2 - o.edgeClearance, b.y2 - o.edgeClearance};
      if (!blobs) blobs = std::make_unique<CopperBlobs>(copper, P({b.x1, b.y1}), P({b.x2, b.y2}), o.solidHoles, within);
      r.holes.clear(), r.solid.clear(), r.leftOut.clear();
      if (!blobs->Region(pt, r.outer, r.holes, r.solid, r.leftOut)) {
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
      out.leftOut = r.leftOut;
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
  // The fills lie outside the copper grown by the clearance, whose arcs' chords lie within the arc
  // tolerance inside the arcs; their points lie within a unit of where they belong (and a
  // micrometre more to spare).
  g.fillKeep = o.fillJoined ? -1 : o.clearance - (kArcTolerance + 1000) / kUnits;
  for (int side = 0; side < 2; ++side) {
    g.side[side].fills = std::move(fills[side]);
    g.warnings.insert(g.warnings.end(), warnings[side].begin(), warnings[side].end());
  }
}
