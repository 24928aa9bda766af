// Copper pours over the whole board: the full-capacity scheme with a fill point in open copper on
// each side, beside the same scheme with only its dozen outlined fills. The fill geometry alone in
// the process, and kelmo-export gerber, check and artwork as whole processes (with their peak
// memory), side by side with pcb-rnd -x gerber on the same board with its polygons.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "bench/bench_scheme.h"
#include "board/board.h"
#include "cam/cam.h"
#include "drc/drc.h"
#include "platform/machine.h"
#include "shell/shell.h"
#include "view/view.h"

namespace {

// The peak memory of one run of the program, "peak N MB" (in the label, which every reporter
// keeps), as GNU time measures it: a process keeps across exec the peak of the one it was forked
// from, so the program is started by a small one (time), not by the benchmark.
// Measured once per program and arguments, so that the repetitions of a benchmark share one label
// (the aggregates keep only a label that all runs have).
std::string Peak(const std::vector<std::string>& args) {
  static std::map<std::vector<std::string>, std::string> measured;
  if (const auto it = measured.find(args); it != measured.end()) return it->second;
  const std::string out = "peak.txt";
  std::vector<std::string> all = {"/usr/bin/time", "-f", "%M", "-o", out};
  all.insert(all.end(), args.begin(), args.end());
  long kb = -1;
  if (kb::RunQuiet(all) >= 0) {  // the last line (after a note of an exit code other than 0)
    std::ifstream in(out);
    for (std::string line; std::getline(in, line);)
      if (!line.empty() && std::isdigit(static_cast<unsigned char>(line[0]))) kb = std::stol(line);
  }
  std::filesystem::remove(out);
  return measured[args] =
             kb < 0 ? "peak unknown (apt-get install time)" : "peak " + std::to_string((kb + 512) / 1024) + " MB";
}

// Arg "pour": 1 the whole-board pours, 0 the dozen outlined fills only.
const kb::Shape& Board(const benchmark::State& state) { return state.range(0) != 0 ? kb::kFullPour : kb::kFull; }
const char* Label(const benchmark::State& state) {
  return state.range(0) != 0 ? "whole-board pour each side" : "a dozen outlined fills";
}

// The fill regions alone: the geometry with them less the geometry without them is what this
// adds to every export and check (the rest is well under a millisecond).
void PourFillGeometry(benchmark::State& state) {
  kb::StartEditor();
  kb::MakeScheme(Board(state));
  const CamOptions o;
  size_t points = 0;
  for (auto _ : state) {
    const CamGeometry g = BuildCamGeometry(bd, o, true);
    points = 0;
    for (const CamSide& sd : g.side)
      for (const CamRegion& r : sd.fills) {
        points += r.outer.size();
        for (const CamRing& h : r.holes) points += h.size();
      }
    benchmark::DoNotOptimize(points);
  }
  state.SetLabel(std::string(Label(state)) + ", " + std::to_string(points) + " region points");
}
BENCHMARK(PourFillGeometry)->ArgName("pour")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

void PourGeometryWithoutFills(benchmark::State& state) {
  kb::StartEditor();
  kb::MakeScheme(Board(state));
  const CamOptions o;
  for (auto _ : state) benchmark::DoNotOptimize(BuildCamGeometry(bd, o, false));
}
BENCHMARK(PourGeometryWithoutFills)->ArgName("pour")->Arg(1)->Unit(benchmark::kMillisecond);

// The check alone, on copper built once: the copper as the check takes it, then the check.
void PourCheckGeometryGiven(benchmark::State& state) {
  kb::StartEditor();
  kb::MakeScheme(Board(state));
  const CamGeometry g = BuildCamGeometry(bd, CamOptions{}, true);
  for (auto _ : state) benchmark::DoNotOptimize(drc::Check(bd, drc::LayoutOf(bd, g), drc::Limits{}));
  state.SetLabel(Label(state));
}
BENCHMARK(PourCheckGeometryGiven)->ArgName("pour")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

// The editor's keys on the board: `c` (the check, its marks and counts) and `g` (the Gerber set
// and the artwork beside it), each with the redraw of the work area that shows its message: the
// delay a user sees between the key and the message.
void PourEditorKey(benchmark::State& state) {
  kb::StartEditor();
  kb::MakeScheme(Board(state));
  SetName("pour");
  const bool check = state.range(1) == 0;
  for (auto _ : state) {
    if (check) DesignCheckKey('c');
    else ExportGerber();
    OutScreen();
    benchmark::ClobberMemory();
    state.PauseTiming();
    ReleaseCheckOverlay();
    state.ResumeTiming();
  }
  state.SetLabel(std::string(check ? "c" : "g") + ", " + Label(state));
}
BENCHMARK(PourEditorKey)
    ->ArgNames({"pour", "key"})
    ->ArgsProduct({{1, 0}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The same keys, to the first picture they show: the message that the work is under way, which
// is what a user sees within a redraw of the key.
void PourEditorFirstPicture(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  kb::StartEditor();
  kb::MakeScheme(Board(state));
  SetName("pour");
  const bool check = state.range(1) == 0;
  for (auto _ : state) {
    Clock::time_point first{};
    bool shown = false;
    HeadlessOnPresent([&](const uint8_t*, int, int, const uint32_t*) {
      if (!shown) first = Clock::now(), shown = true;
    });
    const Clock::time_point start = Clock::now();
    if (check) DesignCheckKey('c');
    else ExportGerber();
    HeadlessOnPresent(nullptr);
    if (!shown) {
      state.SkipWithError("no picture shown");
      break;
    }
    state.SetIterationTime(std::chrono::duration<double>(first - start).count());
    ReleaseCheckOverlay();
  }
  state.SetLabel(std::string(check ? "c" : "g") + ", " + Label(state));
}
BENCHMARK(PourEditorFirstPicture)
    ->ArgNames({"pour", "key"})
    ->ArgsProduct({{1}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(5);  // (the time counted is a small part of each run's)

// Arg 1: which command: 0 gerber into a new directory, 1 check, 2 artwork (two-page PDF).
void PourProcess(benchmark::State& state) {
  kb::StartEditor();
  const std::string name = state.range(0) != 0 ? "pour" : "fills";
  kb::WriteScheme(Board(state), name);
  const int what = static_cast<int>(state.range(1));
  const std::vector<std::vector<std::string>> args = {
      {kb::kExportProgram, "gerber", name, "pour-gerber"},
      {kb::kExportProgram, "check", name},
      {kb::kExportProgram, "artwork", name, "pour.pdf"}};
  for (auto _ : state) {
    state.PauseTiming();
    std::filesystem::remove_all("pour-gerber");
    ::sync();
    state.ResumeTiming();
    const int code = kb::RunQuiet(args[static_cast<size_t>(what)]);
    if (code < 0 || code > (what == 1 ? 1 : 0)) {  // the check finds faults on this board: 1
      state.SkipWithError("kelmo-export failed");
      break;
    }
  }
  state.SetLabel(std::string(what == 0 ? "gerber" : what == 1 ? "check" : "artwork") + ", " + Label(state) + ", " +
                 Peak(args[static_cast<size_t>(what)]));
}
BENCHMARK(PourProcess)
    ->ArgNames({"pour", "command"})
    ->ArgsProduct({{1, 0}, {0, 1, 2}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void PcbRndPour(benchmark::State& state) {
  kb::StartEditor();
  kb::MakeScheme(Board(state));
  std::ofstream("pour.pcb") << kb::PcbFile(BuildCamGeometry(bd, CamOptions{}));
  if (kb::RunQuiet({"pcb-rnd", "--version"}) < 0) {
    state.SkipWithError("pcb-rnd is not installed");
    return;
  }
  const std::vector<std::string> args = {"pcb-rnd", "-x", "gerber", "--gerberfile", "pcb-pour/pour", "pour.pcb"};
  for (auto _ : state) {
    state.PauseTiming();
    std::filesystem::remove_all("pcb-pour");
    std::filesystem::create_directories("pcb-pour");
    ::sync();
    state.ResumeTiming();
    if (kb::RunQuiet(args) != 0) state.SkipWithError("pcb-rnd failed");
  }
  state.SetLabel(std::string(Label(state)) + ", " + Peak(args));
}
BENCHMARK(PcbRndPour)->ArgName("pour")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

}  // namespace
