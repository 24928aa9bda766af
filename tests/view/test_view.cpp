// The view transform, the cursor's grid position and the drawing primitives, on the headless
// screen: rounding, the viewport protocol, lineW's branches, pads, holes, frames, floods, and
// drawing at scales and origins whose pixel positions leave every 16-bit range.
#include <cmath>

#include "tests/view/view_fixture.h"

namespace vt {
namespace {

using LD = long double;

TEST(ViewTransform, RoundsHalfToEvenAndClampsTheIntegerForm) {
  struct Case {
    float top, scale, x;
    int px;
  } cases[] = {
      {2.5f, 10, 2.5f, 0},    {2.5f, 10, 2.55f, 0},   {2.5f, 10, 2.65f, 2},  // 0.5 -> 0, 1.5 -> 2
      {0, 4, 0.125f, 0},      {0, 4, 0.375f, 2},      {0, 4, 0.625f, 2},     // 2.5 -> 2
      {0, 4, -0.375f, -2},    {10, 10, 0, -100},      {0, 1e6f, 1, 32000},   // clamped
      {0, 1e6f, -1, -32000},  {0, 10, NAN, -32000},
  };
  for (const Case& c : cases) {
    vw = ViewState{};
    SetOrigin(c.top, c.top);
    SetScale(c.scale, c.scale);
    EXPECT_EQ(ph2virtX(c.x), c.px) << c.top << " " << c.scale << " " << c.x;
    EXPECT_EQ(ph2virtY(c.x), c.px) << c.top << " " << c.scale << " " << c.x;
  }
  vw = ViewState{};
  SetScale(1e30f, 1e30f);
  EXPECT_EQ(ph2virtXL(2), nearbyintl(2.0L * 1e30f));
}

TEST_F(ViewScreen, MouseGridPositionSnapsHalfToEvenAndIsOffOnTheEdges) {
  SetScale(4, 4);
  SetStepGrid(2.5f);
  struct Case {
    int mx, my;
    float x, y;
  } cases[] = {
      {55, 45, 5.0f, 0.0f},    // 3.75 mm -> 5.0, 1.25 mm -> 0.0
      {41, 41, 0.0f, 0.0f},    // first interior pixel
      {40, 100, -1.0f, 7.5f},  // on the left edge: off, y kept from before
      {W, 100, -1.0f, 7.5f},
      {100, 40, -1.0f, 7.5f},
      {100, H, -1.0f, 7.5f},
  };
  for (const Case& c : cases) {
    vw.mY = 7.5f;
    ql.MouseX = static_cast<uint16_t>(c.mx), ql.MouseY = static_cast<uint16_t>(c.my);
    EXPECT_EQ(MouseInArea(), c.x != -1.0f);
    MouseInAreaCalc();
    EXPECT_EQ(vw.mX, c.x) << c.mx << "," << c.my;
    EXPECT_EQ(vw.mY, c.y) << c.mx << "," << c.my;
  }
  SetOrigin(100, 50);  // the origin is added before snapping
  ql.MouseX = 55, ql.MouseY = 45;
  MouseInAreaCalc();
  EXPECT_EQ(vw.mX, 105.0f);  // 103.75 / 2.5 = 41.5 -> 42
  EXPECT_EQ(vw.mY, 50.0f);   // 51.25 / 2.5 = 20.5 -> 20
}

// lineW at thickness 3 against the two possible ways of widening: the parallel lines offset across
// the minor axis, plus the lines crossing from one offset to the opposite one.
TEST_F(ViewScreen, LineWWidensAcrossTheMinorAxisAndTreatsDiagonalsAsVertical) {
  struct Case {
    int x1, y1, x2, y2;
    bool vertical;
  } cases[] = {
      {100, 100, 140, 140, true},   // |dx| = |dy|
      {100, 100, 140, 139, false},  // mostly horizontal
      {100, 100, 120, 160, true},
      {300, 200, 300, 200, true},   // a single point
  };
  SetColor(M - 1);
  // Every thickness, style and write mode over a screen of varied colours (XOR shows there).
  auto paint = [] {
    for (int i = 0; i < kVideoW * kVideoH; ++i) Fb()[i] = static_cast<uint8_t>(i * 7 % 251);
  };
  for (int thick : {1, 2, 3})
    for (int style : {SolidLn, DashedLn, CenterLn})
      for (int mode : {CopyPut, XORPut})
        for (const Case& c : cases) {
          SetLineStyle(style, 0, thick);
          SetWriteMode(mode);
          auto widen = [&](bool vertical) {
            paint();
            CoordTest();
            for (int o = -(thick - 1); o <= thick - 1; ++o) {
              if (vertical) {
                Line(c.x1 + o, c.y1, c.x2 + o, c.y2);
                Line(c.x1 - o, c.y1, c.x2 + o, c.y2);
              } else {
                Line(c.x1, c.y1 + o, c.x2, c.y2 + o);
                Line(c.x1, c.y1 - o, c.x2, c.y2 + o);
              }
            }
            ViewportAll();
            return Snap();
          };
          const Screen want = widen(c.vertical), other = widen(!c.vertical);
          paint();
          CoordTest();
          lineW(c.x1, c.y1, c.x2, c.y2);
          ViewportAll();
          EXPECT_EQ(Diff(Snap(), want), 0) << c.x1 << "," << c.y1 << " " << c.x2 << "," << c.y2
                                           << " thickness " << thick << " style " << style
                                           << " mode " << mode;
          if (thick == 3 && mode == CopyPut) {
            EXPECT_NE(Diff(Snap(), other), 0);
          }
        }
  SetWriteMode(CopyPut);
  SetLineStyle(SolidLn, 0, ThickWidth);
  Paint(0);
  CoordTest();
  for (const Case& c : cases) lineW(c.x1, c.y1, c.x2, c.y2);
  ViewportAll();
  // the point: a horizontal run of five centred on it
  for (int o = -2; o <= 2; ++o) EXPECT_EQ(Px(340 + o, 240), M - 1) << o;
  EXPECT_EQ(Px(340 - 5, 240), 0);
  EXPECT_EQ(Px(340 + 5, 240), 0);
  EXPECT_EQ(Px(340, 240 - 5), 0);
  // thickness 1 is the same line drawn twice: in XOR mode it leaves the screen as it was
  SetLineStyle(SolidLn, 0, NormWidth);
  SetWriteMode(XORPut);
  const Screen before = Snap();
  CoordTest();
  lineW(10, 20, 300, 77);
  ViewportAll();
  SetWriteMode(CopyPut);
  EXPECT_EQ(Diff(Snap(), before), 0);
}

TEST_F(ViewScreen, CircularPadsAndDots) {
  Paint(7);
  SetColor(M - 5);
  Circle1(20, 20, dmPinB, false);  // radius 8.5000002 -> 9 px, hole 2 px, at screen (240, 240)
  ExpectWholeViewport();
  EXPECT_EQ(GetColor(), 0) << "a drilled pad leaves the colour black";
  FillSettingsType fs;
  GetFillSettings(fs);
  EXPECT_EQ(fs.Pattern, SolidFill);
  EXPECT_EQ(fs.Color, 0);
  EXPECT_EQ(Px(240, 240), 0);
  EXPECT_EQ(Px(242, 240), 0);
  EXPECT_EQ(Px(245, 240), M - 5);
  EXPECT_EQ(Px(249, 240), M - 5);
  EXPECT_EQ(Px(240, 231), M - 5);
  EXPECT_EQ(Px(250, 240), 7);
  EXPECT_EQ(Px(240, 250), 7);

  SetColor(M - 1);
  Circle1(30, 20, dmPinS, true);  // dot of radius 2, colour kept
  EXPECT_EQ(GetColor(), M - 1);
  EXPECT_EQ(Px(340, 240), M - 1);
  EXPECT_EQ(Px(342, 240), M - 1);
  EXPECT_EQ(Px(344, 240), 7);

  SetScale(1, 1);  // radius 0.85 px -> 1, 0.2 mm -> 0 px: a single pixel
  SetColor(M - 3);
  Circle1(100, 100, 0.2f, true);
  EXPECT_EQ(Px(140, 140), M - 3);
  EXPECT_EQ(Px(141, 140), 7);
  EXPECT_EQ(Px(140, 141), 7);
  EXPECT_EQ(Px(139, 140), 7);
  // the board origin lands on the top left corner of the work rectangle
  SetOrigin(2.5f, 5);
  Circle1(2.5f, 5, 0.2f, true);
  EXPECT_EQ(Px(40, 40), M - 3);
}

TEST_F(ViewScreen, SquarePadHasABlackHoleInsideARim) {
  Paint(7);
  SetColor(M - 5);
  BarPin(20, 20, dmPinF);  // columns and rows 192 .. 208, hole radius 2
  ExpectWholeViewport();
  EXPECT_EQ(GetColor(), M - 5);
  FillSettingsType fs;
  GetFillSettings(fs);
  EXPECT_EQ(fs.Pattern, SolidFill);
  EXPECT_EQ(fs.Color, 0);
  EXPECT_EQ(Px(232, 232), M - 5);
  EXPECT_EQ(Px(248, 248), M - 5);
  EXPECT_EQ(Px(231, 240), 7);
  EXPECT_EQ(Px(249, 240), 7);
  EXPECT_EQ(Px(240, 249), 7);
  EXPECT_EQ(Px(240, 240), 0);
  EXPECT_EQ(Px(241, 240), 0);
  EXPECT_EQ(Px(242, 240), M - 5) << "the hole's outline is in the pad's colour";
}

TEST_F(ViewScreen, DetailFrameIsAnOutlineUnlessFilledAndTheCornersMayComeEitherWay) {
  SetFillStyle(InterleaveFill, M >> 1);
  SetColor(M >> 1);
  auto frame = [&](bool fill, bool mode, bool swap) {
    Paint(0);
    SetDetFill(fill);
    if (swap) BarDet(10, 10, 20, 15, mode);
    else BarDet(20, 15, 10, 10, mode);
    ExpectWholeViewport();
    return Snap();
  };
  const Screen outline = frame(false, true, false);
  EXPECT_EQ(Diff(outline, frame(false, true, true)), 0);
  EXPECT_EQ(Diff(outline, frame(true, false, false)), 0) << "mode False: outline";
  int top = 0, right = 0;  // dotted: some pixels of every edge, none inside or beyond
  for (int x = 140; x <= 240; ++x) top += outline[140 * kVideoW + x] == (M >> 1);
  for (int y = 140; y <= 190; ++y) right += outline[y * kVideoW + 240] == (M >> 1);
  EXPECT_GT(top, 20);
  EXPECT_GT(right, 10);
  for (int y = 0; y < kVideoH; ++y)
    for (int x = 0; x < kVideoW; ++x)
      if (outline[y * kVideoW + x] != 0) {
        const bool edge = (x == 140 || x == 240) ? (y >= 140 && y <= 190)
                                                 : (y == 140 || y == 190) && x > 140 && x < 240;
        EXPECT_TRUE(edge) << x << "," << y;
      }
  const Screen filled = frame(true, true, false);
  EXPECT_EQ(Diff(filled, frame(true, true, true)), 0);
  int grey = 0, black = 0;
  for (int y = 141; y < 190; ++y)
    for (int x = 141; x < 240; ++x) (filled[y * kVideoW + x] == (M >> 1) ? grey : black)++;
  EXPECT_GT(grey, 1000);
  EXPECT_GT(black, 1000);
  EXPECT_EQ(filled[191 * kVideoW + 160], 0);
  EXPECT_EQ(filled[160 * kVideoW + 241], 0);
}

TEST_F(ViewScreen, FillPointMarksItsSeedAndFloodsOnlyWhenDetailFillingIsOn) {
  const int c = M - 1;
  auto scene = [&](bool fill, float seedX) {
    Paint(0);
    SetColor(c);
    Rectangle(200, 200, 300, 260);  // a closed border of colour c, whole-screen pixels
    SetDetFill(fill);
    SetColor(M - 5);
    FloodPixel(seedX, 18, static_cast<uint8_t>(c));
    ExpectWholeViewport();
    EXPECT_EQ(GetColor(), c);
    return Snap();
  };
  const Screen off = scene(false, 20);  // seed at (240, 220)
  for (int y = 201; y < 260; ++y)
    for (int x = 201; x < 300; ++x) {
      const int dx = x - 240, dy = y - 220;
      if (dx * dx + dy * dy > 36) {
        EXPECT_EQ(off[y * kVideoW + x], 0) << x << "," << y;
      }
    }
  EXPECT_EQ(off[220 * kVideoW + 245], c);
  EXPECT_EQ(off[220 * kVideoW + 240], 0);
  const Screen on = scene(true, 20);
  int hatch = 0;
  for (int y = 201; y < 260; ++y)
    for (int x = 201; x < 300; ++x) {
      const uint8_t v = on[y * kVideoW + x];
      hatch += v == (M >> 1);
      EXPECT_TRUE(v == (M >> 1) || v == 0 || v == c) << x << "," << y;
    }
  EXPECT_GT(hatch, 500);
  EXPECT_EQ(DiffOutside(on, off, 200, 200, 300, 260), 0);
  // a seed left of the work rectangle floods nothing, even inside a closed border
  Paint(0);
  SetColor(c);
  Rectangle(0, 200, 100, 260);
  SetDetFill(true);
  const Screen before = Snap();
  FloodPixel(-1, 18, static_cast<uint8_t>(c));
  EXPECT_EQ(Diff(Snap(), before), 0);
}

TEST_F(ViewScreen, ShapesAcrossTheEdgeAreCutAtTheFrame) {
  Paint(7);
  const Screen before = Snap();
  SetColor(M - 5);
  Circle1(0.3f, 20, dmPinBk, false);
  SetColor(M - 5);
  BarPin(20, 0.3f, dmPinFk);
  BarPin((W - 40) / 10.0f, 30, dmPinFk);
  Circle1(40, (H - 40) / 10.0f, dmPinBk, false);
  SetColor(M - 1);
  SetLineStyle(CenterLn, 0, ThickWidth);
  Line1(-5, 25, 10, 25);
  SetLineStyle(SolidLn, 0, NormWidth);
  SetDetFill(true);
  SetFillStyle(InterleaveFill, M >> 1);
  BarDet(-10, 50, 10, 52, true);
  EXPECT_EQ(Px(40, 240), M - 5);
  EXPECT_EQ(Px(50, 240), M - 5);
  EXPECT_EQ(Px(240, 40), M - 5);
  EXPECT_EQ(Px(W, 346), M - 5);
  EXPECT_EQ(Px(434, H), M - 5);
  FloodPixel(0.2f, 45, static_cast<uint8_t>(M - 1));  // floods nearly the whole rectangle
  EXPECT_EQ(DiffOutside(Snap(), before, 40, 40, W, H), 0);
  ExpectWholeViewport();
}

// Far endpoints within the graphics layer's exact range are handed over as they are: the picture
// is the unclipped drawing, pixel for pixel, whatever the slope, style and thickness.
TEST_F(ViewScreen, FarSegmentsMatchTheUnclippedDrawing) {
  SetScale(1, 1);
  struct Case {
    float x1, y1, x2, y2;
    int style, thick;
  } cases[] = {
      {-100003, 200, 99999, 200, CenterLn, ThickWidth},
      {300, -70001, 300, 50005, DashedLn, 2},
      {-60000, -59995, 60000, 60005, DottedLn, NormWidth},
      {70001, 70478, -50000, -50518, DashedLn, 2},
      {-90000, 123, 80000, 611, SolidLn, NormWidth},
      {-20000, 9276, 30000, -12724, CenterLn, ThickWidth},
  };
  SetColor(M - 1);
  for (const Case& c : cases) {
    SetLineStyle(c.style, 0, c.thick);
    Paint(0);
    CoordTest();
    lineW(static_cast<int>(c.x1), static_cast<int>(c.y1), static_cast<int>(c.x2),
          static_cast<int>(c.y2));
    ViewportAll();
    const Screen want = Snap();
    ASSERT_GT(Diff(want, Screen(want.size(), 0)), 100) << "visible " << c.x1 << "," << c.y1;
    Paint(0);
    Line1(c.x1, c.y1, c.x2, c.y2);
    EXPECT_EQ(Diff(Snap(), want), 0) << c.x1 << "," << c.y1;
  }
  SetLineStyle(SolidLn, 0, NormWidth);
}

// A segment just outside the work rectangle still reaches into it with its width; one wholly
// outside leaves the screen as it was and the state as drawing leaves it.
TEST_F(ViewScreen, SegmentsOutsideTheFrameDrawOnlyWhatReachesIn) {
  SetScale(1, 1);
  const int w = W - 40, h = H - 40;  // the viewport's far edges, relative
  SetColor(M - 2);
  int reaching = 0;
  for (int thick : {1, 2, 3})
    for (int d : {1, 2, 3, 4, 40})
      for (int side = 0; side < 4; ++side) {
        const float o = static_cast<float>(d);
        const float seg[4][4] = {{-o, 30, -o, 90}, {w + o, 30, w + o, 90},
                                 {30, -o, 250, -o - 7}, {30, h + o, 250, h + o + 7}};
        const float* s = seg[side];
        SetLineStyle(CenterLn, 0, thick);
        Paint(0);
        CoordTest();
        lineW(static_cast<int>(s[0]), static_cast<int>(s[1]), static_cast<int>(s[2]),
              static_cast<int>(s[3]));
        ViewportAll();
        const Screen want = Snap();
        const int drawn = Diff(want, Screen(want.size(), 0));
        reaching += drawn > 0;
        if (d == 40) {
          EXPECT_EQ(drawn, 0);
        }
        Paint(0);
        MoveTo(5, 5);
        Line1(s[0], s[1], s[2], s[3]);
        EXPECT_EQ(Diff(Snap(), want), 0) << "thickness " << thick << " at " << d << " side " << side;
        EXPECT_EQ(GetX(), 0);
        ExpectWholeViewport();
      }
  EXPECT_GE(reaching, 10) << "the thick ones 1 to 3 pixels out reach in";
  SetLineStyle(SolidLn, 0, NormWidth);
}

// Beyond 2^30 pixels the segments are clipped. Axis-parallel and diagonal ones keep every pixel
// and the phase of their pattern: they equal short segments starting a multiple of 16 pixels
// from the original ends. A segment of any other slope stays within a pixel of the true line.
TEST_F(ViewScreen, SegmentsBeyondTheExactRangeAreClippedInPlace) {
  SetScale(1, 1);
  SetColor(M - 1);
  auto shorten = [](long long a) {  // a moved to just outside the view in steps of 16
    const long long toward = a < 0 ? -1000 : 3000;
    return a + (toward - a) / 16 * 16;
  };
  struct Case {
    long long x1, y1, x2, y2;  // exact as floats (multiples of 128 or 256 up there)
    int style, thick;
  } cases[] = {
      {-3000000000LL, 200, 2500000000LL, 200, CenterLn, ThickWidth},
      {300, -2000000000LL, 300, 3000000000LL, DashedLn, 2},
      {-2000000000LL, -1999999744LL, 2000000000LL, 2000000256LL, DottedLn, NormWidth},
      {4000000000LL, 4000000256LL, -4000000000LL, -3999999744LL, DashedLn, NormWidth},
  };
  for (const Case& c : cases) {
    SetLineStyle(c.style, 0, c.thick);
    Paint(0);
    CoordTest();
    // the crossing lines of a thick segment run within a fraction of a pixel of its centre line
    // through the view, so the reference is the parallel lines alone
    const bool horiz = std::llabs(c.x2 - c.x1) > std::llabs(c.y2 - c.y1);
    const long long k1 = (shorten(horiz ? c.x1 : c.y1) - (horiz ? c.x1 : c.y1));
    const long long k2 = (shorten(horiz ? c.x2 : c.y2) - (horiz ? c.x2 : c.y2));
    const long long dx = c.x2 > c.x1 ? 1 : c.x2 < c.x1 ? -1 : 0;
    const long long dy = c.y2 > c.y1 ? 1 : c.y2 < c.y1 ? -1 : 0;
    const long long s1 = std::llabs(k1), s2 = std::llabs(k2);
    const int ax = static_cast<int>(c.x1 + dx * s1), ay = static_cast<int>(c.y1 + dy * s1);
    const int bx = static_cast<int>(c.x2 - dx * s2), by = static_cast<int>(c.y2 - dy * s2);
    for (int o = -(c.thick - 1); o <= c.thick - 1; ++o) {
      if (horiz) Line(ax, ay + o, bx, by + o);
      else Line(ax + o, ay, bx + o, by);
    }
    ViewportAll();
    const Screen want = Snap();
    ASSERT_GT(Diff(want, Screen(want.size(), 0)), 100) << "visible " << c.x1;
    Paint(0);
    Line1(static_cast<float>(c.x1), static_cast<float>(c.y1), static_cast<float>(c.x2),
          static_cast<float>(c.y2));
    EXPECT_EQ(Diff(Snap(), want), 0) << c.x1 << "," << c.y1;
  }
  // slope about 0.6 through (400, 300) of the view
  SetLineStyle(SolidLn, 0, NormWidth);
  const float x1 = -3e9f, y1 = -1.8e9f, x2 = 2.5e9f, y2 = 1.5e9f;
  Paint(0);
  Line1(x1, y1, x2, y2);
  const LD k = (static_cast<LD>(y2) - y1) / (static_cast<LD>(x2) - x1);
  auto ideal = [&](int x) { return y1 + (x - static_cast<LD>(x1)) * k; };
  int columns = 0;
  for (int x = 0; x <= W - 40; ++x) {
    bool hit = false;
    for (int y = 0; y <= H - 40; ++y)
      if (Px(40 + x, 40 + y) != 0) {
        EXPECT_LE(fabsl(y - ideal(x)), 1.0L) << x << "," << y;
        hit = true;
      }
    if (ideal(x) > 1 && ideal(x) < H - 41) {
      EXPECT_TRUE(hit) << x;
      ++columns;
    }
  }
  EXPECT_GT(columns, 500);
}

// Zoom x 2^20: every pad is millions of pixels wide. The edge of a pad and the track leaving it
// are where they belong, and nothing outside the work rectangle is touched.
TEST_F(ViewScreen, HugeZoomDrawsTheVisiblePartInPlace) {
  const float s = 10.0f * 1048576.0f;
  SetScale(s, s);
  SetOrigin(10.85f - 400 / s, 10 - 300 / s);
  SetPads({{10, 10, kPadRound}, {20, 10, kPadRound}, {10, 30, kPadSquare}, {0, 0, kPadPoint0}});
  SetTracks({{0, 1, kTrackSide0}, {3, 1, kTrackNeutral}, {2, 3, kTrackSide1}});
  AddDetail({0, 1, 2});
  const LD cx = nearbyintl((10.0L - vw.TopX) * s), cy = nearbyintl((10.0L - vw.TopY) * s);
  const LD edge = cx + nearbyintl(static_cast<LD>(dmPinB) * s);
  ASSERT_GT(edge, 100);
  ASSERT_LT(edge, W - 140);
  ASSERT_GT(cy, 100);
  ASSERT_LT(cy, H - 140);
  const int ex = 40 + static_cast<int>(edge), ey = 40 + static_cast<int>(cy);
  for (bool fill : {false, true}) {  // filled, the detail's box covers the whole view
    auto ground = [&](int x, int y) {
      return Px(x, y) == 0 || (fill && Px(x, y) == (M >> 1));
    };
    Paint(7);
    const Screen before = Snap();
    SetDetFill(fill);
    OutScreen();
    ExpectWholeViewport();
    EXPECT_EQ(StrayChanges(before), 0);
    EXPECT_EQ(Px(ex - 3, ey), M - 5);
    EXPECT_EQ(Px(ex, ey), M - 5);
    EXPECT_EQ(Px(ex + 1, ey), M - 1) << "the track leaves the pad";
    EXPECT_EQ(Px(ex + 100, ey), M - 1);
    EXPECT_TRUE(ground(ex + 3, ey + 2));
    EXPECT_EQ(Px(ex - 3, ey - 40), M - 5);
    EXPECT_TRUE(ground(ex + 3, ey - 40));
  }
}

// Zoom 10^30, beyond every 64-bit range: a 45-degree track and one of slope 1/2 through the
// origin, and a pad whose edge falls exactly on the corner pixel.
TEST_F(ViewScreen, AbsurdZoomStaysExact) {
  const float s = 1e30f;
  SetScale(s, s);
  SetOrigin(10, 10);
  SetPads({{9, 9, kPadPoint0}, {11, 11, kPadPoint0}, {8, 9, kPadPoint0}, {12, 11, kPadPoint0}});
  SetTracks({{0, 1, kTrackSide0}, {2, 3, kTrackSide0}});
  Paint(7);
  const Screen before = Snap();
  OutScreen();
  EXPECT_EQ(StrayChanges(before), 0);
  for (int k = 1; k < H - 40; ++k) {
    EXPECT_EQ(Px(40 + k, 40 + k), M - 1) << k;
    if (k > 6) {
      EXPECT_EQ(Px(40 + k, 40 + k - 2), 0) << k;
    }
  }
  for (int k = 1; k < W - 40; ++k)
    EXPECT_TRUE(Px(40 + k, 40 + k / 2) == M - 1 || Px(40 + k, 40 + (k + 1) / 2) == M - 1) << k;

  bd = BoardState{};
  EmptyModel();
  SetOrigin(1.0f + dmPinB, 10);
  SetPads({{1.0f, 10, kPadRound}});  // the disc ends exactly at column 0, row 0
  OutScreen();
  EXPECT_EQ(Px(40, 40), M - 5);
  EXPECT_NE(Px(41, 40), M - 5);
  EXPECT_NE(Px(40, 41), M - 5);
  bd = BoardState{};
  EmptyModel();
  SetPads({{1.0f + dmPinB - 0.5f, 10, kPadRound}});  // covers the whole rectangle, hole far off
  OutScreen();
  for (int y = 40; y <= H; y += 7)
    for (int x = 40; x <= W; x += 7) ASSERT_EQ(Px(x, y), M - 5) << x << "," << y;
}

TEST_F(ViewScreen, FarOriginDrawsNearPadsInPlace) {
  SetOrigin(1048576.0f, 1048576.0f);
  SetPads({{1048596.0f, 1048596.0f, kPadRound}, {0, 0, kPadRound}, {5, 5, kPadSquare}});
  SetTracks({{0, 1, kTrackSide0}, {1, 2, kTrackNeutral}});
  AddDetail({1, 2});
  Paint(7);
  const Screen before = Snap();
  SetDetFill(true);
  OutScreen();
  EXPECT_EQ(StrayChanges(before), 0);
  EXPECT_EQ(Px(240, 240), 0);
  EXPECT_EQ(Px(245, 240), M - 5);
  EXPECT_EQ(Px(220, 220), M - 1);
  EXPECT_EQ(Px(60, 60), M - 1);
}

}  // namespace
}  // namespace vt

// ---- Zoom about a point, zoom to fit, the opening origin, floods held to their frame ---------
namespace vt {
namespace {

// The board point under screen pixel (sx, sy) stays within a pixel of it at every scale of the
// zoom's range, in and out, from an origin off the 2.5 mm lattice as well.
TEST_F(ViewScreen, ZoomAboutKeepsThePointUnderTheCursorAtEveryScale) {
  const struct {
    int sx, sy;
    float topX, topY;
  } cases[] = {{41, 41, 0, 0}, {500, 300, 12.5f, 7.5f}, {W - 1, H - 1, 137.3f, -3.7f}, {460, 600, 0.01f, 999}};
  for (const auto& c : cases) {
    vw.PixPerMMX = vw.PixPerMMY = 10;
    SetOrigin(c.topX, c.topY);
    const LD bx = c.topX + static_cast<LD>(c.sx - x1work) / 10, by = c.topY + static_cast<LD>(c.sy - y1work) / 10;
    const float fx = static_cast<float>(bx), fy = static_cast<float>(by);
    auto check = [&](float s) {
      ZoomAbout(s, c.sx, c.sy);
      EXPECT_EQ(vw.PixPerMMX, s);
      EXPECT_EQ(vw.PixPerMMY, s);
      EXPECT_LE(fabsl(ph2virtXL(fx) - (c.sx - x1work)), 1) << c.sx << " at " << s;
      EXPECT_LE(fabsl(ph2virtYL(fy) - (c.sy - y1work)), 1) << c.sy << " at " << s;
    };
    for (float s = 20; s <= MaxPixPerMM; s *= 2) check(s);
    for (float s = MaxPixPerMM / 2; s >= MinPixPerMM; s /= 2) check(s);
  }
}

TEST_F(ViewScreen, ZoomToFitShowsEveryPadWholeCentredWithinTheScaleBounds) {
  EXPECT_FALSE(ZoomToFit()) << "no pads: nothing to fit";
  EXPECT_EQ(vw.PixPerMMX, 10.0f);
  const struct {
    float x1, y1, x2, y2;
  } boards[] = {{10, 20, 60, 40}, {-30, 5, -29.9f, 5}, {0, 0, 5000, 100}, {100, 100, 100.5f, 180}};
  for (const auto& b : boards) {
    bd = BoardState{};
    EmptyModel();
    SetPads({Pad{b.x1, b.y1, kPadSquareLarge}, Pad{b.x2, b.y2, kPadRoundLarge}});
    ASSERT_TRUE(ZoomToFit());
    const float s = vw.PixPerMMX;
    EXPECT_EQ(vw.PixPerMMY, s);
    EXPECT_GE(s, MinPixPerMM);
    EXPECT_LE(s, MaxPixPerMM);
    const LD m = PadsMargin(), ww = W - x1work, hh = H - y1work;
    const LD l = ph2virtXL(b.x1) - m * s, r = ph2virtXL(b.x2) + m * s;
    const LD t = ph2virtYL(b.y1) - m * s, d = ph2virtYL(b.y2) + m * s;
    if (s > MinPixPerMM) {  // the board with its margin inside the work rectangle
      EXPECT_GE(l, -1) << b.x1;
      EXPECT_LE(r, ww + 1) << b.x2;
      EXPECT_GE(t, -1) << b.y1;
      EXPECT_LE(d, hh + 1) << b.y2;
    }
    EXPECT_LE(fabsl((l + r) / 2 - ww / 2), 1) << "centred across";
    EXPECT_LE(fabsl((t + d) / 2 - hh / 2), 1) << "centred down";
    if (s < MaxPixPerMM) {  // as large as fits: one side touches
      EXPECT_TRUE(fabsl(r - l - ww) <= 2 || fabsl(d - t - hh) <= 2) << b.x2;
    }
  }
}

// The margin is the largest pad (1.1 mm) and a step of the grid in use; the origin goes down to
// the 2.5 mm lattice of the scroll steps.
TEST_F(ViewScreen, OpeningOriginLeavesTheLargestPadAndAGridStepBeforeTheOutermostPads) {
  const struct {
    float step;
    bool inch;
    float low, origin;
  } cases[] = {{FineStepGrid, false, 12.5f, 10}, {FineStepGrid, false, 12.34f, 7.5f},
               {FineStepGrid, false, 0, -2.5f}, {FineStepGrid, false, 1000, 0},
               {MaxStepGrid, false, 12.5f, 7.5f}, {MaxStepGrid, false, 13.6f, 10},
               {MaxStepGrid, true, 13.6f, 7.5f},  {FineStepGrid, false, -7.3f, -10}};
  for (const auto& c : cases) {
    SetStepGrid(c.step);
    SetInchGrid(c.inch);
    EXPECT_EQ(OpeningOrigin(c.low), c.origin) << c.low << " step " << c.step << (c.inch ? " inch" : "");
    if (c.low != 1000) {
      EXPECT_LE(static_cast<LD>(OpeningOrigin(c.low)), c.low - PadsMargin());
    }
  }
  EXPECT_EQ(OpeningOrigin(NAN) != OpeningOrigin(NAN), true) << "NaN stays NaN, never a crash";
}

// Hatch pixels (middle grey) of the work area outside the board rectangle (x1, y1)-(x2, y2).
int HatchOutside(float x1, float y1, float x2, float y2, int M, int W, int H) {
  int n = 0;
  const LD l = ph2virtXL(x1) + x1work, r = ph2virtXL(x2) + x1work;
  const LD t = ph2virtYL(y1) + y1work, d = ph2virtYL(y2) + y1work;
  for (int y = y1work + 1; y < H; ++y)
    for (int x = x1work + 1; x < W; ++x)
      if ((x < l || x > r || y < t || y > d) && Px(x, y) == (M >> 1)) ++n;
  return n;
}

// A fill point with no closed outline around it floods only its detail's frame, or, in no frame,
// the board's extent, at 5, 10 and 20 px/mm.
TEST_F(ViewScreen, FloodStaysInsideItsDetailFrameOrTheBoardsExtent) {
  for (float s : {5.0f, 10.0f, 20.0f}) {
    bd = BoardState{};
    EmptyModel();
    // Detail 0: two corner points and the fill point inside (no track between them); a fill
    // point of side 1 outside any frame; two pads that make the board's extent.
    SetPads({Pad{10, 10, kPadPoint0}, Pad{20, 16, kPadPoint0}, Pad{15, 13, kPadFill0},
             Pad{30, 25, kPadFill1}, Pad{40, 30, kPadRound}, Pad{5, 5, kPadRound}});
    AddDetail({0, 1, 2});
    SetScale(s, s);
    SetOrigin(0, 0);
    SetDetFill(true);
    Paint(0);
    OutScreen();
    // Pads 5 .. 40 and 5 .. 30, widened by the largest pad (1.1 mm).
    EXPECT_EQ(HatchOutside(3.9f, 3.9f, 41.1f, 31.1f, M, W, H), 0) << "beyond the board at " << s;
    // Without the side-1 fill, the hatch is the side-0 flood's: inside its frame only.
    bd.pin[3].p = kPadRound;
    Paint(0);
    OutScreen();
    const float e = static_cast<float>(dmDetFrame) + 0.15f;
    EXPECT_EQ(HatchOutside(10 - e, 10 - e, 20 + e, 16 + e, M, W, H), 0) << "out of its frame at " << s;
    int inFrame = 0;
    for (int y = ph2virtY(11) + y1work; y <= ph2virtY(15) + y1work; ++y)
      for (int x = ph2virtX(11) + x1work; x <= ph2virtX(19) + x1work; ++x) inFrame += Px(x, y) == (M >> 1);
    EXPECT_GT(inFrame, 10) << "flooded inside at " << s;
  }
}

// Where the outline is closed, the bound takes nothing away: the picture is the one of a flood
// bounded only by the work rectangle (here: a pad far off, last in the list, that makes the board's
// extent cover it).
// With the outline open, the bound is what holds the flood.
TEST_F(ViewScreen, FloodInAClosedOutlineIsAsUnbounded) {
  for (float s : {5.0f, 10.0f}) {
    for (bool closed : {true, false}) {
      bd = BoardState{};
      EmptyModel();
      SetPads({Pad{10, 10, kPadPoint0}, Pad{30, 10, kPadPoint0}, Pad{30, 25, kPadPoint0},
               Pad{10, 25, kPadPoint0}, Pad{20, 17.5f, kPadFill0}, Pad{2, 2, kPadRound}});
      SetTracks({Track{0, 1, kTrackSide0}, Track{1, 2, kTrackSide0}, Track{2, 3, kTrackSide0}});
      if (closed) kit::AddTrack({3, 0, kTrackSide0});
      SetScale(s, s);
      SetOrigin(0, 0);
      SetDetFill(true);
      Paint(0);
      OutScreen();
      const Screen bounded = Snap();
      kit::AddPad({5000, 5000, kPadRound});  // the board's extent beyond the work rectangle
      Paint(0);
      OutScreen();
      int changed = 0;
      const Screen wide = Snap();
      for (int y = y1work + 1; y < H; ++y)
        for (int x = x1work + 1; x < W; ++x) changed += bounded[y * kVideoW + x] != wide[y * kVideoW + x];
      if (closed) {
        EXPECT_EQ(changed, 0) << s;
      } else {
        EXPECT_GT(changed, 1000) << "the open outline's flood is held by the board's extent at " << s;
      }
    }
  }
}

}  // namespace
}  // namespace vt
