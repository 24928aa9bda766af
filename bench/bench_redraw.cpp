// The redraw of the work area (OutScreen) with a scheme at full capacity, at five scales and with
// detail filling off and on, and its floor: clearing and then writing once every pixel of the
// work rectangle.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "bench/bench_scheme.h"
#include "platform/graph.h"
#include "platform/machine.h"
#include "view/view.h"

namespace {

// Argument 0: the scale as a power of two from the start value (0 = 10 pixels per mm,
// 2 = zoomed in twice, -2 = zoomed out twice); argument 1: detail filling.
void OutScreenFull(benchmark::State& state) {
  kb::StartEditor();
  kb::MakeScheme(kb::kFull);
  const int z = static_cast<int>(state.range(0));
  const float ppmm = z >= 0 ? 10.0f * static_cast<float>(1 << z) : 10.0f / static_cast<float>(1 << -z);
  SetScale(ppmm, ppmm);
  SetDetFill(state.range(1) != 0);
  for (auto _ : state) {
    OutScreen();
    benchmark::ClobberMemory();
  }
  state.SetLabel(std::to_string(ppmm).substr(0, 4) + " px/mm" + (vw.DetFill ? ", filled" : ""));
}
BENCHMARK(OutScreenFull)
    ->ArgsProduct({{0, 2, 1, -1, -2}, {0, 1}})
    ->ArgNames({"zoom", "fill"})
    ->Unit(benchmark::kMicrosecond);

// The floor: every pixel of the work rectangle, frame ring included, cleared and written once.
void WorkRectFloor(benchmark::State& state) {
  kb::StartEditor();
  uint8_t* fb = VideoMemory();
  const int x1 = 39, y1 = 39, x2 = vw.x2work + 1, y2 = vw.y2work + 1;
  const auto n = static_cast<size_t>(x2 - x1 + 1);
  uint8_t c = 1;
  for (auto _ : state) {
    for (int y = y1; y <= y2; ++y) {
      uint8_t* row = fb + static_cast<size_t>(y) * kVideoW + x1;
      std::memset(row, 0, n);
      benchmark::ClobberMemory();
      std::memset(row, c, n);
    }
    benchmark::ClobberMemory();
    c = static_cast<uint8_t>(c + 1);
  }
}
BENCHMARK(WorkRectFloor)->Unit(benchmark::kMicrosecond);

}  // namespace

namespace {

// One flood of a fill point whose outline leaks (the usual case of a side-1 outline, dashed): the
// whole work rectangle of the full scheme at 2.5 pixels per mm, bounded only by side-1 pixels.
void FloodLeaking(benchmark::State& state) {
  kb::StartEditor();
  kb::MakeScheme(kb::kFull);
  SetScale(2.5f, 2.5f);
  OutScreen();
  const std::vector<uint8_t> picture(VideoMemory(), VideoMemory() + kVideoW * kVideoH);
  const int M = GetMaxColor();
  for (auto _ : state) {
    state.PauseTiming();
    std::memcpy(VideoMemory(), picture.data(), picture.size());
    state.ResumeTiming();
    CoordTest();
    SetFillStyle(HatchFill, M >> 1);
    FloodFill(3, 3, M - 3);
    ViewportAll();
  }
}
BENCHMARK(FloodLeaking)->Unit(benchmark::kMicrosecond);

}  // namespace

namespace {

// The redraw after one wheel step at full capacity: the zoom about a point of the work area (off
// the 2.5 mm lattice afterwards, so the grid is the lattice family), then OutScreen, stepping in
// and out between 5 and 40 px/mm. Argument: detail filling.
void WheelStepRedraw(benchmark::State& state) {
  kb::StartEditor();
  kb::MakeScheme(kb::kFull);
  SetDetFill(state.range(0) != 0);
  SetScale(10, 10);
  bool in = true;
  for (auto _ : state) {
    const float s = in ? vw.PixPerMMX * 2 : vw.PixPerMMX / 2;
    ZoomAbout(s, 437, 311);
    if (s >= 40 || s <= 5) in = !in;
    OutScreen();
    benchmark::ClobberMemory();
  }
  state.SetLabel(vw.DetFill ? "filled" : "");
}
BENCHMARK(WheelStepRedraw)->Arg(0)->Arg(1)->ArgName("fill")->Unit(benchmark::kMicrosecond);

}  // namespace
