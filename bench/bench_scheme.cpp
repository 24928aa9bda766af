// The benchmarks' ground: the headless editor and the generated schemes (see bench_scheme.h).
#include "bench/bench_scheme.h"

#include <benchmark/benchmark.h>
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
#include "view/view.h"

namespace kb {
namespace {

// The scratch directory, removed when the program ends.
struct Scratch {
  std::filesystem::path dir, home;
  Scratch() {
    home = std::filesystem::current_path();
    std::string tmpl = (std::filesystem::temp_directory_path() / "kelmo-bench-XXXXXX").string();
    if (::mkdtemp(tmpl.data()) == nullptr) Halt(rtPathNotFound);
    dir = tmpl;
    std::filesystem::current_path(dir);
  }
  ~Scratch() {
    std::error_code ec;
    std::filesystem::current_path(home, ec);
    std::filesystem::remove_all(dir, ec);
  }
};

uint16_t Pad(float x, float y, uint8_t kind) {
  const auto n = static_cast<uint16_t>(PinCount());
  if (!AddPin(TOncePin{x, y, kind})) Halt(rtRangeCheck);
  return n;
}

void Track(uint16_t a, uint16_t b, uint8_t code) {
  if (!AddLine(TOnceLines{a, b, code})) Halt(rtRangeCheck);
}

}  // namespace

void StartEditor() {
  static bool started = false;
  if (!started) {
    static Scratch scratch;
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
  const int vias = s.pads - cells * k - 5 * s.pours;
  if (vias < 0 || vias > cells - s.pours) Halt(rtRangeCheck);

  int tracks = 0;
  auto track = [&](uint16_t a, uint16_t b, uint8_t code) {
    if (tracks < s.tracks) Track(a, b, code), ++tracks;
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
      const uint8_t kind = n == 0 ? (even ? 3 : 6) : (n % 3 == 2 ? 5 : 1);
      pads.push_back(Pad(x0 + 2.5f * static_cast<float>(col), y0 + 5.0f * static_cast<float>(row), kind));
      SetGroupFlag(pads.back(), true);
    }
    if (!MakeDetFromSelection()) Halt(rtRangeCheck);
    SetDetRem(static_cast<uint16_t>(DetCount() - 1),
              TStr::of(Cp866("Деталь DA") + std::to_string(c) + Cp866(" контрольной схемы")));
    first[static_cast<size_t>(c)] = pads.front();
    last[static_cast<size_t>(c)] = pads.back();
    for (int n = 0; n + 1 < k; ++n) track(pads[static_cast<size_t>(n)], pads[static_cast<size_t>(n + 1)], even ? 2 : 4);
    if (pour[static_cast<size_t>(c)]) {
      // A closed outline of side points and tracks of one side, its fill point inside.
      const bool side0 = pourCount++ % 2 == 0;
      const uint8_t pk = side0 ? 2 : 4;
      const float l = x0 - 1.25f, r = x0 + s.cellW - 1.25f, t = y0 + 7.5f, b = y0 + s.cellH - 2.5f;
      const uint16_t a = Pad(l, t, pk), bb = Pad(r, t, pk), cc = Pad(r, b, pk), d = Pad(l, b, pk);
      track(a, bb, pk), track(bb, cc, pk), track(cc, d, pk), track(d, a, pk);
      Pad(x0 + 3.75f, (t + b) / 2, side0 ? 7 : 8);
    } else if (viaCount < vias) {
      via[static_cast<size_t>(c)] = Pad(x0 + 3.75f, y0 + 8.75f, viaCount % 2 == 0 ? 2 : 4);
      ++viaCount;
    }
  }
  // Connections between cells: from each via to the next cell's first pad, then from each
  // detail's last pad to the first pad of the detail below, until the track count is reached.
  static const uint8_t kCodes[] = {2, 4, 8, 2, 4, 8, 6};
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
  WriteSchemeFiles();
}

}  // namespace kb

namespace {

// KELMO_BENCH_EXPORT=DIR: the run also writes the full-capacity scheme as DIR/full.pin, .lin and
// .det (for measurements of the program itself, which scripts/bench makes).
void ExportFullScheme(benchmark::State& state) {
  const char* dir = std::getenv("KELMO_BENCH_EXPORT");
  kb::StartEditor();
  for (auto _ : state) {
    kb::WriteScheme(kb::kFull, "full");
    for (const char* ext : {".pin", ".lin", ".det"})
      std::filesystem::copy_file(std::string("full") + ext, std::string(dir) + "/full" + ext,
                                 std::filesystem::copy_options::overwrite_existing);
  }
}

const bool kExportRegistered = [] {
  if (std::getenv("KELMO_BENCH_EXPORT") != nullptr)
    benchmark::RegisterBenchmark("ExportFullScheme", ExportFullScheme)->Iterations(1);
  return true;
}();

}  // namespace
