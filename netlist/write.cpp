// The copper's nets as a netlist, and the netlist as tEDAx or as KiCad's s-expression export.
#include <algorithm>
#include <map>

#include "netlist/netlist.h"

namespace netlist {

// Turns copper connections into a netlist and prints a netlist as text. CopperNetlist makes a
// component from the first detail holding a reference, groups the pins by the copper net of their
// pad, and names each group from the optional names netlist or with a counter. TedaxText and
// KiCadText work only from the Netlist they are given, wherever it came from, and leave the
// escaping of words to TedaxWord and Quoted.
Netlist CopperNetlist(const Scheme& s, const drc::Result& r, const Netlist* names) {
  const int np = drc::PadCount(s), nd = drc::DetailCount(s);
  const std::vector<std::string> netName =
      names != nullptr ? PadNetNames(s, *names) : std::vector<std::string>(static_cast<size_t>(np));
  Netlist out;
  std::map<std::string, int> refs;
  // The pins of each copper net, in detail and pad order.
  std::map<int, std::vector<std::pair<Node, int>>> pins;
  std::vector<int> order;  // the copper nets in order of their first pin
  for (int d = 0; d < nd; ++d) {
    const std::string ref = DetailRef(s, d);
    // A later detail with the same reference adds neither a component nor pins, because a node
    // identifies its pin by reference and pin number alone.
    if (ref.empty() || refs.count(ref) || static_cast<long>(refs.size()) >= kMaxComponents) continue;
    refs[ref] = d;
    std::string rest = Utf8(s.det[d].rem.str());
    // With the reference "R1", the text "R1 10k" becomes " 10k" here and "10k" after the blanks
    // are cut.
    rest = rest.substr(std::min(rest.size(), rest.find(ref) + ref.size()));
    rest.erase(0, std::min(rest.size(), rest.find_first_not_of(' ')));
    if (rest.size() > static_cast<size_t>(kMaxName)) rest.resize(static_cast<size_t>(kMaxName));
    out.comps.push_back({ref, rest, ""});
    for (int k = 0; k < MaxPinD && s.det[d].pin[k] != NoPin; ++k) {
      const int p = s.det[d].pin[k];
      // A result sized for another pad count gives components but no nets.
      if (p >= np || static_cast<long>(r.copperNetOfPad.size()) != np) continue;
      const int net = r.copperNetOfPad[p];
      auto [it, fresh] = pins.try_emplace(net);
      if (fresh) order.push_back(net);
      it->second.push_back({Node{ref, std::to_string(k + 1)}, p});
    }
  }
  std::map<std::string, int> used;
  int counter = 0;
  for (int net : order) {
    const auto& list = pins[net];
    // A lone pin connects nothing; skipping it before the naming also uses up no N number.
    if (list.size() < 2) continue;
    std::string name;
    for (const auto& [node, p] : list)
      if (!netName[static_cast<size_t>(p)].empty()) {
        name = netName[static_cast<size_t>(p)];
        break;
      }
    if (name.empty()) {
      do name = "N" + std::to_string(++counter);
      while (used.count(name));
    }
    // Two separate pieces of copper that both take the name GND become GND and GND~2: u is 1 at
    // the second use and is raised to 2 before it is appended.
    if (int& u = used[name]; u++ > 0) name += "~" + std::to_string(u);
    Net n;
    n.name = name;
    for (const auto& [node, p] : list) n.nodes.push_back(node);
    out.nets.push_back(std::move(n));
  }
  (void)Normalise(out);  // unique names and pins: it cannot fail
  return out;
}

namespace {

// A tEDAx word: blanks and backslashes escaped with a backslash.
std::string TedaxWord(const std::string& w) {
  std::string o;
  for (char c : w) {
    if (c == ' ' || c == '\t' || c == '\\') o += '\\';
    o += c;
  }
  return o;
}

std::string Quoted(const std::string& w) {
  std::string o = "\"";
  for (char c : w) {
    if (c == '"' || c == '\\') o += '\\';
    o += c;
  }
  return o + "\"";
}

}  // namespace

std::string TedaxText(const Netlist& n) {
  std::string o = "tEDAx v1\nbegin netlist v1 kelmo\n";
  for (const Component& c : n.comps) {
    // An empty footprint or value gets no line, since an empty word would leave the line a field
    // short.
    if (!c.footprint.empty()) o += " footprint " + TedaxWord(c.ref) + " " + TedaxWord(c.footprint) + "\n";
    if (!c.value.empty()) o += " value " + TedaxWord(c.ref) + " " + TedaxWord(c.value) + "\n";
  }
  for (const Net& net : n.nets)
    for (const Node& d : net.nodes)
      o += " conn " + TedaxWord(net.name) + " " + TedaxWord(d.ref) + " " + TedaxWord(d.pin) + "\n";
  return o + "end netlist\n";
}

std::string KiCadText(const Netlist& n, const std::string& source) {
  std::string o = "(export (version \"E\")\n  (design\n    (source " + Quoted(source) +
                  ")\n    (tool \"Kelmo\"))\n  (components";
  for (const Component& c : n.comps) {
    o += "\n    (comp (ref " + Quoted(c.ref) + ")\n      (value " + Quoted(c.value) + ")";
    if (!c.footprint.empty()) o += "\n      (footprint " + Quoted(c.footprint) + ")";
    o += ")";
  }
  o += ")\n  (nets";
  int code = 0;
  for (const Net& net : n.nets) {
    o += "\n    (net (code \"" + std::to_string(++code) + "\") (name " + Quoted(net.name) + ")";
    for (const Node& d : net.nodes)
      o += "\n      (node (ref " + Quoted(d.ref) + ") (pin " + Quoted(d.pin) + "))";
    o += ")";
  }
  // Closes nets and export; components was closed just before nets was opened.
  return o + "))\n";
}

}  // namespace netlist
