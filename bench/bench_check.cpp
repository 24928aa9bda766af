// The design check of the full-capacity scheme (1200 pads, 999 tracks, a dozen fills): in the
// process (copper geometry with its fills, then the check) and as a whole process,
// `kelmo-export check full`, as a user runs it.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/bench_scheme.h"
#include "board/board.h"
#include "drc/drc.h"

namespace {

void CheckFullInProcess(benchmark::State& state) {
  kb::StartEditor();
  kb::MakeScheme(kb::kFull);
  int found = 0;
  for (auto _ : state) {
    const drc::Result r = drc::CheckScheme(bd, CamOptions{}, drc::Limits{});
    found = r.errors + r.warnings;
    benchmark::DoNotOptimize(found);
  }
  state.SetLabel(std::to_string(found) + " violations");
}
BENCHMARK(CheckFullInProcess)->Unit(benchmark::kMillisecond);

// The check alone, on copper built once.
void CheckFullGeometryGiven(benchmark::State& state) {
  kb::StartEditor();
  kb::MakeScheme(kb::kFull);
  const drc::Layout layout = drc::LayoutOf(bd, BuildCamGeometry(bd, CamOptions{}, true));
  for (auto _ : state) benchmark::DoNotOptimize(drc::Check(bd, layout, drc::Limits{}));
}
BENCHMARK(CheckFullGeometryGiven)->Unit(benchmark::kMillisecond);

void CheckFullProcess(benchmark::State& state) {
  kb::StartEditor();
  kb::WriteScheme(kb::kFull, "full");
  for (auto _ : state) {
    const int code = kb::RunQuiet({kb::kExportProgram, "check", "full"});
    if (code < 0 || code > 1) {  // 1: the scheme has findings, as this one does
      state.SkipWithError(("cannot run " + kb::kExportProgram).c_str());
      break;
    }
  }
}
BENCHMARK(CheckFullProcess)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
