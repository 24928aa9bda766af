// Loading and then saving a scheme at full capacity, with the editor's Load and Save: once
// without the flush to disk (the writer's own work) and once with it, as the editor saves.
#include <benchmark/benchmark.h>

#include "bench/bench_scheme.h"
#include "board/board.h"
#include "shell/shell.h"

namespace {

void LoadSaveFull(benchmark::State& state) {
  kb::StartEditor();
  kb::WriteScheme(kb::kFull, "full");
  SetSaveSync(state.range(0) != 0);
  for (auto _ : state) {
    Load();
    Save();
  }
  SetSaveSync(true);
  state.SetLabel(state.range(0) != 0 ? "flushed to disk" : "without the flush");
}
BENCHMARK(LoadSaveFull)->ArgName("sync")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void LoadFull(benchmark::State& state) {
  kb::StartEditor();
  kb::WriteScheme(kb::kFull, "full");
  for (auto _ : state) Load();
}
BENCHMARK(LoadFull)->Unit(benchmark::kMicrosecond);

}  // namespace
