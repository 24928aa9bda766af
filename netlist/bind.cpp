// The netlist against the scheme: components bound to details by reference, pins to pads, the
// ratsnest over the copper islands, and the editor's copy of the netlist with its ratsnest.
#include <algorithm>
#include <cmath>
#include <limits>

#include "netlist/netlist.h"

namespace netlist {

// Shared by the functions at the end of this file: LoadEditorNetlist replaces it whole,
// UpdateRatsnest then fills its binding and lines, and NetNameOfPad reads that binding, so names
// of pads appear only after an update has followed the load.
NetlistState nl;

namespace {

// The component whose reference is `ref` (the list is sorted by reference), -1 for none.
int FindComp(const Netlist& n, const std::string& ref) {
  // The binary search needs the list ordered by NameLess. It stops at the first component not
  // below `ref`, so the exact comparison afterwards turns away a mere neighbour.
  const auto it = std::lower_bound(n.comps.begin(), n.comps.end(), ref,
                                   [](const Component& c, const std::string& r) { return NameLess(c.ref, r); });
  return it != n.comps.end() && it->ref == ref ? static_cast<int>(it - n.comps.begin()) : -1;
}

int DetPadCount(const Scheme& s, int d) {
  // The list ends at the first NoPin, so a detail's pads must stand without gaps.
  int k = 0;
  while (k <= MaxPinD && s.det[d].pin[k] != NoPin) ++k;
  return k;
}

// A pin name as a pad number of its detail (from 1); 0 when it is no number.
long PinNumber(const std::string& pin) {
  // Six digits at most keep the value under a million, so the sum cannot overflow. "12" gives 1,
  // then 12; "007" gives 7; "A1" and "0" both give 0, which Bind reports as no number.
  if (pin.empty() || pin.size() > 6) return 0;
  long v = 0;
  for (char c : pin) {
    if (c < '0' || c > '9') return 0;
    v = v * 10 + (c - '0');
  }
  return v;
}

}  // namespace

// The reference is the first word of the detail's text: for "  R1 10k" the word starts at 2, the
// next space is at 4, and the result is "R1". A blank text gives "".
std::string DetailRef(const Scheme& s, int det) {
  const std::string c = Utf8(s.det[det].rem.str());
  const size_t a = c.find_first_not_of(' ');
  if (a == std::string::npos) return "";
  const size_t e = c.find(' ', a);
  return c.substr(a, e == std::string::npos ? std::string::npos : e - a);
}

// Details are bound first, because each net's nodes then reach their pads through detOfComp. In
// all the tables -1 means "none".
Binding Bind(const Scheme& s, const Netlist& n) {
  Binding b;
  const int np = drc::PadCount(s), nd = drc::DetailCount(s);
  b.netOfPad.assign(static_cast<size_t>(np), -1);
  b.detOfComp.assign(n.comps.size(), -1);
  b.compOfDet.assign(static_cast<size_t>(nd), -1);
  for (int d = 0; d < nd; ++d) {
    const int c = FindComp(n, DetailRef(s, d));
    // The first detail with a given reference takes the component; a later duplicate keeps -1 in
    // compOfDet, and CheckCircuit lists it as an extra part.
    if (c >= 0 && b.detOfComp[c] < 0) {
      b.detOfComp[c] = d;
      b.compOfDet[d] = c;
      ++b.matched;
    }
  }
  for (long i = 0; i < static_cast<long>(n.nets.size()); ++i) {
    // Marks where this net's nodes begin in pinPad. Nets of 2 and 3 nodes give 0, 2 and, with the
    // closing entry after the loop, 5, so net i always spans entries i to i + 1.
    b.netFirstNode.push_back(static_cast<int>(b.pinPad.size()));
    for (const Node& node : n.nets[i].nodes) {
      int pad = -1;
      const int c = FindComp(n, node.ref);
      const int d = c >= 0 ? b.detOfComp[c] : -1;
      if (d >= 0) {
        const long k = PinNumber(node.pin);
        const int have = DetPadCount(s, d);
        if (k == 0) {
          b.problems.push_back(node.ref + "-" + node.pin + TrUtf8(": вывод назван не номером"));
        } else if (k > have) {
          b.problems.push_back(node.ref + "-" + node.pin + TrUtf8(": у детали ") + std::to_string(have) +
                               TrUtf8(" площадок"));
        } else {
          // Pin numbers count from 1, the detail's list from 0; the checks above keep k within 1
          // to `have`.
          pad = s.det[d].pin[k - 1];
          if (pad >= np) pad = -1;
        }
      }
      // A pad claimed by two nets stays with the first. The later net still records it in pinPad,
      // so readers compare netOfPad with their own net before using the pad.
      if (pad >= 0 && b.netOfPad[pad] < 0) b.netOfPad[pad] = static_cast<int>(i);
      // Pushed even when no pad was found, to keep pinPad in step with the nodes.
      b.pinPad.push_back(pad);
    }
  }
  b.netFirstNode.push_back(static_cast<int>(b.pinPad.size()));
  return b;
}

std::vector<std::string> PadNetNames(const Scheme& s, const Netlist& n) {
  const Binding b = Bind(s, n);
  std::vector<std::string> out(b.netOfPad.size());
  for (size_t p = 0; p < out.size(); ++p) {
    const int net = b.netOfPad[static_cast<long>(p)];
    if (net >= 0) out[p] = n.nets[net].name;
  }
  return out;
}

Vec<RatLine> Ratsnest(const Scheme& s, const Binding& b, const drc::Nets& islands) {
  Vec<RatLine> out;
  const int np = drc::PadCount(s);
  // Without an island for every pad there is nothing to join, and the lookups below would run past
  // the table.
  if (static_cast<long>(islands.ofPad.size()) < np) return out;
  // The pads of each net, gathered from the nodes in net order.
  Vec<int> pads, island, from;
  Vec<double> best;
  Vec<char> inTree;
  Vec<char> seen(static_cast<size_t>(np), 0);
  const long nets = static_cast<long>(b.netFirstNode.size()) - 1;
  for (int net = 0; net < nets; ++net) {
    pads.clear();
    for (long node = b.netFirstNode[net]; node < b.netFirstNode[net + 1]; ++node) {
      const int p = b.pinPad[node];
      if (p < 0 || b.netOfPad[p] != net || seen[p]) continue;
      seen[p] = 1;
      pads.push_back(p);
    }
    const long n = static_cast<long>(pads.size());
    // Clears only the marks this net set, which is cheaper than wiping the table for every net.
    for (long k = 0; k < n; ++k) seen[pads[k]] = 0;
    if (n < 2) continue;
    island.assign(static_cast<size_t>(n), 0);
    for (long k = 0; k < n; ++k) island[k] = islands.ofPad[pads[k]];
    // Prim's tree over the pads, pads of one island joined at no cost (-1), so that the lines
    // drawn join islands through their nearest pad pairs.
    best.assign(static_cast<size_t>(n), std::numeric_limits<double>::infinity());
    from.assign(static_cast<size_t>(n), -1);
    inTree.assign(static_cast<size_t>(n), 0);
    long add = 0;
    for (long done = 0; done < n; ++done) {
      inTree[add] = 1;
      // The root has no `from`, and edges of cost -1 lie in copper already, so neither is drawn.
      // Zero does count: two pads at one spot on different islands still need a line. Four pads on
      // islands A, A, B, B give one line.
      if (from[add] >= 0 && best[add] >= 0) out.push_back({pads[from[add]], pads[add], net});
      const TOncePin& a = s.pin[pads[add]];
      long next = -1;
      for (long k = 0; k < n; ++k) {
        if (inTree[k]) continue;
        double d;
        if (island[k] == island[add]) {
          d = -1;
        } else {
          const TOncePin& q = s.pin[pads[k]];
          const double dx = static_cast<double>(q.x) - a.x, dy = static_cast<double>(q.y) - a.y;
          // The squared distance orders pairs as the distance does, so no root is needed.
          d = dx * dx + dy * dy;
        }
        if (d < best[k]) {
          best[k] = d;
          from[k] = add;
        }
        if (next < 0 || best[k] < best[next]) next = k;
      }
      if (next < 0) break;
      add = next;
    }
  }
  return out;
}

// The new state is built aside and replaces the old one even on a fault, so a failed reload leaves
// no netlist rather than a stale one. Only the shown flag carries over.
ReadFault LoadEditorNetlist(const std::string& scheme) {
  NetlistState fresh;
  fresh.shown = nl.shown;
  bool found = false;
  ReadFault f = LoadNets(scheme, fresh.nets, found);
  fresh.have = found && !f;
  if (f) fresh.nets = Netlist{};
  nl = std::move(fresh);
  return f;
}

void UpdateRatsnest(const Scheme& s, uint64_t revision) {
  if (!nl.have) {
    nl.rats.clear();
    return;
  }
  // Binding and islands are recomputed only when the revision differs, so the caller must pass a
  // new one after each change to the scheme.
  if (revision == nl.revision) return;
  nl.binding = Bind(s, nl.nets);
  nl.rats = Ratsnest(s, nl.binding, drc::TrackNets(s));
  nl.revision = revision;
}

void SetRatsnestShown(bool on) { nl.shown = on; }

std::string NetNameOfPad(int p) {
  // The size test also covers pads added since the last update, which have no entry in the binding
  // yet.
  if (!nl.have || p < 0 || p >= static_cast<int>(nl.binding.netOfPad.size())) return "";
  const int net = nl.binding.netOfPad[p];
  return net >= 0 ? nl.nets.nets[net].name : "";
}

}  // namespace netlist
