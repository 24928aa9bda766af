// Key "f": a whole part from the library placed in one step. The name is asked in the message
// strip (Tab completes it); the part then follows the snapped cursor as an outline of its pads and
// frame, pin 1 on the cursor; "r" turns it, "m" mirrors it, the left button places it, Esc or the
// right button cancels. The placing itself is the parts module's, on a copy of the scheme put in
// place as a whole: one undo step.
#include <algorithm>
#include <memory>
#include <string>

#include "board/board.h"
#include "parts/parts.h"
#include "platform/graph.h"
#include "platform/machine.h"
#include "quarlin/quarlin.h"
#include "shell/shell.h"
#include "view/view.h"

namespace {

constexpr size_t kNameField = 64;  // characters of the name entry

void EnsureLibrary() {
  if (sh.partsLoaded) return;
  sh.parts = parts::LoadLibrary(parts::DefaultLibraryOptions());
  sh.partsLoaded = true;
  for (const std::string& w : sh.parts.warnings) addlog(": " + Cp866("Детали: ") + Cp866(w), 0);
}

// Tab: the longest common beginning of the names that begin so, and how many there are with the
// first few, as far as the field has room.
std::string CompleteName(const std::string& text, std::string& note) {
  const parts::Completion c = parts::Complete(sh.parts, text, 4);
  const size_t room = kNameField > c.common.size() + 1 ? kNameField - c.common.size() - 1 : 0;
  std::string n;
  if (c.count == 0) {
    n = Esc('2') + Cp866("нет таких");
  } else if (c.count > 1) {
    n = Esc('5') + "(" + std::to_string(c.count) + ":";
    for (const std::string& f : c.first) n += " " + f;
    if (c.count > c.first.size()) n += " ...";
    n += ")";
  }
  if (n.size() > room + 2) n.resize(room + 2);  // the escape takes no room on the screen
  note = n;
  return c.common;
}

// The outline of the part placed at `at`: every pad's outline and the frame of their box, in XOR
// (drawn again, it goes).
void Outline(const parts::Part& part, const parts::Placement& at) {
  const std::vector<parts::PlacedPad> pads = parts::PlacedPads(part, at);
  double x1 = 1e30, y1 = 1e30, x2 = -1e30, y2 = -1e30;
  for (const parts::PlacedPad& p : pads) {
    PadOutline(static_cast<float>(p.x), static_cast<float>(p.y), p.kind);
    x1 = std::min(x1, p.x);
    y1 = std::min(y1, p.y);
    x2 = std::max(x2, p.x);
    y2 = std::max(y2, p.y);
  }
  if (pads.empty()) return;
  const double m = kDetFrameMargin + dmPinBk;
  CoordTest();
  Ramka(ph2virtX(static_cast<float>(x1 - m)), ph2virtY(static_cast<float>(y1 - m)),
        ph2virtX(static_cast<float>(x2 + m)), ph2virtY(static_cast<float>(y2 + m)));
  ViewportAll();
}

// Follows the cursor until a left click in the work area (true, `at` where) or Esc or the right
// button (false).
bool Follow(const parts::Part& part, parts::Placement& at) {
  SetMouseCursor(MoveCurs);
  bool shown = false;
  parts::Placement drawn = at;
  auto outline = [&](bool on) {
    if (shown == on) return;
    MouseOff();
    Outline(part, drawn);
    MouseOn();
    shown = on;
  };
  bool placed = false;
  for (;;) {
    KeyIn();
    MouseInAreaCalc();
    const uint8_t key = ql.KeyInResult != 0 ? KeyInRes(0) : 0;
    if (shown && (vw.mX == -1.0f || vw.mX != drawn.x || vw.mY != drawn.y)) outline(false);
    if (key == kEsc) break;
    if (ql.ButtonMouse != kNoMouseDriver && (ql.ButtonMouse & 2)) break;
    if (key == 'r' || key == 'm') {
      outline(false);
      if (key == 'r') at.rotation = (at.rotation + 90) % 360;
      else at.mirror = !at.mirror;
    }
    if (ql.ButtonMouse != kNoMouseDriver && (ql.ButtonMouse & 1) && vw.mX != -1.0f) {
      at.x = vw.mX;
      at.y = vw.mY;
      placed = true;
      break;
    }
    if (!shown && vw.mX != -1.0f) {
      drawn = at;
      drawn.x = vw.mX;
      drawn.y = vw.mY;
      outline(true);
    }
  }
  outline(false);
  SetMouseCursor(nullptr);
  ClearKeyInResult();  // the Esc ends the placing, not the program
  return placed;
}

}  // namespace

void PlacePartKey() {
  EnsureLibrary();
  std::string name = sh.lastPart;
  MouseOff();
  const bool esc = enterline(name, kNameField, Esc('3') + Cp866("Деталь: "), 20,
                             ToWord(GetMaxY() - 110), CompleteName);
  MouseOn();
  ClearKeyInResult();
  if (esc || name.empty()) {
    ClearMessageStrip();
    return;
  }
  const parts::Entry* e = parts::FindEntry(sh.parts, name);
  if (!e) {
    ShowMessage(Esc('2') + Cp866("Нет такой детали: ") + name);
    return;
  }
  parts::Part part;
  std::string why;
  if (!parts::GetPart(sh.parts, *e, part, &why)) {
    addlog(": " + Cp866("Детали: ") + Cp866(why), 0);
    ShowMessage(Esc('2') + Cp866("Деталь не прочитана: ") + Cp866(why));
    return;
  }
  sh.lastPart = e->name;
  // A part that cannot be placed anywhere is refused before it follows the cursor.
  parts::Placement at;
  at.x = vw.mX == -1.0f ? 0 : vw.mX;
  at.y = vw.mY == -1.0f ? 0 : vw.mY;
  auto trial = std::make_unique<Scheme>(CurrentScheme());
  if (const parts::Placed r = parts::PlacePart(*trial, part, at); !r) {
    ShowMessage(Esc('2') + r.message);
    return;
  }
  ShowMessage(Esc('3') + Cp866(e->name) +
              Cp866(": r - поворот, m - отражение, левая кнопка - поставить, Esc - отмена"));
  if (!Follow(part, at)) {
    ReleaseMessage();
    ClearMessageStrip();
    return;
  }
  auto s = std::make_unique<Scheme>(CurrentScheme());
  const parts::Placed r = parts::PlacePart(*s, part, at);
  if (!r) {
    ShowMessage(Esc('2') + r.message);
    return;
  }
  NameStep(Cp866("новая деталь"));
  RestoreScheme(*s);
  for (int k = 0; k < r.count; ++k) SetGroupFlag(ToWord(r.firstPad + k), false);
  ShowMessage(Esc('3') + r.message);
}
