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

uint16_t Pad(float x, float y, PadKind kind) {
  const uint16_t n = static_cast<uint16_t>(PinCount());
  if (!AddPin(TOncePin{x, y, kind})) Halt(rtRangeCheck);
  return n;
}

void Track(uint16_t a, uint16_t b, TrackCode code) {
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
  const uint16_t x1v = Pad(12.5f, 20, kPadSquareLarge), x1g = Pad(12.5f, 27.5f, kPadRoundLarge);
  Detail({x1v, x1g}, "Разъём X1 питание +9 В");
  const uint16_t c3p = Pad(20, 20, kPadSquare), c3m = Pad(20, 30, kPadRound);
  Detail({c3p, c3m}, "Конденсатор C3 100 мкФ 16 В");
  const uint16_t c4a = Pad(27.5f, 20, kPadRound), c4b = Pad(27.5f, 30, kPadRound);
  Detail({c4a, c4b}, "Конденсатор C4 0,1 мкФ");
  // NE555, DIP-8: pins 1..4 along the lower row, 5..8 back along the upper row.
  const uint16_t u1 = Pad(32.5f, 30, kPadSquare), u2 = Pad(35, 30, kPadRound),
                 u3 = Pad(37.5f, 30, kPadRound), u4 = Pad(40, 30, kPadRound),
                 u5 = Pad(40, 22.5f, kPadRound), u6 = Pad(37.5f, 22.5f, kPadRound),
                 u7 = Pad(35, 22.5f, kPadRound), u8 = Pad(32.5f, 22.5f, kPadRound);
  Detail({u1, u2, u3, u4, u5, u6, u7, u8}, "Микросхема DA1 NE555 (таймер)");
  const uint16_t r1a = Pad(30, 17.5f, kPadRound), r1b = Pad(40, 17.5f, kPadRound);
  Detail({r1a, r1b}, "Резистор R1 10 кОм");
  const uint16_t r2a = Pad(47.5f, 17.5f, kPadRound), r2b = Pad(47.5f, 27.5f, kPadRound);
  Detail({r2a, r2b}, "Резистор R2 47 кОм");
  const uint16_t c1p = Pad(42.5f, 37.5f, kPadSquare), c1m = Pad(50, 37.5f, kPadRound);
  Detail({c1p, c1m}, "Конденсатор C1 10 мкФ 16 В");
  const uint16_t c2a = Pad(52.5f, 20, kPadRound), c2b = Pad(52.5f, 27.5f, kPadRound);
  Detail({c2a, c2b}, "Конденсатор C2 10 нФ");
  const uint16_t r3a = Pad(55, 32.5f, kPadRound), r3b = Pad(62.5f, 32.5f, kPadRound);
  Detail({r3a, r3b}, "Резистор R3 1 кОм");
  const uint16_t vte = Pad(60, 37.5f, kPadSquare), vtb = Pad(62.5f, 37.5f, kPadRound),
                 vtc = Pad(65, 37.5f, kPadRound);
  Detail({vte, vtb, vtc}, "Транзистор VT1 КТ315Б (Э, Б, К)");
  const uint16_t vda = Pad(62.5f, 17.5f, kPadSquare), vdk = Pad(65, 17.5f, kPadRound);
  Detail({vda, vdk}, "Светодиод VD1 АЛ307Б");
  const uint16_t r4a = Pad(67.5f, 20, kPadRound), r4b = Pad(67.5f, 30, kPadRound);
  Detail({r4a, r4b}, "Резистор R4 470 Ом");
  ClearGroupSelection();

  // +9 V rail on side 1.
  const uint16_t v1 = Pad(12.5f, 12.5f, kPadPoint1), v2 = Pad(20, 12.5f, kPadPoint1),
                 v3 = Pad(32.5f, 12.5f, kPadPoint1), v4 = Pad(62.5f, 12.5f, kPadPoint1);
  Track(v1, v2, kTrackSide1);
  Track(v2, v3, kTrackSide1);
  Track(v3, v4, kTrackSide1);
  Track(x1v, v1, kTrackSide1);
  Track(c3p, v2, kTrackSide1);
  Track(u8, v3, kTrackSide1);
  Track(vda, v4, kTrackSide1);

  // Ground outline on side 0 with its fill point.
  const uint16_t g1 = Pad(12.5f, 45, kPadPoint0), g2 = Pad(20, 45, kPadPoint0),
                 g3 = Pad(32.5f, 45, kPadPoint0), g4 = Pad(50, 45, kPadPoint0),
                 g5 = Pad(60, 45, kPadPoint0), g6 = Pad(67.5f, 45, kPadPoint0),
                 g7 = Pad(67.5f, 50, kPadPoint0), g8 = Pad(12.5f, 50, kPadPoint0);
  Track(g1, g2, kTrackSide0);
  Track(g2, g3, kTrackSide0);
  Track(g3, g4, kTrackSide0);
  Track(g4, g5, kTrackSide0);
  Track(g5, g6, kTrackSide0);
  Track(g6, g7, kTrackSide0);
  Track(g7, g8, kTrackSide0);
  Track(g8, g1, kTrackSide0);
  Pad(40, 47.5f, kPadFill0);
  Track(x1g, g1, kTrackSide0);
  Track(c3m, g2, kTrackSide0);
  Track(u1, g3, kTrackSide0);
  Track(c1m, g4, kTrackSide0);
  Track(vte, g5, kTrackSide0);

  // Supply and timing on side 0.
  Track(c4a, u8, kTrackSide0);
  Track(c4b, u1, kTrackSide0);
  Track(r1a, u8, kTrackSide0);
  Track(r1b, u7, kTrackSide0);
  Track(r1b, r2a, kTrackSide0);
  Track(u2, c1p, kTrackSide0);
  Track(u5, c2a, kTrackSide0);
  Track(c2b, c1m, kTrackSide0);
  Track(u6, u2, kTrackSide1);  // threshold to trigger, under the chip on side 1
  Track(u4, u8, kTrackNeutral);
  Track(r2b, u6, kTrackNeutral);

  // Output stage: the bend point below pin 3 is a side-0 point under side-1 tracks.
  const uint16_t bend = Pad(37.5f, 35, kPadPoint0);
  Track(u3, bend, kTrackSide1);
  Track(bend, r3a, kTrackSide1);
  Track(r3b, vtb, kTrackSide0);
  Track(vdk, r4a, kTrackSide0);
  Track(r4b, vtc, kTrackSide0);
}

}  // namespace

int main(int argc, char** argv) {
  const std::string name = argc > 1 ? argv[1] : "examples/demo";
  try {
    Build();
    SetName(name);
    if (const FileFault f = SaveScheme(name, bd); f) {
      std::fprintf(stderr, "mkexample: %s: run-time error %d\n", f.file.c_str(), f.code);
      return f.code;
    }
  } catch (const RunError& e) {
    std::fprintf(stderr, "mkexample: run-time error %d\n", e.code);
    return e.code;
  }
  std::printf("%s: %d pads, %d tracks, %d details\n", name.c_str(), PinCount(), LineCount(),
              DetCount());
  return 0;
}
