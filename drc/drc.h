#pragma once
// The design check: the nets of a scheme (pads joined by tracks, through both sides at the
// through-hole pads), and the faults of its copper as it is manufactured — shorts, clearances,
// side conflicts, annular rings, overlapping drills, copper near the outline, fills that give no
// region or join two nets — with the warnings of what is left to the user (neutral links to fit as
// wires, pads on no track, duplicate tracks), as a list of violations and as a text or JSON report.
//
// The check reads the copper exactly as the manufacturing output makes it (cam/): the same track
// width, pad sizes, drills, fills and outline. Pairs of copper items are found through a uniform
// grid, so that only neighbours are measured. Nothing here keeps state between calls.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "board/board.h"
#include "cam/cam.h"

namespace drc {

// A std::vector whose every index is range-checked: a bad one ends the program through the
// run-time error path.
template <class T>
struct Vec : std::vector<T> {
  using std::vector<T>::vector;
  T& operator[](long i) { return std::vector<T>::operator[](Checked(i)); }
  const T& operator[](long i) const { return std::vector<T>::operator[](Checked(i)); }

 private:
  size_t Checked(long i) const {
    return static_cast<size_t>(CheckRange(i, 0, static_cast<long>(this->size()) - 1));
  }
};

// ---- Nets -----------------------------------------------------------------------------------
// A code-2 track joins its pads on side 0, a code-4 track on side 1; a through-hole pad carries
// both sides, a side point only its own: a track of the other side that ends on a side point is in
// side conflict and joins nothing there (it still belongs to the pad at its other end). A neutral
// link joins its pads as the wire the user fits, unless it is in side conflict itself. Fill points
// and pads of no known kind are not copper and join nothing.
struct Nets {
  Vec<int> ofPad;    // the net of each pad, numbered 0.. in order of first pad
  Vec<int> ofTrack;  // the net of each track (a track joined to no pad has a net alone)
  int count = 0;
};
Nets TrackNets(const Scheme& s);
// The name of each pad's net, by pad index: N1, N2, ... numbered in the order of each net's first
// copper pad; "" for a pad that is no copper (fill points, unknown kinds). The manufacturing
// files' net names (CamOptions::padNets) until a netlist names the nets.
std::vector<std::string> PadNetNames(const Scheme& s);
// The lengths of the scheme's lists, up to their end records.
int PadCount(const Scheme& s);
int TrackCount(const Scheme& s);
int DetailCount(const Scheme& s);

// ---- Copper shapes and their distances --------------------------------------------------------
// A copper item on one side: a capsule (the segment a-b grown by r; a disc when a == b) or an
// axis-aligned square (centre a, half side r). Fill outlines enter as capsules of r = 0 along
// their edges. Positions in the scheme's millimetres.
struct Shape {
  enum Form : uint8_t { Capsule, Square };
  Form form = Capsule;
  double ax = 0, ay = 0, bx = 0, by = 0, r = 0;
};
// The gap between two shapes (negative or 0 where they overlap), and a point between them.
double Gap(const Shape& a, const Shape& b, double* px, double* py);
// The box of a shape: minX, minY, maxX, maxY.
void Bounds(const Shape& s, double box[4]);

// A uniform grid over a set of shapes. Pairs calls `f(i, j)` once for every pair i < j of shapes
// that come within `reach` of each other's box (a cheap test; the caller measures the gap). With
// `group` (one number per shape), pairs of one group >= 0 are passed over without being met one
// by one: the many edges of one fill region's outline are never measured against each other.
class Grid {
 public:
  Grid(const Vec<Shape>& shapes, double reach, const Vec<int>* group = nullptr);
  void Pairs(const std::function<void(int, int)>& f) const;
  // Calls `f(j)` once for every shape j of the grid that comes within `reach` of the box of a
  // shape that is not in it.
  void Near(const Shape& s, const std::function<void(int)>& f) const;
  // As Near for each of the n shapes s[0..n-1], calling `f(i, j)`, with one look in the grid for
  // them all: for the edges of an outline that follow each other, whose boxes are close.
  void NearEach(const Shape* s, size_t n, const std::function<void(size_t, int)>& f) const;

 private:
  Vec<double> box_;     // four per shape, grown by reach / 2
  Vec<int> cellStart_;  // cell -> its first entry in cellItems_
  Vec<int> cellItems_;  // within a cell, by group, then by shape
  Vec<int> runEnd_;     // entry -> the first entry after the run of its group in its cell
  Vec<int> group_;      // shape -> its group (-1: none)
  double reach_ = 0, cell_ = 1, lo_[2] = {0, 0};
  long nx_ = 0, ny_ = 0;
  Vec<int> itemStart_;  // shape -> its first entry in itemCells_
  Vec<int> itemCells_;
};

// ---- What is checked --------------------------------------------------------------------------
// The copper of one manufactured board, in scheme coordinates (the frame the editor shows).
struct Layout {
  struct Item {
    Shape shape;
    int side = 0;
    int pad = -1, track = -1, fill = -1;  // where it comes from: a pad, a track or a fill point's
                                          // region (the fill point's pad index)
  };
  Vec<Item> copper;
  struct Drill {
    double x = 0, y = 0, d = 0;
    int pad = -1;
  };
  Vec<Drill> drills;
  Vec<int> emptyFills;               // fill points whose region is empty
  double outline[4] = {0, 0, 0, 0};  // minX, minY, maxX, maxY
  bool hasOutline = false;
  double tolerance = 0.005;  // how far polygon edges may stray from the exact copper, mm
  double fillKeep = -1;      // how far every fill surely keeps from all copper, mm (-1: unknown)
};

struct Limits {
  double minGap = 0.4;         // copper of two nets
  double minRing = 0.25;       // copper around a drill
  double edgeClearance = 0.5;  // pads and tracks to the outline
  double minDrill = 0, maxDrill = 1e9;  // the drills the house has, mm
  double minTrack = 0;                  // the narrowest track the house makes, mm
  std::string profile = "home";  // the board house whose limits these are, for the reports
};
// The limits of a board house's profile (cam/'s FindCamProfile): "home" keeps the clearance of
// the fills as the smallest gap; the others take the house's own.
Limits LimitsOf(const CamProfile& p, const CamOptions& o);

enum class Kind : uint8_t {
  Short,
  Clearance,
  SideConflict,
  AnnularRing,
  DrillOverlap,
  DrillSize,   // a drill outside the board house's range
  TrackWidth,  // tracks narrower than the board house makes
  OutlineGap,
  FillNoRegion,
  FillJoin,
  Open,             // against the circuit (netlist/): a net's pads on two or more islands
  WrongConnection,  // copper joins pads of two nets, or a pin of no net to a net
  NeutralLink,  // warnings from here on
  LonePad,
  DuplicateTrack,
  PartMissing,  // against the circuit: a component without detail
  ExtraPart,    // a detail whose reference is no component
};
bool IsError(Kind k);
const char* KindName(Kind k);  // "short", "clearance", ... as the reports name them

struct Violation {
  Kind kind = Kind::Short;
  int side = -1;        // 0 or 1; -1 for both sides or none
  double x = 0, y = 0;  // where, scheme millimetres
  Vec<int> pads, tracks;
  std::string note;  // UTF-8, e.g. "gap 0.250 mm"
  std::vector<std::string> nets;  // the netlist nets it concerns (the circuit's findings)
};

struct Result {
  // Why the board could not be checked (its coordinates past what the files hold); "" when it
  // was. With a fault nothing else is set.
  std::string fault;
  Vec<Violation> items;  // in a fixed order: by kind, then as found
  int errors = 0, warnings = 0;
  Nets nets;
  // The nets with the copper's own joins added (overlaps, fills): what is really connected.
  Vec<int> copperNetOfPad, copperNetOfTrack;
  // With a netlist (netlist/): each pad's net name ("" for none); empty without one.
  std::vector<std::string> padNetName;
};

Result Check(const Scheme& s, const Layout& layout, const Limits& limits);
// The copper of a manufactured board (cam/'s geometry) as the check measures it.
Layout LayoutOf(const Scheme& s, const CamGeometry& g);
// The whole check of a scheme: its copper built with the export options, then checked.
Result CheckScheme(const Scheme& s, const CamOptions& o, const Limits& limits);

// The pads and tracks of pad p's net as the copper joins it (empty when p names no pad).
struct NetMembers {
  Vec<int> pads, tracks;
};
NetMembers MembersOf(const Scheme& s, const Result& r, int pad);

// ---- Reports --------------------------------------------------------------------------------
// One violation a line ("error short side 0 at 10.000 12.500: pads 3 (R1), 7; tracks 2 — ..."),
// then the summary line. Detail comments are given in UTF-8.
std::string TextReport(const Scheme& s, const Result& r);
// The same as one JSON document.
std::string JsonReport(const Scheme& s, const Result& r, const std::string& scheme,
                       const Limits& limits);

// `kelmo-export check [OPTIONS] SCHEME`; argv[0] is "check". The export's options and --min-gap
// (the clearance unless given), --min-ring and --json. Returns the exit code: 0 without errors,
// 1 with errors, 2 for a bad command line, a scheme that cannot be read or checked (coordinates
// past what the files hold), or an internal failure (kelmo-export's main gives 2 for those too).
// --profile NAME takes a board house's limits; --min-gap, --min-ring and --edge-clearance
// override them. `circuit`, when given and --no-netlist is not, adds the findings against the
// scheme's netlist (netlist/) to the result; its non-empty answer is a fault that ends the command
// with code 2.
using CircuitCheck = std::string (*)(const Scheme& s, const std::string& scheme, Result& r);
int CheckCommand(int argc, char** argv, CircuitCheck circuit = nullptr);

}  // namespace drc
