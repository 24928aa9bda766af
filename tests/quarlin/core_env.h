#pragma once
// Helpers of the library core tests: a scratch working directory (the log lands there), the lines
// of the log, and a started headless machine.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/graph.h"
#include "platform/machine.h"
#include "platform/runtime.h"
#include "quarlin/quarlin.h"
#include "tests/common/scratch_dir.h"

// A fresh working directory for the test's lifetime (Quarlin.log and the data files land there).
struct ScratchDir : kit::ScratchDir {
  ScratchDir() : kit::ScratchDir("q", true) {}
  std::string path() const { return kit::ScratchDir::path().string(); }
};

inline std::string Slurp(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

inline void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// The lines of Quarlin.log (UTF-8), without their CR LF; every line must end with CR LF.
inline std::vector<std::string> LogLines() {
  const std::string all = Slurp("Quarlin.log");
  std::vector<std::string> lines;
  size_t from = 0;
  while (from < all.size()) {
    const size_t end = all.find("\r\n", from);
    if (end == std::string::npos) {
      ADD_FAILURE() << "log line without CR LF: " << all.substr(from);
      break;
    }
    lines.push_back(all.substr(from, end - from));
    from = end + 2;
  }
  return lines;
}

// A fresh headless machine and library state; the clock reads `clock` (local time).
inline void FreshMachine(const char* clock = "2026-07-01 09:05:03") {
  ::setenv("KELMO_CLOCK", clock, 1);
  MachineReset();
  MachineStart(&kHeadlessHost);
  ql = QuarlinState{};
  rt.ExitProc = nullptr;
  rt.ExitCode = 0;
}

// Runs InitQuarlin; returns the code it ended with, or -1 when it returned normally.
inline int TryInit() {
  try {
    InitQuarlin();
  } catch (const RunError& e) {
    return e.code;
  }
  return -1;
}
