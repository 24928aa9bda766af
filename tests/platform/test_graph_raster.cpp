// The rasterizers: exact line clipping with styles and thickness, XOR lines and rectangles, bar
// fill patterns, flood fill, circles, arcs and pie slices.
#include <climits>
#include <set>
#include <utility>

#include "tests/platform/graph_test_util.h"

namespace {

using i64 = int64_t;

struct Box {
  i64 x1, y1, x2, y2;
  bool In(i64 x, i64 y) const { return x >= x1 && x <= x2 && y >= y1 && y <= y2; }
};
constexpr Box kScreen{0, 0, kVideoW - 1, kVideoH - 1};

// The whole line walked step by step from its first point, without any clipping.
template <class F>
void WalkLine(i64 x1, i64 y1, i64 x2, i64 y2, F&& f) {
  const i64 dx = x2 - x1, dy = y2 - y1;
  const bool xm = std::abs(dx) >= std::abs(dy);
  const i64 n = std::abs(xm ? dx : dy), m = std::abs(xm ? dy : dx);
  const i64 su = (xm ? dx : dy) < 0 ? -1 : 1, sv = (xm ? dy : dx) < 0 ? -1 : 1;
  i64 u = xm ? x1 : y1, v = xm ? y1 : x1, err = n;
  for (i64 i = 0; i <= n; ++i) {
    f(xm ? u : v, xm ? v : u, i);
    err += 2 * m;
    if (err >= 2 * n) err -= 2 * n, v += sv;
    u += su;
  }
}

// What Line must draw: parallel walks across the minor axis, pattern bit 15 first.
std::vector<uint8_t> ExpectedLine(i64 x1, i64 y1, i64 x2, i64 y2, const Box& clip, uint16_t pat,
                                  int thickness, uint8_t col) {
  std::vector<uint8_t> img(kVideoW * kVideoH, 0);
  const bool xm = std::abs(x2 - x1) >= std::abs(y2 - y1);
  const int lo = thickness == 3 ? -1 : 0, hi = thickness >= 2 ? 1 : 0;
  for (int o = lo; o <= hi; ++o) {
    const i64 ox = xm ? 0 : o, oy = xm ? o : 0;
    WalkLine(x1 + ox, y1 + oy, x2 + ox, y2 + oy, [&](i64 x, i64 y, i64 i) {
      if (clip.In(x, y) && (pat >> (15 - i % 16) & 1)) img[y * kVideoW + x] = col;
    });
  }
  return img;
}

std::set<std::pair<i64, i64>> Pixels(uint8_t c) {
  std::set<std::pair<i64, i64>> s;
  for (i64 y = 0; y < kVideoH; ++y)
    for (i64 x = 0; x < kVideoW; ++x)
      if (GraphTest::Px(x, y) == c) s.insert({x, y});
  return s;
}

// A clipped line sets exactly the pixels of the whole line inside the clip box, with the pattern
// phase it has there, whatever the distance of its end points.
TEST_F(GraphTest, LineClippingIsExact) {
  struct Case {
    i64 x1, y1, x2, y2;
    Box view;
  } cases[] = {
      {-2000000, -1500000, 2000000, 1600000, kScreen},
      {-2000000, 384, 2000000, 390, kScreen},
      {512, -2000000, 515, 2000000, kScreen},
      {2000000, 2000000, -2000000, -1999999, {100, 100, 900, 700}},
      {-1999999, 1000, 1700, -300, {0, 0, 1023, 767}},
      {10, 10, 1000, 700, {300, 200, 310, 600}},
      {0, 0, 1023, 767, {500, 300, 520, 330}},
      {700, 100, 100, 650, {200, 200, 600, 500}},
      {50, 400, 50, 400, kScreen},
      {-5, 20, 2000, 20, {10, 10, 100, 30}},
      {30, 2000, 30, -100, {10, 10, 100, 30}},
      {0, 0, 50, 10, {100, 100, 200, 200}},
      {90, 210, 210, 90, {100, 100, 200, 200}},
      {-1000, 1101, 1100, -1000, {100, 100, 200, 200}},
      {100, 200, 900, 500, kScreen},  // wholly inside
      {600, 50, 550, 700, kScreen},
      {800, 300, 100, 300, kScreen},
  };
  struct Style {
    int style;
    uint16_t pattern;
    int thickness;
  } styles[] = {{SolidLn, 0xFFFF, 1}, {DottedLn, 0xCCCC, 1}, {UserBitLn, 0x8E21, 3}, {CenterLn, 0xF878, 2}};
  for (const Style& st : styles) {
    SetLineStyle(st.style, st.pattern, st.thickness);
    for (const Case& c : cases) {
      Clear();
      SetViewPort(static_cast<int>(c.view.x1), static_cast<int>(c.view.y1), static_cast<int>(c.view.x2),
                  static_cast<int>(c.view.y2), ClipOn);
      SetColor(9);
      Line(static_cast<int>(c.x1 - c.view.x1), static_cast<int>(c.y1 - c.view.y1),
           static_cast<int>(c.x2 - c.view.x1), static_cast<int>(c.y2 - c.view.y1));
      const auto want = ExpectedLine(c.x1, c.y1, c.x2, c.y2, c.view, st.pattern, st.thickness, 9);
      EXPECT_TRUE(Screen() == want) << "line " << c.x1 << "," << c.y1 << " - " << c.x2 << "," << c.y2
                                    << " style " << st.style << " thickness " << st.thickness;
    }
  }
}

TEST_F(GraphTest, LinesAtTheIntegerLimits) {
  SetColor(4);
  Line(INT_MIN, 5, INT_MAX, 5);
  Line(INT_MIN, INT_MIN, INT_MAX, INT_MAX);
  Line(INT_MAX, INT_MIN, INT_MIN, INT_MAX);  // x + y = -1 all along: never on the screen
  for (i64 y = 0; y < kVideoH; ++y)
    for (i64 x = 0; x < kVideoW; ++x)
      ASSERT_EQ(Px(x, y), (y == 5 || x == y) ? 4 : 0) << x << "," << y;
}

TEST_F(GraphTest, LineStylePatterns) {
  struct Case {
    int style;
    unsigned pattern;
    uint16_t bits;
  } cases[] = {{SolidLn, 0, 0xFFFF}, {DottedLn, 0, 0xCCCC}, {CenterLn, 0, 0xF878},
               {DashedLn, 0, 0xF8F8}, {UserBitLn, 0x1234, 0x1234}};
  for (const Case& c : cases) {
    Clear();
    SetLineStyle(c.style, c.pattern, NormWidth);
    SetColor(1);
    Line(0, 10, 31, 10);   // two pattern periods, left to right
    Line(31, 20, 0, 20);   // right to left: the pattern starts at the first point
    for (int i = 0; i < 32; ++i) {
      const bool on = c.bits >> (15 - i % 16) & 1;
      EXPECT_EQ(Px(i, 10), on) << c.style << " pixel " << i;
      EXPECT_EQ(Px(31 - i, 20), on) << c.style << " pixel " << i;
    }
  }
}

// XOR lines and rectangles change every pixel once: drawn twice they restore the screen, drawn once
// on black they leave the whole outline in the colour.
TEST_F(GraphTest, XorLinesAndRectanglesRestore) {
  struct Case {
    int style, thickness;
  } cases[] = {{SolidLn, 1}, {DottedLn, 1}, {SolidLn, 2}, {DashedLn, 3}, {SolidLn, 3}};
  for (const Case& c : cases) {
    Noise();
    const auto before = Screen();
    SetLineStyle(c.style, 0, c.thickness);
    SetWriteMode(XORPut);
    SetColor(0x5A);
    for (int pass = 0; pass < 2; ++pass) {
      Line(10, 10, 600, 400);
      Line(-500, 700, 1500, 600);
      MoveTo(300, 300);
      LineTo(700, 300);
      LineRel(0, 100);
      Rectangle(200, 150, 50, 60);
      Rectangle(900, 700, 1100, 800);  // clipped by the screen
      Rectangle(20, 20, 21, 20);       // degenerate
    }
    EXPECT_TRUE(Screen() == before) << "style " << c.style << " thickness " << c.thickness;
  }
  SetLineStyle(SolidLn, 0, NormWidth);
  for (int t : {1, 2, 3}) {
    Clear();
    SetLineStyle(SolidLn, 0, t);
    Rectangle(20, 15, 10, 10);  // 11 x 6
    const int lo = t == 3 ? -1 : 0, hi = t >= 2 ? 1 : 0;
    const int band = hi - lo + 1;  // the outline's width: outer box minus the hole inside the bands
    const int ow = 11 + band - 1, oh = 6 + band - 1, iw = 11 - band - 1, ih = 6 - band - 1;
    EXPECT_EQ(Count(0x5A), ow * oh - std::max(0, iw) * std::max(0, ih)) << "thickness " << t;
  }
  SetWriteMode(CopyPut);
}

TEST_F(GraphTest, BarFillPatterns) {
  struct Case {
    int pattern;
    uint8_t rows[8];
  } cases[] = {
      {SolidFill, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
      {EmptyFill, {0, 0, 0, 0, 0, 0, 0, 0}},
      {InterleaveFill, {0xCC, 0x33, 0xCC, 0x33, 0xCC, 0x33, 0xCC, 0x33}},
      {HatchFill, {0xFF, 0x88, 0x88, 0x88, 0xFF, 0x88, 0x88, 0x88}},
  };
  for (const Case& c : cases) {
    Noise();
    const auto before = Screen();
    SetViewPort(3, 5, 1023, 767, ClipOn);
    SetFillStyle(c.pattern, 0x77);
    Bar(40, 30, 1, 2);  // corners in either order: absolute 4..43 x 7..35
    for (i64 y = 0; y < 60; ++y)
      for (i64 x = 0; x < 60; ++x) {
        const bool in = x >= 4 && x <= 43 && y >= 7 && y <= 35;
        const int want = !in ? before[y * kVideoW + x] : (c.rows[y & 7] >> (7 - (x & 7)) & 1) ? 0x77 : 0;
        ASSERT_EQ(Px(x, y), want) << c.pattern << " at " << x << "," << y;
      }
  }
  // Spans of every width up to 40 from every column phase, in a pattern whose rows are all
  // different and asymmetric: the pattern stays fixed to the screen, nothing beyond the ends moves.
  const uint8_t user[8] = {0x01, 0x03, 0x07, 0x0F, 0x1F, 0x3F, 0x7F, 0xFE};
  SetViewPort(0, 0, 1023, 767, ClipOn);
  SetFillPattern(user, 0x77);
  Noise();
  for (int x0 = 16; x0 < 24; ++x0)
    for (int w = 1; w <= 40; ++w) {
      const auto before = Screen();
      Bar(x0, 8, x0 + w - 1, 15);
      for (i64 y = 7; y <= 16; ++y)
        for (i64 x = x0 - 9; x <= x0 + w + 8; ++x) {
          const bool in = x >= x0 && x < x0 + w && y >= 8 && y <= 15;
          const int want = !in ? before[y * kVideoW + x] : (user[y & 7] >> (7 - (x & 7)) & 1) ? 0x77 : 0;
          ASSERT_EQ(Px(x, y), want) << "bar from " << x0 << " width " << w << " at " << x << "," << y;
        }
      std::memcpy(VideoMemory(), before.data(), before.size());
    }
  // A bar with far-off corners fills exactly the viewport.
  Clear();
  SetViewPort(100, 200, 299, 249, ClipOn);
  SetFillStyle(SolidFill, 2);
  Bar(INT_MIN, -2000000, INT_MAX, 2000000);
  EXPECT_EQ(Count(2), 200 * 50);
  EXPECT_EQ(Px(100, 200), 2);
  EXPECT_EQ(Px(299, 249), 2);
}

// The border: a one-pixel frame 100..200 x 100..180 in colour 5 with a line of colour 9 inside.
void DrawFrame() {
  SetLineStyle(SolidLn, 0, NormWidth);
  SetColor(5);
  Rectangle(100, 100, 200, 180);
  SetColor(9);
  Line(120, 140, 180, 140);
}

TEST_F(GraphTest, FloodFillStaysInsideTheBorder) {
  struct Case {
    int pattern, color;
    uint8_t rows[8];
  } cases[] = {
      {SolidFill, 3, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
      {HatchFill, 5, {0xFF, 0x88, 0x88, 0x88, 0xFF, 0x88, 0x88, 0x88}},  // paints the border colour
      {InterleaveFill, 0, {}},
  };
  for (const Case& c : cases) {
    Clear();
    DrawFrame();
    std::vector<uint8_t> want = Screen();
    for (i64 y = 101; y <= 179; ++y)  // the inside, the line of colour 9 included
      for (i64 x = 101; x <= 199; ++x)
        want[y * kVideoW + x] = (c.rows[y & 7] >> (7 - (x & 7)) & 1) ? static_cast<uint8_t>(c.color) : 0;
    SetFillStyle(c.pattern, c.color);
    FloodFill(150, 120, 5);
    EXPECT_TRUE(Screen() == want) << "pattern " << c.pattern;
  }
  // A seed on the border or outside the viewport does nothing.
  Clear();
  DrawFrame();
  const auto frame = Screen();
  SetFillStyle(SolidFill, 3);
  FloodFill(100, 150, 5);
  SetViewPort(0, 0, 99, 99, ClipOn);
  FloodFill(150, 150, 5);
  EXPECT_TRUE(Screen() == frame);
}

TEST_F(GraphTest, FloodFillThroughAGapStopsAtTheViewport) {
  DrawFrame();
  SetColor(0);
  Line(150, 100, 152, 100);  // a hole in the top edge
  SetViewPort(50, 50, 299, 249, ClipOn);
  SetFillStyle(SolidFill, 7);
  FloodFill(100, 100, 5);  // (150, 150) on the screen
  for (i64 y = 0; y < kVideoH; ++y)
    for (i64 x = 0; x < kVideoW; ++x) {
      const uint8_t p = Px(x, y);
      if (x < 50 || x > 299 || y < 50 || y > 249) ASSERT_EQ(p, 0) << x << "," << y;
      else ASSERT_TRUE(p == 7 || p == 5) << x << "," << y;
    }
}

// 4-connected: a diagonal border, whose pixels touch only at corners, still separates.
TEST_F(GraphTest, FloodFillIsFourConnected) {
  SetColor(5);
  Line(100, 100, 200, 200);
  SetViewPort(100, 100, 200, 200, ClipOn);
  SetFillStyle(SolidFill, 7);
  FloodFill(50, 10, 5);  // above the diagonal
  for (i64 y = 100; y <= 200; ++y)
    for (i64 x = 100; x <= 200; ++x)
      ASSERT_EQ(Px(x, y), x == y ? 5 : x > y ? 7 : 0) << x << "," << y;
}

// A family of vertical lines or of segments in one call: the same pixels as the lines one by one,
// in every line style, thickness and write mode, clipped alike, with lines repeated and far off.
TEST_F(GraphTest, LineFamiliesAreTheLinesOneByOne) {
  const int xs[] = {5, 300, 7, 7, -3, 1500, 640, 2000000000, 0, 41};
  // Close columns as a fine grid draws them (3 or 4 pixels apart, out of order, repeated, up to
  // the screen's last column), and short stretches of 16 and 17 columns.
  std::vector<std::vector<int>> dense(3);
  for (int i = 0; i < 340; ++i) dense[0].push_back(i * 25 / 8 + (i % 7 == 3 ? 1000 - 40 : -40));
  dense[0].insert(dense[0].end(), {1023 - 40, 1023 - 40, 7, -41});
  dense[1] = {0, 15, 4, 8, 12, 2};
  dense[2] = {16, 0, 9, 3, 3};
  const struct {
    int style, thick, mode, vx1, vy1, vx2, vy2, y1, y2;
  } cases[] = {{SolidLn, NormWidth, CopyPut, 0, 0, 1023, 767, 10, 700},
               {SolidLn, NormWidth, CopyPut, 40, 40, 873, 617, -5, 600},
               {SolidLn, NormWidth, CopyPut, 40, 40, 873, 617, 577, 0},
               {SolidLn, NormWidth, CopyPut, 40, 40, 873, 617, 800, 900},
               {SolidLn, NormWidth, XORPut, 40, 40, 873, 617, 0, 577},
               {DottedLn, NormWidth, CopyPut, 40, 40, 873, 617, 3, 500},
               {SolidLn, ThickWidth, CopyPut, 40, 40, 873, 617, 0, 577},
               {DashedLn, 2, XORPut, 0, 0, 1023, 767, 700, 20}};
  for (const auto& c : cases) {
    SetLineStyle(c.style, 0, c.thick);
    SetWriteMode(c.mode);
    SetColor(77);
    Noise();
    SetViewPort(c.vx1, c.vy1, c.vx2, c.vy2, ClipOn);
    for (const int x : xs) Line(x, c.y1, x, c.y2);
    const std::vector<uint8_t> want = Screen();
    Noise();
    VerticalLines(xs, 10, c.y1, c.y2);
    EXPECT_TRUE(Screen() == want) << "style " << c.style << " thickness " << c.thick << " mode " << c.mode
                                  << " rows " << c.y1 << ".." << c.y2;
    for (const auto& d : dense) {
      Noise();
      for (const int x : d) Line(x, c.y1, x, c.y2);
      const std::vector<uint8_t> each = Screen();
      Noise();
      VerticalLines(d.data(), static_cast<int>(d.size()), c.y1, c.y2);
      EXPECT_TRUE(Screen() == each) << "style " << c.style << " mode " << c.mode << ", " << d.size()
                                    << " close columns, rows " << c.y1 << ".." << c.y2;
    }
    // Segments of any slope, one repeated (undone again in XOR mode), one far off.
    const int segs[] = {10, 20, 600, 500, 10, 20, 600, 500, -50, 300, 900, 299, 400, 10, 401, 700,
                        5, 5, 5, 5, -3000000, 7, 3000000, 9};
    Noise();
    for (int i = 0; i < 6; ++i) Line(segs[4 * i], segs[4 * i + 1], segs[4 * i + 2], segs[4 * i + 3]);
    const std::vector<uint8_t> lines = Screen();
    Noise();
    Lines(segs, 6);
    EXPECT_TRUE(Screen() == lines) << "style " << c.style << " thickness " << c.thick << " mode " << c.mode;
    SetViewPort(0, 0, GetMaxX(), GetMaxY(), ClipOn);
  }
  SetLineStyle(SolidLn, 0, NormWidth);
  SetWriteMode(CopyPut);
}

// Against a plain pixel-by-pixel search: random border pixels near the density at which regions
// turn into mazes, in viewports of widths around the 64-pixel words, seeds anywhere.
TEST_F(GraphTest, FloodFillMatchesAPixelByPixelSearch) {
  uint32_t s = 7;
  auto rnd = [&s](uint32_t n) {
    s = s * 1664525u + 1013904223u;
    return (s >> 8) % n;
  };
  const uint8_t hatch[8] = {0xFF, 0x88, 0x88, 0x88, 0xFF, 0x88, 0x88, 0x88};
  const struct {
    int x1, w, y1, h, density;  // border pixels per 100
  } views[] = {{0, kVideoW, 0, kVideoH, 38}, {40, 834, 40, 578, 40}, {3, 1, 5, 200, 30},
               {64, 63, 10, 90, 35},         {1, 64, 300, 40, 42},   {700, 65, 2, 130, 45},
               {900, 124, 600, 168, 20},     {130, 129, 0, 1, 10}};
  for (const auto& v : views) {
    for (int i = 0; i < kVideoW * kVideoH; ++i)
      VideoMemory()[i] = rnd(100) < static_cast<uint32_t>(v.density) ? 5 : static_cast<uint8_t>(rnd(4) * 60);
    SetViewPort(v.x1, v.y1, v.x1 + v.w - 1, v.y1 + v.h - 1, ClipOn);
    for (int k = 0; k < 3; ++k) {
      const int sx = static_cast<int>(rnd(static_cast<uint32_t>(v.w))), sy = static_cast<int>(rnd(static_cast<uint32_t>(v.h)));
      std::vector<uint8_t> want = Screen();
      if (Px(v.x1 + sx, v.y1 + sy) != 5) {
        std::vector<uint8_t> seen(want.size(), 0);
        std::vector<std::pair<int, int>> todo{{v.x1 + sx, v.y1 + sy}};
        seen[(v.y1 + sy) * kVideoW + v.x1 + sx] = 1;
        while (!todo.empty()) {
          const auto [x, y] = todo.back();
          todo.pop_back();
          want[y * kVideoW + x] = (hatch[y & 7] >> (7 - (x & 7)) & 1) ? 200 : 0;
          const std::pair<int, int> next[4] = {{x - 1, y}, {x + 1, y}, {x, y - 1}, {x, y + 1}};
          for (const auto& [nx, ny] : next) {
            if (nx < v.x1 || nx >= v.x1 + v.w || ny < v.y1 || ny >= v.y1 + v.h) continue;
            const int o = ny * kVideoW + nx;
            if (seen[o] || Px(nx, ny) == 5) continue;
            seen[o] = 1;
            todo.emplace_back(nx, ny);
          }
        }
      }
      SetFillStyle(HatchFill, 200);
      FloodFill(sx, sy, 5);
      ASSERT_TRUE(Screen() == want) << "viewport at " << v.x1 << "," << v.y1 << " seed " << sx << "," << sy;
    }
  }
}

// The midpoint circle, walked octant by octant.
std::set<std::pair<i64, i64>> MidpointCircle(i64 cx, i64 cy, i64 r) {
  std::set<std::pair<i64, i64>> s;
  i64 x = 0, y = r, d = 1 - r;
  while (x <= y) {
    for (const auto& [a, b] : {std::pair{x, y}, std::pair{y, x}})
      for (i64 sx : {1, -1})
        for (i64 sy : {1, -1})
          if (kScreen.In(cx + sx * a, cy + sy * b)) s.insert({cx + sx * a, cy + sy * b});
    if (d < 0) d += 2 * x + 3;
    else d += 2 * (x - y) + 5, --y;
    ++x;
  }
  return s;
}

TEST_F(GraphTest, CircleIsTheMidpointCircle) {
  struct Case {
    i64 cx, cy, r;
  } cases[] = {{512, 384, 0}, {512, 384, 1}, {512, 384, 4}, {512, 384, 5}, {512, 384, 11},
               {512, 384, 200}, {1000, 20, 60}, {512, 100000, 99700}, {-70000, 384, 70500}};
  for (const Case& c : cases) {
    Clear();
    SetColor(8);
    Circle(static_cast<int>(c.cx), static_cast<int>(c.cy), static_cast<unsigned>(c.r));
    EXPECT_TRUE(Pixels(8) == MidpointCircle(c.cx, c.cy, c.r)) << "r " << c.r;
  }
}

TEST_F(GraphTest, ArcsArePartsOfTheCircle) {
  const i64 cx = 300, cy = 300, r = 40;
  const auto circle = MidpointCircle(cx, cy, r);
  SetColor(8);
  Arc(cx, cy, 0, 360, r);
  EXPECT_TRUE(Pixels(8) == circle);
  Clear();
  Arc(cx, cy, 30, 240, r);
  const auto a = Pixels(8);
  Clear();
  Arc(cx, cy, 240, 30, r);  // the rest, through 0 degrees
  const auto b = Pixels(8);
  std::set<std::pair<i64, i64>> both = a;
  both.insert(b.begin(), b.end());
  EXPECT_TRUE(both == circle);
  EXPECT_LT(a.size(), circle.size());
  EXPECT_TRUE(a.count({cx - r, cy}) && !a.count({cx + r, cy}) && a.count({cx, cy - r}));
  Clear();
  Arc(cx, cy, 0, 90, r);  // counter-clockwise from +x: the upper right quarter
  for (const auto& [x, y] : Pixels(8)) EXPECT_TRUE(x >= cx && y <= cy) << x << "," << y;
  EXPECT_EQ(Px(cx + r, cy), 8);
  EXPECT_EQ(Px(cx, cy - r), 8);
}

TEST_F(GraphTest, PieSliceDiscs) {
  SetFillStyle(SolidFill, 3);
  SetColor(8);
  PieSlice(100, 100, 0, 360, 0);  // radius 0: one pixel in the drawing colour
  EXPECT_EQ(Count(8), 1);
  EXPECT_EQ(Px(100, 100), 8);
  EXPECT_EQ(Count(3), 0);
  SetViewPort(0, 0, 99, 99, ClipOn);
  PieSlice(100, 50, 0, 360, 0);  // just outside the viewport
  EXPECT_EQ(Count(8), 1);
  SetViewPort(0, 0, GetMaxX(), GetMaxY(), ClipOn);
  SetLineStyle(SolidLn, 0, ThickWidth);  // outlines of radii -1, 0 and 1
  PieSlice(200, 100, 0, 360, 0);
  SetLineStyle(SolidLn, 0, NormWidth);
  EXPECT_EQ(Count(8), 1 + 1 + static_cast<int>(MidpointCircle(200, 100, 1).size()));
  EXPECT_EQ(Px(200, 100), 8);
  Clear();
  const uint8_t hatch[8] = {0xFF, 0x88, 0x88, 0x88, 0xFF, 0x88, 0x88, 0x88};
  for (const int style : {SolidFill, HatchFill})
    for (const i64 r : {1, 7, 30}) {
      Clear();
      SetFillStyle(style, 3);
      PieSlice(400, 300, 0, 360, static_cast<unsigned>(r));
      EXPECT_TRUE(Pixels(8) == MidpointCircle(400, 300, r)) << r;
      // Every pixel between the outline's ends of a row is filled, nothing outside.
      for (i64 y = 300 - r - 1; y <= 300 + r + 1; ++y) {
        i64 first = -1, last = -1;
        for (i64 x = 0; x < kVideoW; ++x)
          if (Px(x, y) == 8) last = x, first = first < 0 ? x : first;
        for (i64 x = 0; x < kVideoW; ++x) {
          const bool bit = style == SolidFill || (hatch[y & 7] >> (7 - (x & 7)) & 1);
          const uint8_t want = Px(x, y) == 8 ? 8 : (x > first && x < last && bit) ? 3 : 0;
          ASSERT_EQ(Px(x, y), want) << "r " << r << " at " << x << "," << y;
        }
      }
    }
  SetFillStyle(SolidFill, 3);
  // A quarter: outlined along both radii, filled inside, nothing outside its quadrant.
  Clear();
  PieSlice(400, 300, 0, 90, 20);
  for (i64 i = 0; i <= 20; ++i) {
    EXPECT_EQ(Px(400 + i, 300), 8);
    EXPECT_EQ(Px(400, 300 - i), 8);
  }
  EXPECT_EQ(Px(410, 290), 3);
  for (const auto& [x, y] : Pixels(3)) EXPECT_TRUE(x > 400 && y < 300) << x << "," << y;
  for (const auto& [x, y] : Pixels(8)) EXPECT_TRUE(x >= 400 && y <= 300) << x << "," << y;
  // Three quarters, through 0 degrees: everything but the lower right.
  Clear();
  PieSlice(400, 300, 0, 270, 20);
  EXPECT_EQ(Px(390, 290), 3);
  EXPECT_EQ(Px(390, 310), 3);
  EXPECT_EQ(Px(410, 290), 3);
  EXPECT_EQ(Px(410, 310), 0);
  // A huge disc far above the screen covers the top rows only.
  Clear();
  PieSlice(512, -1000000, 0, 360, 1000300);
  EXPECT_EQ(Px(512, 200), 3);
  EXPECT_EQ(Px(512, 300), 8);
  EXPECT_EQ(Px(512, 301), 0);
}

}  // namespace
