#pragma once
// The circuit beside the board: a schematic's netlist (components and the nets of their pins),
// read from KiCad's .net, tEDAx "netlist v1" or the gEDA/PCB netlist (told apart by their
// content), kept normalised as NAME.nets beside the scheme; its components bound to the scheme's
// details by reference (the first word of the detail's comment; pin k is the detail's k-th pad);
// the ratsnest (what the copper does not connect yet); the check of the copper against the
// circuit (open nets, wrong connections, parts missing or extra) added to the design check's
// findings; the copper's nets written back as a tEDAx or KiCad netlist; `kelmo-export netlist`.
//
// Sits over board/ and drc/ (whose nets are the copper islands); never draws. The editor's copy
// of the netlist and its ratsnest are the state record `nl`, written only here (the shell calls
// the functions below; view/ is handed the ratsnest's lines to draw).
// Texts are UTF-8 unless said otherwise. Every reader leaves its output untouched on a fault.
#include <cstdint>
#include <string>
#include <vector>

#include "board/board.h"
#include "drc/drc.h"

namespace netlist {

using drc::Vec;

// ---- The netlist ------------------------------------------------------------------------------
struct Node {
  std::string ref, pin;  // "R1", "2"
  friend bool operator==(const Node&, const Node&) = default;
  friend auto operator<=>(const Node&, const Node&) = default;
};
struct Component {
  std::string ref, value, footprint;  // footprint: as the schematic names it ("LIB:NAME")
  friend bool operator==(const Component&, const Component&) = default;
};
struct Net {
  std::string name;
  Vec<Node> nodes;
  friend bool operator==(const Net&, const Net&) = default;
};
// The order of names in a netlist: runs of digits by their number, so R2 before R10; the rest
// byte by byte (then a shorter run of equal value, "R01" after "R1", by its bytes).
bool NameLess(const std::string& a, const std::string& b);
struct NameOrder {
  bool operator()(const std::string& a, const std::string& b) const { return NameLess(a, b); }
};
inline bool NodeLess(const Node& a, const Node& b) {
  if (a.ref != b.ref) return NameLess(a.ref, b.ref);
  return NameLess(a.pin, b.pin);
}
// Normalised: components sorted by reference, nets by name, each net's nodes by (ref, pin); every
// node's component listed; no pin in two nets; no empty name.
struct Netlist {
  Vec<Component> comps;
  Vec<Net> nets;
  bool empty() const { return comps.empty() && nets.empty(); }
  friend bool operator==(const Netlist&, const Netlist&) = default;
};

// What a netlist may hold at most; a file over these is refused with a message. A scheme holds
// at most MaxPin pads, so no net of the board can have more pins.
constexpr long kMaxComponents = 1000, kMaxNets = 2400, kMaxPinsPerNet = MaxPin, kMaxNodes = 4800;
constexpr long kMaxFileBytes = 8L << 20;  // 8 MiB
constexpr int kMaxName = 255;             // bytes of a reference, pin, net name, value, footprint

enum class Format : uint8_t { KiCad, Tedax, Pcb, Kelmo };
const char* FormatName(Format f);  // "KiCad", "tEDAx", "PCB", "Kelmo"

// A fault of reading: "строка N: why" in `text` (UTF-8); line 0 for a fault of the whole file.
struct ReadFault {
  long line = 0;
  std::string text;
  explicit operator bool() const { return !text.empty(); }
};

// Reads a netlist in any of the formats, chosen by its content: "(export" KiCad, "tEDAx v1"
// tEDAx, "kelmo-nets 1" NAME.nets, anything else the gEDA/PCB netlist. On success `out` holds it
// normalised and *format (when given) says which format it was.
ReadFault ReadNetlist(const std::string& text, Netlist& out, Format* format = nullptr);
ReadFault ReadKiCad(const std::string& text, Netlist& out);
ReadFault ReadTedax(const std::string& text, Netlist& out);
ReadFault ReadPcb(const std::string& text, Netlist& out);
ReadFault ReadNetsText(const std::string& text, Netlist& out);  // NAME.nets
// Checks and normalises a netlist as the readers build it (components of the nets added, nodes
// sorted); a fault names the pin in two nets, the empty name or the limit passed.
ReadFault Normalise(Netlist& nl);

// NAME.nets: "kelmo-nets 1", then "component REF VALUE FOOTPRINT" lines and "net NAME REF PIN
// REF PIN ..." lines, in the normalised order; words separated by one space, every byte at or
// below space, DEL, '%' written as %XX, an empty word as "%".
std::string NetsText(const Netlist& nl);
std::string NetsFileName(const std::string& scheme);  // scheme + ".nets"

// Reads a whole file of at most kMaxFileBytes (a regular file; FIFOs, devices and directories are
// refused without blocking). "" on success, else why (UTF-8, naming the path).
std::string ReadWholeFile(const std::string& path, std::string& out);
// Reads NAME.nets of the scheme `scheme`: `found` false (and no fault) when there is none.
ReadFault LoadNets(const std::string& scheme, Netlist& out, bool& found);

// ---- The netlist against a scheme -----------------------------------------------------------
// A detail's reference: the first word of its comment (code page 866 in the scheme, UTF-8 here).
std::string DetailRef(const Scheme& s, int det);
struct Binding {
  Vec<int> netOfPad;    // the netlist net of each pad (-1: none)
  Vec<int> pinPad;      // per node, counted over the nets in order: its pad (-1: not on the board)
  Vec<int> netFirstNode;  // net i's nodes are pinPad[netFirstNode[i] .. netFirstNode[i + 1])
  Vec<int> detOfComp;   // the detail of each component (-1: part missing)
  Vec<int> compOfDet;   // the component of each detail (-1: extra part)
  Vec<std::string> problems;  // pins that name no pad: "R1-7: у детали 2 площадки", "R1-A: ..."
  int matched = 0;            // components with a detail
};
Binding Bind(const Scheme& s, const Netlist& nl);
// Each pad's netlist net name ("" for none): what the Gerber net attributes and the test-point
// file name a pad's net by.
std::vector<std::string> PadNetNames(const Scheme& s, const Netlist& nl);
// The names the manufacturing files give the pads' nets: the netlist's where a pad is on one of
// its nets, else the design check's copper net (N1, N2, ...); without a netlist the latter alone.
std::vector<std::string> NamedPadNets(const Scheme& s, const Netlist* nl);
// The same with the netlist of the scheme's files (SCHEME.nets, when there is a sound one).
std::vector<std::string> FileNetNames(const Scheme& s, const std::string& scheme);

// ---- Ratsnest ---------------------------------------------------------------------------------
// A connection still to route: pads a and b of netlist net `net`.
struct RatLine {
  int a = -1, b = -1, net = -1;
};
// For each net, its copper islands (`islands.ofPad`, the check's track nets) joined by a minimum
// spanning tree over their nearest pad pairs.
Vec<RatLine> Ratsnest(const Scheme& s, const Binding& b, const drc::Nets& islands);

// ---- The check against the circuit -------------------------------------------------------------
// Adds to r: error open (a net's pads on two or more islands of r's copper, once a net), error
// wrong connection (an island that joins pads of two nets, or a pin of no net to a net; once an
// island), warning part missing (a component without detail), warning extra part (a detail
// whose reference is no component), and each pad's net name in r.padNetName. The counts and the
// order of r.items are kept right.
void CheckCircuit(const Scheme& s, const Netlist& nl, drc::Result& r);

// ---- Writing the copper's nets --------------------------------------------------------------
// The copper's nets (drc's joined nets) as a netlist: a component per detail with a reference
// (its first word; the rest of the comment the value), a net per net of two or more detail pins,
// named by the netlist's name where `names` gives one for its pads, else "N<number>".
Netlist CopperNetlist(const Scheme& s, const drc::Result& r, const Netlist* names);
std::string TedaxText(const Netlist& nl);  // "tEDAx v1" with one "netlist v1" block
std::string KiCadText(const Netlist& nl, const std::string& source);  // (export (version "E") ...)

// ---- The editor's netlist ---------------------------------------------------------------------
struct NetlistState {
  Netlist nets;             // the netlist loaded with the scheme (empty: none)
  bool have = false;        // a netlist was loaded
  bool shown = true;        // the ratsnest is drawn (key "u")
  Binding binding;
  Vec<RatLine> rats;        // the ratsnest of the scheme at `revision`
  uint64_t revision = ~0ull;
};
extern NetlistState nl;
// Loads NAME.nets of `scheme` into nl (none: no netlist). A damaged file: nl has no netlist and
// the fault is returned (the file is left as it is).
ReadFault LoadEditorNetlist(const std::string& scheme);
// Recomputes the ratsnest when the scheme's revision has changed since the last call.
void UpdateRatsnest(const Scheme& s, uint64_t revision);
void SetRatsnestShown(bool on);
// The netlist net name of pad p ("" for none).
std::string NetNameOfPad(int p);

// ---- Placing the components without detail ---------------------------------------------------
// Each component of n that has no detail is placed from the part library by its footprint name
// (KiCad "LIB:FOOTPRINT" or a built-in family), in rows to the right of the board on the 2.54 mm
// grid, as a detail commented "REF VALUE". A footprint not named, not in the library or not
// placeable is listed with why ("R7 (AXIAL0.4): нет в библиотеке") and not placed.
struct Placing {
  std::vector<std::string> placed;     // the references placed
  std::vector<std::string> notPlaced;  // one line each, UTF-8
};
}  // namespace netlist
namespace parts {
struct Library;
}
namespace netlist {
Placing PlaceMissing(Scheme& s, const Netlist& n, const parts::Library& lib);

// ---- Commands ---------------------------------------------------------------------------------
// `kelmo-export netlist [--place] SCHEME FILE` and `kelmo-export netlist --write tedax|kicad SCHEME
// OUT`; argv[0] is "netlist". Exit 0, 1 when something was not matched, 2 for a bad command line
// or an unreadable file.
int NetlistCommand(int argc, char** argv);
// `kelmo-export check`: drc's check with the circuit of NAME.nets added (unless --no-netlist).
int CheckCommand(int argc, char** argv);

}  // namespace netlist
