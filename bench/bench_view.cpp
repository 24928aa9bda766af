// The work-area redraw at full capacity (1200 pads, 999 tracks, 200 details) at the default
// scale, zoomed in eight times (many tracks with far ends) and zoomed in 2^20 times.
#include <benchmark/benchmark.h>

#include "board/board.h"
#include "platform/graph.h"
#include "platform/machine.h"
#include "view/view.h"

namespace {

// Graphics start and board filling have separate guards, so a later call can reopen closed
// graphics without rebuilding the board.
void FullBoard() {
  static bool done = false;
  if (!graph.open) {
    MachineStart(&kHeadlessHost);
    int driver = InstallUserDriver("bgi256", nullptr), mode = 4;
    InitGraph(driver, mode, KELMO_DATADIR);
  }
  if (done) return;
  done = true;
  bd = BoardState{};
  // Puts the end marks at index 0 first, because AddPin and AddLine find their slot by walking to
  // the mark.
  EmptyModel();
  const PadKind kinds[] = {kPadRound,  kPadRound,      kPadRound,       kPadSquare, kPadPoint0,
                           kPadPoint1, kPadRoundLarge, kPadSquareLarge, kPadRound,  kPadPoint0};
  for (int i = 0; i < MaxPin; ++i)  // a 40 x 30 field, 2.5 mm apart
    AddPin(TOncePin{2.5f + 2.5f * (i % 40), 2.5f + 2.5f * (i / 40), kinds[i % 10]});
  const TrackCode codes[] = {kTrackSide0, kTrackSide1, kTrackNeutral, kTrackSide0};
  // Both ends always exist: the highest is 996 + 40 = 1036, below 1200. At a row's end i + 1
  // wraps, so track 79 runs from x = 100 back to pad 80 at x = 2.5, right across the field.
  for (int i = 0; i < MaxLines; ++i)  // to the right-hand or lower neighbour
    AddLine(TOnceLines{static_cast<uint16_t>(i), static_cast<uint16_t>(i % 3 == 0 ? i + 40 : i + 1),
                       codes[i % 4]});
  // Six consecutive pads each, so detail 199 takes 1194 to 1199 and no pad is shared; NoPin ends
  // each pad list.
  for (int d = 0; d < MaxDet; ++d) {
    for (int j = 0; j < 6; ++j) bd.det[d].pin[j] = static_cast<uint16_t>(d * 6 + j);
    bd.det[d].pin[6] = NoPin;
  }
  // DetCount stops at this mark, since the details are written directly.
  bd.det[MaxDet].pin[0] = NoPin;
  // Must follow the pads: SetGroupFlag ignores an index that has no pad yet.
  for (int i = 0; i < MaxPin; i += 13) SetGroupFlag(static_cast<uint16_t>(i), true);
}

void Redraw(benchmark::State& state, float scale, bool fill) {
  FullBoard();
  // Drops the previous benchmark's view before the settings below; only OutScreen is timed.
  vw = ViewState{};
  SetWorkRect(static_cast<uint16_t>(GetMaxX() - 150), static_cast<uint16_t>(GetMaxY() - 150));
  SetScale(scale, scale);
  SetOrigin(40, 30);
  SetDetFill(fill);
  for (auto _ : state) OutScreen();
}

void OutScreenDefault(benchmark::State& s) { Redraw(s, 10, false); }
void OutScreenFilled(benchmark::State& s) { Redraw(s, 10, true); }
void OutScreenZoom8(benchmark::State& s) { Redraw(s, 80, false); }
// 10485760 pixels per mm, still exact in a float; neighbouring pads lie 26214400 pixels apart.
void OutScreenZoom2p20(benchmark::State& s) { Redraw(s, 10.0f * 1048576.0f, false); }
BENCHMARK(OutScreenDefault)->Unit(benchmark::kMicrosecond);
BENCHMARK(OutScreenFilled)->Unit(benchmark::kMicrosecond);
BENCHMARK(OutScreenZoom8)->Unit(benchmark::kMicrosecond);
BENCHMARK(OutScreenZoom2p20)->Unit(benchmark::kMicrosecond);

}  // namespace
