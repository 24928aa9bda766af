// The 8 x 16 bitmap-font text with its colour escape, multi-line labels, number output and the
// program's one number format ValToStr; MessageOut in the graphics library's own font.
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/graph.h"
#include "platform/runtime.h"
#include "quarlin/quarlin.h"

// Draws bitmap-font text byte by byte at a pen position kept in `ql`, and formats numbers for
// display. Text with backslash line breaks is split, each line is placed at its start, and its
// bytes then go one at a time to `charout`, which moves the pen. The pen, the half-read colour
// escape and the message mode persist between calls, so output can continue where the last string
// stopped. In message mode the given x is the middle of a line instead of its left edge.
void SetMessageMode(bool on) { ql.MessageMode = on; }

// Byte 0x08 moves the pen back one cell without erasing, so the next glyph overwrites the last
// one. 0xFF is a prefix: the byte after it is a colour digit counted down from the top colour, so
// '4' selects GetMaxColor() - 4. That colour stays set after the string ends.
void charout(uint8_t c) {
  if (c == 0x08) {
    ql.XCoordIntroFont = ToWord(static_cast<long>(ql.XCoordIntroFont) - 8);
  } else if (ql.cl) {
    ql.cl = false;
    SetColor(GetMaxColor() + 48 - c);
  } else if (c == 0xFF) {
    ql.cl = true;
  } else if (static_cast<long>(ql.XCoordIntroFont) + XSizeIntroFont <= 32767 &&
             static_cast<long>(ql.YCoordIntroFont) + YSizeIntroFont <= 32767) {
    // The cell as one image block: the same pixels, each set once, as PutPixel would set them.
    constexpr int w = XSizeIntroFont + 1, h = YSizeIntroFont + 1;
    static_assert(w == 8, "a glyph row is one byte");
    static const auto spread = [] {  // glyph row bits -> 8 bytes of 0xFF or 0, leftmost first
      std::array<std::array<uint8_t, 8>, 256> t{};
      for (int b = 0; b < 256; ++b)
        for (int k = 0; k < 8; ++k) t[static_cast<size_t>(b)][static_cast<size_t>(k)] = (b >> (7 - k)) & 1 ? 0xFF : 0;
      return t;
    }();
    uint8_t img[4 + w * h] = {w, 0, h, 0};
    const auto fg = static_cast<uint8_t>(GetColor() & GetMaxColor());
    for (int r = 0; r < h; ++r) {
      const auto& row = spread[ql.FontArray[c][r]];
      // A clear bit gives 0, so the cell's background is painted black and old text needs no
      // erasing first.
      for (int k = 0; k < w; ++k) img[4 + r * w + k] = row[static_cast<size_t>(k)] & fg;
    }
    PutImage(ql.XCoordIntroFont, ql.YCoordIntroFont, img, CopyPut);
    ql.XCoordIntroFont = ToWord(static_cast<long>(ql.XCoordIntroFont) + 8);
  } else {  // a cell at the edge of the 16-bit range: the range check ends the program there
    const int fg = GetColor();
    const long x0 = ql.XCoordIntroFont, y0 = ql.YCoordIntroFont;
    for (int r = 0; r <= YSizeIntroFont; ++r) {
      const uint8_t bits = ql.FontArray[c][r];
      const int y = ToInt(y0 + r);
      for (int k = XSizeIntroFont; k >= 0; --k) {
        PutPixel(ToInt(x0 + k), y, (bits >> (7 - k)) & 1 ? fg : 0);
      }
    }
    ql.XCoordIntroFont = ToWord(x0 + 8);
  }
}

void TextOutIntroFont(const std::string& t) {
  for (const char ch : t) charout(static_cast<uint8_t>(ch));
}

void TextOutIntroFontXY(int16_t x, int16_t y, const std::string& t) {
  long xx = x;
  if (ql.MessageMode) {
    long visible = static_cast<long>(t.size());
    // An escape takes two bytes but no cell, so it must not shift the centring: 0xFF, '4', 'A',
    // 'B' counts as 2 cells, and x = 100 starts at 92.
    for (const char ch : t) {
      if (static_cast<uint8_t>(ch) == 0xFF) visible -= 2;
    }
    xx = ToInt(xx - 8 * visible / 2);
  }
  if (xx < 0) xx = 5;
  ql.XCoordIntroFont = ToWord(xx);
  ql.YCoordIntroFont = ToWord(y);
  TextOutIntroFont(t);
}

void TextOutIntroFontXYPS(int16_t x1, int16_t x2, int16_t y1, const std::string& text) {
  std::string rest = text;
  long y = y1;
  auto line = [&](const std::string& s) {
    if (ql.MessageMode) {
      TextOutIntroFontXY(ToInt(x1 + (static_cast<long>(x2) - x1) / 2), ToInt(y + 2), s);
    } else {
      TextOutIntroFontXY(x1, ToInt(y), s);
    }
  };
  for (size_t p = rest.find('\\'); p != std::string::npos; p = rest.find('\\')) {
    line(rest.substr(0, p));
    rest.erase(0, p + 1);
    // One less than the glyph height, so each line covers the last pixel row of the line above.
    y = ToInt(y + 15);
  }
  line(rest);
}

namespace {

// v in 15 significant digits, rounded once: d[0] is d1, d[14] is d15; e the decimal exponent.
struct Sci {
  char d[15];
  int e;
};

Sci Digits(double v) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.14e", std::fabs(v));  // d.dddddddddddddde+XX
  Sci s{};
  s.d[0] = buf[0];
  std::memcpy(s.d + 1, buf + 2, 14);
  s.e = std::atoi(buf + 17);
  if (s.d[0] == '0') s.e = 0;
  return s;
}

// The 23-character scientific text: sign or blank, d1, ".", d2..d15, "E", sign, 4 digits.
std::string SciText(double v, const Sci& s) {
  std::string t(1, v < 0 ? '-' : ' ');
  t += s.d[0];
  t += '.';
  t.append(s.d + 1, 14);
  char ex[16];
  std::snprintf(ex, sizeof ex, "E%c%04d", s.e < 0 ? '-' : '+', std::abs(s.e));
  return t + ex;
}

}  // namespace

// Writes the value in at most n characters, fixed notation first, then exponent form. Surplus
// digits are cut, not rounded: 2/3 with n = 4 gives "0.66".
std::string ValToStr(float value, uint8_t n) {
  double v = value;
  if (std::fabs(v) < 1E-153) v = 0;
  // The message does not begin with ':', so addlog ends the program here and `Digits` never sees
  // an infinity or NaN.
  if (!std::isfinite(v)) addlog(Tr("ValToStr: передано не цифровое значение. "), 250);
  const Sci s = Digits(v);
  // Digit i (1-based) of the significand; past the fifteenth there are only zeros.
  auto digit = [&](long i) { return i <= 15 ? s.d[i - 1] : '0'; };
  const long e = s.e;
  std::string t = v < 0 ? "-" : "";
  // The least width in fixed notation, up to the units digit or the first nonzero decimal: -0.05
  // has e = -2 and needs 1 + 2 + 2 = 5.
  const long w = e >= 0 ? static_cast<long>(t.size()) + 1 + e : static_cast<long>(t.size()) + 2 - e;
  if (e < 0) t += "0.";
  if (w <= n) {
    long next = 1;
    if (e < 0) {
      t.append(static_cast<size_t>(-e - 1), '0');
      const long more = n - static_cast<long>(t.size()) - 1;
      t += digit(next++);
      for (long i = 0; i < more; ++i) t += digit(next++);
    } else {
      for (long i = 0; i <= e; ++i) t += digit(next++);
      // A point is added only if a digit can follow it: 50 gives "50.0" for n = 4 but "50" for n =
      // 3.
      if (static_cast<long>(t.size()) + 1 < n) {
        const long more = n - static_cast<long>(t.size()) - 1;
        t += '.';
        for (long i = 0; i < more; ++i) t += digit(next++);
      }
    }
    return t;
  }
  std::string mant(1, digit(1));
  const std::string ex = "e" + std::to_string(e);
  t = (v < 0 ? "-" : "") + mant + ex;
  if (static_cast<long>(t.size()) > n) {
    addlog(Tr("ValToStr: невозможно представить в строковом виде (") + "\"" + SciText(v, s) +
               "\"). ",
           251);
  }
  // Spare room goes to the mantissa: 1234567 with n = 6 starts as "1e6" and becomes "1.23e6".
  if (static_cast<long>(t.size()) + 1 < n) {
    const long more = n - static_cast<long>(t.size()) - 1;
    mant += '.';
    for (long i = 0; i < more; ++i) mant += digit(2 + i);
    t = (v < 0 ? "-" : "") + mant + ex;
  }
  return t;
}

// cif is the number of decimals, except that 42 selects scientific notation. The number is drawn
// with a blank on both sides; `DigitalTime` steps back over the trailing one to put its colon
// there.
void ValueOutIntroFont(float v, uint8_t cif) {
  char buf[64];
  if (cif == 42) {
    std::snprintf(buf, sizeof buf, "%40.14E", static_cast<double>(v));
  } else {
    std::snprintf(buf, sizeof buf, "%40.*f", static_cast<int>(cif), static_cast<double>(v));
  }
  std::string s(buf);
  const size_t from = s.find_first_not_of(' ');
  s = from == std::string::npos ? std::string() : s.substr(from);
  s = s.substr(0, s.find(' '));
  TextOutIntroFont(" " + s + " ");
}

void MessageOut(int16_t x, int16_t y, const std::string& s) {
  SetFillStyle(SolidFill, 0);
  const int w = TextWidth(s), h = TextHeight(s);
  // Blacks out the old text first. `StatusMemory` hides the cursor over this same box, so the two
  // must change together.
  Bar(x - w / 2, y, x + w / 2, y + h);
  SetTextJustify(CenterText, TopText);
  SetColor(GetMaxColor() - 5);
  OutTextXY(x, y, s);
}
