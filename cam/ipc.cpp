// The bare-board electrical test netlist, IPC-D-356A in its fixed 80 columns, metric
// (UNITS CUST 1: positions and sizes in 0.001 mm): the parameter header, a 317 record for each
// drilled pad (plated, reached from both sides), a 327 record for each side point (reached from its
// own side), and the 999 record that ends it. Seen from the top, as the Gerber layers.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "cam/cam.h"
#include "cam/round.h"

namespace {

constexpr double kMaxPosition = 999.999;  // six digits of 0.001 mm
constexpr double kMaxSize = 9.999;        // four digits of 0.001 mm

// A field of `width` characters, left aligned, cut or padded with blanks.
std::string Col(const std::string& s, size_t width) {
  std::string r = s.substr(0, width);
  r.resize(width, ' ');
  return r;
}
// An ASCII word as the format takes it: no blanks, nothing outside printable ASCII.
std::string Word(const std::string& s) {
  std::string r;
  for (unsigned char ch : s) r += ch > 0x20 && ch < 0x7F ? static_cast<char>(ch) : '_';
  return r;
}
// mm in whole 0.001 mm, halves away from zero.
long Micro(double mm) { return static_cast<long>(cam_round::HalfAway(mm * 1000)); }

// `n` as exactly `digits` decimal digits, zero-padded; the callers' ranges are checked before (a
// value outside 0 .. 10^digits - 1 is held to that range rather than widening its column).
void Digits(std::string& r, long n, int digits) {
  char b[12];
  long most = 1;
  for (int k = 0; k < digits; ++k) most *= 10;
  n = std::clamp(n, 0L, most - 1);
  for (int k = digits - 1; k >= 0; --k) {
    b[k] = static_cast<char>('0' + n % 10);
    n /= 10;
  }
  r.append(b, static_cast<size_t>(digits));
}
// A field of `width` columns: `s` cut or padded with blanks.
void Field(std::string& r, const std::string& s, size_t width) {
  const size_t n = std::min(s.size(), width);
  r.append(s, 0, n);
  r.append(width - n, ' ');
}
// The same with Word(s).
void WordField(std::string& r, const std::string& s, size_t width) {
  const size_t n = std::min(s.size(), width);
  for (size_t i = 0; i < n; ++i) {
    const unsigned char ch = static_cast<unsigned char>(s[i]);
    r += ch > 0x20 && ch < 0x7F ? static_cast<char>(ch) : '_';
  }
  r.append(width - n, ' ');
}

// Appends the record and its line end to r.
void Record(std::string& r, const char* code, const std::string& net, const std::string& ref, const std::string& pin,
            double hole, bool plated, int access, CamPoint at, double w, double h, int mask) {
  const size_t start = r.size();
  r += code;                                          // 1-3
  if (net.empty())                                    // 4-17
    Field(r, "N/C", 14);
  else
    WordField(r, net, 14);
  r += "   ";                                         // 18-20
  WordField(r, ref, 6);                               // 21-26
  r += '-';                                           // 27
  Field(r, pin, 4);                                   // 28-31
  r += ' ';                                           // 32: not a midpoint
  if (hole > 0) {                                     // 33-38
    r += 'D';
    Digits(r, Micro(hole), 4);
    r += plated ? 'P' : 'U';
  } else {
    r += "      ";
  }
  r += 'A';                                           // 39-41
  Digits(r, access, 2);
  r += "X+";                                          // 42-57
  Digits(r, Micro(at.x), 6);
  r += "Y+";
  Digits(r, Micro(at.y), 6);
  r += 'X';                                           // 58-71
  Digits(r, Micro(w), 4);
  r += 'Y';
  Digits(r, Micro(h), 4);
  r += "R000";
  r += " S";                                          // 72-74
  Digits(r, mask, 1);
  r.resize(start + 80, ' ');
  r += '\n';
}

}  // namespace

std::string CamIpcNetlist(const CamGeometry& g, const CamOptions& o, const std::string& name,
                          const std::string& date) {
  std::string t;
  t += Col("C  IPC-D-356A netlist of " + Word(name) + ", kelmo-export " + CamVersion() + ", " + date, 80) + "\n";
  t += Col("P  JOB   " + Word(name), 80) + "\n";
  t += Col("P  CODE  00", 80) + "\n";
  t += Col("P  UNITS CUST 1", 80) + "\n";
  t += Col("P  DIM   N", 80) + "\n";
  t += Col("P  VER   IPC-D-356A", 80) + "\n";
  t += Col("P  IMAGE PRIMARY", 80) + "\n";
  if (!(g.outline.x2 <= kMaxPosition && g.outline.y2 <= kMaxPosition)) {
    t += Col("C  the board is larger than 999.999 mm, which the records cannot hold: no records", 80) + "\n";
    return t + Col("999", 80) + "\n";
  }
  static const std::string none;
  auto net = [&](uint16_t pad) -> const std::string& { return pad < o.padNets.size() ? o.padNets[pad] : none; };
  auto ref = [&](uint16_t pad) -> const std::string& { return pad < g.padRef.size() ? g.padRef[pad] : none; };
  auto pin = [&](uint16_t pad) {
    return pad < g.padPin.size() && g.padPin[pad] > 0 && !ref(pad).empty() ? std::to_string(g.padPin[pad]) : std::string();
  };
  const int top = o.top;
  t.reserve(t.size() + 81 * (g.side[0].flashes.size() + g.side[1].flashes.size() + 1));
  size_t hole = 0;
  for (const CamFlash& f : g.side[0].flashes) {
    if (!f.throughHole) continue;
    while (hole < g.holes.size() && g.holes[hole].pad != f.pad) ++hole;
    const double d = hole < g.holes.size() ? g.holes[hole].tool : 0;
    const double size = std::min(f.size, kMaxSize);
    // Both sides reached; the mask open on both.
    Record(t, "317", net(f.pad), ref(f.pad), pin(f.pad), std::min(d, kMaxSize), true, 0, f.at, size, size, 0);
  }
  for (int side = 0; side < 2; ++side)
    for (const CamFlash& f : g.side[side].flashes) {
      if (f.throughHole) continue;
      const double size = std::min(f.size, kMaxSize);
      // Reached from its own side only (1 the top, 2 the bottom), under the mask on both.
      Record(t, "327", net(f.pad), ref(f.pad), pin(f.pad), 0, false, side == top ? 1 : 2, f.at, size, size, 3);
    }
  return t + Col("999", 80) + "\n";
}
