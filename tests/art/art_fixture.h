#pragma once
// Ground of the artwork tests: pages written by the module, read back by readers we did not write
// (poppler's pdftoppm, librsvg's rsvg-convert, libpng) into grey pictures, and the dark blobs of a
// picture with their centres, to measure where the copper and the marks landed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "art/art.h"
#include "tests/cam/cam_fixture.h"
#include "tests/tools/png_picture.h"

namespace artt {

using camt::Q;
using camt::Sh;

constexpr double kDpi = 600;
inline double Px(double mm) { return mm * kDpi / 25.4; }
inline double Mm(double px) { return px * 25.4 / kDpi; }

// A grey picture, 0 black to 255 white.
struct Grey {
  int w = 0, h = 0;
  std::vector<uint8_t> v;
  int at(int x, int y) const { return v[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)]; }
  bool dark(int x, int y) const { return x >= 0 && y >= 0 && x < w && y < h && at(x, y) < 128; }
};

inline bool ReadPgm(const std::string& path, Grey& g) {
  std::ifstream in(path, std::ios::binary);
  std::string magic;
  int maxval = 0;
  in >> magic >> g.w >> g.h >> maxval;
  if (magic != "P5" || maxval != 255 || g.w <= 0 || g.h <= 0) return false;
  in.get();
  g.v.resize(static_cast<size_t>(g.w) * static_cast<size_t>(g.h));
  in.read(reinterpret_cast<char*>(g.v.data()), static_cast<std::streamsize>(g.v.size()));
  return static_cast<bool>(in);
}

// Page `page` (from 1) of a PDF as poppler renders it at 600 dpi.
inline Grey RenderPdf(const std::string& pdf, int page) {
  const std::string base = pdf + "-p" + std::to_string(page);
  const camt::Run r = Sh("pdftoppm -r 600 -gray -f " + std::to_string(page) + " -l " + std::to_string(page) +
                         " -singlefile " + Q(pdf) + " " + Q(base));
  EXPECT_EQ(r.code, 0) << r.err;
  Grey g;
  EXPECT_TRUE(ReadPgm(base + ".pgm", g)) << base;
  std::remove((base + ".pgm").c_str());
  return g;
}

// A PNG as libpng reads it: 1-bit or 8-bit grey, or RGB(A) taken by its green sample over white.
inline Grey ReadPng(const std::string& path, pngtest::Picture* info = nullptr) {
  pngtest::Picture pic;
  Grey g;
  EXPECT_TRUE(pngtest::ReadPicture(path, pic)) << path;
  if (info != nullptr) *info = pic;
  if (pic.depth == 1 && pic.colorType == PNG_COLOR_TYPE_GRAY) {
    g.w = static_cast<int>(pic.w);
    g.h = static_cast<int>(pic.h);
    for (png_uint_32 y = 0; y < pic.h; ++y)
      for (png_uint_32 x = 0; x < pic.w; ++x) g.v.push_back(pic.black(x, y) ? 0 : 255);
    return g;
  }
  if (pic.depth != 8) {
    ADD_FAILURE() << path << ": depth " << pic.depth;
    return g;
  }
  const int ch = pic.colorType == PNG_COLOR_TYPE_GRAY ? 1
                 : pic.colorType == PNG_COLOR_TYPE_RGB ? 3
                 : pic.colorType == PNG_COLOR_TYPE_RGBA ? 4
                                                        : 2;
  const bool alpha = pic.colorType == PNG_COLOR_TYPE_RGBA || pic.colorType == PNG_COLOR_TYPE_GRAY_ALPHA;
  g.w = static_cast<int>(pic.w);
  g.h = static_cast<int>(pic.h);
  g.v.resize(static_cast<size_t>(g.w) * static_cast<size_t>(g.h));
  for (int y = 0; y < g.h; ++y) {
    for (int x = 0; x < g.w; ++x) {
      const uint8_t* p = &pic.rows[static_cast<size_t>(y)][static_cast<size_t>(x * ch)];
      int v = ch >= 3 ? p[1] : p[0];
      if (alpha) {
        const int a = p[ch - 1];
        v = (v * a + 255 * (255 - a)) / 255;
      }
      g.v[static_cast<size_t>(y) * static_cast<size_t>(g.w) + static_cast<size_t>(x)] = static_cast<uint8_t>(v);
    }
  }
  return g;
}

// A connected set of dark pixels: its box and the centre of its pixels.
struct Blob {
  int x0, y0, x1, y1;
  long n;
  double cx, cy;
  double bw() const { return x1 - x0 + 1; }
  double bh() const { return y1 - y0 + 1; }
};

inline std::vector<Blob> Blobs(const Grey& g) {
  std::vector<uint8_t> seen(g.v.size());
  std::vector<Blob> out;
  std::vector<std::pair<int, int>> stack;
  for (int y = 0; y < g.h; ++y) {
    for (int x = 0; x < g.w; ++x) {
      const size_t i = static_cast<size_t>(y) * static_cast<size_t>(g.w) + static_cast<size_t>(x);
      if (seen[i] || !g.dark(x, y)) continue;
      Blob b{x, y, x, y, 0, 0, 0};
      double sx = 0, sy = 0;
      seen[i] = 1;
      stack.push_back({x, y});
      while (!stack.empty()) {
        const auto [px, py] = stack.back();
        stack.pop_back();
        ++b.n;
        sx += px;
        sy += py;
        b.x0 = std::min(b.x0, px);
        b.x1 = std::max(b.x1, px);
        b.y0 = std::min(b.y0, py);
        b.y1 = std::max(b.y1, py);
        const int nx[4] = {px + 1, px - 1, px, px}, ny[4] = {py, py, py + 1, py - 1};
        for (int k = 0; k < 4; ++k) {
          if (!g.dark(nx[k], ny[k])) continue;
          const size_t j = static_cast<size_t>(ny[k]) * static_cast<size_t>(g.w) + static_cast<size_t>(nx[k]);
          if (seen[j]) continue;
          seen[j] = 1;
          stack.push_back({nx[k], ny[k]});
        }
      }
      b.cx = sx / static_cast<double>(b.n);
      b.cy = sy / static_cast<double>(b.n);
      out.push_back(b);
    }
  }
  return out;
}

// The blobs of a page's board window whose box is w x h mm, within 0.06 mm, a pixel and a half
// (the label and the numbers of the scale bar lie outside the window).
inline std::vector<Blob> BlobsOfSize(const Grey& page, const std::vector<Blob>& all, double w, double h = 0) {
  if (h == 0) h = w;
  std::vector<Blob> out;
  for (const Blob& b : all) {
    if (b.cx < Px(kArtMargin + kArtBarLeft + 1) || b.cy < Px(kArtMargin + kArtLabelBand + 1) ||
        b.cy > page.h - Px(kArtMargin + kArtBarBottom + 1)) {
      continue;
    }
    if (std::fabs(Mm(b.bw()) - w) < 0.06 && std::fabs(Mm(b.bh()) - h) < 0.06) out.push_back(b);
  }
  return out;
}

// The copper of a scheme as the export builds it.
inline CamGeometry Geometry(const Scheme& s, const CamOptions& o = {}) { return BuildCamGeometry(s, o); }

}  // namespace artt
