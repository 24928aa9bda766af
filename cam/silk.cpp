// The silkscreen: the detail frames with every part that would come within the silk clearance of
// a mask opening (or past the outline) taken out, and each detail's reference written beside its
// frame in a stroke font, where it stays clear of every mask opening and inside the outline.
#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "cam/cam.h"

namespace {

// A stroke font on a grid 4 wide and 6 high (the capital height): each glyph is polylines of
// grid points "xy", separated by '|'; a polyline of one point is a dot.
struct Glyph {
  char ch;
  const char* strokes;
};
const Glyph kFont[] = {
    {'0', "10 30 41 45 36 16 05 01 10|01 45"},
    {'1', "15 26 20|10 30"},
    {'2', "05 16 36 45 44 00 40"},
    {'3', "05 16 36 45 44 33 13|33 42 41 30 10 01"},
    {'4', "30 36 02 42"},
    {'5', "46 06 04 34 43 41 30 10 01"},
    {'6', "45 36 16 05 01 10 30 41 42 33 03"},
    {'7', "06 46 10"},
    {'8', "13 04 05 16 36 45 44 33 13 02 01 10 30 41 42 33"},
    {'9', "01 10 30 41 45 36 16 05 04 13 43"},
    {'A', "00 04 26 44 40|02 42"},
    {'B', "00 06 36 45 44 33 03|33 42 41 30 00"},
    {'C', "45 36 16 05 01 10 30 41"},
    {'D', "00 06 26 44 42 20 00"},
    {'E', "40 00 06 46|03 33"},
    {'F', "00 06 46|03 33"},
    {'G', "45 36 16 05 01 10 30 41 43 23"},
    {'H', "00 06|40 46|03 43"},
    {'I', "10 30|20 26|16 36"},
    {'J', "16 46 41 30 10 01"},
    {'K', "00 06|46 02|13 40"},
    {'L', "06 00 40"},
    {'M', "00 06 23 46 40"},
    {'N', "00 06 40 46"},
    {'O', "10 30 41 45 36 16 05 01 10"},
    {'P', "00 06 36 45 44 33 03"},
    {'Q', "10 30 41 45 36 16 05 01 10|22 40"},
    {'R', "00 06 36 45 44 33 03|23 40"},
    {'S', "45 36 16 05 04 13 33 42 41 30 10 01"},
    {'T', "06 46|26 20"},
    {'U', "06 01 10 30 41 46"},
    {'V', "06 20 46"},
    {'W', "06 10 23 30 46"},
    {'X', "00 46|06 40"},
    {'Y', "06 23 46|23 20"},
    {'Z', "06 46 00 40"},
    {'-', "03 43"},
    {'_', "00 40"},
    {'.', "20"},
    {',', "21 10"},
    {':', "21|25"},
    {'/', "00 46"},
    {'+', "03 43|21 25"},
    {'(', "36 24 22 30"},
    {')', "16 24 22 10"},
    {'?', "05 16 36 45 44 23 22|20"},
};
constexpr double kTextHeight = 1.0;          // capital height, mm
constexpr double kUnit = kTextHeight / 6;    // one grid step
constexpr double kAdvance = 6 * kUnit;       // from one glyph to the next
constexpr double kTextGap = 0.3;             // between a frame's line and its text, mm

const char* StrokesOf(char ch) {
  if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
  for (const Glyph& g : kFont)
    if (g.ch == ch) return g.strokes;
  return StrokesOf('?');
}

double TextWidth(const std::string& t) { return t.empty() ? 0 : (static_cast<double>(t.size()) - 1) * kAdvance + 4 * kUnit; }

// The strokes of text t with its lower left corner at o.
void Text(const std::string& t, CamPoint o, std::vector<CamStroke>& out) {
  for (size_t i = 0; i < t.size(); ++i) {
    const double x0 = o.x + static_cast<double>(i) * kAdvance;
    const char* p = StrokesOf(t[i]);
    std::vector<CamPoint> line;
    auto flush = [&] {
      if (line.size() == 1) out.push_back({line[0], line[0]});
      for (size_t k = 1; k < line.size(); ++k) out.push_back({line[k - 1], line[k]});
      line.clear();
    };
    for (; *p != '\0'; ++p) {
      if (*p == '|') flush();
      if (*p >= '0' && *p <= '9' && p[1] >= '0' && p[1] <= '9') {
        line.push_back({x0 + (p[0] - '0') * kUnit, o.y + (p[1] - '0') * kUnit});
        ++p;
      }
    }
    flush();
  }
}

// A mask opening as the silk must keep away from it: its centre, its half size grown by the
// clearance and half the silk line, and whether it is round.
struct Keep {
  CamPoint c;
  double r;
  bool round;
};

// Removes from the parameter range [0, 1] of segment a-b the part within k.
void Cut(CamPoint a, CamPoint b, const Keep& k, std::vector<std::pair<double, double>>& keep) {
  const double dx = b.x - a.x, dy = b.y - a.y;
  double lo = 0, hi = 1;
  if (k.round) {
    // |a + t d - c|^2 < r^2
    const double fx = a.x - k.c.x, fy = a.y - k.c.y;
    const double A = dx * dx + dy * dy, B = 2 * (fx * dx + fy * dy), C = fx * fx + fy * fy - k.r * k.r;
    if (A < 1e-18) {
      if (C < 0) keep.clear();
      return;
    }
    const double disc = B * B - 4 * A * C;
    if (disc <= 0) return;
    const double s = std::sqrt(disc);
    lo = (-B - s) / (2 * A), hi = (-B + s) / (2 * A);
  } else {
    // Inside the square |x - cx| < r, |y - cy| < r (the corners taken square: a little more).
    auto slab = [&](double p, double d, double c) {
      if (std::fabs(d) < 1e-18) {
        if (std::fabs(p - c) >= k.r) hi = -1;
        return;
      }
      double t1 = (c - k.r - p) / d, t2 = (c + k.r - p) / d;
      if (t1 > t2) std::swap(t1, t2);
      lo = std::max(lo, t1), hi = std::min(hi, t2);
    };
    lo = -1e300, hi = 1e300;
    slab(a.x, dx, k.c.x);
    slab(a.y, dy, k.c.y);
  }
  if (hi <= lo) return;
  std::vector<std::pair<double, double>> out;
  for (const auto& [s, e] : keep) {
    if (hi <= s || lo >= e) {
      out.push_back({s, e});
      continue;
    }
    if (lo > s) out.push_back({s, lo});
    if (hi < e) out.push_back({hi, e});
  }
  keep = std::move(out);
}

// The mask openings in order of x, so that those near a box are found by bisection.
struct Keeps {
  std::vector<Keep> byX;
  double most = 0;  // the largest r
  // The range of openings whose x lies within reach of [x1, x2].
  std::pair<size_t, size_t> Near(double x1, double x2) const {
    auto lo = std::lower_bound(byX.begin(), byX.end(), x1 - most, [](const Keep& k, double x) { return k.c.x < x; });
    auto hi = std::upper_bound(lo, byX.end(), x2 + most, [](double x, const Keep& k) { return x < k.c.x; });
    return {static_cast<size_t>(lo - byX.begin()), static_cast<size_t>(hi - byX.begin())};
  }
};

bool BoxClear(double x1, double y1, double x2, double y2, const Keeps& keeps) {
  const auto [from, to] = keeps.Near(x1, x2);
  for (size_t i = from; i < to; ++i) {
    const Keep& k = keeps.byX[i];
    if (k.c.x + k.r > x1 && k.c.x - k.r < x2 && k.c.y + k.r > y1 && k.c.y - k.r < y2) return false;
  }
  return true;
}

}  // namespace

std::string CamReference(const Scheme& s, int det) {
  const std::string rem = s.det[det].rem.str();
  // Code page 866's Cyrillic letters, transliterated: references are written in Latin letters.
  static const char* const kUpper[32] = {"A", "B", "V", "G", "D", "E", "ZH", "Z", "I", "J", "K",
                                         "L", "M", "N", "O", "P", "R", "S", "T", "U", "F", "H",
                                         "C", "CH", "SH", "SCH", "", "Y", "", "E", "YU", "YA"};
  std::string r;
  size_t i = 0;
  while (i < rem.size() && rem[i] == ' ') ++i;
  for (; i < rem.size() && rem[i] != ' '; ++i) {
    const unsigned char ch = static_cast<unsigned char>(rem[i]);
    if (ch >= 0x21 && ch < 0x7F && ch != ',' && ch != '*' && ch != '%') {
      r += static_cast<char>(ch);
    } else if (ch >= 0x80 && ch <= 0x9F) {
      r += kUpper[ch - 0x80];
    } else if (ch >= 0xA0 && ch <= 0xAF) {
      r += kUpper[ch - 0xA0];
    } else if (ch >= 0xE0 && ch <= 0xEF) {
      r += kUpper[ch - 0xE0 + 16];
    } else if (ch == 0xF0 || ch == 0xF1) {
      r += "E";
    } else {
      r += '_';
    }
  }
  return r;
}

void BuildCamSilk(const Scheme& s, const CamOptions& o, CamGeometry& g) {
  const double half = CamSilkLine(o) / 2;
  Keeps keeps;
  for (const CamFlash& f : g.side[o.top].flashes)
    if (f.throughHole) {
      keeps.byX.push_back({f.at, f.size / 2 + o.maskMargin + o.silkClearance + half, f.shape == CamShape::Round});
      keeps.most = std::max(keeps.most, keeps.byX.back().r);
    }
  std::sort(keeps.byX.begin(), keeps.byX.end(), [](const Keep& a, const Keep& b) { return a.c.x < b.c.x; });
  const CamBox in = {g.outline.x1 + half, g.outline.y1 + half, g.outline.x2 - half, g.outline.y2 - half};
  auto add = [&](CamPoint a, CamPoint b) {
    std::vector<std::pair<double, double>> keep = {{0, 1}};
    // The outline: what lies past it is cut as the complement of the board's box.
    {
      double lo = 0, hi = 1;
      const double d[2] = {b.x - a.x, b.y - a.y}, p[2] = {a.x, a.y}, l[2] = {in.x1, in.y1}, h[2] = {in.x2, in.y2};
      for (int k = 0; k < 2; ++k) {
        if (std::fabs(d[k]) < 1e-18) {
          if (p[k] < l[k] || p[k] > h[k]) hi = -1;
          continue;
        }
        double t1 = (l[k] - p[k]) / d[k], t2 = (h[k] - p[k]) / d[k];
        if (t1 > t2) std::swap(t1, t2);
        lo = std::max(lo, t1), hi = std::min(hi, t2);
      }
      if (hi < lo) return;
      keep = {{lo, hi}};
    }
    const double bx1 = std::min(a.x, b.x), bx2 = std::max(a.x, b.x), by1 = std::min(a.y, b.y), by2 = std::max(a.y, b.y);
    const auto [from, to] = keeps.Near(bx1, bx2);
    for (size_t i = from; i < to; ++i) {
      const Keep& k = keeps.byX[i];
      if (k.c.x + k.r < bx1 || k.c.x - k.r > bx2 || k.c.y + k.r < by1 || k.c.y - k.r > by2) continue;
      Cut(a, b, k, keep);
      if (keep.empty()) return;
    }
    for (const auto& [t0, t1] : keep)
      if (t1 - t0 > 1e-9 || (a.x == b.x && a.y == b.y))
        g.silk.push_back({{a.x + (b.x - a.x) * t0, a.y + (b.y - a.y) * t0}, {a.x + (b.x - a.x) * t1, a.y + (b.y - a.y) * t1}});
  };
  std::vector<CamBox> texts;  // the references placed, with a gap about them
  // The frames in order of their left side, so that those that may reach a box are found by
  // bisection: those whose left side lies within the widest frame's reach of it.
  std::vector<CamBox> framesByX(g.frames.begin(), g.frames.end());
  std::sort(framesByX.begin(), framesByX.end(), [](const CamBox& a, const CamBox& b) { return a.x1 < b.x1; });
  double widest = 0;
  for (const CamBox& fb : framesByX) widest = std::max(widest, fb.x2 - fb.x1);
  for (size_t f = 0; f < g.frames.size() && f < g.frameDetail.size(); ++f) {
    const int d = g.frameDetail[f];
    const CamBox b = g.frames[f];
    add({b.x1, b.y1}, {b.x2, b.y1});
    add({b.x2, b.y1}, {b.x2, b.y2});
    add({b.x2, b.y2}, {b.x1, b.y2});
    add({b.x1, b.y2}, {b.x1, b.y1});
    if (!o.silkText) continue;
    const std::string ref = CamReference(s, d);
    if (ref.empty()) continue;
    const double w = TextWidth(ref), h = kTextHeight, mid = (b.y1 + b.y2) / 2;
    bool placed = false;
    // Beside the frame, nearest first: above, below, right, left, then a line further out.
    for (int ring = 0; ring < 3 && !placed; ++ring) {
      const double gap = kTextGap + ring * (h + kTextGap);
      const CamPoint at[] = {{b.x1, b.y2 + gap},            {b.x2 - w, b.y2 + gap},
                             {b.x1, b.y1 - gap - h},        {b.x2 - w, b.y1 - gap - h},
                             {b.x2 + gap, mid - h / 2},     {b.x1 - gap - w, mid - h / 2},
                             {(b.x1 + b.x2 - w) / 2, b.y2 + gap}, {(b.x1 + b.x2 - w) / 2, b.y1 - gap - h}};
      for (const CamPoint& p : at) {
        if (p.x < in.x1 || p.y < in.y1 || p.x + w > in.x2 || p.y + h > in.y2) continue;
        const double x1 = p.x - half, y1 = p.y - half, x2 = p.x + w + half, y2 = p.y + h + half;
        if (!BoxClear(x1, y1, x2, y2, keeps)) continue;
        // Nor over another reference or across a frame.
        bool clear = true;
        for (size_t i = 0; clear && i < texts.size(); ++i) {
          const CamBox& t = texts[i];
          clear = t.x2 <= x1 || t.x1 >= x2 || t.y2 <= y1 || t.y1 >= y2;
        }
        const auto near = std::lower_bound(framesByX.begin(), framesByX.end(), x1 - widest - 2 * half,
                                           [](const CamBox& fb, double x) { return fb.x1 < x; });
        for (size_t i = static_cast<size_t>(near - framesByX.begin()); clear && i < framesByX.size(); ++i) {
          const CamBox& fb = framesByX[i];
          if (fb.x1 - half >= x2) break;  // this one and those after begin right of the box
          const bool across = fb.x1 - half < x2 && fb.x2 + half > x1 && fb.y1 - half < y2 && fb.y2 + half > y1;
          const bool within = fb.x1 + half < x1 && fb.x2 - half > x2 && fb.y1 + half < y1 && fb.y2 - half > y2;
          clear = !across || within;
        }
        if (!clear) continue;
        Text(ref, p, g.silk);
        texts.push_back({x1 - kTextGap, y1 - kTextGap, x2 + kTextGap, y2 + kTextGap});
        placed = true;
        break;
      }
    }
    if (!placed)
      g.warnings.push_back(TrUtf8("деталь ") + std::to_string(d) + " (" + ref + TrUtf8("): обозначению нет места на шелкографии, не записано"));
  }
}
