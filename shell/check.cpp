// The design check in the editor: "c" circles every finding of the check in the work area, "n"
// shows the whole net of the pad under the cursor; either stays over the picture, with its counts
// in the message strip, until the next input event.
#include <string>

#include "board/board.h"
#include "drc/drc.h"
#include "netlist/netlist.h"
#include "platform/graph.h"
#include "platform/runtime.h"
#include "quarlin/quarlin.h"
#include "shell/shell.h"
#include "view/view.h"

namespace {

constexpr int kMarkRadius = 12;  // pixels, whatever the zoom

void Clear() {
  sh.checkMarks.clear();
  sh.netPads.clear();
  sh.netTracks.clear();
}

// The circles of the findings, in the error colour.
void DrawMarks() {
  const int M = GetMaxColor();
  SetColor(M - 2);
  SetLineStyle(SolidLn, 0, ThickWidth);
  const long double w = vw.x2work - x1work, h = vw.y2work - y1work, r = kMarkRadius + 2;
  for (const auto& [x, y] : sh.checkMarks) {
    const long double px = ph2virtXL(x), py = ph2virtYL(y);
    if (!(px > -r && px < w + r && py > -r && py < h + r)) continue;
    CoordTest();
    Circle(static_cast<int>(px), static_cast<int>(py), kMarkRadius);
    ViewportAll();
  }
  SetLineStyle(SolidLn, 0, NormWidth);
}

// The net over the picture in yellow: its tracks thick, its pads in their shapes.
void DrawNet() {
  const int M = GetMaxColor();
  SetColor(M - 4);
  SetLineStyle(SolidLn, 0, ThickWidth);
  const int np = PinCount();
  for (uint16_t t : sh.netTracks) {
    const TOnceLines& l = bd.lines[t];
    if (l.p1 < np && l.p2 < np)
      Line1(bd.pin[l.p1].x, bd.pin[l.p1].y, bd.pin[l.p2].x, bd.pin[l.p2].y);
  }
  SetLineStyle(SolidLn, 0, NormWidth);
  for (uint16_t p : sh.netPads) {
    const TOncePin& pad = bd.pin[p];
    const PadGeometry g = PadGeometryOf(pad.p);
    SetColor(M - 4);
    if (g.shape == PadShape::Square)
      BarPin(pad.x, pad.y, static_cast<float>(g.half));
    else if (g.shape == PadShape::Round || g.shape == PadShape::Point)
      Circle1(pad.x, pad.y, static_cast<float>(g.half), g.shape == PadShape::Point);
  }
}

// Whether the scheme has a fill point: its fills make the check take a while.
bool HasFillPoint() {
  for (int i = 0; i < MaxPin && bd.pin[i].p != kPadEnd; ++i)
    if (IsFillPoint(bd.pin[i].p)) return true;
  return false;
}

}  // namespace

void DesignCheckKey(uint8_t key) {
  if (key != 'c' && key != 'n') return;
  if (key == 'n' && bd.NearPin == NoPin) return;
  // A board with fills takes a while: the strip says so at once, before the work.
  if (HasFillPoint()) ShowMessage(Esc('4') + Tr("Проверка..."));
  drc::Result r = drc::CheckScheme(bd, CamOptions{}, drc::Limits{});
  Clear();
  if (!r.fault.empty()) {
    ShowMessage(Esc('2') + Tr("Проверка невозможна: ") + Cp866(r.fault));
    return;
  }
  if (key == 'c') {
    if (netlist::nl.have) netlist::CheckCircuit(bd, netlist::nl.nets, r);  // and the circuit's
    for (const drc::Violation& v : r.items)
      if (v.kind != drc::Kind::PartMissing)  // a part that is not there has no place to circle
        sh.checkMarks.emplace_back(static_cast<float>(v.x), static_cast<float>(v.y));
    ShowMessage(r.items.empty()
                    ? Esc('1') + Tr("Проверка: нарушений нет.")
                    : Esc(r.errors > 0 ? '2' : '4') + Tr("Проверка: ошибок: ") +
                          std::to_string(r.errors) + Tr(", предупреждений: ") +
                          std::to_string(r.warnings) +
                          Tr(". Места обведены красным."));
    return;
  }
  const drc::NetMembers m = drc::MembersOf(bd, r, bd.NearPin);
  for (int p : m.pads) sh.netPads.push_back(static_cast<uint16_t>(p));
  for (int t : m.tracks) sh.netTracks.push_back(static_cast<uint16_t>(t));
  std::string name;
  if (netlist::nl.have) {
    netlist::UpdateRatsnest(bd, SchemeRevision());
    const std::string net = netlist::NetNameOfPad(bd.NearPin);
    name = net.empty() ? Tr(" не из схемы") : " " + Cp866(net);
  }
  ShowMessage(Esc('4') + Tr("Цепь") + name + Tr(": площадок: ") +
              std::to_string(m.pads.size()) + ".");
}

void UpdateRatsnestView() {
  netlist::UpdateRatsnest(bd, SchemeRevision());
  if (!netlist::nl.have) {
    if (!vw.Rats.empty() || vw.RatsShown) SetRatsnest({}, false);
    return;
  }
  std::vector<std::pair<uint16_t, uint16_t>> lines;
  lines.reserve(netlist::nl.rats.size());
  for (const netlist::RatLine& r : netlist::nl.rats)
    lines.emplace_back(static_cast<uint16_t>(r.a), static_cast<uint16_t>(r.b));
  SetRatsnest(std::move(lines), netlist::nl.shown);
}

void RatsnestKey() {
  if (!netlist::nl.have) {
    ShowMessage(Esc('2') + Tr("Нет списка цепей схемы (") + bd.Name.str() + ".nets).");
    return;
  }
  netlist::SetRatsnestShown(!netlist::nl.shown);
  netlist::UpdateRatsnest(bd, SchemeRevision());
  ShowMessage(Esc(netlist::nl.rats.empty() ? '1' : '4') + Tr("не разведено: ") +
              std::to_string(netlist::nl.rats.size()) +
              (netlist::nl.shown ? "" : Tr(" (связи скрыты)")));
}

void DrawCheckOverlay() {
  if (!sh.checkMarks.empty()) DrawMarks();
  if (!sh.netPads.empty()) DrawNet();
}

void ReleaseCheckOverlay() { Clear(); }
