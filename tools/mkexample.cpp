// Writes the example scheme examples/demo (.pin, .lin, .det): an LED flasher on an NE555 timer
// with a transistor switch, powered through a two-pin connector.
//
//   mkexample [scheme name]     (default "examples/demo", run from the source root)
//
// The board is built through the editor's own model operations (pads appended, details made from
// a group selection, comments set), then saved by the editor's writer, so the files are exactly
// what the editor itself would write.
//
// Layout, in millimetres on the 1.25/2.5 mm grid, inside x 12.5..67.5, y 12.5..50:
//  - the +9 V rail runs on side 1 along y = 12.5 through side-1 points;
//  - the ground is a closed side-0 outline (y = 45..50) with a side-0 fill point inside, which the
//    detail-fill display floods; the ground pads drop to points on its upper edge;
//  - two connections are left neutral (not yet routed): the timer's reset to its supply pin and R2
//    to the threshold input;
//  - the output runs to R3 on side 1 through a bend point placed as a side-0 point by mistake, so
//    the editor shows those two side-1 tracks as a side conflict.
#include <cstdio>
#include <initializer_list>
#include <string>

#include "board/board.h"

namespace {

uint16_t Pad(float x, float y, uint8_t kind) {
  const uint16_t n = static_cast<uint16_t>(PinCount());
  if (!AddPin(TOncePin{x, y, kind})) Halt(rtRangeCheck);
  return n;
}

void Track(uint16_t a, uint16_t b, uint8_t code) {
  if (!AddLine(TOnceLines{a, b, code})) Halt(rtRangeCheck);
}

// A detail of the given pads, made as the editor makes one from a group selection.
void Detail(std::initializer_list<uint16_t> pads, const char* rem) {
  ClearGroupSelection();
  for (uint16_t p : pads) SetGroupFlag(p, true);
  if (!MakeDetFromSelection()) Halt(rtRangeCheck);
  SetDetRem(static_cast<uint16_t>(DetCount() - 1), TStr::of(Cp866(rem)));
}

void Build() {
  bd = BoardState{};
  EmptyModel();

  // Components: pads first, then the detail made of them.
  const uint16_t x1v = Pad(12.5f, 20, 6), x1g = Pad(12.5f, 27.5f, 5);
  Detail({x1v, x1g}, "Разъём X1 питание +9 В");
  const uint16_t c3p = Pad(20, 20, 3), c3m = Pad(20, 30, 1);
  Detail({c3p, c3m}, "Конденсатор C3 100 мкФ 16 В");
  const uint16_t c4a = Pad(27.5f, 20, 1), c4b = Pad(27.5f, 30, 1);
  Detail({c4a, c4b}, "Конденсатор C4 0,1 мкФ");
  // NE555, DIP-8: pins 1..4 along the lower row, 5..8 back along the upper row.
  const uint16_t u1 = Pad(32.5f, 30, 3), u2 = Pad(35, 30, 1), u3 = Pad(37.5f, 30, 1),
                 u4 = Pad(40, 30, 1), u5 = Pad(40, 22.5f, 1), u6 = Pad(37.5f, 22.5f, 1),
                 u7 = Pad(35, 22.5f, 1), u8 = Pad(32.5f, 22.5f, 1);
  Detail({u1, u2, u3, u4, u5, u6, u7, u8}, "Микросхема DA1 NE555 (таймер)");
  const uint16_t r1a = Pad(30, 17.5f, 1), r1b = Pad(40, 17.5f, 1);
  Detail({r1a, r1b}, "Резистор R1 10 кОм");
  const uint16_t r2a = Pad(47.5f, 17.5f, 1), r2b = Pad(47.5f, 27.5f, 1);
  Detail({r2a, r2b}, "Резистор R2 47 кОм");
  const uint16_t c1p = Pad(42.5f, 37.5f, 3), c1m = Pad(50, 37.5f, 1);
  Detail({c1p, c1m}, "Конденсатор C1 10 мкФ 16 В");
  const uint16_t c2a = Pad(52.5f, 20, 1), c2b = Pad(52.5f, 27.5f, 1);
  Detail({c2a, c2b}, "Конденсатор C2 10 нФ");
  const uint16_t r3a = Pad(55, 32.5f, 1), r3b = Pad(62.5f, 32.5f, 1);
  Detail({r3a, r3b}, "Резистор R3 1 кОм");
  const uint16_t vte = Pad(60, 37.5f, 3), vtb = Pad(62.5f, 37.5f, 1), vtc = Pad(65, 37.5f, 1);
  Detail({vte, vtb, vtc}, "Транзистор VT1 КТ315Б (Э, Б, К)");
  const uint16_t vda = Pad(62.5f, 17.5f, 3), vdk = Pad(65, 17.5f, 1);
  Detail({vda, vdk}, "Светодиод VD1 АЛ307Б");
  const uint16_t r4a = Pad(67.5f, 20, 1), r4b = Pad(67.5f, 30, 1);
  Detail({r4a, r4b}, "Резистор R4 470 Ом");
  ClearGroupSelection();

  // +9 V rail on side 1.
  const uint16_t v1 = Pad(12.5f, 12.5f, 4), v2 = Pad(20, 12.5f, 4), v3 = Pad(32.5f, 12.5f, 4),
                 v4 = Pad(62.5f, 12.5f, 4);
  Track(v1, v2, 4);
  Track(v2, v3, 4);
  Track(v3, v4, 4);
  Track(x1v, v1, 4);
  Track(c3p, v2, 4);
  Track(u8, v3, 4);
  Track(vda, v4, 4);

  // Ground outline on side 0 with its fill point.
  const uint16_t g1 = Pad(12.5f, 45, 2), g2 = Pad(20, 45, 2), g3 = Pad(32.5f, 45, 2),
                 g4 = Pad(50, 45, 2), g5 = Pad(60, 45, 2), g6 = Pad(67.5f, 45, 2),
                 g7 = Pad(67.5f, 50, 2), g8 = Pad(12.5f, 50, 2);
  Track(g1, g2, 2);
  Track(g2, g3, 2);
  Track(g3, g4, 2);
  Track(g4, g5, 2);
  Track(g5, g6, 2);
  Track(g6, g7, 2);
  Track(g7, g8, 2);
  Track(g8, g1, 2);
  Pad(40, 47.5f, 7);
  Track(x1g, g1, 2);
  Track(c3m, g2, 2);
  Track(u1, g3, 2);
  Track(c1m, g4, 2);
  Track(vte, g5, 2);

  // Supply and timing on side 0.
  Track(c4a, u8, 2);
  Track(c4b, u1, 2);
  Track(r1a, u8, 2);
  Track(r1b, u7, 2);
  Track(r1b, r2a, 2);
  Track(u2, c1p, 2);
  Track(u5, c2a, 2);
  Track(c2b, c1m, 2);
  Track(u6, u2, 4);  // threshold to trigger, under the chip on side 1
  Track(u4, u8, 8);
  Track(r2b, u6, 8);

  // Output stage: the bend point below pin 3 is a side-0 point under side-1 tracks.
  const uint16_t bend = Pad(37.5f, 35, 2);
  Track(u3, bend, 4);
  Track(bend, r3a, 4);
  Track(r3b, vtb, 2);
  Track(vdk, r4a, 2);
  Track(r4b, vtc, 2);
}

}  // namespace

int main(int argc, char** argv) {
  const std::string name = argc > 1 ? argv[1] : "examples/demo";
  try {
    Build();
    SetName(name);
    WriteSchemeFiles();
  } catch (const RunError& e) {
    std::fprintf(stderr, "mkexample: run-time error %d\n", e.code);
    return e.code;
  }
  std::printf("%s: %d pads, %d tracks, %d details\n", name.c_str(), PinCount(), LineCount(),
              DetCount());
  return 0;
}
