// The print job of a 160 x 100 mm board with 1000 pads and 800 tracks, as the Print button runs
// it: from the job file's creation to its close, in the scratch directory. And the same for a
// board of 1 x 0.6 m at full capacity, with the longest time the window went without a picture
// while it printed (max_gap_ms; the goal is at most 50 ms) and the number of pictures shown.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>

#include "bench/bench_scheme.h"
#include "platform/machine.h"
#include "view/view.h"

namespace {

void PrintJobBoard(benchmark::State& state) {
  kb::StartEditor();
  kb::MakeScheme(kb::kPrint);
  for (auto _ : state) PrintJob();
}
BENCHMARK(PrintJobBoard)->Unit(benchmark::kMillisecond);

// 200 details in 50 x 60 mm cells: 1000 x 600 mm, 15 x 13 tiles.
const kb::Shape kLarge = {20, 10, 50.0f, 60.0f, 5, 12, 1200, 999};

void PrintLargeBoard(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  kb::StartEditor();
  kb::MakeScheme(kLarge);
  double maxGapMs = 0, pictures = 0;
  for (auto _ : state) {
    Clock::time_point last = Clock::now();
    HeadlessOnPresent([&](const uint8_t*, int, int, const uint32_t*) {
      const Clock::time_point now = Clock::now();
      maxGapMs = std::max(maxGapMs, std::chrono::duration<double, std::milli>(now - last).count());
      last = now;
      ++pictures;
    });
    PrintJob();
    const Clock::time_point end = Clock::now();
    maxGapMs = std::max(maxGapMs, std::chrono::duration<double, std::milli>(end - last).count());
    HeadlessOnPresent(nullptr);
  }
  state.counters["max_gap_ms"] = maxGapMs;
  state.counters["pictures"] = benchmark::Counter(pictures, benchmark::Counter::kAvgIterations);
}
BENCHMARK(PrintLargeBoard)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
