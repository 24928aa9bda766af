// The part library: `kelmo-export parts` over the whole installed KiCad library as a process (the
// footprints named from their file names, none read), the completion of a name after a key with
// that library loaded, and placing a DIP-40 in the editor as one undo step and undoing it.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "bench/bench_scheme.h"
#include "board/board.h"
#include "parts/parts.h"
#include "platform/runtime.h"

namespace {

void PartsListProcess(benchmark::State& state) {
  kb::StartEditor();
  for (auto _ : state) {
    if (kb::RunQuiet({kb::kExportProgram, "parts"}) != 0) {
      state.SkipWithError(("cannot run " + kb::kExportProgram + " parts").c_str());
      break;
    }
  }
}
BENCHMARK(PartsListProcess)->Unit(benchmark::kMillisecond)->UseRealTime();

// One Tab of the name entry: the longest common beginning, the count and the first names, over
// the built-in parts and every KiCad footprint.
void PartsComplete(benchmark::State& state) {
  static const parts::Library lib = parts::LoadLibrary(parts::DefaultLibraryOptions());
  const char* typed[] = {"Package_DIP:DIP-", "conn", "TERM1x1", "x"};
  const std::string t = typed[state.range(0)];
  size_t n = 0;
  for (auto _ : state) {
    const parts::Completion c = parts::Complete(lib, t, 4);
    n = c.count;
    benchmark::DoNotOptimize(c);
  }
  state.SetLabel(t + ": " + std::to_string(n) + " of " + std::to_string(lib.entries.size()));
}
BENCHMARK(PartsComplete)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);

// A DIP-40 placed on a scheme of 1000 pads and 128 details as the editor does it (the scheme
// copied, the part placed, put in place, the undo step committed), then undone.
void PlaceDip40AndUndo(benchmark::State& state) {
  kb::StartEditor();
  kb::MakeScheme(kb::kPrint);
  parts::LibraryOptions o;
  o.builtinDirs = {KELMO_DATADIR "/parts"};
  const parts::Library lib = parts::LoadLibrary(o);
  parts::Part dip;
  if (!parts::GetPart(lib, "DIP40", dip, nullptr)) {
    state.SkipWithError("no DIP40 in the built-in parts");
    return;
  }
  HistoryClear();
  std::string what;
  parts::Placement at;
  at.x = 50;
  at.y = 50;
  for (auto _ : state) {
    HistoryMark();
    auto s = std::make_unique<Scheme>(CurrentScheme());
    const parts::Placed r = parts::PlacePart(*s, dip, at);
    RestoreScheme(*s);
    HistoryCommit("new part");
    Undo(what);
    if (!r) state.SkipWithError("refused");
  }
}
BENCHMARK(PlaceDip40AndUndo)->Unit(benchmark::kMicrosecond);

}  // namespace
