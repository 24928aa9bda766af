// One turn of the main loop's idle poll on the headless machine with a scheme at full capacity:
// KeyIn (the keyboard check, the mouse, the clock, the key lamps, the heap indicator) with nothing
// waiting and the Shift test, as every turn runs them, and the same with the feedback a moved
// cursor brings: the hover highlight of a detail and its comment, or the coordinate read-out.
#include <benchmark/benchmark.h>

#include "bench/bench_scheme.h"
#include "platform/machine.h"
#include "quarlin/quarlin.h"
#include "shell/shell.h"
#include "view/view.h"

namespace {

// Argument: 0 the cursor stays still, 1 it moves over a detail button, 2 over the work area.
void IdlePollTurn(benchmark::State& state) {
  kb::StartEditor();
  kb::MakeScheme(kb::kFull);
  MouseOff();
  OutScreen();
  OutDetButton();
  MouseOn();
  const int where = static_cast<int>(state.range(0));
  const int x = where == 1 ? 990 : 400, y = where == 1 ? 300 : 300;
  FeedPointer(x, y);
  KeyIn();
  int k = 0;
  for (auto _ : state) {
    if (where != 0) FeedPointer(x + (k++ & 1), y);  // a pixel to and fro: the cursor moved
    KeyIn();
    if (where != 0) IdleFeedback();
    ShiftTest();
  }
  state.SetLabel(where == 0 ? "still" : where == 1 ? "hover highlight" : "coordinate read-out");
}
BENCHMARK(IdlePollTurn)->ArgName("cursor")->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

}  // namespace
