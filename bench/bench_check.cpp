// The design check of the full-capacity scheme (1200 pads, 999 tracks, a dozen fills): in the
// process (copper geometry with its fills, then the check) and as a whole process,
// `kelmo-export check full`, as a user runs it.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <string>

#include "bench/bench_scheme.h"
#include "board/board.h"
#include "drc/drc.h"

extern char** environ;

namespace {

void CheckFullInProcess(benchmark::State& state) {
  kb::StartEditor();
  kb::MakeScheme(kb::kFull);
  int found = 0;
  for (auto _ : state) {
    const drc::Result r = drc::CheckScheme(bd, CamOptions{}, drc::Limits{});
    found = r.errors + r.warnings;
    benchmark::DoNotOptimize(found);
  }
  state.SetLabel(std::to_string(found) + " violations");
}
BENCHMARK(CheckFullInProcess)->Unit(benchmark::kMillisecond);

// The check alone, on copper built once.
void CheckFullGeometryGiven(benchmark::State& state) {
  kb::StartEditor();
  kb::MakeScheme(kb::kFull);
  const drc::Layout layout = drc::LayoutOf(bd, BuildCamGeometry(bd, CamOptions{}, true));
  for (auto _ : state) benchmark::DoNotOptimize(drc::Check(bd, layout, drc::Limits{}));
}
BENCHMARK(CheckFullGeometryGiven)->Unit(benchmark::kMillisecond);

// kelmo-export beside this program's directory: build/bench/kelmo_bench -> build/bin.
std::string ExportProgram() {
  char self[PATH_MAX] = {};
  const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  std::string dir = n > 0 ? std::string(self, static_cast<size_t>(n)) : std::string();
  dir = dir.substr(0, dir.rfind('/'));
  return dir.substr(0, dir.rfind('/')) + "/bin/kelmo-export";
}

void CheckFullProcess(benchmark::State& state) {
  kb::StartEditor();
  kb::WriteScheme(kb::kFull, "full");
  const std::string prog = ExportProgram();
  posix_spawn_file_actions_t io;
  posix_spawn_file_actions_init(&io);
  posix_spawn_file_actions_addopen(&io, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&io, 2, "/dev/null", O_WRONLY, 0);
  char a0[] = "kelmo-export", a1[] = "check", a2[] = "full";
  char* argv[] = {a0, a1, a2, nullptr};
  for (auto _ : state) {
    pid_t pid = 0;
    int status = 0;
    if (posix_spawn(&pid, prog.c_str(), &io, nullptr, argv, environ) != 0 ||
        waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) > 1) {
      state.SkipWithError(("cannot run " + prog).c_str());
      break;
    }
  }
  posix_spawn_file_actions_destroy(&io);
}
BENCHMARK(CheckFullProcess)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
