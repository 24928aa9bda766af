#pragma once
// Shared ground of the manufacturing-output tests: schemes built in memory, a scratch directory,
// and the programs run as a user runs them.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "board/board.h"
#include "cam/cam.h"
#include "tests/common/scheme_build.h"
#include "tests/common/scratch_dir.h"

namespace camt {

using kit::Pad;
using kit::Track;

// A scheme of the given pads, tracks and details (each a list of pad indices).
inline std::unique_ptr<Scheme> MakeScheme(std::initializer_list<Pad> pads, std::initializer_list<Track> tracks,
                                          std::initializer_list<std::vector<uint16_t>> dets = {}) {
  auto s = std::make_unique<Scheme>();
  long i = 0;
  for (const Pad& p : pads) s->pin[i++] = TOncePin{p.x, p.y, p.kind};
  s->pin[i].p = kPadEnd;
  i = 0;
  for (const Track& t : tracks) s->lines[i++] = TOnceLines{t.a, t.b, t.code};
  s->lines[i].p = kTrackEnd;
  i = 0;
  for (const auto& d : dets) {
    size_t j = 0;
    for (; j < d.size(); ++j) s->det[i].pin[static_cast<long>(j)] = d[j];
    s->det[i].pin[static_cast<long>(j)] = NoPin;
    ++i;
  }
  s->det[i].pin[0] = NoPin;
  return s;
}

// A scratch directory, removed at the end (also after a test took away its permissions).
struct Scratch : kit::ScratchDir {
  const std::filesystem::path dir = path();
  Scratch() : kit::ScratchDir("cam") {
    if (!ok()) ADD_FAILURE() << "no scratch directory";
  }
  ~Scratch() {
    std::error_code ec;
    std::filesystem::permissions(dir, std::filesystem::perms::owner_all, ec);
  }
  std::string operator/(const std::string& name) const { return (dir / name).string(); }
};

inline std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

struct Run {
  int code = -1;
  std::string out, err;
};
// Runs a shell command line, capturing its standard output and error.
inline Run Sh(const std::string& cmd) {
  static int n = 0;
  const std::string base = std::filesystem::temp_directory_path() / ("kelmo-cam-run-" + std::to_string(::getpid()) + "-" + std::to_string(n++));
  const int st = std::system(("(" + cmd + ") >" + base + ".out 2>" + base + ".err </dev/null").c_str());
  Run r;
  r.code = WIFEXITED(st) ? WEXITSTATUS(st) : 128;
  r.out = Slurp(base + ".out");
  r.err = Slurp(base + ".err");
  std::remove((base + ".out").c_str());
  std::remove((base + ".err").c_str());
  return r;
}

inline std::string Exporter() { return std::string(KELMO_BINARY_DIR) + "/bin/kelmo-export"; }
inline std::string Q(const std::string& s) { return "'" + s + "'"; }

// Distance from p to the segment a-b.
inline double SegDist(CamPoint p, CamPoint a, CamPoint b) {
  const double dx = b.x - a.x, dy = b.y - a.y, len = dx * dx + dy * dy;
  double t = len > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / len : 0;
  t = std::fmax(0, std::fmin(1, t));
  return std::hypot(p.x - a.x - t * dx, p.y - a.y - t * dy);
}

}  // namespace camt

#include <png.h>

namespace camt {

// A picture read back as 8-bit grey.
struct Grey {
  int w = 0, h = 0;
  std::vector<uint8_t> px;
  int at(int x, int y) const { return x < 0 || y < 0 || x >= w || y >= h ? -1 : px[static_cast<size_t>(y) * w + x]; }
};
inline bool ReadGrey(const std::string& path, Grey& g) {
  png_image img{};
  img.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&img, path.c_str())) return false;
  img.format = PNG_FORMAT_GRAY;
  g.w = static_cast<int>(img.width);
  g.h = static_cast<int>(img.height);
  g.px.assign(PNG_IMAGE_SIZE(img), 0);
  return png_image_finish_read(&img, nullptr, g.px.data(), 0, nullptr) != 0;
}

// A layer rendered by gerbv, white on black, over the board frame's window from (x0, y0) of
// w x h mm at `dpi`; pixel positions of board points through Px.
struct Render {
  double x0 = 0, y0 = 0, w = 0, h = 0, dpi = 0;
  Grey pic;
  Run run;
  bool ok = false;
  // Bright (copper, opening, hole, line) at a board point: any of the 3 x 3 pixels about it.
  bool Lit(CamPoint p) const {
    const int px = static_cast<int>(std::floor((p.x - x0) / 25.4 * dpi));
    const int py = static_cast<int>(std::floor((y0 + h - p.y) / 25.4 * dpi));
    int most = 0;
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx) most = std::max(most, pic.at(px + dx, py + dy));
    return most > 128;
  }
};
inline Render RenderLayer(const std::string& file, const std::string& png, double x0, double y0, double w, double h,
                          double dpi) {
  Render r;
  r.x0 = x0, r.y0 = y0, r.w = w, r.h = h, r.dpi = dpi;
  char args[256];
  std::snprintf(args, sizeof args, "-x png -D %g -B 0 -O %.6fx%.6f -W %.6fx%.6f -b '#000000' -f '#ffffffff'", dpi,
                x0 / 25.4, y0 / 25.4, w / 25.4, h / 25.4);
  r.run = Sh("env -u DISPLAY gerbv " + std::string(args) + " -o " + Q(png) + " " + Q(file));
  r.ok = r.run.code == 0 && ReadGrey(png, r.pic);
  return r;
}

}  // namespace camt
