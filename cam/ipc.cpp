// The bare-board electrical test netlist, IPC-D-356A in its fixed 80 columns, metric
// (UNITS CUST 1: positions and sizes in 0.001 mm): the parameter header, a 317 record for each
// drilled pad (plated, reached from both sides), a 327 record for each side point (reached from its
// own side), and the 999 record that ends it. Seen from the top, as the Gerber layers.
#include <cmath>
#include <cstdio>
#include <string>

#include "cam/cam.h"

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
long Micro(double mm) { return std::lround(mm * 1000); }

std::string Record(const char* code, const std::string& net, const std::string& ref, const std::string& pin,
                   double hole, bool plated, int access, CamPoint at, double w, double h, int mask) {
  char b[96];
  std::string r = code;                        // 1-3
  r += Col(net.empty() ? "N/C" : Word(net), 14);  // 4-17
  r += "   ";                                  // 18-20
  r += Col(Word(ref), 6);                      // 21-26
  r += "-";                                    // 27
  r += Col(pin, 4);                            // 28-31
  r += " ";                                    // 32: not a midpoint
  if (hole > 0) {
    std::snprintf(b, sizeof b, "D%04ld%c", Micro(hole), plated ? 'P' : 'U');  // 33-38
    r += b;
  } else {
    r += "      ";
  }
  std::snprintf(b, sizeof b, "A%02d", access);  // 39-41
  r += b;
  std::snprintf(b, sizeof b, "X+%06ldY+%06ld", Micro(at.x), Micro(at.y));  // 42-57
  r += b;
  std::snprintf(b, sizeof b, "X%04ldY%04ldR000", Micro(w), Micro(h));  // 58-71
  r += b;
  std::snprintf(b, sizeof b, " S%d", mask);  // 72-74
  r += b;
  return Col(r, 80) + "\n";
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
  auto net = [&](uint16_t pad) { return pad < o.padNets.size() ? o.padNets[pad] : std::string(); };
  auto ref = [&](uint16_t pad) { return pad < g.padRef.size() ? g.padRef[pad] : std::string(); };
  auto pin = [&](uint16_t pad) {
    return pad < g.padPin.size() && g.padPin[pad] > 0 && !ref(pad).empty() ? std::to_string(g.padPin[pad]) : std::string();
  };
  const int top = o.top;
  size_t hole = 0;
  for (const CamFlash& f : g.side[0].flashes) {
    if (!f.throughHole) continue;
    while (hole < g.holes.size() && g.holes[hole].pad != f.pad) ++hole;
    const double d = hole < g.holes.size() ? g.holes[hole].tool : 0;
    const double size = std::min(f.size, kMaxSize);
    // Both sides reached; the mask open on both.
    t += Record("317", net(f.pad), ref(f.pad), pin(f.pad), std::min(d, kMaxSize), true, 0, f.at, size, size, 0);
  }
  for (int side = 0; side < 2; ++side)
    for (const CamFlash& f : g.side[side].flashes) {
      if (f.throughHole) continue;
      const double size = std::min(f.size, kMaxSize);
      // Reached from its own side only (1 the top, 2 the bottom), under the mask on both.
      t += Record("327", net(f.pad), ref(f.pad), pin(f.pad), 0, false, side == top ? 1 : 2, f.at, size, size, 3);
    }
  return t + Col("999", 80) + "\n";
}
