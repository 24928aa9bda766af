// The undo history on a scheme at full capacity (1200 pads, 999 tracks, 200 details): 1000 steps
// recorded, and the memory they hold (counter MB, the limit being 64 MB), for steps of three
// kinds: one pad dragged (a small difference), every pad mirrored by Mir (every coordinate
// changes), a mix that also deletes a pad low in the list (every track and detail entry behind it
// renumbered), adds pads and edits comments, and every pad moved to a random place at every step
// (the worst case for the compression). Then one undo and redo of a Mir step.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/bench_scheme.h"
#include "board/board.h"

namespace {

// The first pad of no detail (DelPin keeps the others); NoPin when there is none.
uint16_t FreePad() {
  const int n = PinCount(), nd = DetCount();
  for (int i = 0; i < n; ++i) {
    bool used = false;
    for (int d = 0; d < nd && !used; ++d)
      for (int j = 0; j <= MaxPinD && bd.det[d].pin[j] != NoPin; ++j) used |= bd.det[d].pin[j] == i;
    if (!used) return static_cast<uint16_t>(i);
  }
  return NoPin;
}

void Step(int kind, int i) {
  switch (kind) {
    case 0:
      MovePin(static_cast<uint16_t>(i % PinCount()), 1.25f * (i % 80), 2.5f * (i % 60));
      break;
    case 1:
      Mirror(true);
      break;
    case 3: {
      // every pad to a position of its own, new at every step: the least a difference compresses
      uint32_t r = 2654435761u * static_cast<uint32_t>(i + 1);
      for (int k = 0; bd.pin[k].p != 0; ++k) {
        r = r * 1664525u + 1013904223u;
        MovePin(static_cast<uint16_t>(k), 0.01f * static_cast<float>(r >> 12), 0.01f * static_cast<float>(r & 0xFFFFF));
      }
      break;
    }
    default:
      switch (i % 4) {
        case 0: DelPin(FreePad()); break;
        case 1: AddPin(TOncePin{1.25f * (i % 100), 200, kPadRound}); break;
        case 2: Mirror(true); break;
        default: SetDetRem(static_cast<uint16_t>(i % DetCount()), TStr::of("R" + std::to_string(i)));
      }
  }
}

void ThousandSteps(benchmark::State& state) {
  kb::StartEditor();
  const int kind = static_cast<int>(state.range(0));
  size_t bytes = 0, steps = 0;
  for (auto _ : state) {
    kb::MakeScheme(kb::kFull);
    HistoryClear();
    for (int i = 0; i < 1000; ++i) {
      HistoryMark();
      Step(kind, i);
      HistoryCommit("step");
    }
    bytes = HistoryBytes();
    steps = UndoSteps();
  }
  state.counters["steps"] = static_cast<double>(steps);
  state.counters["MB"] = static_cast<double>(bytes) / (1 << 20);
  state.counters["bytes_per_step"] = static_cast<double>(bytes) / static_cast<double>(steps);
  state.SetLabel(kind == 0   ? "one pad dragged"
                 : kind == 1 ? "all pads mirrored"
                 : kind == 2 ? "mixed"
                             : "all pads to random places");
}
BENCHMARK(ThousandSteps)->ArgName("kind")->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

void UndoRedoMir(benchmark::State& state) {
  kb::StartEditor();
  kb::MakeScheme(kb::kFull);
  HistoryClear();
  HistoryMark();
  Mirror(true);
  HistoryCommit("Mir");
  std::string what;
  for (auto _ : state) {
    Undo(what);
    Redo(what);
  }
}
BENCHMARK(UndoRedoMir)->Unit(benchmark::kMicrosecond);

}  // namespace
