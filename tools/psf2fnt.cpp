// psf2fnt: converts a gzipped PC screen font (PSF1 or PSF2, 8 pixels wide) into the program's
// bitmap fonts, glyphs in code page 866 order found through the font's Unicode table.
//
//   psf2fnt IN.psf.gz 16 fnt OUT   256 glyphs x 16 rows, one byte a row (bit 7 = leftmost pixel),
//                                  4096 bytes: the editor's text font
//   psf2fnt IN.psf.gz 8 inc OUT    256 glyphs x 8 rows as a C++ include defining
//                                  static const uint8_t kFont8x8[256][8]
//
// Every code point gets a glyph: one the font lacks is drawn here by hand (listed on stderr).
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "platform/runtime.h"

namespace {

struct Font {
  int glyphs = 0, height = 0, width = 0, bytesPerRow = 0;
  std::vector<uint8_t> bits;                 // glyphs * height * bytesPerRow
  std::map<uint32_t, int> unicode;           // code point -> glyph
};

bool ReadGz(const char* path, std::vector<uint8_t>& out) {
  gzFile f = gzopen(path, "rb");
  if (f == nullptr) return false;
  uint8_t buf[65536];
  for (;;) {
    const int n = gzread(f, buf, sizeof buf);
    if (n < 0) {
      gzclose(f);
      return false;
    }
    if (n == 0) break;
    out.insert(out.end(), buf, buf + n);
  }
  return gzclose(f) == Z_OK;
}

uint32_t Le32(const std::vector<uint8_t>& d, size_t at) {
  return static_cast<uint32_t>(d[at]) | static_cast<uint32_t>(d[at + 1]) << 8 |
         static_cast<uint32_t>(d[at + 2]) << 16 | static_cast<uint32_t>(d[at + 3]) << 24;
}

bool ParsePsf(const std::vector<uint8_t>& d, Font& f, std::string& err) {
  size_t table = 0;
  bool hasTable = false, psf2 = false;
  if (d.size() >= 4 && d[0] == 0x36 && d[1] == 0x04) {
    const uint8_t mode = d[2];
    f.glyphs = (mode & 1) ? 512 : 256;
    f.height = d[3];
    f.width = 8;
    f.bytesPerRow = 1;
    const size_t len = static_cast<size_t>(f.glyphs) * f.height;
    if (d.size() < 4 + len) return err = "truncated PSF1 font", false;
    f.bits.assign(d.begin() + 4, d.begin() + 4 + static_cast<long>(len));
    table = 4 + len;
    hasTable = (mode & 2) != 0;
  } else if (d.size() >= 32 && Le32(d, 0) == 0x864AB572u) {
    psf2 = true;
    const uint32_t hdr = Le32(d, 8), flags = Le32(d, 12), n = Le32(d, 16), charSize = Le32(d, 20);
    f.glyphs = static_cast<int>(n);
    f.height = static_cast<int>(Le32(d, 24));
    f.width = static_cast<int>(Le32(d, 28));
    f.bytesPerRow = (f.width + 7) / 8;
    if (n == 0 || n > 65536 || f.height <= 0 || f.height > 64 || f.width <= 0 ||
        charSize != static_cast<uint32_t>(f.bytesPerRow * f.height)) {
      return err = "unusual PSF2 header", false;
    }
    const size_t len = static_cast<size_t>(n) * charSize;
    if (hdr > d.size() || d.size() - hdr < len) return err = "truncated PSF2 font", false;
    f.bits.assign(d.begin() + hdr, d.begin() + static_cast<long>(hdr + len));
    table = hdr + len;
    hasTable = (flags & 1) != 0;
  } else {
    return err = "not a PSF font", false;
  }
  if (!hasTable) return err = "the font has no Unicode table", false;
  // The table: for each glyph its code points, then sequences (ignored), then a terminator.
  size_t p = table;
  for (int g = 0; g < f.glyphs && p < d.size(); ++g) {
    bool inSeq = false;
    if (!psf2) {
      while (p + 1 < d.size()) {
        const uint32_t u = d[p] | d[p + 1] << 8;
        p += 2;
        if (u == 0xFFFF) break;
        if (u == 0xFFFE) inSeq = true;
        else if (!inSeq) f.unicode.emplace(u, g);
      }
    } else {
      while (p < d.size()) {
        const uint8_t b = d[p];
        if (b == 0xFF) {
          ++p;
          break;
        }
        if (b == 0xFE) {
          inSeq = true;
          ++p;
          continue;
        }
        int n = b < 0x80 ? 0 : (b & 0xE0) == 0xC0 ? 1 : (b & 0xF0) == 0xE0 ? 2 : 3;
        uint32_t u = n == 0 ? b : n == 1 ? b & 0x1F : n == 2 ? b & 0x0F : b & 0x07;
        ++p;
        for (; n > 0 && p < d.size(); --n, ++p) u = u << 6 | (d[p] & 0x3F);
        if (!inSeq) f.unicode.emplace(u, g);
      }
    }
  }
  return true;
}

// ---- Glyphs drawn by hand, for code points the font lacks -------------------------------------
// Each is drawn on a 8 x 16 grid ('#' set) and cut down to 8 rows for the small font.
struct HandGlyph {
  uint8_t code;
  const char* rows[16];
};

const HandGlyph kHand[] = {
    {0x18, {"........", "........", "...#....", "..###...", ".#####..", "#######.", "...#....",
            "...#....", "...#....", "...#....", "...#....", "...#....", "...#....", "........",
            "........", "........"}},  // up arrow
    {0x19, {"........", "........", "...#....", "...#....", "...#....", "...#....", "...#....",
            "...#....", "...#....", "...#....", "#######.", ".#####..", "..###...", "...#....",
            "........", "........"}},  // down arrow
    {0x1A, {"........", "........", "........", "........", "........", ".....#..", ".....##.",
            "########", ".....##.", ".....#..", "........", "........", "........", "........",
            "........", "........"}},  // right arrow
    {0x1B, {"........", "........", "........", "........", "........", "..#.....", ".##.....",
            "########", ".##.....", "..#.....", "........", "........", "........", "........",
            "........", "........"}},  // left arrow
    {0x01, {"........", "........", ".######.", "#......#", "#.#..#.#", "#......#", "#......#",
            "#.####.#", "#..##..#", "#......#", "#......#", ".######.", "........", "........",
            "........", "........"}},  // white smiling face
    {0x02, {"........", "........", ".######.", "########", "##.##.##", "########", "########",
            "##....##", "###..###", "########", "########", ".######.", "........", "........",
            "........", "........"}},  // black smiling face
    {0x03, {"........", "........", "........", "........", ".##.##..", "#######.", "#######.",
            "#######.", "#######.", ".#####..", "..###...", "...#....", "........", "........",
            "........", "........"}},  // heart
    {0x04, {"........", "........", "........", "........", "...#....", "..###...", ".#####..",
            "#######.", ".#####..", "..###...", "...#....", "........", "........", "........",
            "........", "........"}},  // diamond
    {0x05, {"........", "........", "........", "...##...", "..####..", "..####..", "###..###",
            "###..###", "###..###", "...##...", "...##...", "..####..", "........", "........",
            "........", "........"}},  // club
    {0x06, {"........", "........", "........", "...##...", "..####..", ".######.", "########",
            "########", ".######.", "...##...", "...##...", "..####..", "........", "........",
            "........", "........"}},  // spade
    {0x07, {"........", "........", "........", "........", "........", "........", "...##...",
            "..####..", "..####..", "...##...", "........", "........", "........", "........",
            "........", "........"}},  // bullet
    {0x08, {"########", "########", "########", "########", "########", "########", "###..###",
            "##....##", "##....##", "###..###", "########", "########", "########", "########",
            "########", "########"}},  // inverse bullet
    {0x09, {"........", "........", "........", "........", "........", "..####..", ".##..##.",
            ".#....#.", ".#....#.", ".##..##.", "..####..", "........", "........", "........",
            "........", "........"}},  // white circle
    {0x0A, {"########", "########", "########", "########", "########", "##....##", "#..##..#",
            "#.####.#", "#.####.#", "#..##..#", "##....##", "########", "########", "########",
            "########", "########"}},  // inverse white circle
    {0x0B, {"........", "........", "...####.", ".....##.", "....#.#.", "...#..#.", ".####...",
            "##..##..", "##..##..", "##..##..", "##..##..", ".####...", "........", "........",
            "........", "........"}},  // male sign
    {0x0C, {"........", "........", "..####..", ".##..##.", ".##..##.", ".##..##.", ".##..##.",
            "..####..", "...##...", ".######.", "...##...", "...##...", "........", "........",
            "........", "........"}},  // female sign
    {0x0D, {"........", "........", "..######", "..##..##", "..######", "..##....", "..##....",
            "..##....", "..##....", ".###....", "####....", "###.....", "........", "........",
            "........", "........"}},  // eighth note
    {0x0E, {"........", "........", ".#######", ".##...##", ".#######", ".##...##", ".##...##",
            ".##...##", ".##...##", ".##..###", "###..###", "###..##.", "##......", "........",
            "........", "........"}},  // beamed notes
    {0x0F, {"........", "........", "........", "...##...", "...##...", "##.##.##", "..####..",
            "###..###", "..####..", "##.##.##", "...##...", "...##...", "........", "........",
            "........", "........"}},  // sun
    {0x10, {"........", "#.......", "##......", "###.....", "####....", "#####...", "#######.",
            "#####...", "####....", "###.....", "##......", "#.......", "........", "........",
            "........", "........"}},  // right-pointing pointer
    {0x11, {"........", "......#.", ".....##.", "....###.", "...####.", "..#####.", "#######.",
            "..#####.", "...####.", "....###.", ".....##.", "......#.", "........", "........",
            "........", "........"}},  // left-pointing pointer
    {0x12, {"........", "........", "...#....", "..###...", ".#####..", "...#....", "...#....",
            "...#....", "...#....", ".#####..", "..###...", "...#....", "........", "........",
            "........", "........"}},  // up-down arrow
    {0x13, {"........", "........", ".##..##.", ".##..##.", ".##..##.", ".##..##.", ".##..##.",
            ".##..##.", ".##..##.", "........", ".##..##.", ".##..##.", "........", "........",
            "........", "........"}},  // double exclamation mark
    {0x14, {"........", "........", ".#######", "##.##.##", "##.##.##", "##.##.##", ".####.##",
            "...##.##", "...##.##", "...##.##", "...##.##", "...##.##", "........", "........",
            "........", "........"}},  // pilcrow
    {0x15, {"........", ".#####..", "##...##.", ".##.....", "..###...", ".##.##..", "##...##.",
            "##...##.", ".##.##..", "..###...", "....##..", "##...##.", ".#####..", "........",
            "........", "........"}},  // section sign
    {0x16, {"........", "........", "........", "........", "........", "........", "........",
            "........", "#######.", "#######.", "#######.", "#######.", "........", "........",
            "........", "........"}},  // black rectangle
    {0x17, {"........", "........", "...#....", "..###...", ".#####..", "...#....", "...#....",
            "...#....", ".#####..", "..###...", "...#....", "#######.", "........", "........",
            "........", "........"}},  // up-down arrow with base
    {0x1C, {"........", "........", "........", "........", "........", "........", "##......",
            "##......", "##......", "#######.", "........", "........", "........", "........",
            "........", "........"}},  // right angle
    {0x1D, {"........", "........", "........", "........", "........", "..#..#..", ".##..##.",
            "########", ".##..##.", "..#..#..", "........", "........", "........", "........",
            "........", "........"}},  // left-right arrow
    {0x1E, {"........", "........", "........", "........", "...#....", "..###...", "..###...",
            ".#####..", ".#####..", "#######.", "#######.", "........", "........", "........",
            "........", "........"}},  // up-pointing triangle
    {0x1F, {"........", "........", "........", "........", "#######.", "#######.", ".#####..",
            ".#####..", "..###...", "..###...", "...#....", "........", "........", "........",
            "........", "........"}},  // down-pointing triangle
    {0x7F, {"........", "........", "........", "........", "...#....", "..###...", ".##.##..",
            "##...##.", "##...##.", "##...##.", "#######.", "........", "........", "........",
            "........", "........"}},  // house
};

// The arrows get their own small shapes: cut down from 16 rows they would turn stubby.
struct HandGlyph8 {
  uint8_t code;
  const char* rows[8];
};

const HandGlyph8 kHand8[] = {
    {0x18, {"...#....", "..###...", ".#####..", "...#....", "...#....", "...#....", "...#....",
            "........"}},
    {0x19, {"...#....", "...#....", "...#....", "...#....", ".#####..", "..###...", "...#....",
            "........"}},
    {0x1A, {"........", "....#...", "....##..", "#######.", "....##..", "....#...", "........",
            "........"}},
    {0x1B, {"........", "..#.....", ".##.....", "#######.", ".##.....", "..#.....", "........",
            "........"}},
};

// One drawn row as a font byte: '#' set, bit 7 the leftmost pixel.
uint8_t RowBits(const char* row) {
  uint8_t b = 0;
  for (int x = 0; x < 8; ++x) b |= row[x] == '#' ? 0x80 >> x : 0;
  return b;
}

void HandDraw(uint8_t code, int height, uint8_t* out) {
  if (height == 8) {
    for (const HandGlyph8& h : kHand8) {
      if (h.code != code) continue;
      for (int r = 0; r < 8; ++r) out[r] = RowBits(h.rows[r]);
      return;
    }
  }
  for (const HandGlyph& h : kHand) {
    if (h.code != code) continue;
    for (int r = 0; r < height; ++r) {
      // 8 rows from the 16: each small row takes the union of two.
      out[r] = height == 16 ? RowBits(h.rows[r])
                            : static_cast<uint8_t>(RowBits(h.rows[2 * r]) | RowBits(h.rows[2 * r + 1]));
    }
    return;
  }
  std::memset(out, 0, static_cast<size_t>(height));
}

bool HasHand(uint8_t code) {
  for (const HandGlyph& h : kHand) {
    if (h.code == code) return true;
  }
  return false;
}

// Checks that an arrow glyph points the way its code says (18h up, 19h down, 1Ah right, 1Bh
// left): the widest row (column) of the head lies on the side it points to.
bool ArrowPointsRight(uint8_t code, const uint8_t* g, int rows) {
  int rowCount[64] = {}, colCount[8] = {};
  int top = rows, bottom = -1, left = 8, right = -1;
  for (int r = 0; r < rows; ++r) {
    for (int x = 0; x < 8; ++x) {
      if ((g[r] & (0x80 >> x)) == 0) continue;
      ++rowCount[r], ++colCount[x];
      top = r < top ? r : top, bottom = r > bottom ? r : bottom;
      left = x < left ? x : left, right = x > right ? x : right;
    }
  }
  if (bottom < 0) return false;
  int widestRow = top, tallestCol = left;
  for (int r = top; r <= bottom; ++r) widestRow = rowCount[r] > rowCount[widestRow] ? r : widestRow;
  for (int x = left; x <= right; ++x) tallestCol = colCount[x] > colCount[tallestCol] ? x : tallestCol;
  switch (code) {
    case 0x18: return 2 * widestRow < top + bottom && bottom - top > right - left;
    case 0x19: return 2 * widestRow > top + bottom && bottom - top > right - left;
    case 0x1A: return 2 * tallestCol > left + right && right - left > bottom - top;
    case 0x1B: return 2 * tallestCol < left + right && right - left > bottom - top;
    default: return true;
  }
}

// Substitutes for code points that fonts often spell differently.
uint32_t Alternative(uint32_t u) {
  switch (u) {
    case 0x2219: return 0x00B7;  // bullet operator -> middle dot
    case 0x00B7: return 0x2219;
    case 0x25AC: return 0x25AE;
    case 0x25BA: return 0x25B6;  // pointers -> triangles
    case 0x25C4: return 0x25C0;
    case 0x2302: return 0x0394;
    default: return 0;
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: psf2fnt IN.psf.gz ROWS fnt|inc OUT\n");
    return 2;
  }
  const int rows = std::atoi(argv[2]);
  const std::string kind = argv[3];
  if ((rows != 8 && rows != 16) || (kind != "fnt" && kind != "inc")) {
    std::fprintf(stderr, "psf2fnt: ROWS must be 8 or 16, the kind fnt or inc\n");
    return 2;
  }
  std::vector<uint8_t> data;
  if (!ReadGz(argv[1], data)) {
    std::fprintf(stderr, "psf2fnt: cannot read %s\n", argv[1]);
    return 1;
  }
  Font f;
  std::string err;
  if (!ParsePsf(data, f, err)) {
    std::fprintf(stderr, "psf2fnt: %s: %s\n", argv[1], err.c_str());
    return 1;
  }
  if (f.width != 8 || f.height != rows) {
    std::fprintf(stderr, "psf2fnt: %s is %dx%d, not 8x%d\n", argv[1], f.width, f.height, rows);
    return 1;
  }
  std::vector<uint8_t> out(256 * static_cast<size_t>(rows), 0);
  std::string hand;
  for (int c = 0; c < 256; ++c) {
    uint8_t* g = out.data() + static_cast<size_t>(c) * rows;
    const uint32_t u = Cp866ToUnicode(static_cast<uint8_t>(c));
    if (c == 0) continue;  // the blank of code 0
    auto it = f.unicode.find(u);
    if (it == f.unicode.end() && Alternative(u) != 0) it = f.unicode.find(Alternative(u));
    // The arrows must point the right way: a font's arrow that does not is replaced.
    const bool badArrow =
        it != f.unicode.end() && c >= 0x18 && c <= 0x1B &&
        !ArrowPointsRight(static_cast<uint8_t>(c),
                          f.bits.data() + static_cast<size_t>(it->second) * rows, rows);
    if (badArrow || it == f.unicode.end()) {
      if (!HasHand(static_cast<uint8_t>(c)) && u != 0x00A0 && u != 0x0020) {
        std::fprintf(stderr, "psf2fnt: no glyph for %02Xh (U+%04X) and none drawn\n", c, u);
        return 1;
      }
      HandDraw(static_cast<uint8_t>(c), rows, g);
      char buf[16];
      std::snprintf(buf, sizeof buf, " %02Xh", c);
      hand += buf;
      continue;
    }
    std::memcpy(g, f.bits.data() + static_cast<size_t>(it->second) * rows, static_cast<size_t>(rows));
  }
  if (!hand.empty()) std::fprintf(stderr, "psf2fnt: %s: drawn by hand:%s\n", argv[4], hand.c_str());

  FILE* o = std::fopen(argv[4], "wb");
  if (o == nullptr) {
    std::fprintf(stderr, "psf2fnt: cannot write %s\n", argv[4]);
    return 1;
  }
  bool ok = true;
  if (kind == "fnt") {
    ok = std::fwrite(out.data(), 1, out.size(), o) == out.size();
  } else {
    std::fprintf(o, "// Generated by psf2fnt from %s: do not edit.\n",
                 std::strrchr(argv[1], '/') != nullptr ? std::strrchr(argv[1], '/') + 1 : argv[1]);
    std::fprintf(o, "static const uint8_t kFont%dx%d[256][%d] = {\n", 8, rows, rows);
    for (int c = 0; c < 256; ++c) {
      std::fprintf(o, "    {");
      for (int r = 0; r < rows; ++r) {
        std::fprintf(o, "0x%02X%s", out[static_cast<size_t>(c) * rows + r], r + 1 < rows ? ", " : "");
      }
      std::fprintf(o, "},  // %02Xh\n", c);
    }
    std::fprintf(o, "};\n");
  }
  if (std::fclose(o) != 0) ok = false;
  if (!ok) {
    std::fprintf(stderr, "psf2fnt: cannot write %s\n", argv[4]);
    std::remove(argv[4]);
    return 1;
  }
  return 0;
}
