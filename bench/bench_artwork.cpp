// The artwork export as a user runs it, a whole process each time: kelmo-export artwork on the
// full-capacity scheme as a two-page PDF, and one side of a 100 x 80 mm board as a PNG at 600 dpi
// on A4. Targets: 150 ms each.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/bench_scheme.h"

namespace {

// 50 details of 7 pads in a 10 x 5 grid of 10 x 16 mm cells (100 x 80 mm), 4 outlined fill
// regions, 40 vias: 410 pads and 400 tracks.
const kb::Shape kSmallBoard = {10, 5, 10.0f, 16.0f, 7, 4, 410, 400};

// Runs kelmo-export with `args` (its report and warnings are not measured); false when it does
// not end with 0.
bool Export(const std::vector<std::string>& args) {
  std::vector<std::string> all = {kb::kExportProgram};
  all.insert(all.end(), args.begin(), args.end());
  return kb::RunQuiet(all) == 0;
}

void ArtworkProcess(benchmark::State& state) {
  kb::StartEditor();
  const bool png = state.range(0) != 0;
  kb::WriteScheme(png ? kSmallBoard : kb::kFull, "art");
  const std::vector<std::string> args =
      png ? std::vector<std::string>{"artwork", "--side", "1", "--dpi", "600", "art", "art.png"}
          : std::vector<std::string>{"artwork", "art", "art.pdf"};
  for (auto _ : state) {
    if (!Export(args)) {
      state.SkipWithError("kelmo-export failed");
      break;
    }
  }
  state.SetLabel(png ? "PNG, 100 x 80 mm, 600 dpi, A4" : "PDF, full capacity, two pages");
}
BENCHMARK(ArtworkProcess)->ArgName("png")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
