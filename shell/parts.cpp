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

// The name entry: names of up to 160 characters in a field of 72, which fills the message strip.
constexpr size_t kNameLength = 160, kNameField = 72;

void EnsureLibrary() {
  if (sh.partsLoaded) return;
  sh.parts = parts::LoadLibrary(parts::DefaultLibraryOptions());
  sh.partsLoaded = true;
  for (const std::string& w : sh.parts.warnings) addlog(": " + Tr("Детали: ") + Cp866(w), 0);
}

// A message cut to the strip's width (its colour escapes take no room).
void Say(const std::string& text) {
  const size_t cells = static_cast<size_t>(GetMaxX() - 350 - 20 + 1) / 8;
  size_t shown = 0, k = 0;
  while (k < text.size() && shown < cells) {
    if (static_cast<uint8_t>(text[k]) == 0xFF && k + 1 < text.size()) {
      k += 2;
      continue;
    }
    ++shown;
    ++k;
  }
  ShowMessage(text.substr(0, k));
}

// Tab: the longest common beginning of the names that begin so, and how many there are with the
// first few (the entry shows as much of it as the field has room for).
std::string CompleteName(const std::string& text, std::string& note) {
  const parts::Completion c = parts::Complete(sh.parts, text, 4);
  std::string n;
  if (c.count == 0) {
    n = Esc('2') + Tr("нет таких");
  } else if (c.count > 1) {
    n = Esc('5') + "(" + std::to_string(c.count) + ":";
    for (const std::string& f : c.first) n += " " + f;
    if (c.count > c.first.size()) n += " ...";
    n += ")";
  }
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
  const bool esc = enterline(name, kNameLength, kNameField, Esc('3') + Tr("Деталь: "), 20,
                             ToWord(GetMaxY() - 110), CompleteName);
  MouseOn();
  ClearKeyInResult();
  if (esc || name.empty()) {
    ClearMessageStrip();
    return;
  }
  const parts::Entry* e = parts::FindEntry(sh.parts, name);
  if (!e) {
    Say(Esc('2') + Tr("Нет такой детали: ") + name);
    return;
  }
  parts::Part part;
  std::string why;
  if (!parts::GetPart(sh.parts, *e, part, &why)) {
    addlog(": " + Tr("Детали: ") + Cp866(why), 0);
    Say(Esc('2') + Tr("Деталь не прочитана: ") + Cp866(why));
    return;
  }
  sh.lastPart = e->name;
  // A part that cannot be placed anywhere is refused before it follows the cursor.
  parts::Placement at;
  at.x = vw.mX == -1.0f ? 0 : vw.mX;
  at.y = vw.mY == -1.0f ? 0 : vw.mY;
  auto trial = std::make_unique<Scheme>(CurrentScheme());
  if (const parts::Placed r = parts::PlacePart(*trial, part, at); !r) {
    Say(Esc('2') + r.message);
    return;
  }
  Say(Esc('3') + Tr("r - поворот, m - отражение, левая кнопка - поставить, Esc - отмена: ") +
      Cp866(e->name));
  if (!Follow(part, at)) {
    ReleaseMessage();
    ClearMessageStrip();
    return;
  }
  auto s = std::make_unique<Scheme>(CurrentScheme());
  const parts::Placed r = parts::PlacePart(*s, part, at);
  if (!r) {
    Say(Esc('2') + r.message);
    return;
  }
  NameStep(Tr("новая деталь"));
  RestoreScheme(*s);
  for (int k = 0; k < r.count; ++k) SetGroupFlag(ToWord(r.firstPad + k), false);
  Say(Esc('3') + r.message);
}
