// The nets of a scheme and the check of its copper.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <tuple>

#include "drc/drc.h"

namespace drc {

namespace {

struct UnionFind {
  Vec<int> up;
  explicit UnionFind(long n) : up(static_cast<size_t>(n)) {
    for (long i = 0; i < n; ++i) up[i] = static_cast<int>(i);
  }
  int Find(int i) {
    while (up[i] != i) {
      up[i] = up[up[i]];
      i = up[i];
    }
    return i;
  }
  void Join(int a, int b) {
    a = Find(a), b = Find(b);
    if (a != b) up[std::max(a, b)] = std::min(a, b);
  }
};

// Whether a pad of this kind is copper on `side`.
bool Carries(uint8_t kind, int side) {
  const PadGeometry g = PadGeometryOf(kind);
  const bool copper =
      g.shape == PadShape::Round || g.shape == PadShape::Square || g.shape == PadShape::Point;
  return copper && (g.sides & SideBit(side)) != 0;
}
bool IsCopper(uint8_t kind) { return Carries(kind, 0) || Carries(kind, 1); }

// The resolution of the manufacturing files, mm: what differs by less is not measured as less
// (pad positions are single-precision numbers of the scheme).
constexpr double kResolution = 1e-6;

std::string Mm(double v) {
  char b[32];
  std::snprintf(b, sizeof b, "%.3f", std::fabs(v) < 5e-4 ? 0.0 : v);
  return b;
}

}  // namespace

int PadCount(const Scheme& s) {
  int i = 0;
  while (s.pin[i].p != kPadEnd) ++i;
  return i;
}
int TrackCount(const Scheme& s) {
  int i = 0;
  while (s.lines[i].p != kTrackEnd) ++i;
  return i;
}
int DetailCount(const Scheme& s) {
  int i = 0;
  while (s.det[i].pin[0] != NoPin) ++i;
  return i;
}

Nets TrackNets(const Scheme& s) {
  const int np = PadCount(s), nt = TrackCount(s);
  UnionFind uf(np + nt);
  for (int t = 0; t < nt; ++t) {
    const TOnceLines& l = s.lines[t];
    if (l.p1 >= np || l.p2 >= np) continue;
    const uint8_t a = s.pin[l.p1].p, b = s.pin[l.p2].p;
    const int side = TrackSide(l.p);
    if (side >= 0) {
      if (Carries(a, side)) uf.Join(np + t, l.p1);
      if (Carries(b, side)) uf.Join(np + t, l.p2);
    } else if (l.p == kTrackNeutral && !IsSideConflict(l.p, a, b) && IsCopper(a) && IsCopper(b)) {
      uf.Join(np + t, l.p1);
      uf.Join(np + t, l.p2);
    }
  }
  Nets n;
  n.ofPad.assign(static_cast<size_t>(np), -1);
  n.ofTrack.assign(static_cast<size_t>(nt), -1);
  Vec<int> number(static_cast<size_t>(np + nt), -1);
  for (int i = 0; i < np + nt; ++i) {
    int& k = number[uf.Find(i)];
    if (k < 0) k = n.count++;
    (i < np ? n.ofPad[i] : n.ofTrack[i - np]) = k;
  }
  return n;
}

std::vector<std::string> PadNetNames(const Scheme& s) {
  const Nets n = TrackNets(s);
  const int np = PadCount(s);
  std::vector<std::string> names(static_cast<size_t>(np));
  std::map<int, int> number;  // net -> its name's number
  for (int p = 0; p < np; ++p) {
    if (!IsCopper(s.pin[p].p)) continue;
    const auto [at, fresh] = number.try_emplace(n.ofPad[p], static_cast<int>(number.size()) + 1);
    names[static_cast<size_t>(p)] = "N" + std::to_string(at->second);
  }
  return names;
}

Limits LimitsOf(const CamProfile& p, const CamOptions& o) {
  Limits l;
  const bool home = std::string(p.name) == "home";
  l.minGap = home ? o.clearance : p.minGap;
  l.minRing = p.minRing;
  l.edgeClearance = o.edgeClearance;
  l.minDrill = p.minDrill, l.maxDrill = p.maxDrill, l.minTrack = p.minTrack;
  l.profile = p.name;
  return l;
}

bool IsError(Kind k) { return k < Kind::NeutralLink; }

const char* KindName(Kind k) {
  switch (k) {
    case Kind::Short: return "short";
    case Kind::Clearance: return "clearance";
    case Kind::SideConflict: return "side-conflict";
    case Kind::AnnularRing: return "annular-ring";
    case Kind::DrillOverlap: return "drill-overlap";
    case Kind::DrillSize: return "drill-size";
    case Kind::TrackWidth: return "track-width";
    case Kind::OutlineGap: return "outline";
    case Kind::FillNoRegion: return "fill-empty";
    case Kind::FillJoin: return "fill-joins-nets";
    case Kind::NeutralLink: return "neutral-link";
    case Kind::LonePad: return "unconnected-pad";
    case Kind::DuplicateTrack: return "duplicate-track";
    case Kind::Open: return "open";
    case Kind::WrongConnection: return "wrong-connection";
    case Kind::PartMissing: return "part-missing";
    case Kind::ExtraPart: return "extra-part";
  }
  return "?";
}

Result Check(const Scheme& s, const Layout& L, const Limits& lim) {
  Result r;
  r.nets = TrackNets(s);
  const Nets& nets = r.nets;
  const int np = PadCount(s), nt = TrackCount(s);
  auto add = [&](Kind k, int side, double x, double y, Vec<int> pads, Vec<int> tracks,
                 std::string note) {
    Violation v;
    v.kind = k, v.side = side, v.x = x, v.y = y;
    std::sort(pads.begin(), pads.end());
    std::sort(tracks.begin(), tracks.end());
    v.pads = std::move(pads), v.tracks = std::move(tracks), v.note = std::move(note);
    r.items.push_back(std::move(v));
  };

  // The copper's own joins: one node per net, then one per fill region.
  int fills = 0;
  std::map<int, int> fillNode;  // fill point -> node
  for (const Layout::Item& it : L.copper)
    if (it.fill >= 0 && !fillNode.count(it.fill)) fillNode[it.fill] = nets.count + fills++;
  UnionFind copper(nets.count + fills);
  auto netOf = [&](const Layout::Item& it) {
    if (it.fill >= 0) return fillNode[it.fill];
    if (it.track >= 0) return nets.ofTrack[it.track];
    return nets.ofPad[it.pad];
  };

  // ---- Pairs of copper on one side.
  // A fill's outline is many edges: its nearest approach to each item is kept, and judged after.
  struct Near {
    int fill;
    double gap, x, y;
  };
  Vec<std::vector<Near>> nearOf(L.copper.size());  // item -> per fill point, the nearest
  // One grid per side.
  Vec<int> index;  // the grid's shape -> its item
  // (grid indices through `index`; -1 - i for the item i itself)
  auto pair = [&](int gi, int gj) {
    const int i = gi < 0 ? -1 - gi : index[gi], j = gj < 0 ? -1 - gj : index[gj];
    const Layout::Item &a = L.copper[i], &b = L.copper[j];
    if (a.side != b.side) return;
    if (a.fill >= 0 && b.fill >= 0) {
      if (a.fill != b.fill && Gap(a.shape, b.shape, nullptr, nullptr) <= L.tolerance)
        copper.Join(netOf(a), netOf(b));
      return;
    }
    if (a.fill >= 0 || b.fill >= 0) {
      // Only an approach that joins the fill or comes too close is kept; its place only then.
      const double g = Gap(a.shape, b.shape, nullptr, nullptr);
      if (g > L.tolerance && g >= lim.minGap - L.tolerance) return;
      const int f = a.fill >= 0 ? a.fill : b.fill, other = a.fill >= 0 ? j : i;
      std::vector<Near>& v = nearOf[other];
      auto at = std::find_if(v.begin(), v.end(), [&](const Near& n) { return n.fill == f; });
      if (at != v.end() && g > at->gap) return;
      double x = 0, y = 0;
      Gap(a.shape, b.shape, &x, &y);
      // Of two places as near, the one further up, then further left, whatever the order met.
      if (at != v.end() && g == at->gap && std::pair(y, x) >= std::pair(at->y, at->x)) return;
      if (at == v.end()) v.push_back(Near{f, g, x, y});
      else *at = Near{f, g, x, y};
      return;
    }
    const int na = netOf(a), nb = netOf(b);
    if (na == nb) return;
    double x = 0, y = 0;
    const double g = Gap(a.shape, b.shape, &x, &y);
    Vec<int> pads, tracks;
    for (const Layout::Item* it : {&a, &b})
      (it->track >= 0 ? tracks : pads).push_back(it->track >= 0 ? it->track : it->pad);
    if (g <= 1e-9) {
      copper.Join(na, nb);
      add(Kind::Short, a.side, x, y, pads, tracks, TrUtf8("медь двух цепей перекрывается"));
    } else if (g < lim.minGap - kResolution) {
      add(Kind::Clearance, a.side, x, y, pads, tracks,
          TrUtf8("зазор ") + Mm(g) + TrUtf8(" мм < ") + Mm(lim.minGap));
    }
  };
  for (int side = 0; side < 2; ++side) {
    // The pads and tracks in one grid; each fill edge meets those near it through the grid.
    Vec<Shape> shapes;
    index.clear();
    Vec<long> edges;  // the fill edges of the side
    for (long i = 0; i < static_cast<long>(L.copper.size()); ++i) {
      const Layout::Item& it = L.copper[i];
      if (it.side != side) continue;
      if (it.fill >= 0) {
        edges.push_back(i);
        continue;
      }
      shapes.push_back(it.shape);
      index.push_back(static_cast<int>(i));
    }
    const Grid grid(shapes, lim.minGap);
    grid.Pairs(pair);
    // The edges in runs of a few that follow each other along one fill's outline, each run
    // looked up in the grid at once; none when the fills surely keep far enough from all copper
    // that no approach of theirs could be kept (they were made so: neither joins nor faults).
    constexpr size_t kRun = 16;
    Vec<Shape> run;
    const bool clear = L.fillKeep > L.tolerance && L.fillKeep >= lim.minGap - L.tolerance;
    for (size_t r0 = 0; !clear && r0 < edges.size();) {
      size_t r1 = r0 + 1;
      auto follows = [&](size_t k) {
        const Layout::Item &a = L.copper[edges[k - 1]], &b = L.copper[edges[k]];
        return a.fill == b.fill && a.shape.bx == b.shape.ax && a.shape.by == b.shape.ay;
      };
      while (r1 < edges.size() && r1 - r0 < kRun && follows(r1)) ++r1;
      run.clear();
      for (size_t k = r0; k < r1; ++k) run.push_back(L.copper[edges[k]].shape);
      grid.NearEach(run.data(), run.size(), [&](size_t i, int k) {
        const long e = edges[r0 + i];
        const int j = index[k];
        pair(-1 - static_cast<int>(std::min<long>(e, j)), -1 - static_cast<int>(std::max<long>(e, j)));
      });
      r0 = r1;
    }
    // Fill edges against the edges of other fills of the side: only those within another fill's
    // box can come within the tolerance of it.
    std::map<int, std::array<double, 4>> boxes;  // fill point -> the box of its edges
    for (long e : edges) {
      const Layout::Item& it = L.copper[e];
      double b[4];
      Bounds(it.shape, b);
      auto [at, fresh] = boxes.try_emplace(it.fill, std::array<double, 4>{b[0], b[1], b[2], b[3]});
      auto& x = at->second;
      if (!fresh) x = {std::min(x[0], b[0]), std::min(x[1], b[1]), std::max(x[2], b[2]), std::max(x[3], b[3])};
    }
    if (boxes.size() < 2) continue;
    const std::vector<std::pair<int, std::array<double, 4>>> boxOf(boxes.begin(), boxes.end());
    Vec<Shape> near;
    Vec<int> group;
    index.clear();
    const double t = L.tolerance;
    for (long e : edges) {
      const Layout::Item& it = L.copper[e];
      const Shape& sh = it.shape;  // an edge: its box is that of its ends
      const double b[4] = {std::min(sh.ax, sh.bx), std::min(sh.ay, sh.by), std::max(sh.ax, sh.bx),
                           std::max(sh.ay, sh.by)};
      bool inOther = false;
      for (const auto& [f, x] : boxOf)
        if (f != it.fill && b[0] <= x[2] + t && x[0] - t <= b[2] && b[1] <= x[3] + t && x[1] - t <= b[3]) {
          inOther = true;
          break;
        }
      if (!inOther) continue;
      near.push_back(it.shape);
      group.push_back(it.fill);
      index.push_back(static_cast<int>(e));
    }
    Grid(near, L.tolerance, &group).Pairs(pair);
  }
  // Fills: a fill that reaches copper joins it; one that comes close without reaching is a
  // clearance fault; a fill that reaches two nets joins them.
  std::map<int, std::set<int>> fillNets;  // fill node -> the nets it reaches
  std::vector<std::pair<std::pair<int, int>, Near>> fillNear;  // (fill point, item), by both
  for (long i = 0; i < static_cast<long>(nearOf.size()); ++i)
    for (const Near& n : nearOf[i]) fillNear.push_back({{n.fill, static_cast<int>(i)}, n});
  std::sort(fillNear.begin(), fillNear.end(),
            [](const auto& p, const auto& q) { return p.first < q.first; });
  for (const auto& [key, n] : fillNear) {
    const Layout::Item& it = L.copper[key.second];
    const int node = fillNode[key.first];
    if (n.gap <= L.tolerance) {
      fillNets[node].insert(netOf(it));
    } else if (n.gap < lim.minGap - L.tolerance) {
      Vec<int> pads{key.first}, tracks;
      (it.track >= 0 ? tracks : pads).push_back(it.track >= 0 ? it.track : it.pad);
      add(Kind::Clearance, it.side, n.x, n.y, pads, tracks,
          TrUtf8("зазор заливки ") + Mm(n.gap) + TrUtf8(" мм < ") + Mm(lim.minGap));
    }
  }
  // Fills that touch each other are one region: their nets gathered at the first of them.
  std::map<int, std::set<int>> regionNets;
  std::map<int, Vec<int>> regionFills;
  for (const auto& [f, node] : fillNode) regionFills[copper.Find(node)].push_back(f);
  for (const auto& [node, m] : fillNets) regionNets[copper.Find(node)].insert(m.begin(), m.end());
  for (const auto& [region, m] : regionNets) {
    for (int net : m) copper.Join(region, net);
    if (m.size() < 2) continue;
    Vec<int> pads = regionFills[region];
    for (int net : m) {
      for (int p = 0; p < np; ++p)
        if (nets.ofPad[p] == net) {
          pads.push_back(p);
          break;
        }
    }
    const TOncePin& fp = s.pin[regionFills[region][0]];
    add(Kind::FillJoin, PadSide(fp.p), fp.x, fp.y, pads, {},
        TrUtf8("заливка касается цепей: ") + std::to_string(m.size()));
  }

  // ---- Side conflicts.
  for (int t = 0; t < nt; ++t) {
    const TOnceLines& l = s.lines[t];
    if (l.p1 >= np || l.p2 >= np) continue;
    const TOncePin &a = s.pin[l.p1], &b = s.pin[l.p2];
    if (!IsSideConflict(l.p, a.p, b.p)) continue;
    const int side = TrackSide(l.p);
    const bool atB = side >= 0 && IsSidePoint(b.p) && PadSide(b.p) != side;
    const bool atA = side >= 0 && IsSidePoint(a.p) && PadSide(a.p) != side;
    double x = (a.x + b.x) / 2.0, y = (a.y + b.y) / 2.0;
    std::string note = TrUtf8("соединяет точки сторон 0 и 1");
    if (atA || atB) {
      const TOncePin& e = atA ? a : b;
      x = e.x, y = e.y;
      note = TrUtf8("дорожка стороны ") + std::to_string(side) + TrUtf8(" кончается на точке стороны ") +
             std::to_string(1 - side);
    }
    add(Kind::SideConflict, side, x, y, {l.p1, l.p2}, {t}, note);
  }

  // ---- Drills: the ring of copper around each, and holes that overlap.
  Vec<double> padHalf(static_cast<size_t>(np), INFINITY);  // the smallest copper of each pad
  for (const Layout::Item& it : L.copper)
    if (it.pad >= 0 && it.pad < np) padHalf[it.pad] = std::min(padHalf[it.pad], it.shape.r);
  Vec<Shape> holes;
  for (const Layout::Drill& d : L.drills) {
    const double ring = d.pad >= 0 && d.pad < np ? padHalf[d.pad] - d.d / 2 : INFINITY;
    if (ring < lim.minRing - kResolution)
      add(Kind::AnnularRing, -1, d.x, d.y, {d.pad}, {},
          TrUtf8("поясок ") + Mm(ring) + TrUtf8(" мм < ") + Mm(lim.minRing));
    Shape h;
    h.ax = h.bx = d.x, h.ay = h.by = d.y, h.r = d.d / 2;
    holes.push_back(h);
  }
  // Each tool the house does not have, once, at its first hole.
  std::set<double> toolSeen;
  for (const Layout::Drill& d : L.drills) {
    if (!toolSeen.insert(d.d).second) continue;
    if (d.d < lim.minDrill - kResolution || d.d > lim.maxDrill + kResolution)
      add(Kind::DrillSize, -1, d.x, d.y, {d.pad}, {},
          TrUtf8("сверло ") + Mm(d.d) + TrUtf8(" мм вне ") + Mm(lim.minDrill) + "–" + Mm(lim.maxDrill) + " (" + lim.profile + ")");
  }
  // The tracks' width, once, at the first track narrower than the house makes.
  for (const Layout::Item& it : L.copper)
    if (it.track >= 0 && 2 * it.shape.r < lim.minTrack - kResolution) {
      add(Kind::TrackWidth, it.side, it.shape.ax, it.shape.ay, {}, {it.track},
          TrUtf8("дорожка ") + Mm(2 * it.shape.r) + TrUtf8(" мм < ") + Mm(lim.minTrack) + " (" + lim.profile + ")");
      break;
    }
  Grid(holes, 0).Pairs([&](int i, int j) {
    double x = 0, y = 0;
    if (Gap(holes[i], holes[j], &x, &y) <= 1e-9)
      add(Kind::DrillOverlap, -1, x, y, {L.drills[i].pad, L.drills[j].pad}, {},
          TrUtf8("отверстия перекрываются"));
  });

  // ---- Copper near the outline.
  if (L.hasOutline) {
    // Fills stop at the outline by their making: only the rest of the copper is measured.
    for (const Layout::Item& it : L.copper) {
      if (it.fill >= 0) continue;
      double b[4];
      Bounds(it.shape, b);
      // To the micrometre, so that an item as near to two edges names the first of them.
      double d[4] = {b[0] - L.outline[0], b[1] - L.outline[1], L.outline[2] - b[2],
                     L.outline[3] - b[3]};
      for (double& v : d) v = std::round(v * 1e6) / 1e6;
      const int k = static_cast<int>(std::min_element(d, d + 4) - d);
      if (d[k] >= lim.edgeClearance - kResolution) continue;
      double x = (it.shape.ax + it.shape.bx) / 2, y = (it.shape.ay + it.shape.by) / 2;
      if (k == 0) x = L.outline[0];
      if (k == 1) y = L.outline[1];
      if (k == 2) x = L.outline[2];
      if (k == 3) y = L.outline[3];
      Vec<int> pads, tracks;
      (it.track >= 0 ? tracks : pads).push_back(it.track >= 0 ? it.track : it.pad);
      add(Kind::OutlineGap, it.side, x, y, pads, tracks,
          TrUtf8("медь в ") + Mm(std::max(d[k], 0.0)) + TrUtf8(" мм от края < ") + Mm(lim.edgeClearance));
    }
  }

  // ---- Fills without a region.
  for (int f : L.emptyFills) {
    const TOncePin& p = s.pin[f];
    const bool outside = L.hasOutline && (p.x <= L.outline[0] || p.y <= L.outline[1] ||
                                          p.x >= L.outline[2] || p.y >= L.outline[3]);
    add(Kind::FillNoRegion, PadSide(p.p), p.x, p.y, {f}, {},
        outside ? TrUtf8("точка заливки за краем платы")
                : TrUtf8("точка заливки в меди или в её зазоре, заливки нет"));
  }

  // ---- Warnings: neutral links, pads on no track, duplicate tracks.
  Vec<uint8_t> onTrack(static_cast<size_t>(np), 0);
  std::map<std::tuple<int, int, int>, int> seen;
  for (int t = 0; t < nt; ++t) {
    const TOnceLines& l = s.lines[t];
    if (l.p1 >= np || l.p2 >= np) continue;
    onTrack[l.p1] = onTrack[l.p2] = 1;
    const TOncePin &a = s.pin[l.p1], &b = s.pin[l.p2];
    if (l.p == kTrackNeutral)
      add(Kind::NeutralLink, -1, (a.x + b.x) / 2.0, (a.y + b.y) / 2.0, {l.p1, l.p2}, {t},
          TrUtf8("провод, поставить вручную"));
    const auto key = std::make_tuple(std::min(l.p1, l.p2), std::max(l.p1, l.p2), int{l.p});
    auto [at, fresh] = seen.try_emplace(key, t);
    if (!fresh)
      add(Kind::DuplicateTrack, TrackSide(l.p), (a.x + b.x) / 2.0, (a.y + b.y) / 2.0, {l.p1, l.p2},
          {at->second, t}, TrUtf8("те же площадки соединены дважды"));
  }
  for (int p = 0; p < np; ++p)
    if (!onTrack[p] && IsCopper(s.pin[p].p))
      add(Kind::LonePad, -1, s.pin[p].x, s.pin[p].y, {p}, {}, TrUtf8("ни одной дорожки"));

  std::stable_sort(r.items.begin(), r.items.end(), [](const Violation& a, const Violation& b) {
    return std::tie(a.kind, a.pads, a.tracks, a.side) < std::tie(b.kind, b.pads, b.tracks, b.side);
  });
  for (const Violation& v : r.items) (IsError(v.kind) ? r.errors : r.warnings)++;
  r.copperNetOfPad.assign(static_cast<size_t>(np), -1);
  for (int p = 0; p < np; ++p) r.copperNetOfPad[p] = copper.Find(nets.ofPad[p]);
  r.copperNetOfTrack.assign(static_cast<size_t>(nt), -1);
  for (int t = 0; t < nt; ++t) r.copperNetOfTrack[t] = copper.Find(nets.ofTrack[t]);
  return r;
}

NetMembers MembersOf(const Scheme& s, const Result& r, int pad) {
  NetMembers m;
  const int np = PadCount(s), nt = TrackCount(s);
  if (pad < 0 || pad >= np || static_cast<long>(r.copperNetOfPad.size()) != np) return m;
  const int net = r.copperNetOfPad[pad];
  for (int p = 0; p < np; ++p)
    if (r.copperNetOfPad[p] == net) m.pads.push_back(p);
  for (int t = 0; t < nt && t < static_cast<int>(r.copperNetOfTrack.size()); ++t)
    if (r.copperNetOfTrack[t] == net) m.tracks.push_back(t);
  return m;
}

}  // namespace drc
