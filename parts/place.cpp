// Placing a part: its pads turned and mirrored about pin 1, appended to the scheme's pad list, and
// one new detail holding them in pin order with the comment "REF NAME".
#include <cmath>
#include <limits>

#include "parts/parts.h"

namespace parts {
namespace {

constexpr double kMaxBoard = 1.0e6;  // mm: beyond this a placed pad is refused
constexpr size_t kMaxRef = 12;

// The result is both the number of pads in use and the index of the first free slot. A list
// without an end marker stops at MaxPin.
int Pads(const Scheme& s) {
  int i = 0;
  while (i < MaxPin && s.pin[i].p != kPadEnd) ++i;
  return i;
}
// An entry whose first pin is NoPin ends the list, so a detail without pads would hide the ones
// after it. PlacePart refuses a part with no pads.
int Details(const Scheme& s) {
  int i = 0;
  while (i < MaxDet && s.det[i].pin[0] != NoPin) ++i;
  return i;
}

std::string Num(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.3f", v);
  std::string s = buf;
  while (s.size() > 1 && s.back() == '0') s.pop_back();
  // The point stops the stripping of zeros, so 10.000 becomes "10." and then "10", while 0.800
  // becomes "0.8".
  if (s.back() == '.') s.pop_back();
  return s;
}

}  // namespace

std::vector<PlacedPad> PlacedPads(const Part& part, const Placement& at) {
  std::vector<PlacedPad> out;
  out.reserve(part.pads.size());
  // Brings negative angles into 0..359: -90 gives 270, which is three quarter turns below.
  const int r = ((at.rotation % 360) + 360) % 360;
  for (const PartPad& p : part.pads) {
    // Mirroring must come before turning: at 90 and 270 degrees the other order gives a different
    // layout.
    double x = at.mirror ? -p.x : p.x, y = p.y;
    // A quarter turn clockwise on the screen (y downwards): (x, y) -> (-y, x).
    for (int k = 0; k < r / 90; ++k) {
      const double t = x;
      x = -y;
      y = t;
    }
    out.push_back({at.x + (x == 0 ? 0 : x), at.y + (y == 0 ? 0 : y), p.kind});
  }
  return out;
}

// Continues from the highest number in use and does not fill gaps: after R1 and R7 comes R8. With
// no match the first number is 1.
std::string NextReference(const Scheme& s, const std::string& prefix) {
  long best = 0;
  const int n = Details(s);
  for (int d = 0; d < n; ++d) {
    const std::string c = s.det[d].rem.str();
    if (c.compare(0, prefix.size(), prefix) != 0) continue;
    size_t k = prefix.size();
    long v = 0;
    // The bound on v ends the reading before a long could overflow. A digit left over then fails
    // the next test, so an overlong number is ignored.
    while (k < c.size() && std::isdigit(static_cast<unsigned char>(c[k])) && v < 100000000)
      v = v * 10 + (c[k++] - '0');
    // With the prefix "R", "R12 NAME" counts as 12, while "RES1" and "R12A" are skipped.
    if (k == prefix.size() || (k < c.size() && c[k] != ' ')) continue;
    if (v > best) best = v;
  }
  return prefix + std::to_string(best + 1);
}

// Every refusal returns before the first write to s, so a refused part leaves the scheme as it
// was.
Placed PlacePart(Scheme& s, const Part& part, const Placement& at) {
  Placed r;
  auto refuse = [&](Refusal why, const std::string& text) {
    r.refusal = why;
    r.message = Cp866(text);
    return r;
  };
  const int n = static_cast<int>(part.pads.size());
  if (n == 0) return refuse(Refusal::NoPads, "У детали " + part.name + " нет выводов");
  if (n > MaxPinD)
    return refuse(Refusal::TooManyPins, "Деталь " + part.name + ": " + std::to_string(n) +
                                            " выводов, в детали их не больше " +
                                            std::to_string(MaxPinD));
  const int np = Pads(s), nd = Details(s);
  if (np + n > MaxPin)
    return refuse(Refusal::PadsFull, "Нет места для " + std::to_string(n) + " выводов: их уже " +
                                         std::to_string(np) + " из " + std::to_string(MaxPin));
  if (nd >= MaxDet)
    return refuse(Refusal::DetailsFull, "Нет места для детали: их уже " + std::to_string(MaxDet));
  std::string ref = at.ref;
  if (!ref.empty()) {
    if (ref.size() > kMaxRef || ref.find_first_of(" \t\r\n") != std::string::npos)
      return refuse(Refusal::BadReference, "Плохое обозначение '" + ref + "'");
    ref = Cp866(ref);
  } else {
    ref = NextReference(s, Cp866(part.prefix));
  }
  const std::vector<PlacedPad> placed = PlacedPads(part, at);
  // Written as a negated "within range" so that NaN, which fails every comparison, is refused too.
  for (const PlacedPad& p : placed)
    if (!(std::fabs(p.x) <= kMaxBoard && std::fabs(p.y) <= kMaxBoard))
      return refuse(Refusal::OutOfRange, "Деталь " + part.name + " вышла бы за пределы платы");
  // The comment: "REF NAME"; a KiCad name without its library when the whole is too long.
  std::string name = Cp866(part.name);
  if (ref.size() + 1 + name.size() > static_cast<size_t>(LenStr)) {
    const size_t colon = name.find(':');
    if (colon != std::string::npos) name = name.substr(colon + 1);
  }
  const TStr comment = TStr::of(ref + " " + name);
  for (int k = 0; k < n; ++k) {
    TOncePin pad;
    pad.x = static_cast<float>(placed[static_cast<size_t>(k)].x);
    pad.y = static_cast<float>(placed[static_cast<size_t>(k)].y);
    pad.p = placed[static_cast<size_t>(k)].kind;
    s.pin[np + k] = pad;
  }
  // The first new pad overwrote the old end marker, so the list needs a new one after the last
  // pad.
  s.pin[np + n].p = kPadEnd;
  TOnceDet& d = s.det[nd];
  // Pins are indexes into the pad list: with np = 10 and n = 3 they are 10, 11, 12. The remaining
  // slots are set to NoPin so that no old pin survives.
  for (int k = 0; k <= MaxPinD; ++k) d.pin[k] = k < n ? ToWord(np + k) : NoPin;
  d.rem = comment;
  s.det[nd + 1].pin[0] = NoPin;
  r.firstPad = np;
  r.count = n;
  r.detail = nd;
  r.ref = ref;
  r.comment = comment.str();
  const bool large = part.pads[0].kind == kPadSquareLarge || part.pads[0].kind == kPadRoundLarge;
  // The first pad's kind picks the default for the whole part. The small tolerance keeps rounding
  // noise from reporting a drill equal to the default.
  if (part.drill > (large ? kDefaultDrillLarge : kDefaultDrill) + 1e-9) r.drill = part.drill;
  std::string text = r.comment + Cp866(": " + std::to_string(n) + " выв.");
  if (r.drill > 0)
    text += Cp866(", сверло " + Num(r.drill) + " мм (" + (large ? "--drill-large " : "--drill ") +
                  Num(r.drill) + ")");
  r.message = text;
  return r;
}

}  // namespace parts
