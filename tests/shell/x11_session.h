// A real window for end-to-end tests: an X server of our own (Xvfb) on a free display number, and
// the command-line tools (xdotool, import, xprop) that drive and read it.
#pragma once

#include <sys/wait.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "tests/shell/shell_test_util.h"

namespace x11test {

using shelltest::fs::path;

inline bool Have(const char* tool) {
  return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0;
}

// Output of a shell command line (its standard output), or "" when it failed.
inline std::string Capture(const std::string& cmd) {
  std::string out;
  FILE* p = popen(cmd.c_str(), "r");
  if (p == nullptr) return out;
  char buf[512];
  while (std::fgets(buf, sizeof buf, p) != nullptr) out += buf;
  return pclose(p) == 0 ? out : std::string();
}

// An Xvfb server; `display` is empty until Start succeeded.
struct XServer {
  pid_t pid = 0;
  std::string display;

  // Starts Xvfb on the first free display number from `first` on; its output goes to dir. Another
  // server may take the same number between the look and the start (a test running beside this
  // one): the server is ours only when the display's lock file names its process.
  bool Start(const path& dir, int first) {
    namespace fs = shelltest::fs;
    for (int n = first; n < 400; ++n) {
      const std::string num = std::to_string(n), lock = "/tmp/.X" + num + "-lock";
      if (fs::exists("/tmp/.X11-unix/X" + num) || fs::exists(lock)) continue;
      pid = shelltest::Spawn(dir, "Xvfb", {":" + num, "-screen", "0", "1280x1024x24", "-nolisten", "tcp"},
                             {}, dir / "xvfb.txt");
      if (pid == 0) return false;
      bool ours = false, gone = false;
      for (int i = 0; i < 500 && !ours && !gone; ++i) {
        gone = ::waitpid(pid, nullptr, WNOHANG) == pid;
        if (!gone && fs::exists("/tmp/.X11-unix/X" + num)) ours = LockHolder(lock) == pid;
        if (!ours && !gone) std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
      if (ours) {
        display = ":" + num;
        return true;
      }
      if (!gone) Stop();
      pid = 0;
    }
    return false;
  }
  // The process named in an X lock file (0 when there is none).
  static pid_t LockHolder(const std::string& lock) {
    std::FILE* f = std::fopen(lock.c_str(), "r");
    if (f == nullptr) return 0;
    long v = 0;
    if (std::fscanf(f, "%ld", &v) != 1) v = 0;
    std::fclose(f);
    return static_cast<pid_t>(v);
  }
  void Stop() {
    if (pid != 0) {
      kill(pid, SIGTERM);
      waitpid(pid, nullptr, 0);
      pid = 0;
    }
  }
  // Output of a command run against this display ("" when it failed).
  std::string X(const std::string& args) const {
    return Capture("DISPLAY=" + display + " " + args + " 2>/dev/null");
  }
  bool Run(const std::string& args) const { return X(args + " && echo ok").find("ok") != std::string::npos; }
};

}  // namespace x11test
