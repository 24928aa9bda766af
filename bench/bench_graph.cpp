// The graphics rasterizers on a board-sized load: a redraw of 1200 drilled pads and 1000 tracks
// inside the work-area viewport, and the single primitives it is made of.
#include <benchmark/benchmark.h>

#include <climits>

#include "platform/graph.h"
#include "platform/machine.h"

namespace {

// Times single drawing calls and a board-like mix of them on a headless screen. The first
// benchmark to run starts the machine and the graphics mode, and the later ones reuse both.
// Colour, fill, line style and viewport therefore carry over from one benchmark to the next.
void Open() {
  static bool done = false;
  if (done) return;
  MachineStart(&kHeadlessHost);
  int driver = InstallUserDriver("bgi256", nullptr), mode = 4;
  InitGraph(driver, mode, KELMO_DATADIR);
  done = true;
}

// Each pad and track sets the work viewport and the whole screen again, as the editor does.
void BoardRedraw(benchmark::State& state) {
  Open();
  for (auto _ : state) {
    SetViewPort(0, 0, GetMaxX(), GetMaxY(), ClipOn);
    SetFillStyle(SolidFill, 0);
    // One pixel wider on each side than the viewport 40..874 by 40..618, so it needs the
    // full-screen viewport set above.
    Bar(39, 39, 875, 619);
    for (int i = 0; i < 1000; ++i) {
      SetViewPort(40, 40, 874, 618, ClipOn);
      SetColor(254);
      SetLineStyle(i % 3 == 0 ? DashedLn : SolidLn, 0, i % 3 == 0 ? 2 : 1);
      // Scatters the starts without random numbers: i = 25 gives x = 95, y = 185. Ends past the
      // viewport's edge get clipped.
      const int x = (i * 37) % 830, y = (i * 53) % 570;
      Line(x, y, x + 40, y + (i % 7) * 5);
      Line(x, y, x + 40, y + (i % 7) * 5);
      SetViewPort(0, 0, GetMaxX(), GetMaxY(), ClipOn);
    }
    SetLineStyle(SolidLn, 0, NormWidth);
    for (int i = 0; i < 1200; ++i) {
      SetViewPort(40, 40, 874, 618, ClipOn);
      // Starts at -5, so some pads straddle the left and top edges.
      const int x = (i * 29) % 840 - 5, y = (i * 41) % 580 - 5;
      SetColor(250);
      SetFillStyle(SolidFill, 250);
      PieSlice(x, y, 0, 360, 9);
      // The hole goes over the disc, so it must come second.
      SetColor(0);
      SetFillStyle(SolidFill, 0);
      PieSlice(x, y, 0, 360, 2);
      SetViewPort(0, 0, GetMaxX(), GetMaxY(), ClipOn);
    }
  }
}
BENCHMARK(BoardRedraw)->Unit(benchmark::kMicrosecond);

void FarLine(benchmark::State& state) {
  Open();
  SetColor(7);
  // This line passes x = 0 at y = 50000, so none of it lands on the screen.
  for (auto _ : state) Line(-2000000, -1500000, 2000000, 1600000);
}
BENCHMARK(FarLine);

void ThickDashedLine(benchmark::State& state) {
  Open();
  SetColor(7);
  SetLineStyle(CenterLn, 0, ThickWidth);
  for (auto _ : state) Line(100, 100, 600, 350);
  // HatchFlood sets no line style, and a dashed border would let its fill leak out.
  SetLineStyle(SolidLn, 0, NormWidth);
}
BENCHMARK(ThickDashedLine);

void PadDisc(benchmark::State& state) {
  Open();
  SetColor(250);
  SetFillStyle(SolidFill, 250);
  for (auto _ : state) PieSlice(300, 300, 0, 360, static_cast<unsigned>(state.range(0)));
}
// 9 and 2 are the pad and hole radii of BoardRedraw.
BENCHMARK(PadDisc)->Arg(2)->Arg(9)->Arg(100);

void HatchFlood(benchmark::State& state) {
  Open();
  for (auto _ : state) {
    // Each pass needs an empty rectangle again; clearing and redrawing it stays untimed.
    state.PauseTiming();
    SetFillStyle(SolidFill, 0);
    Bar(0, 0, GetMaxX(), GetMaxY());
    SetColor(5);
    Rectangle(100, 100, 400, 300);
    state.ResumeTiming();
    SetFillStyle(HatchFill, 127);
    // The seed lies inside the rectangle, and 5 must match its border colour.
    FloodFill(200, 200, 5);
  }
}
BENCHMARK(HatchFlood)->Unit(benchmark::kMicrosecond);

void FullScreenBar(benchmark::State& state) {
  Open();
  SetFillStyle(InterleaveFill, 127);
  for (auto _ : state) Bar(0, 0, GetMaxX(), GetMaxY());
}
BENCHMARK(FullScreenBar)->Unit(benchmark::kMicrosecond);

}  // namespace
