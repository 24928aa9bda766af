// The benchmarks' ground: the headless editor and the generated schemes (see bench_scheme.h).
#include "bench/bench_scheme.h"

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "board/board.h"
#include "platform/graph.h"
#include "platform/machine.h"
#include "platform/runtime.h"
#include "quarlin/quarlin.h"
#include "shell/shell.h"
#include "tests/common/scheme_build.h"
#include "tests/common/scratch_dir.h"
#include "view/view.h"

extern char** environ;

namespace kb {
namespace {

using kit::AddPad;
using kit::AddTrack;

}  // namespace

void StartEditor() {
  static bool started = false;
  if (!started) {
    static kit::ScratchDir scratch("bench", true);  // removed when the program ends
    if (!scratch.ok()) Halt(rtPathNotFound);
    MachineReset();
    MachineStart(&kHeadlessHost);
    ql = QuarlinState{};
    bd = BoardState{};
    sh = ShellState{};
    rt.args = {"bench"};
    InitQuarlin();
    rt.ExitProc = nullptr;  // the benchmarks end without the library's shutdown message
    started = true;
  }
  vw = ViewState{};
  SetWorkRect(ToWord(GetMaxX() - 150), ToWord(GetMaxY() - 150));
  RegisterLayout();
  ViewportAll();
  SetLineStyle(SolidLn, 0, NormWidth);
  SetWriteMode(CopyPut);
}

void MakeScheme(const Shape& s) {
  bd = BoardState{};
  EmptyModel();
  const int cells = s.cols * s.rows;
  const int k = s.padsPerDetail;
  const int half = (k + 1) / 2;  // pads in the first row
  std::vector<uint16_t> first(static_cast<size_t>(cells)), last(static_cast<size_t>(cells));
  std::vector<int> via(static_cast<size_t>(cells), -1);
  std::vector<bool> pour(static_cast<size_t>(cells), false);
  // Pours spread evenly over the cells, off the first row and column.
  for (int p = 0; p < s.pours; ++p) pour[static_cast<size_t>((p * cells) / s.pours + s.cols + 1) % cells] = true;
  const int vias = s.pads - cells * k - 5 * s.pours - s.openFills;
  if (vias < 0 || vias > cells - s.pours) Halt(rtRangeCheck);

  int tracks = 0;
  auto track = [&](uint16_t a, uint16_t b, TrackCode code) {
    if (tracks < s.tracks) AddTrack({a, b, code}), ++tracks;
  };
  int viaCount = 0, pourCount = 0;
  for (int c = 0; c < cells; ++c) {
    const int i = c % s.cols, j = c / s.cols;
    const float x0 = 2.5f + s.cellW * static_cast<float>(i), y0 = 2.5f + s.cellH * static_cast<float>(j);
    const bool even = (i + j) % 2 == 0;
    // The detail: two rows 5 mm apart, the first pad square.
    ClearGroupSelection();
    std::vector<uint16_t> pads;
    for (int n = 0; n < k; ++n) {
      const int col = n < half ? n : k - 1 - n, row = n < half ? 0 : 1;
      const PadKind kind = n == 0 ? (even ? kPadSquare : kPadSquareLarge)
                                  : (n % 3 == 2 ? kPadRoundLarge : kPadRound);
      pads.push_back(
          AddPad({x0 + 2.5f * static_cast<float>(col), y0 + 5.0f * static_cast<float>(row), kind}));
      SetGroupFlag(pads.back(), true);
    }
    if (!MakeDetFromSelection()) Halt(rtRangeCheck);
    SetDetRem(static_cast<uint16_t>(DetCount() - 1),
              TStr::of(Cp866("Деталь DA") + std::to_string(c) + Cp866(" контрольной схемы")));
    first[static_cast<size_t>(c)] = pads.front();
    last[static_cast<size_t>(c)] = pads.back();
    for (int n = 0; n + 1 < k; ++n)
      track(pads[static_cast<size_t>(n)], pads[static_cast<size_t>(n + 1)],
            even ? kTrackSide0 : kTrackSide1);
    if (pour[static_cast<size_t>(c)]) {
      // A closed outline of side points and tracks of one side, its fill point inside.
      const bool side0 = pourCount++ % 2 == 0;
      const PadKind pk = side0 ? kPadPoint0 : kPadPoint1;
      const TrackCode tk = side0 ? kTrackSide0 : kTrackSide1;
      const float l = x0 - 1.25f, r = x0 + s.cellW - 1.25f, t = y0 + 7.5f, b = y0 + s.cellH - 2.5f;
      const uint16_t a = AddPad({l, t, pk}), bb = AddPad({r, t, pk}), cc = AddPad({r, b, pk}),
                     d = AddPad({l, b, pk});
      track(a, bb, tk), track(bb, cc, tk), track(cc, d, tk), track(d, a, tk);
      AddPad({x0 + 3.75f, (t + b) / 2, side0 ? kPadFill0 : kPadFill1});
    } else if (viaCount < vias) {
      via[static_cast<size_t>(c)] =
          AddPad({x0 + 3.75f, y0 + 8.75f, viaCount % 2 == 0 ? kPadPoint0 : kPadPoint1});
      ++viaCount;
    }
  }
  // Fill points in open copper: in the last cells, which have neither a pour nor a via, 2.5 mm
  // right of the detail's pads, clear of every track.
  for (int f = 0; f < s.openFills; ++f) {
    const int c = cells - 1 - f, i = c % s.cols, j = c / s.cols;
    if (pour[static_cast<size_t>(c)] || via[static_cast<size_t>(c)] >= 0) Halt(rtRangeCheck);
    AddPad({2.5f + s.cellW * static_cast<float>(i) + 2.5f * static_cast<float>(half),
            2.5f + s.cellH * static_cast<float>(j) + 2.5f, f % 2 == 0 ? kPadFill0 : kPadFill1});
  }
  // Connections between cells: from each via to the next cell's first pad, then from each
  // detail's last pad to the first pad of the detail below, until the track count is reached.
  static const TrackCode kCodes[] = {kTrackSide0, kTrackSide1,   kTrackNeutral,  kTrackSide0,
                                     kTrackSide1, kTrackNeutral, kit::OddCode(6)};
  int n = 0;
  for (int c = 0; c + 1 < cells && tracks < s.tracks; ++c) {
    if (via[static_cast<size_t>(c)] < 0) continue;
    const auto v = static_cast<uint16_t>(via[static_cast<size_t>(c)]);
    track(v, first[static_cast<size_t>(c + 1)], kCodes[n++ % 7]);
    track(last[static_cast<size_t>(c)], v, kCodes[n++ % 7]);
  }
  for (int c = 0; c + s.cols < cells && tracks < s.tracks; ++c)
    track(last[static_cast<size_t>(c)], first[static_cast<size_t>(c + s.cols)], kCodes[n++ % 7]);
  if (PinCount() != s.pads || LineCount() != s.tracks) Halt(rtRangeCheck);

  SelectGroupFromDet(0);
  SetSelectPin(static_cast<uint16_t>(s.pads / 2));
  float x1, y1, x2, y2;
  MaxMinSearch(x1, y1, x2, y2, true);
  SetOrigin(SnapOrigin(x1), SnapOrigin(y1));
}

void WriteScheme(const Shape& s, const std::string& name) {
  MakeScheme(s);
  SetName(name);
  if (SaveScheme(name, bd)) std::abort();
}

int RunQuiet(const std::vector<std::string>& args, long* maxRssKb) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t quiet;
  posix_spawn_file_actions_init(&quiet);
  posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int r = posix_spawnp(&pid, argv[0], &quiet, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&quiet);
  if (r != 0) return -1;
  int st = 0;
  struct rusage use {};
  if (::wait4(pid, &st, 0, &use) != pid) return -1;
  if (maxRssKb != nullptr) *maxRssKb = use.ru_maxrss;
  return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

}  // namespace kb

namespace {

// KELMO_BENCH_EXPORT=DIR: the run also writes the full-capacity scheme as DIR/full.pin, .lin and
// .det, and the same with a whole-board pour on each side as DIR/pour.* (for measurements of the program itself, which scripts/bench makes).
void ExportFullScheme(benchmark::State& state) {
  const char* dir = std::getenv("KELMO_BENCH_EXPORT");
  kb::StartEditor();
  for (auto _ : state) {
    for (const auto& [shape, name] : {std::pair{&kb::kFull, "full"}, std::pair{&kb::kFullPour, "pour"}}) {
      kb::WriteScheme(*shape, name);
      for (const char* ext : {".pin", ".lin", ".det"})
        std::filesystem::copy_file(name + std::string(ext), std::string(dir) + "/" + name + ext,
                                   std::filesystem::copy_options::overwrite_existing);
    }
  }
}

const bool kExportRegistered = [] {
  if (std::getenv("KELMO_BENCH_EXPORT") != nullptr)
    benchmark::RegisterBenchmark("ExportFullScheme", ExportFullScheme)->Iterations(1);
  return true;
}();

}  // namespace
