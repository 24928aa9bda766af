// Placing the components of a netlist that have no detail yet: each from the part library by its
// footprint name, in rows to the right of the board on the 2.54 mm grid, as a detail "REF VALUE".
#include <algorithm>
#include <cmath>

#include "netlist/netlist.h"
#include "parts/parts.h"

namespace netlist {

namespace {

constexpr double kPitch = 2.54;       // the grid of the rows
constexpr double kGap = 2 * kPitch;   // between the parts of a row, and the board and the rows
constexpr double kRowWidth = 100.0;   // a row is at most this wide before the next one begins

double Snap(double v) { return std::ceil(v / kPitch - 1e-9) * kPitch; }

}  // namespace

Placing PlaceMissing(Scheme& s, const Netlist& n, const parts::Library& lib) {
  Placing out;
  const Binding b = Bind(s, n);
  const int np = drc::PadCount(s);
  double maxX = 0, minY = 0;
  for (int p = 0; p < np; ++p) {
    maxX = p == 0 ? s.pin[p].x : std::max(maxX, static_cast<double>(s.pin[p].x));
    minY = p == 0 ? s.pin[p].y : std::min(minY, static_cast<double>(s.pin[p].y));
  }
  const double x0 = Snap(np > 0 ? maxX + kGap : 0), y0 = Snap(minY);
  double x = x0, y = y0, rowH = 0;
  for (long c = 0; c < static_cast<long>(n.comps.size()); ++c) {
    if (b.detOfComp[c] >= 0) continue;
    const Component& k = n.comps[c];
    const std::string what = k.ref + (k.footprint.empty() ? "" : " (" + k.footprint + ")");
    if (k.footprint.empty()) {
      out.notPlaced.push_back(what + TrUtf8(": посадочное место не названо"));
      continue;
    }
    const parts::Entry* e = parts::FindEntry(lib, k.footprint);
    parts::Part part;
    std::string why;
    if (e == nullptr) {
      out.notPlaced.push_back(what + TrUtf8(": нет в библиотеке"));
      continue;
    }
    if (!parts::GetPart(lib, *e, part, &why)) {
      out.notPlaced.push_back(what + ": " + why);
      continue;
    }
    // The part's box relative to pin 1, then its place in the row.
    parts::Placement at;
    const std::vector<parts::PlacedPad> rel = parts::PlacedPads(part, at);
    double lx = 0, hx = 0, ly = 0, hy = 0;
    for (const parts::PlacedPad& p : rel) {
      lx = std::min(lx, p.x), hx = std::max(hx, p.x), ly = std::min(ly, p.y), hy = std::max(hy, p.y);
    }
    if (x > x0 && x + (hx - lx) > x0 + kRowWidth) {
      x = x0;
      y = Snap(y + rowH + kGap);
      rowH = 0;
    }
    at.x = Snap(x - lx);
    at.y = Snap(y - ly);
    at.ref = Cp866(k.ref);
    const parts::Placed placed = parts::PlacePart(s, part, at);
    if (!placed) {
      out.notPlaced.push_back(what + ": " + Utf8(placed.message));
      continue;
    }
    s.det[placed.detail].rem = TStr::of(Cp866(k.value.empty() ? k.ref : k.ref + " " + k.value));
    out.placed.push_back(k.ref);
    x = Snap(at.x + hx + kGap);
    rowH = std::max(rowH, hy - ly);
  }
  return out;
}

}  // namespace netlist
