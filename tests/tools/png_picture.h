#pragma once
// Reading a PNG file back in the tests of the raster job and its converter.
#include <png.h>

#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace pngtest {

// A PNG file as stored: its header fields, its resolution and its rows of packed samples.
struct Picture {
  png_uint_32 w = 0, h = 0;
  int depth = 0, colorType = 0;
  png_uint_32 resX = 0, resY = 0;
  int unit = -1;
  std::vector<std::vector<uint8_t>> rows;  // packed, as stored
  bool black(png_uint_32 x, png_uint_32 y) const { return !((rows[y][x / 8] >> (7 - x % 8)) & 1); }
};

// Reads `path` into `pic`; false when it is missing or not a PNG.
inline bool ReadPicture(const std::string& path, Picture& pic) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return false;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(f);
    return false;
  }
  png_init_io(png, f);
  png_read_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
  int interlace, comp, filter;
  png_get_IHDR(png, info, &pic.w, &pic.h, &pic.depth, &pic.colorType, &interlace, &comp, &filter);
  png_get_pHYs(png, info, &pic.resX, &pic.resY, &pic.unit);
  png_bytepp rows = png_get_rows(png, info);
  const size_t stride = png_get_rowbytes(png, info);
  for (png_uint_32 y = 0; y < pic.h; ++y) pic.rows.emplace_back(rows[y], rows[y] + stride);
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(f);
  return true;
}

}  // namespace pngtest
