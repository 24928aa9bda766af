// A real window for end-to-end tests: an X server of our own (Xvfb) on a free display number, and
// the command-line tools (xdotool, import, xprop) that drive and read it.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tests/shell/shell_test_util.h"

namespace x11test {

using shelltest::fs::path;
using shelltest::Image;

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
  std::string screen = "1280x1024x24";  // size and depth of the server's screen

  // Starts Xvfb on the first free display number from `first` on; its output goes to dir. The
  // server never resets: a reset when the last client leaves (a tool's look at the screen before
  // the program has connected) refuses the connections made meanwhile. Another
  // server may take the same number between the look and the start (a test running beside this
  // one): the server is ours only when the display's lock file names its process.
  bool Start(const path& dir, int first) {
    namespace fs = shelltest::fs;
    for (int n = first; n < 400; ++n) {
      const std::string num = std::to_string(n), lock = "/tmp/.X" + num + "-lock";
      if (fs::exists("/tmp/.X11-unix/X" + num) || fs::exists(lock)) continue;
      pid = shelltest::Spawn(dir, "Xvfb",
                             {":" + num, "-screen", "0", screen, "-nolisten", "tcp", "-noreset"},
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

// A test with a window of its own: skipped when one of `tools` is missing; a scratch directory
// `dir`, an Xvfb server on the first free display from `firstDisplay` on (offset by the process
// id, so that runs beside each other start apart). Afterwards the program under test (`kelmo`,
// when set) is killed, the server stopped, and the directory removed unless the test failed.
class X11Test : public ::testing::Test {
 protected:
  X11Test(std::vector<const char*> tools, std::string scratchTag, int firstDisplay)
      : tools_(std::move(tools)), scratchTag_(std::move(scratchTag)), firstDisplay_(firstDisplay) {}

  void SetUp() override {
    for (const char* t : tools_)
      if (!Have(t)) GTEST_SKIP() << t << " is not installed";
    ASSERT_TRUE(shelltest::fs::exists(shelltest::KelmoBinary()));
    dir = shelltest::ScratchDir(scratchTag_);
    ASSERT_TRUE(xs.Start(dir, firstDisplay_ + getpid() % 50)) << "Xvfb did not start";
    display = xs.display;
  }
  void TearDown() override {
    if (kelmo != 0) {
      kill(kelmo, SIGKILL);
      waitpid(kelmo, nullptr, 0);
    }
    xs.Stop();
    if (!dir.empty() && !HasFailure()) shelltest::fs::remove_all(dir);
  }
  bool Run(const std::string& args) { return xs.Run(args); }
  // Takes `shot` again until `ready` holds for its picture or `seconds` have passed, and returns
  // the last picture taken: a loaded machine shows a change later than usual, so a test waits for
  // the picture it expects instead of for a fixed time, then checks that picture.
  template <class Shot, class Ready>
  static Image When(Shot shot, Ready ready, double seconds = 30) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    Image img = shot();
    while (!ready(img) && std::chrono::steady_clock::now() < end) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      img = shot();
    }
    return img;
  }
  // The program's 1024 x 768 picture in a screenshot of the display, its window at (wx, wy).
  Image Screen(const std::string& name, int wx, int wy) {
    Run("import -window root " + (dir / name).string());
    return shelltest::Crop(shelltest::ReadPng(dir / name), wx, wy, kVideoW, kVideoH);
  }
  // The window's picture once `ready` holds for it (see When).
  template <class Ready>
  Image ScreenWhen(const std::string& name, int wx, int wy, Ready ready) {
    return When([&] { return Screen(name, wx, wy); }, ready);
  }
  // Waits up to 10 s for the program's window; its id and position, or "" when none came.
  std::string FindWindow(int& wx, int& wy) {
    std::string id;
    for (int i = 0; i < 100 && id.empty(); ++i) {
      id = xs.X("xdotool search --class kelmo");
      if (id.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    if (id.empty()) return id;
    id = id.substr(0, id.find('\n'));
    const std::string geo = xs.X("xdotool getwindowgeometry --shell " + id);
    if (geo.find("X=") == std::string::npos || geo.find("Y=") == std::string::npos) return "";
    std::sscanf(geo.c_str() + geo.find("X="), "X=%d", &wx);
    std::sscanf(geo.c_str() + geo.find("Y="), "Y=%d", &wy);
    return id;
  }
  // Starts the program on `scheme` in dir, in a window on this display through the SDL host; its
  // output goes to stdout.txt, and `kelmo` is its process (0 when it did not start). In the
  // sanitizer build the display stack (X11, D-Bus, the GL driver it loads and unloads) leaves
  // allocations behind at exit that no suppression can name, so leak checking is off here; the
  // program's own leaks are checked by the headless runs.
  // `env` adds to (or, with an empty value, takes from) that environment.
  void SpawnKelmo(const std::string& scheme, const std::map<std::string, std::string>& env = {}) {
    const char* asan = std::getenv("ASAN_OPTIONS");
    const std::string asanOptions = std::string(asan != nullptr ? asan : "") + ":detect_leaks=0";
    std::map<std::string, std::string> all = {
        {"DISPLAY", display}, {"KELMO_HOST", "sdl"},      {"KELMO_SCRIPT", ""},
        {"WAYLAND_DISPLAY", ""}, {"SDL_VIDEODRIVER", "x11"}, {"ASAN_OPTIONS", asanOptions}};
    for (const auto& [k, v] : env) all[k] = v;
    kelmo = shelltest::Spawn(dir, shelltest::KelmoBinary(), {scheme}, all, dir / "stdout.txt");
  }

  path dir;
  XServer xs;
  pid_t kelmo = 0;
  std::string display;

 private:
  std::vector<const char*> tools_;
  std::string scratchTag_;
  int firstDisplay_;
};

}  // namespace x11test
