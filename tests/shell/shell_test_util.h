#pragma once
// Helpers of the shell tests: screenshots (PNG) and their pixels, the palette's colours, text in
// the program's bitmap font as it must appear on the screen, scheme files written record by
// record, and running the program as a child process in a scratch directory.
#include <fcntl.h>
#include <png.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/graph.h"
#include "platform/machine.h"
#include "shell/shell.h"
#include "tests/common/scheme_build.h"
#include "tests/common/scratch_dir.h"
#include "view/view.h"

extern char** environ;

namespace shelltest {

namespace fs = std::filesystem;

// ---- The screen of the 1024 x 768 mode the tests run in -------------------------------------
constexpr int kMaxX = 1023, kMaxY = 767;     // the last column and row
constexpr int kWorkX2 = 873, kWorkY2 = 617;  // the work rectangle's far corner
struct Pt {
  int x, y;
};
inline ScreenBox Box(Area a) { return AreaBox(a, kMaxX, kMaxY, kWorkX2, kWorkY2); }
inline Pt Centre(const ScreenBox& b) { return {(b.x1 + b.x2) / 2, (b.y1 + b.y2) / 2}; }
// The middle of an area: the 17 x 17 cursor box there touches no other area.
inline Pt Centre(Area a) { return Centre(Box(a)); }
inline Pt DetButton(int slot) { return Centre(DetButtonBox(slot, kMaxX)); }
// The script line that moves the pointer to p.
inline std::string MoveLine(Pt p) {
  return "move " + std::to_string(p.x) + " " + std::to_string(p.y) + "\n";
}

// ---- Colours ---------------------------------------------------------------------------------
struct Rgb {
  int r = 0, g = 0, b = 0;
  bool operator==(const Rgb& o) const { return r == o.r && g == o.g && b == o.b; }
};

constexpr int M = 255;  // the highest colour index of the 256-colour mode

// The palette programmed at start-up, as 6-bit DAC values: a grey ramp over 0..M-5, then yellow,
// cyan, red, green and blue.
inline Rgb Dac(int i) {
  switch (i - (M - 5)) {
    case 1: return {63, 63, 0};
    case 2: return {0, 63, 63};
    case 3: return {63, 0, 0};
    case 4: return {0, 63, 0};
    case 5: return {15, 15, 63};
    default: {
      const int v = i * 63 / (M - 5);
      return {v, v, v};
    }
  }
}

// A screenshot pixel matches a palette index when each channel is within the rounding of the
// 6-to-8-bit widening of the host.
inline bool Near(const Rgb& px, int index) {
  const Rgb d = Dac(index);
  auto ok = [](int p8, int v6) { return p8 >= v6 * 4 - 1 && p8 <= v6 * 4 + 4; };
  return ok(px.r, d.r) && ok(px.g, d.g) && ok(px.b, d.b);
}

// ---- Images ----------------------------------------------------------------------------------
struct Image {
  int w = 0, h = 0;
  std::vector<uint8_t> rgb;  // 3 bytes a pixel
  bool ok() const { return w > 0; }
  Rgb at(int x, int y) const {
    if (x < 0 || y < 0 || x >= w || y >= h) return {-1, -1, -1};
    const size_t i = (static_cast<size_t>(y) * w + x) * 3;
    return {rgb[i], rgb[i + 1], rgb[i + 2]};
  }
  bool is(int x, int y, int index) const { return Near(at(x, y), index); }
  // Number of pixels of colour `index` in the rectangle (inclusive corners).
  int count(int x1, int y1, int x2, int y2, int index) const {
    int n = 0;
    for (int y = y1; y <= y2; ++y)
      for (int x = x1; x <= x2; ++x) n += is(x, y, index) ? 1 : 0;
    return n;
  }
};

inline Image ReadPng(const fs::path& path) {
  Image img;
  png_image pi;
  std::memset(&pi, 0, sizeof pi);
  pi.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&pi, path.c_str())) return img;
  pi.format = PNG_FORMAT_RGB;
  std::vector<uint8_t> buf(PNG_IMAGE_SIZE(pi));
  if (!png_image_finish_read(&pi, nullptr, buf.data(), 0, nullptr)) {
    png_image_free(&pi);
    return img;
  }
  img.w = static_cast<int>(pi.width);
  img.h = static_cast<int>(pi.height);
  img.rgb = std::move(buf);
  return img;
}

// The machine's screen as the host shows it.
inline Image ScreenImage() {
  Image img;
  img.w = kVideoW;
  img.h = kVideoH;
  img.rgb.resize(static_cast<size_t>(kVideoW) * kVideoH * 3);
  const uint8_t* fb = VideoMemory();
  for (size_t i = 0; i < static_cast<size_t>(kVideoW) * kVideoH; ++i) {
    uint8_t c[3];
    DacRead(fb[i], c[0], c[1], c[2]);
    for (int k = 0; k < 3; ++k) img.rgb[i * 3 + k] = static_cast<uint8_t>((c[k] << 2) | (c[k] >> 4));
  }
  return img;
}

// Crops a region out of a bigger picture (a screenshot of a whole X screen).
inline Image Crop(const Image& src, int x0, int y0, int w, int h) {
  Image img;
  img.w = w;
  img.h = h;
  img.rgb.assign(static_cast<size_t>(w) * h * 3, 0);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const Rgb p = src.at(x0 + x, y0 + y);
      const size_t i = (static_cast<size_t>(y) * w + x) * 3;
      img.rgb[i] = static_cast<uint8_t>(p.r);
      img.rgb[i + 1] = static_cast<uint8_t>(p.g);
      img.rgb[i + 2] = static_cast<uint8_t>(p.b);
    }
  return img;
}

// ---- Text in the bitmap font -------------------------------------------------------------------
inline const std::vector<uint8_t>& Font() {
  static std::vector<uint8_t> font = [] {
    std::ifstream in(std::string(KELMO_BINARY_DIR) + "/share/kelmo/cours16.fnt", std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
  }();
  return font;
}

// Checks that the code page 866 string t stands at (x, y) as the program draws it: every cell
// fully painted, set bits in the current colour and the rest black; "\xFF" + d switches the
// colour to M + 48 - d. Returns "" when it does, else where it first differs.
inline std::string TextDiff(const Image& img, int x, int y, const std::string& t, int colour) {
  const auto& font = Font();
  if (font.size() < 4096) return "font file missing";
  for (size_t i = 0; i < t.size(); ++i) {
    const auto c = static_cast<uint8_t>(t[i]);
    if (c == 0xFF && i + 1 < t.size()) {
      colour = M + 48 - static_cast<uint8_t>(t[++i]);
      continue;
    }
    for (int r = 0; r < 16; ++r)
      for (int k = 0; k < 8; ++k) {
        const bool on = (font[c * 16 + r] >> (7 - k)) & 1;
        const int want = on ? colour : 0;
        if (!img.is(x + k, y + r, want)) {
          const Rgb p = img.at(x + k, y + r);
          std::ostringstream os;
          os << "char " << i << " (" << int(c) << ") pixel (" << x + k << "," << y + r << ") is "
             << p.r << "," << p.g << "," << p.b << ", want index " << want;
          return os.str();
        }
      }
    x += 8;
  }
  return "";
}

// Visible width of a label in pixels (colour escapes take no room).
inline int LabelWidth(const std::string& t) {
  int n = 0;
  for (size_t i = 0; i < t.size(); ++i) {
    if (static_cast<uint8_t>(t[i]) == 0xFF) {
      ++i;
      continue;
    }
    ++n;
  }
  return 8 * n;
}

// ---- Scheme files ------------------------------------------------------------------------------
using kit::Detail;
using kit::Pad;
using kit::Track;

template <class T>
void Put(std::string& out, T v) {
  char b[sizeof(T)];
  std::memcpy(b, &v, sizeof(T));  // the machine is little-endian, like the files
  out.append(b, sizeof(T));
}

inline void WriteFile(const fs::path& p, const std::string& bytes) {
  std::ofstream(p, std::ios::binary) << bytes;
}
inline std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Writes name.pin, name.lin and name.det in the current record layouts, each with its sentinel.
inline void WriteScheme(const fs::path& base, const std::vector<Pad>& pads,
                        const std::vector<Track>& tracks, const std::vector<Detail>& dets) {
  std::string pin, lin, det;
  for (const Pad& p : pads) {
    Put(pin, p.x);
    Put(pin, p.y);
    Put(pin, static_cast<uint8_t>(p.kind));
  }
  pin.append(9, '\0');
  for (const Track& t : tracks) {
    Put(lin, t.a);
    Put(lin, t.b);
    Put(lin, static_cast<uint8_t>(t.code));
  }
  lin.append(5, '\0');
  auto rec = [&](const std::vector<uint16_t>& pins, const std::string& rem) {
    for (int i = 0; i <= 40; ++i)
      Put(det, static_cast<uint16_t>(i < static_cast<int>(pins.size()) ? pins[i] : 0xFFFF));
    Put(det, static_cast<uint8_t>(rem.size()));
    std::string r = rem;
    r.resize(42, '\0');
    det += r;
  };
  for (const Detail& d : dets) rec(d.pins, d.rem);
  rec({}, "");
  WriteFile(base.string() + ".pin", pin);
  WriteFile(base.string() + ".lin", lin);
  WriteFile(base.string() + ".det", det);
}

// ---- Scratch directories and child processes -----------------------------------------------------
inline fs::path ScratchDir(const std::string& tag) {
  const fs::path d = kit::MakeScratchDir(tag);
  if (d.empty()) Halt(rtPathNotFound);
  return d;
}

// The working directory is `d` while this lives (the board's loader reads the scheme files there,
// and their names are cut to 42 characters: a short relative name serves).
struct InDir {
  fs::path back;
  explicit InDir(const fs::path& d) : back(fs::current_path()) { fs::current_path(d); }
  ~InDir() { fs::current_path(back); }
  InDir(const InDir&) = delete;
  InDir& operator=(const InDir&) = delete;
};

// Copies examples/demo.{pin,lin,det} into dir.
inline void CopyDemo(const fs::path& dir) {
  for (const char* ext : {".pin", ".lin", ".det"}) {
    fs::copy_file(fs::path(KELMO_SOURCE_DIR) / "examples" / (std::string("demo") + ext),
                  dir / (std::string("demo") + ext), fs::copy_options::overwrite_existing);
  }
}

inline std::string KelmoBinary() { return std::string(KELMO_BINARY_DIR) + "/bin/kelmo"; }

struct RunResult {
  int code = -1;       // exit code; -1 when killed or not started
  std::string out;     // standard output
  bool timedOut = false;
};

// Starts `exe args...` in `dir` with the extra environment entries (an empty value removes the
// variable), standard input from /dev/null, standard output into `outFile`. 0 when it failed.
inline pid_t Spawn(const fs::path& dir, const std::string& exe, const std::vector<std::string>& args,
                   const std::map<std::string, std::string>& env, const fs::path& outFile) {
  std::vector<std::string> envs;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string s = *e;
    const std::string key = s.substr(0, s.find('='));
    if (env.count(key) == 0) envs.push_back(s);
  }
  for (const auto& [k, v] : env)
    if (!v.empty()) envs.push_back(k + "=" + v);
  // The program's remembered settings stay in its directory unless the caller names a place.
  if (env.count("XDG_CONFIG_HOME") == 0) {
    std::erase_if(envs, [](const std::string& s) { return s.rfind("XDG_CONFIG_HOME=", 0) == 0; });
    envs.push_back("XDG_CONFIG_HOME=" + (dir / "config").string());
  }
  std::vector<char*> envp;
  for (auto& s : envs) envp.push_back(s.data());
  envp.push_back(nullptr);
  std::vector<std::string> argv0{exe};
  argv0.insert(argv0.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& s : argv0) argv.push_back(s.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&fa, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  const std::string cwd = dir.string();
  posix_spawn_file_actions_addchdir_np(&fa, cwd.c_str());
  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, exe.c_str(), &fa, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&fa);
  return rc == 0 ? pid : 0;
}

// Waits for the child; its exit code, or -1 when it was killed (also after `timeoutSec`).
inline int WaitExit(pid_t pid, int timeoutSec, bool* timedOut = nullptr) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSec);
  int status = 0;
  for (;;) {
    const pid_t w = waitpid(pid, &status, WNOHANG);
    if (w == pid) break;
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      if (timedOut != nullptr) *timedOut = true;
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Runs `exe args...` in `dir` (see Spawn) to its end; kills it after `timeoutSec`.
inline RunResult RunIn(const fs::path& dir, const std::vector<std::string>& args,
                       const std::map<std::string, std::string>& env, int timeoutSec = 120,
                       const std::string& exe = KelmoBinary()) {
  RunResult res;
  const fs::path outFile = dir / "stdout.txt";
  const pid_t pid = Spawn(dir, exe, args, env, outFile);
  if (pid == 0) return res;
  res.code = WaitExit(pid, timeoutSec, &res.timedOut);
  res.out = ReadFile(outFile);
  return res;
}

// Runs the program headless on a script in dir.
inline RunResult RunScript(const fs::path& dir, const std::vector<std::string>& args,
                           const std::string& script, int timeoutSec = 120) {
  WriteFile(dir / "script.txt", script);
  return RunIn(dir, args,
               {{"KELMO_HOST", "headless"}, {"KELMO_SCRIPT", (dir / "script.txt").string()},
                {"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""},
                {"XDG_STATE_HOME", (dir / "state").string()}},
               timeoutSec);
}

// The last picture the headless host presented while the cursor was at each of the positions a
// script moves it to (the hook set for the object's lifetime).
class LastPictures {
 public:
  LastPictures() {
    HeadlessOnPresent([this](const uint8_t* fb, int, int, const uint32_t*) {
      shots_[{ql.MouseX, ql.MouseY}].assign(fb, fb + static_cast<size_t>(kVideoW) * kVideoH);
    });
  }
  ~LastPictures() { HeadlessOnPresent(nullptr); }
  // Colour index at (x, y) of the last picture with the cursor at (cx, cy); -1 when none.
  int At(int cx, int cy, int x, int y) const {
    const auto it = shots_.find({cx, cy});
    if (it == shots_.end()) return -1;
    return it->second[static_cast<size_t>(y) * kVideoW + static_cast<size_t>(x)];
  }
  // Pixels of colour `index` in a rectangle of that picture.
  int Count(int cx, int cy, int x1, int y1, int x2, int y2, int index) const {
    int n = 0;
    for (int y = y1; y <= y2; ++y)
      for (int x = x1; x <= x2; ++x) n += At(cx, cy, x, y) == index ? 1 : 0;
    return n;
  }
  // "" when the code page 866 text t (with colour escapes) stands in the message strip.
  std::string Strip(int cx, int cy, const std::string& t) const {
    const auto& font = Font();
    int colour = M, x = 20;
    for (size_t i = 0; i < t.size(); ++i) {
      const auto c = static_cast<uint8_t>(t[i]);
      if (c == 0xFF && i + 1 < t.size()) {
        colour = M + 48 - static_cast<uint8_t>(t[++i]);
        continue;
      }
      for (int r = 0; r < 16; ++r)
        for (int k = 0; k < 8; ++k) {
          const bool on = (font[c * 16 + r] >> (7 - k)) & 1;
          if (At(cx, cy, x + k, GetMaxY() - 110 + r) != (on ? colour : 0))
            return "character " + std::to_string(i) + " differs";
        }
      x += 8;
    }
    return "";
  }

 private:
  std::map<std::pair<int, int>, std::vector<uint8_t>> shots_;
};

}  // namespace shelltest
