// Distances between copper shapes (capsules and axis-aligned squares) and the uniform grid that
// hands the check only the pairs of neighbours.
#include <algorithm>
#include <array>
#include <cmath>

#include "drc/drc.h"

namespace drc {

namespace {

struct P {
  double x, y;
};
P operator-(P a, P b) { return {a.x - b.x, a.y - b.y}; }
P operator+(P a, P b) { return {a.x + b.x, a.y + b.y}; }
P operator*(P a, double t) { return {a.x * t, a.y * t}; }
double Dot(P a, P b) { return a.x * b.x + a.y * b.y; }
double Len(P a) { return std::sqrt(Dot(a, a)); }  // coordinates are far from overflowing

// The point of segment a-b nearest to p.
P NearestOnSegment(P p, P a, P b) {
  const P ab = b - a;
  const double l2 = Dot(ab, ab);
  if (l2 <= 0) return a;
  return a + ab * std::clamp(Dot(p - a, ab) / l2, 0.0, 1.0);
}

// The nearest points p (on a-b) and q (on c-d) of two segments; returns their distance.
double SegmentSegment(P a, P b, P c, P d, P& p, P& q) {
  const P d1 = b - a, d2 = d - c, r = a - c;
  const double aa = Dot(d1, d1), ee = Dot(d2, d2), f = Dot(d2, r);
  double s = 0, t = 0;
  if (aa <= 0 && ee <= 0) {
    s = t = 0;
  } else if (aa <= 0) {
    t = std::clamp(f / ee, 0.0, 1.0);
  } else {
    const double cc = Dot(d1, r);
    if (ee <= 0) {
      s = std::clamp(-cc / aa, 0.0, 1.0);
    } else {
      const double bb = Dot(d1, d2), den = aa * ee - bb * bb;
      s = den > 0 ? std::clamp((bb * f - cc * ee) / den, 0.0, 1.0) : 0.0;
      t = (bb * s + f) / ee;
      if (t < 0) {
        t = 0;
        s = std::clamp(-cc / aa, 0.0, 1.0);
      } else if (t > 1) {
        t = 1;
        s = std::clamp((bb - cc) / aa, 0.0, 1.0);
      }
    }
  }
  p = a + d1 * s;
  q = c + d2 * t;
  // Crossing segments: the parametric solution already meets; guard the parallel case, where
  // the clamped solution may miss a crossing the end points show.
  return Len(q - p);
}

P ClampToBox(P p, P c, double h) {
  return {std::clamp(p.x, c.x - h, c.x + h), std::clamp(p.y, c.y - h, c.y + h)};
}

// Segment a-b against the square of centre c and half side h: the nearest points p (segment) and
// q (square); 0 when the segment enters the square.
double SegmentSquare(P a, P b, P c, double h, P& p, P& q) {
  // Clip the segment to the square (Liang-Barsky): a non-empty part means they meet.
  double t0 = 0, t1 = 1;
  const P d = b - a;
  const double pk[4] = {-d.x, d.x, -d.y, d.y};
  const double qk[4] = {a.x - (c.x - h), (c.x + h) - a.x, a.y - (c.y - h), (c.y + h) - a.y};
  bool meets = true;
  for (int k = 0; k < 4 && meets; ++k) {
    if (pk[k] == 0) {
      if (qk[k] < 0) meets = false;
    } else {
      const double t = qk[k] / pk[k];
      if (pk[k] < 0)
        t0 = std::max(t0, t);
      else
        t1 = std::min(t1, t);
      if (t0 > t1) meets = false;
    }
  }
  if (meets) {
    p = q = a + d * ((t0 + t1) / 2);
    return 0;
  }
  // Apart: the nearest pair has an end of the segment or a corner of the square in it. The pair
  // starts as the first end and its nearest point, so that it is set even when no length compares
  // (a NaN coordinate).
  p = a;
  q = ClampToBox(a, c, h);
  double best = Len(q - p);
  {
    const P s = ClampToBox(b, c, h);
    const double l = Len(s - b);
    if (l < best) best = l, p = b, q = s;
  }
  for (int k = 0; k < 4; ++k) {
    const P corner = {c.x + (k & 1 ? h : -h), c.y + (k & 2 ? h : -h)};
    const P s = NearestOnSegment(corner, a, b);
    const double l = Len(s - corner);
    if (l < best) best = l, p = s, q = corner;
  }
  return best;
}

// Along one axis: the gap between [c1 - h1, c1 + h1] and [c2 - h2, c2 + h2] (0 when they overlap)
// and the middle of the gap or of the overlap.
double AxisGap(double c1, double h1, double c2, double h2, double& mid) {
  const double lo = std::max(c1 - h1, c2 - h2), hi = std::min(c1 + h1, c2 + h2);
  mid = (lo + hi) / 2;
  return std::max(0.0, lo - hi);
}

// The point between p (on a shape grown by ra) and q (on one grown by rb) in the middle of their
// gap.
P Between(P p, P q, double ra, double rb) {
  const double d = Len(q - p);
  if (d <= 0) return p;
  return p + (q - p) * std::clamp((ra + (d - ra - rb) / 2) / d, 0.0, 1.0);
}

}  // namespace

double Gap(const Shape& a, const Shape& b, double* px, double* py) {
  const P a1{a.ax, a.ay}, a2{a.bx, a.by}, b1{b.ax, b.ay}, b2{b.bx, b.by};
  P w{};
  double g = 0;
  if (a.form == Shape::Capsule && b.form == Shape::Capsule) {
    P p, q;
    g = SegmentSegment(a1, a2, b1, b2, p, q) - a.r - b.r;
    if (px != nullptr || py != nullptr) w = Between(p, q, a.r, b.r);
  } else if (a.form == Shape::Square && b.form == Shape::Square) {
    double mx = 0, my = 0;
    const double gx = AxisGap(a.ax, a.r, b.ax, b.r, mx), gy = AxisGap(a.ay, a.r, b.ay, b.r, my);
    g = (gx > 0 || gy > 0)
            ? std::hypot(gx, gy)
            : -std::min(a.r + b.r - std::fabs(a.ax - b.ax), a.r + b.r - std::fabs(a.ay - b.ay));
    w = {mx, my};
  } else {
    const Shape& cap = a.form == Shape::Capsule ? a : b;
    const Shape& sq = a.form == Shape::Capsule ? b : a;
    P p, q;
    g = SegmentSquare({cap.ax, cap.ay}, {cap.bx, cap.by}, {sq.ax, sq.ay}, sq.r, p, q) - cap.r;
    if (px != nullptr || py != nullptr) w = Between(p, q, cap.r, 0);
  }
  if (px != nullptr) *px = w.x;
  if (py != nullptr) *py = w.y;
  return g;
}

void Bounds(const Shape& s, double box[4]) {
  box[0] = std::min(s.ax, s.bx) - s.r;
  box[1] = std::min(s.ay, s.by) - s.r;
  box[2] = std::max(s.ax, s.bx) + s.r;
  box[3] = std::max(s.ay, s.by) + s.r;
  if (s.form == Shape::Square) {
    box[0] = s.ax - s.r, box[1] = s.ay - s.r, box[2] = s.ax + s.r, box[3] = s.ay + s.r;
  }
}

// The cell size follows the shapes: 2.5 mm (about the pitch of the pads) unless the board would
// then need more than a few cells per shape, so that the memory follows what is on the board.
Grid::Grid(const Vec<Shape>& shapes, double reach, const Vec<int>* group) {
  const long n = static_cast<long>(shapes.size());
  group_.assign(static_cast<size_t>(n), -1);
  if (group != nullptr)
    for (long i = 0; i < n && i < static_cast<long>(group->size()); ++i) group_[i] = (*group)[i];
  box_.assign(static_cast<size_t>(4 * n), 0.0);
  double lo[2] = {INFINITY, INFINITY}, hi[2] = {-INFINITY, -INFINITY};
  for (long i = 0; i < n; ++i) {
    double b[4];
    Bounds(shapes[i], b);
    b[0] -= reach / 2, b[1] -= reach / 2, b[2] += reach / 2, b[3] += reach / 2;
    for (int k = 0; k < 4; ++k) box_[4 * i + k] = b[k];
    lo[0] = std::min(lo[0], b[0]), lo[1] = std::min(lo[1], b[1]);
    hi[0] = std::max(hi[0], b[2]), hi[1] = std::max(hi[1], b[3]);
  }
  itemStart_.assign(static_cast<size_t>(n + 1), 0);
  cellStart_.assign(1, 0);
  if (n == 0) return;
  const double w = hi[0] - lo[0], h = hi[1] - lo[1];
  double cell = std::max(2.5, reach);
  const double maxCells = 4.0 * static_cast<double>(n) + 64;
  if ((w / cell + 1) * (h / cell + 1) > maxCells) cell = std::sqrt(w * h / maxCells) + 1e-9;
  const long nx = static_cast<long>(w / cell) + 1, ny = static_cast<long>(h / cell) + 1;
  reach_ = reach, cell_ = cell, lo_[0] = lo[0], lo_[1] = lo[1], nx_ = nx, ny_ = ny;
  auto cellOf = [&](double v, double origin, long count) {
    return std::clamp(static_cast<long>((v - origin) / cell), 0L, count - 1);
  };
  // The cells a shape touches: those of its box, and for a capsule only those near its segment
  // (a long diagonal track does not take the whole box of cells).
  Vec<std::pair<long, long>> entries;  // cell, shape
  entries.reserve(static_cast<size_t>(4 * n));
  for (long i = 0; i < n; ++i) {
    const Shape& s = shapes[i];
    const double near = cell * 0.7072 + s.r + reach / 2;
    const long cy1 = cellOf(box_[4 * i + 1], lo[1], ny), cy2 = cellOf(box_[4 * i + 3], lo[1], ny);
    const long cx1 = cellOf(box_[4 * i], lo[0], nx), cx2 = cellOf(box_[4 * i + 2], lo[0], nx);
    // (a short segment takes all the few cells of its box)
    const bool few = (cy2 - cy1 + 1) * (cx2 - cx1 + 1) <= 4;
    for (long cy = cy1; cy <= cy2; ++cy)
      for (long cx = cx1; cx <= cx2; ++cx) {
        if (s.form == Shape::Capsule && !few) {
          const P c{lo[0] + (static_cast<double>(cx) + 0.5) * cell,
                    lo[1] + (static_cast<double>(cy) + 0.5) * cell};
          if (Len(NearestOnSegment(c, {s.ax, s.ay}, {s.bx, s.by}) - c) > near) continue;
        }
        entries.push_back({cy * nx + cx, i});
      }
  }
  const long cells = nx * ny;
  cellStart_.assign(static_cast<size_t>(cells + 1), 0);
  for (const auto& [c, i] : entries) {
    ++cellStart_[c + 1];
    ++itemStart_[i + 1];
  }
  for (long c = 0; c < cells; ++c) cellStart_[c + 1] += cellStart_[c];
  for (long i = 0; i < n; ++i) itemStart_[i + 1] += itemStart_[i];
  cellItems_.assign(entries.size(), 0);
  itemCells_.assign(entries.size(), 0);
  Vec<int> nextC(cellStart_.begin(), cellStart_.end() - 1);
  Vec<int> nextI(itemStart_.begin(), itemStart_.end() - 1);
  for (const auto& [c, i] : entries) {
    cellItems_[nextC[c]++] = static_cast<int>(i);
    itemCells_[nextI[i]++] = static_cast<int>(c);
  }
  // Each cell's entries by group, and where each run of one group ends.
  runEnd_.assign(entries.size(), 0);
  for (long c = 0; c < cells; ++c) {
    const long b = cellStart_[c], e = cellStart_[c + 1];
    std::sort(cellItems_.begin() + b, cellItems_.begin() + e, [&](int x, int y) {
      return std::pair(group_[x], x) < std::pair(group_[y], y);
    });
    for (long k = e - 1; k >= b; --k)
      runEnd_[k] = k + 1 < e && group_[cellItems_[k + 1]] == group_[cellItems_[k]] ? runEnd_[k + 1]
                                                                                  : static_cast<int>(k + 1);
  }
}

void Grid::Pairs(const std::function<void(int, int)>& f) const {
  const long n = static_cast<long>(itemStart_.size()) - 1;
  Vec<long> seen(static_cast<size_t>(std::max(n, 0L)), -1);
  for (long i = 0; i < n; ++i) {
    for (long k = itemStart_[i]; k < itemStart_[i + 1]; ++k) {
      const long c = itemCells_[k];
      for (long e = cellStart_[c]; e < cellStart_[c + 1]; ++e) {
        const long j = cellItems_[e];
        if (group_[i] >= 0 && group_[j] == group_[i]) {
          e = runEnd_[e] - 1;  // the rest of this cell's run of i's group
          continue;
        }
        if (j <= i || seen[j] == i) continue;
        seen[j] = i;
        if (box_[4 * i] <= box_[4 * j + 2] && box_[4 * j] <= box_[4 * i + 2] &&
            box_[4 * i + 1] <= box_[4 * j + 3] && box_[4 * j + 1] <= box_[4 * i + 3])
          f(static_cast<int>(i), static_cast<int>(j));
      }
    }
  }
}

void Grid::Near(const Shape& s, const std::function<void(int)>& f) const {
  if (nx_ == 0) return;
  double b[4];
  Bounds(s, b);
  b[0] -= reach_ / 2, b[1] -= reach_ / 2, b[2] += reach_ / 2, b[3] += reach_ / 2;
  auto cellOf = [&](double v, double origin, long count) {
    return std::clamp(static_cast<long>(std::floor((v - origin) / cell_)), 0L, count - 1);
  };
  if (b[2] < lo_[0] || b[3] < lo_[1]) return;
  const long cx1 = cellOf(b[0], lo_[0], nx_), cx2 = cellOf(b[2], lo_[0], nx_);
  const long cy1 = cellOf(b[1], lo_[1], ny_), cy2 = cellOf(b[3], lo_[1], ny_);
  int found[64];
  int count = 0;
  std::vector<int> more;  // beyond the first 64 (rare)
  for (long cy = cy1; cy <= cy2; ++cy)
    for (long cx = cx1; cx <= cx2; ++cx) {
      const long c = cy * nx_ + cx;
      for (long e = cellStart_[c]; e < cellStart_[c + 1]; ++e) {
        const int j = cellItems_[e];
        if (!(b[0] <= box_[4 * j + 2] && box_[4 * j] <= b[2] && b[1] <= box_[4 * j + 3] && box_[4 * j + 1] <= b[3]))
          continue;
        // Once each: a shape in several of these cells is met in each.
        if (std::find(found, found + count, j) != found + count ||
            std::find(more.begin(), more.end(), j) != more.end())
          continue;
        if (count < 64) found[count++] = j;
        else more.push_back(j);
        f(j);
      }
    }
}

void Grid::NearEach(const Shape* s, size_t n, const std::function<void(size_t, int)>& f) const {
  if (nx_ == 0 || n == 0) return;
  Vec<std::array<double, 4>> boxes(n);
  double u[4] = {INFINITY, INFINITY, -INFINITY, -INFINITY};
  for (size_t i = 0; i < n; ++i) {
    double b[4];
    Bounds(s[i], b);
    boxes[i] = {b[0] - reach_ / 2, b[1] - reach_ / 2, b[2] + reach_ / 2, b[3] + reach_ / 2};
    u[0] = std::min(u[0], boxes[i][0]), u[1] = std::min(u[1], boxes[i][1]);
    u[2] = std::max(u[2], boxes[i][2]), u[3] = std::max(u[3], boxes[i][3]);
  }
  if (u[2] < lo_[0] || u[3] < lo_[1]) return;
  auto cellOf = [&](double v, double origin, long count) {
    return std::clamp(static_cast<long>(std::floor((v - origin) / cell_)), 0L, count - 1);
  };
  const long cx1 = cellOf(u[0], lo_[0], nx_), cx2 = cellOf(u[2], lo_[0], nx_);
  const long cy1 = cellOf(u[1], lo_[1], ny_), cy2 = cellOf(u[3], lo_[1], ny_);
  std::vector<int> found;
  for (long cy = cy1; cy <= cy2; ++cy)
    for (long cx = cx1; cx <= cx2; ++cx) {
      const long c = cy * nx_ + cx;
      for (long e = cellStart_[c]; e < cellStart_[c + 1]; ++e) {
        const int j = cellItems_[e];
        const double bj[4] = {box_[4 * j], box_[4 * j + 1], box_[4 * j + 2], box_[4 * j + 3]};
        if (!(u[0] <= bj[2] && bj[0] <= u[2] && u[1] <= bj[3] && bj[1] <= u[3])) continue;
        if (std::find(found.begin(), found.end(), j) != found.end()) continue;  // met in another cell
        found.push_back(j);
        for (size_t i = 0; i < n; ++i) {
          const std::array<double, 4>& b = boxes[i];
          if (b[0] <= bj[2] && bj[0] <= b[2] && b[1] <= bj[3] && bj[1] <= b[3]) f(i, j);
        }
      }
    }
}

}  // namespace drc
