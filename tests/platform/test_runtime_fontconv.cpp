// The font converter: glyphs found through the font's Unicode table in code page 866 order,
// missing ones drawn by hand, arrows that point the right way; and the fonts the build made.
#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/runtime.h"
#include "tests/common/scratch_dir.h"

namespace fs = std::filesystem;

namespace {

using Glyph = std::vector<uint8_t>;

std::string Slurp(const std::string& p) {
  std::ifstream f(p, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

// Which way an arrow points: 'u', 'd', 'l', 'r' by where its widest row or column lies.
char Points(const uint8_t* g, int rows) {
  int top = rows, bottom = -1, left = 8, right = -1, rowN[32] = {}, colN[8] = {};
  for (int r = 0; r < rows; ++r) {
    for (int x = 0; x < 8; ++x) {
      if ((g[r] & (0x80 >> x)) == 0) continue;
      ++rowN[r], ++colN[x];
      top = std::min(top, r), bottom = std::max(bottom, r);
      left = std::min(left, x), right = std::max(right, x);
    }
  }
  if (bottom < 0) return '?';
  int wr = top, wc = left;
  for (int r = top; r <= bottom; ++r) wr = rowN[r] > rowN[wr] ? r : wr;
  for (int x = left; x <= right; ++x) wc = colN[x] > colN[wc] ? x : wc;
  if (bottom - top > right - left) return 2 * wr < top + bottom ? 'u' : 'd';
  return 2 * wc < left + right ? 'l' : 'r';
}

const Glyph kDownArrow = {0x00, 0x00, 0x18, 0x18, 0x18, 0x18, 0x18, 0x18,
                          0x18, 0x7E, 0x3C, 0x18, 0x00, 0x00, 0x00, 0x00};

class FontConv : public ::testing::Test {
 protected:
  kit::ScratchDir scratch{"font"};
  const std::string dir = scratch.path().string();

  // A PSF2 font of 8 x rows glyphs: glyph i has the code point of code page 866 byte i, except
  // the pictographs (none) and what `skip` names; the up arrow's code point is given to a glyph
  // that points down. Rows of glyph i: (i + 7r) & 255.
  std::string MakeFont(int rows, const std::vector<int>& skip) {
    std::string body;
    auto le32 = [&body](uint32_t v) {
      for (int k = 0; k < 4; ++k) body += static_cast<char>(v >> (8 * k));
    };
    le32(0x864AB572u), le32(0), le32(32), le32(1), le32(257), le32(static_cast<uint32_t>(rows));
    le32(static_cast<uint32_t>(rows)), le32(8);
    for (int i = 0; i < 256; ++i) {
      for (int r = 0; r < rows; ++r) body += static_cast<char>((i + 7 * r) & 0xFF);
    }
    for (int r = 0; r < rows; ++r) body += static_cast<char>(kDownArrow[static_cast<size_t>(r * 16 / rows)]);
    auto utf8 = [&body](uint32_t u) {
      if (u < 0x80) {
        body += static_cast<char>(u);
      } else if (u < 0x800) {
        body += static_cast<char>(0xC0 | (u >> 6)), body += static_cast<char>(0x80 | (u & 0x3F));
      } else {
        body += static_cast<char>(0xE0 | (u >> 12));
        body += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
        body += static_cast<char>(0x80 | (u & 0x3F));
      }
    };
    for (int i = 0; i < 256; ++i) {
      const bool pict = (i >= 1 && i < 0x20) || i == 0x7F;
      bool skipped = false;
      for (int s : skip) skipped = skipped || s == i;
      if (!pict && !skipped) utf8(Cp866ToUnicode(static_cast<uint8_t>(i)));
      if (i == 0x41) body += "\xFE\x41\xCC\x81";  // a sequence (A with acute): ignored
      body += '\xFF';
    }
    utf8(0x2191);  // glyph 256: claims to be the up arrow
    body += '\xFF';
    const std::string path = dir + "/f.psf.gz";
    gzFile z = gzopen(path.c_str(), "wb");
    gzwrite(z, body.data(), static_cast<unsigned>(body.size()));
    gzclose(z);
    return path;
  }
  int Run(const std::string& args) {
    const std::string cmd = std::string(KELMO_BINARY_DIR) + "/tools/psf2fnt " + args + " 2>" +
                            dir + "/err.txt";
    const int st = std::system(cmd.c_str());
    return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  }
};

}  // namespace

TEST_F(FontConv, PlacesGlyphsByUnicodeAndDrawsTheMissing) {
  const std::string in = MakeFont(16, {});
  ASSERT_EQ(Run(in + " 16 fnt " + dir + "/out.fnt"), 0) << Slurp(dir + "/err.txt");
  const std::string out = Slurp(dir + "/out.fnt");
  ASSERT_EQ(out.size(), 4096u);
  auto glyph = [&out](int c) { return reinterpret_cast<const uint8_t*>(out.data()) + c * 16; };
  for (int c : {0x20, 0x41, 0x80, 0xAF, 0xB0, 0xDF, 0xE0, 0xF1, 0xFF}) {
    for (int r = 0; r < 16; ++r) ASSERT_EQ(glyph(c)[r], (c + 7 * r) & 0xFF) << c << " " << r;
  }
  const char arrows[] = {'u', 'd', 'r', 'l'};
  for (int c = 0x18; c <= 0x1B; ++c) EXPECT_EQ(Points(glyph(c), 16), arrows[c - 0x18]) << c;
  for (int c = 1; c < 0x20; ++c) {
    int ink = 0;
    for (int r = 0; r < 16; ++r) ink |= glyph(c)[r];
    EXPECT_NE(ink, 0) << "pictograph " << c << " drawn";
  }
  const std::string err = Slurp(dir + "/err.txt");
  EXPECT_NE(err.find("drawn by hand: 01h 02h"), std::string::npos) << err;
  EXPECT_NE(err.find(" 18h"), std::string::npos) << "the font's up arrow points down";
  EXPECT_NE(err.find(" 7Fh"), std::string::npos) << err;
}

TEST_F(FontConv, SmallFontAsIncludeAndRefusals) {
  const std::string in = MakeFont(8, {});
  ASSERT_EQ(Run(in + " 8 inc " + dir + "/font.inc"), 0) << Slurp(dir + "/err.txt");
  const std::string inc = Slurp(dir + "/font.inc");
  EXPECT_NE(inc.find("static const uint8_t kFont8x8[256][8] = {"), std::string::npos);
  // Every glyph is a line "    {0x.., ...},  // NNh".
  std::vector<Glyph> glyphs;
  std::istringstream lines(inc);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("    {0x", 0) != 0) continue;
    Glyph g;
    for (size_t p = line.find("0x"); p != std::string::npos && g.size() < 9; p = line.find("0x", p + 2)) {
      g.push_back(static_cast<uint8_t>(std::stoi(line.substr(p + 2, 2), nullptr, 16)));
    }
    EXPECT_EQ(g.size(), 8u) << line;
    glyphs.push_back(g);
  }
  ASSERT_EQ(glyphs.size(), 256u);
  EXPECT_EQ(glyphs[0x80][3], (0x80 + 21) & 0xFF);
  const char arrows[] = {'u', 'd', 'r', 'l'};
  for (int c = 0x18; c <= 0x1B; ++c) EXPECT_EQ(Points(glyphs[static_cast<size_t>(c)].data(), 8), arrows[c - 0x18]) << c;

  // A font without a Cyrillic letter, a font of the wrong height, no font at all.
  EXPECT_EQ(Run(MakeFont(16, {0x90}) + " 16 fnt " + dir + "/x.fnt"), 1);
  EXPECT_NE(Slurp(dir + "/err.txt").find("90h"), std::string::npos);
  EXPECT_FALSE(fs::exists(dir + "/x.fnt"));
  EXPECT_EQ(Run(in + " 16 fnt " + dir + "/x.fnt"), 1);
  EXPECT_EQ(Run(dir + "/none.psf.gz 16 fnt " + dir + "/x.fnt"), 1);
}

TEST(BuiltFonts, TextFontHasEveryGlyphTheProgramNeeds) {
  const std::string fnt = Slurp(std::string(KELMO_DATADIR) + "/cours16.fnt");
  ASSERT_EQ(fnt.size(), 4096u);
  auto glyph = [&fnt](int c) { return reinterpret_cast<const uint8_t*>(fnt.data()) + c * 16; };
  const char arrows[] = {'u', 'd', 'r', 'l'};
  for (int c = 0x18; c <= 0x1B; ++c) EXPECT_EQ(Points(glyph(c), 16), arrows[c - 0x18]) << c;
  for (int c = 1; c < 256; ++c) {
    if (c == 0x20 || c == 0xFF) continue;
    int ink = 0;
    for (int r = 0; r < 16; ++r) ink |= glyph(c)[r];
    EXPECT_NE(ink, 0) << std::hex << c;
  }
  EXPECT_TRUE(fs::exists(std::string(KELMO_BINARY_DIR) + "/gen/font8x8.inc"));
}
