// The manufacturing output of the full-capacity scheme: in the process (copper with its fills,
// the texts, the set of files), and kelmo-export gerber as a whole process side by side with
// pcb-rnd -x gerber on the same board written as a pcb-rnd input file (the old gEDA PCB layout).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/bench_scheme.h"
#include "board/board.h"
#include "cam/cam.h"

namespace {

void ExportGerberInProcess(benchmark::State& state) {
  kb::StartEditor();
  kb::MakeScheme(kb::kFull);
  const CamOptions o;
  for (auto _ : state) {
    state.PauseTiming();
    ::sync();
    state.ResumeTiming();
    const std::string why = WriteCamFiles(bd, o, "gerber-in", "full");
    if (!why.empty()) state.SkipWithError(why.c_str());
  }
}
BENCHMARK(ExportGerberInProcess)->Unit(benchmark::kMillisecond);

void ExportGerberGeometry(benchmark::State& state) {
  kb::StartEditor();
  kb::MakeScheme(kb::kFull);
  const CamOptions o;
  for (auto _ : state) benchmark::DoNotOptimize(BuildCamGeometry(bd, o));
}
BENCHMARK(ExportGerberGeometry)->Unit(benchmark::kMillisecond);

// Arg 0: into a new directory each time (the old one removed outside the timing); 1: over the
// files of the last run, which the file system then frees. Between runs, outside the timing, the
// files written are put on disk, as they are long before a user exports again: the freeing of
// files still being written back would wait for that writing.
void ExportGerberProcess(benchmark::State& state) {
  kb::StartEditor();
  kb::WriteScheme(kb::kFull, "full");
  const std::string& exe = kb::kExportProgram;
  const bool fresh = state.range(0) == 0;
  for (auto _ : state) {
    state.PauseTiming();
    if (fresh) std::filesystem::remove_all("gerber-out");
    ::sync();
    state.ResumeTiming();
    if (kb::RunQuiet({exe, "gerber", "full", "gerber-out"}) != 0) state.SkipWithError("kelmo-export failed");
  }
  state.SetLabel(fresh ? "into a new directory" : "over the last run's files");
}
BENCHMARK(ExportGerberProcess)->ArgName("replace")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same with the zipped set beside the files, into a new directory each time.
void ExportGerberZipProcess(benchmark::State& state) {
  kb::StartEditor();
  kb::WriteScheme(kb::kFull, "full");
  for (auto _ : state) {
    state.PauseTiming();
    std::filesystem::remove_all("gerber-zip");
    ::sync();
    state.ResumeTiming();
    if (kb::RunQuiet({kb::kExportProgram, "gerber", "--zip", "full", "gerber-zip"}) != 0)
      state.SkipWithError("kelmo-export failed");
  }
}
BENCHMARK(ExportGerberZipProcess)->Unit(benchmark::kMillisecond)->UseRealTime();

// The board in pcb-rnd's input: through-hole pads as vias of their size and drill (square ones
// flagged), tracks as lines with clearance, side points as dots, each fill as a clearing polygon
// over the box of its region, the detail frames on the silk layer. y grows downwards there.
std::string PcbFile(const CamGeometry& g) {
  const double h = g.outline.y2;
  auto mm = [](double v) {
    char b[32];
    std::snprintf(b, sizeof b, "%.4fmm", v);
    return std::string(b);
  };
  auto xy = [&](CamPoint p) { return mm(p.x) + " " + mm(h - p.y); };
  std::string t = "# release: pcb-rnd\nFileVersion[20070407]\n";
  t += "PCB[\"full\" " + mm(g.outline.x2) + " " + mm(h) + "]\n";
  t += "Grid[1.25mm 0 0 1]\nCursor[0 0 0.0]\nThermal[0.5]\nDRC[0.4mm 0.4mm 0.4mm 0.4mm 0.4mm 0.4mm]\n";
  t += "Flags(\"nameonpcb,clearnew,snappin\")\nGroups(\"1,c:2,s\")\nStyles[\"Signal,0.5mm,1.7mm,0.8mm,0.4mm\"]\n";
  for (size_t i = 0; i < g.holes.size(); ++i) {
    const CamFlash& f = g.side[0].flashes[i];
    t += "Via[" + xy(f.at) + " " + mm(f.size) + " 0.8mm 0mm " + mm(g.holes[i].tool) + " \"\" \"" +
         (f.shape == CamShape::Square ? "square" : "") + "\"]\n";
  }
  for (int side = 0; side < 2; ++side) {
    t += "Layer(" + std::to_string(side + 1) + " \"" + (side == 0 ? "top" : "bottom") + "\")\n(\n";
    for (const CamTrack& tr : g.side[side].tracks)
      t += "\tLine[" + xy(tr.a) + " " + xy(tr.b) + " " + mm(tr.width) + " 0.8mm \"clearline\"]\n";
    for (const CamFlash& f : g.side[side].flashes)
      if (!f.throughHole) t += "\tLine[" + xy(f.at) + " " + xy(f.at) + " " + mm(f.size) + " 0.8mm \"clearline\"]\n";
    for (const CamRegion& r : g.side[side].fills) {
      double x1 = 1e9, y1 = 1e9, x2 = -1e9, y2 = -1e9;
      for (const CamPoint& p : r.outer) x1 = std::min(x1, p.x), y1 = std::min(y1, p.y), x2 = std::max(x2, p.x), y2 = std::max(y2, p.y);
      t += "\tPolygon(\"clearpoly\")\n\t(\n\t\t[" + xy({x1, y1}) + "] [" + xy({x2, y1}) + "] [" + xy({x2, y2}) + "] [" +
           xy({x1, y2}) + "]\n\t)\n";
    }
    t += ")\n";
  }
  t += "Layer(3 \"silk\")\n(\n";
  for (const CamBox& b : g.frames) {
    const CamPoint c[4] = {{b.x1, b.y1}, {b.x2, b.y1}, {b.x2, b.y2}, {b.x1, b.y2}};
    for (int k = 0; k < 4; ++k) t += "\tLine[" + xy(c[k]) + " " + xy(c[(k + 1) % 4]) + " 0.15mm 0mm \"\"]\n";
  }
  t += ")\nLayer(4 \"silk\")\n(\n)\n";
  return t;
}

}  // namespace

std::string kb::PcbFile(const CamGeometry& g) { return ::PcbFile(g); }

namespace {

void PcbRndGerber(benchmark::State& state) {
  kb::StartEditor();
  kb::MakeScheme(kb::kFull);
  std::ofstream("full.pcb") << PcbFile(BuildCamGeometry(bd, CamOptions{}));
  std::filesystem::create_directories("pcb-out");
  if (kb::RunQuiet({"pcb-rnd", "--version"}) < 0) {
    state.SkipWithError("pcb-rnd is not installed");
    return;
  }
  const bool fresh = state.range(0) == 0;
  for (auto _ : state) {
    state.PauseTiming();
    if (fresh) std::filesystem::remove_all("pcb-out");
    std::filesystem::create_directories("pcb-out");
    ::sync();
    state.ResumeTiming();
    if (kb::RunQuiet({"pcb-rnd", "-x", "gerber", "--gerberfile", "pcb-out/full", "full.pcb"}) != 0)
      state.SkipWithError("pcb-rnd failed");
  }
  state.SetLabel(fresh ? "into a new directory" : "over the last run's files");
}
BENCHMARK(PcbRndGerber)->ArgName("replace")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

}  // namespace
