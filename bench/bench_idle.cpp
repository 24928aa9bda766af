// One turn of the main loop's idle poll on the headless machine with a scheme at full capacity:
// KeyIn (the keyboard check, the mouse, the clock, the key lamps, the heap indicator) with nothing
// waiting, and the same with the hover highlight of a detail and the coordinate read-out drawn.
#include <benchmark/benchmark.h>

#include "bench/bench_scheme.h"
#include "board/board.h"
#include "platform/graph.h"
#include "quarlin/quarlin.h"
#include "shell/shell.h"
#include "view/view.h"

namespace {

void Ground() {
  kb::StartEditor();
  kb::MakeScheme(kb::kFull);
  MouseOff();
  OutScreen();
  OutDetButton();
  MouseOn();
}

void IdleKeyIn(benchmark::State& state) {
  Ground();
  for (auto _ : state) KeyIn();
}
BENCHMARK(IdleKeyIn)->Unit(benchmark::kMicrosecond);

}  // namespace
