// The print job of a 160 x 100 mm board with 1000 pads and 800 tracks, as the Print button runs
// it: from the job file's creation to its close, in the scratch directory.
#include <benchmark/benchmark.h>

#include "bench/bench_scheme.h"
#include "view/view.h"

namespace {

void PrintJobBoard(benchmark::State& state) {
  kb::StartEditor();
  kb::MakeScheme(kb::kPrint);
  for (auto _ : state) PrintJob();
}
BENCHMARK(PrintJobBoard)->Unit(benchmark::kMillisecond);

}  // namespace
