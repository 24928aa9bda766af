// The ratsnest of a full-capacity scheme with a 300-net netlist: recomputed after one edit (the
// binding of the netlist to the details, the copper islands and the trees), and the redraw of the
// work area with its lines on.
#include <benchmark/benchmark.h>

#include "bench/bench_scheme.h"
#include "board/board.h"
#include "netlist/netlist.h"
#include "view/view.h"

namespace {

// Every detail named U0 .. U199 and each of its pins put on one of 300 nets scattered over the
// board (pin j of detail d on net (5 d + j) * 7 mod 300).
void MakeNetlistScheme() {
  kb::StartEditor();
  kb::MakeScheme(kb::kFull);
  std::string tedax = "tEDAx v1\nbegin netlist v1 bench\n";
  for (int d = 0; d < DetCount(); ++d) {
    SetDetRem(static_cast<uint16_t>(d), TStr::of("U" + std::to_string(d) + " part"));
    int pins = 0;
    while (pins < MaxPinD && bd.det[d].pin[pins] != NoPin) ++pins;
    for (int j = 0; j < pins; ++j)
      tedax += "conn N" + std::to_string((5 * d + j) * 7 % 300) + " U" + std::to_string(d) + " " +
               std::to_string(j + 1) + "\n";
  }
  netlist::NetlistState fresh;
  if (netlist::ReadTedax(tedax + "end netlist\n", fresh.nets)) std::abort();
  fresh.have = true;
  netlist::nl = std::move(fresh);
  netlist::UpdateRatsnest(bd, SchemeRevision());
}

void RatsnestAfterEdit(benchmark::State& state) {
  MakeNetlistScheme();
  const TOncePin p = bd.pin[7];
  float dx = 0.25f;
  for (auto _ : state) {
    MovePin(7, p.x + dx, p.y);
    dx = -dx;
    netlist::UpdateRatsnest(bd, SchemeRevision());
    benchmark::DoNotOptimize(netlist::nl.rats.data());
  }
  MovePin(7, p.x, p.y);
  state.SetLabel(std::to_string(netlist::nl.nets.nets.size()) + " nets, " +
                 std::to_string(netlist::nl.rats.size()) + " lines");
}
BENCHMARK(RatsnestAfterEdit)->Unit(benchmark::kMicrosecond);

void OutScreenWithRatsnest(benchmark::State& state) {
  MakeNetlistScheme();
  std::vector<std::pair<uint16_t, uint16_t>> lines;
  for (const netlist::RatLine& r : netlist::nl.rats)
    lines.emplace_back(static_cast<uint16_t>(r.a), static_cast<uint16_t>(r.b));
  SetRatsnest(lines, true);
  for (auto _ : state) {
    OutScreen();
    benchmark::ClobberMemory();
  }
  SetRatsnest({}, false);
  state.SetLabel(std::to_string(lines.size()) + " lines, 10 px/mm");
}
BENCHMARK(OutScreenWithRatsnest)->Unit(benchmark::kMicrosecond);

}  // namespace
