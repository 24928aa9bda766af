// The copper checked against the circuit: open nets, wrong connections, parts missing or extra,
// added to the design check's result.
#include <algorithm>
#include <map>
#include <set>

#include "netlist/netlist.h"

namespace netlist {

namespace {

std::string List(const std::vector<int>& v) {
  std::string o;
  for (size_t k = 0; k < v.size(); ++k) o += (k > 0 ? ", " : "") + std::to_string(v[k]);
  return o;
}

}  // namespace

// Expects a result that already holds the islands of the copper. Findings are appended to those
// present, then the whole list is sorted and counted again at the end.
void CheckCircuit(const Scheme& s, const Netlist& n, drc::Result& r) {
  const Binding b = Bind(s, n);
  const int np = drc::PadCount(s);
  // The joined copper nets are preferred when they cover every pad, otherwise the plain nets
  // serve. If neither table matches the pad count, the result is left untouched.
  const bool joined = static_cast<long>(r.copperNetOfPad.size()) == np;
  if (!joined && static_cast<long>(r.nets.ofPad.size()) != np) return;
  auto island = [&](int p) { return joined ? r.copperNetOfPad[p] : r.nets.ofPad[p]; };

  r.padNetName.assign(static_cast<size_t>(np), "");
  for (int p = 0; p < np; ++p)
    if (b.netOfPad[p] >= 0) r.padNetName[static_cast<size_t>(p)] = n.nets[b.netOfPad[p]].name;
  // The pins on the board: pads of details bound to components, with their names.
  std::vector<std::string> pinName(static_cast<size_t>(np));
  for (long d = 0; d < static_cast<long>(b.compOfDet.size()); ++d) {
    if (b.compOfDet[d] < 0) continue;
    // Only pads of bound details get a name such as "U1-3", counted from 1; if two details share a
    // pad, the first names it. Unnamed pads take no part in the wrong connection test.
    for (int k = 0; k < MaxPinD && s.det[d].pin[k] != NoPin; ++k) {
      const int p = s.det[d].pin[k];
      if (p < np && pinName[static_cast<size_t>(p)].empty())
        pinName[static_cast<size_t>(p)] = n.comps[b.compOfDet[d]].ref + "-" + std::to_string(k + 1);
    }
  }
  auto add = [&](drc::Kind k, int at, Vec<int> pads, std::vector<std::string> nets,
                 std::string note) {
    drc::Violation v;
    v.kind = k;
    // With `at` of -1 the finding has no place on the board and keeps its default coordinates.
    if (at >= 0) v.x = s.pin[at].x, v.y = s.pin[at].y;
    v.pads = std::move(pads);
    v.nets = std::move(nets);
    v.note = std::move(note);
    r.items.push_back(std::move(v));
  };

  // Open: a net's pads on two or more islands, each island's pads named.
  for (long i = 0; i < static_cast<long>(n.nets.size()); ++i) {
    std::map<int, std::vector<int>> parts;
    for (long k = b.netFirstNode[i]; k < b.netFirstNode[i + 1]; ++k) {
      const int p = b.pinPad[k];
      // The net must own the pad: one that an earlier net claimed is left out here.
      if (p >= 0 && b.netOfPad[p] == i) parts[island(p)].push_back(p);
    }
    if (parts.size() < 2) continue;
    std::vector<std::vector<int>> groups;
    for (auto& [isl, pads] : parts) {
      std::sort(pads.begin(), pads.end());
      groups.push_back(pads);
    }
    // Sorting by pad number makes the report independent of how islands are numbered. Pads 7 and 3
    // on one island and 9 on another read "3, 7 | 9", with the finding placed at pad 3.
    std::sort(groups.begin(), groups.end());
    Vec<int> all;
    std::string note = TrUtf8("цепь ") + n.nets[i].name + TrUtf8(" на ") + std::to_string(groups.size()) +
                       TrUtf8(" частях меди: ");
    for (size_t g = 0; g < groups.size(); ++g) {
      note += (g > 0 ? " | " : "") + List(groups[g]);
      all.insert(all.end(), groups[g].begin(), groups[g].end());
    }
    std::sort(all.begin(), all.end());
    add(drc::Kind::Open, groups[0][0], all, {n.nets[i].name}, note);
  }

  // Wrong connection: an island with pins of two nets, or a pin of no net joined to a net.
  std::map<int, std::vector<int>> pinsOf;
  for (int p = 0; p < np; ++p)
    if (!pinName[static_cast<size_t>(p)].empty()) pinsOf[island(p)].push_back(p);
  for (const auto& [isl, pins] : pinsOf) {
    std::set<int> nets;
    int loose = -1;
    for (int p : pins) {
      // `loose` keeps the lowest pad without a net, since the pads were gathered in ascending
      // order.
      if (b.netOfPad[p] >= 0) nets.insert(b.netOfPad[p]);
      else if (loose < 0) loose = p;
    }
    // Goes on only with two nets or more, or with one net and a loose pin. Loose pins joined
    // solely to each other are no finding.
    if (nets.size() < 2 && (nets.empty() || loose < 0)) continue;
    std::vector<std::string> names;
    for (int net : nets) names.push_back(n.nets[net].name);
    int at = pins[0];
    std::string note;
    if (nets.size() >= 2) {
      // Places the finding at the first pin of the second net, in netlist order, instead of at the
      // island's first pad. The search must succeed, as the set was filled from these same pins.
      for (int p : pins)
        if (b.netOfPad[p] == *std::next(nets.begin())) {
          at = p;
          break;
        }
      note = TrUtf8("медь соединяет цепи ") + names[0] + TrUtf8(" и ") + names[1];
      for (size_t k = 2; k < names.size(); ++k) note += ", " + names[k];
    } else {
      at = loose;
      note = TrUtf8("вывод ") + pinName[static_cast<size_t>(loose)] + TrUtf8(" без цепи соединён с цепью ") +
             names[0];
    }
    add(drc::Kind::WrongConnection, at, Vec<int>(pins.begin(), pins.end()), names, note);
  }

  for (long c = 0; c < static_cast<long>(n.comps.size()); ++c) {
    if (b.detOfComp[c] >= 0) continue;
    const Component& k = n.comps[c];
    std::string what = k.ref;
    if (!k.value.empty() || !k.footprint.empty())
      what += " (" + k.value + (k.footprint.empty() ? "" : (k.value.empty() ? "" : ", ") + k.footprint) + ")";
    add(drc::Kind::PartMissing, -1, {}, {}, what + TrUtf8(": в схеме есть, на плате нет детали"));
  }
  // Pins that Bind could not match to a pad number are filed under the same kind as missing parts,
  // without a place.
  for (const std::string& p : b.problems) add(drc::Kind::PartMissing, -1, {}, {}, p);
  for (long d = 0; d < static_cast<long>(b.compOfDet.size()); ++d) {
    // Catches details with no reference, with one the netlist lacks, and with one already bound to
    // an earlier detail.
    if (b.compOfDet[d] >= 0) continue;
    Vec<int> pads;
    for (int k = 0; k < MaxPinD && s.det[d].pin[k] != NoPin; ++k) pads.push_back(s.det[d].pin[k]);
    const std::string ref = DetailRef(s, d);
    // The first pad gives the place only if it exists on the board; a detail without pads gets
    // none.
    add(drc::Kind::ExtraPart, pads.empty() || pads[0] >= np ? -1 : pads[0], pads, {},
        (ref.empty() ? TrUtf8("деталь ") + std::to_string(d) + TrUtf8(" без обозначения") : TrUtf8("деталь ") + ref) +
            TrUtf8(": нет в схеме"));
  }

  // Stable, so that within one kind the findings keep the order in which they were added, with
  // those of the earlier check first.
  std::stable_sort(r.items.begin(), r.items.end(),
                   [](const drc::Violation& a, const drc::Violation& b) { return a.kind < b.kind; });
  // Counted afresh over the whole list, because it also holds the findings that were there before
  // this call.
  r.errors = r.warnings = 0;
  for (const drc::Violation& v : r.items) (drc::IsError(v.kind) ? r.errors : r.warnings)++;
}

}  // namespace netlist
