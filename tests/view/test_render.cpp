// The picture of the work area: counters, clear, grid, frame, details, tracks by side and
// conflict, pads by kind with their selection crosses; the board size read-out, the rubber band;
// and golden images of the example scheme.
#include <png.h>

#include <cstdlib>
#include <fstream>

#include "tests/view/view_fixture.h"

namespace vt {
namespace {

// The counter lines as OutScreen must write them, drawn over the same place for comparison.
void DrawCounterReference(int details, int lines, int pins, uint8_t ground) {
  const int my = GetMaxY();
  for (int y = my - 90; y < my - 42; ++y)
    for (int x = 310; x < kVideoW; ++x) Fb()[y * kVideoW + x] = ground;
  auto line = [](const char* label, float max, int total) {
    return Esc('0') + Cp866(label) + Esc('5') + ValToStr(max, 4) + Esc('0') + Cp866(", всего: ") +
           Esc('4') + ValToStr(static_cast<float>(total), 4) + Esc('0') + ". ";
  };
  TextOutIntroFontXY(310, static_cast<int16_t>(my - 90), line("Деталей: максимум: ", 200, details));
  TextOutIntroFontXY(310, static_cast<int16_t>(my - 74), line("  Линий: максимум: ", 999, lines));
  TextOutIntroFontXY(310, static_cast<int16_t>(my - 58), line("  Точек: максимум: ", 1200, pins));
}

TEST_F(ViewScreen, EmptySchemeShowsGridFrameAndZeroCounters) {
  Paint(7);
  const Screen before = Snap();
  const Scheme scheme = CurrentScheme();
  const uint64_t revision = SchemeRevision();
  OutScreen();
  EXPECT_FALSE(SchemeChangedSince(revision));  // drawing leaves the model alone
  EXPECT_TRUE(CurrentScheme() == scheme);
  EXPECT_EQ(StrayChanges(before), 0);
  ExpectWholeViewport();
  LineSettingsType ls;
  GetLineSettings(ls);
  EXPECT_EQ(ls.LineStyle, SolidLn);
  EXPECT_EQ(ls.Thickness, NormWidth);
  EXPECT_EQ(graph.writeMode, CopyPut);
  // the ring one pixel outside the frame is cleared, the frame is middle grey
  for (int y = 39; y <= H + 1; y += 9) {
    EXPECT_EQ(Px(39, y), 0);
    EXPECT_EQ(Px(W + 1, y), 0);
    if (y >= 40 && y <= H) {
      EXPECT_EQ(Px(40, y), M >> 1);
      EXPECT_EQ(Px(W, y), M >> 1);
    }
  }
  for (int x = 40; x <= W; x += 11) {
    EXPECT_EQ(Px(x, 40), M >> 1);
    EXPECT_EQ(Px(x, H), M >> 1);
  }
  // inside only grid lines: every 12.5 pixels, halves to even
  for (int y = 41; y < H; ++y)
    for (int x = 41; x < W; ++x) ASSERT_TRUE(Px(x, y) == 0 || Px(x, y) == M / 3) << x << "," << y;
  for (int c : {52, 65, 78, 90, 102, 115}) {
    EXPECT_EQ(Px(c, 45), M / 3) << c;
    EXPECT_EQ(Px(45, c), M / 3) << c;
  }
  for (int c : {51, 53, 64, 66, 77, 79}) EXPECT_EQ(Px(c, 45), 0) << c;
  // the text cursor stays behind the third counter line
  const Screen shown = Snap();
  const uint16_t tx = ql.XCoordIntroFont, ty = ql.YCoordIntroFont;
  DrawCounterReference(0, 0, 0, 7);
  EXPECT_EQ(Diff(Snap(), shown), 0);
  EXPECT_EQ(tx, ql.XCoordIntroFont);
  EXPECT_EQ(ty, GetMaxY() - 58);
}

// The grid loop ends at every scale and origin. Lines closer than a pixel cover the whole
// rectangle; where adding the step no longer changes a Single position, that one line is drawn.
TEST_F(ViewScreen, GridIsBoundedAtAnyScaleAndOrigin) {
  auto interior = [&](int c) {
    int k = 0;
    for (int y = 41; y < H; ++y)
      for (int x = 41; x < W; ++x) k += Px(x, y) == c;
    return k;
  };
  const int all = (W - 41) * (H - 41);
  SetScale(0.625f, 0.625f);  // zoomed out four times: 0.78 pixels a step
  OutScreen();
  EXPECT_EQ(interior(M / 3), all);
  SetScale(1e-30f, 1e-30f);
  OutScreen();
  EXPECT_EQ(interior(M / 3), all);
  SetScale(10, 10);
  SetOrigin(67108864.0f, 0);  // 2^26 mm: 1.25 is less than half a Single step there
  OutScreen();
  EXPECT_EQ(Px(52, 45), 0) << "no second vertical line";
  EXPECT_EQ(Px(45, 52), M / 3) << "the horizontal lines as usual";
  SetOrigin(16777216.0f, 0);  // 2^24 mm: each step of 1.25 mm rounds to 2 mm, 20 pixels
  OutScreen();
  EXPECT_EQ(Px(60, 45), M / 3);
  EXPECT_EQ(Px(52, 45), 0);
  EXPECT_EQ(Px(80, 45), M / 3);
}

// One horizontal track per row between two pads of the given kinds, seen in its middle.
TEST_F(ViewScreen, TracksBySideAndConflict) {
  enum Look { None, Green, Cyan, Grey, Red };
  struct Case {
    PadKind a, b;
    TrackCode code;
    Look look;  // with both sides shown
  } cases[] = {
      // fill points never conflict
      {kPadPoint0, kPadPoint0, kTrackSide0, Green},   {kPadRound, kPadRound, kTrackSide0, Green},
      {kPadFill0, kPadFill1, kTrackSide0, Green},     {kPadRound, kPadRound, kTrackSide1, Cyan},
      {kPadRound, kPadPoint1, kTrackSide1, Cyan},     {kPadRound, kPadRound, kTrackNeutral, Grey},
      {kPadRound, kPadPoint0, kTrackSide1, Red},  // side 1 on a side-0 point
      {kPadPoint0, kPadPoint1, kTrackNeutral, Red},   {kPadPoint1, kPadPoint1, kTrackSide0, Red},
      {kPadPoint1, kPadRound, kTrackSide0, Red},      {kPadRound, kPadRound, kit::OddCode(5), None},
      {kPadPoint0, kPadPoint1, kit::OddCode(5), Red},
  };
  const int n = static_cast<int>(std::size(cases));
  bd.pin[0].p = kPadEnd;
  bd.lines[0].p = kTrackEnd;
  for (int i = 0; i < n; ++i) {
    const float y = 4 + 3.0f * i;
    ASSERT_TRUE(AddPin(TOncePin{5, y, cases[i].a}));
    ASSERT_TRUE(AddPin(TOncePin{25, y, cases[i].b}));
    ASSERT_TRUE(AddLine(TOnceLines{static_cast<uint16_t>(2 * i), static_cast<uint16_t>(2 * i + 1),
                                   cases[i].code}));
  }
  SetSelectPin(NoPin);
  const int colour[] = {-1, M - 1, M - 3, M >> 1, M - 2};
  Paint(0);
  for (auto [vf, vs] : {std::pair{true, true}, {false, true}, {true, false}}) {
    SetVisual(vf, vs);
    OutScreen();
    if (vf && vs) {
      const Screen shown = Snap();
      DrawCounterReference(0, n, 2 * n, 0);
      EXPECT_EQ(Diff(Snap(), shown), 0) << "counters";
    }
    for (int i = 0; i < n; ++i) {
      Look look = cases[i].look;
      if ((look == Green && !vf) || (look == Cyan && !vs)) look = None;
      const int row = 40 + 10 * (4 + 3 * i);
      auto count = [&](int c, int dy) {
        int k = 0;
        for (int x = 150; x <= 230; ++x) k += Px(x, row + dy) == c;
        return k;
      };
      SCOPED_TRACE(::testing::Message() << "track " << i << " sides " << vf << vs);
      for (Look other : {Green, Cyan, Grey, Red}) {
        if (other == look) continue;
        for (int dy = -4; dy <= 4; ++dy) EXPECT_EQ(count(colour[other], dy), 0) << other << dy;
      }
      switch (look) {
        case Green:
        case Grey:  // solid, one pixel
          EXPECT_EQ(count(colour[look], 0), 81);
          EXPECT_EQ(count(colour[look], 1) + count(colour[look], -1), 0);
          break;
        case Cyan:  // dashed, three lines across
          EXPECT_GT(count(colour[look], 0), 30);
          EXPECT_LT(count(colour[look], 0), 81);
          EXPECT_GT(count(colour[look], 1), 0);
          EXPECT_GT(count(colour[look], -1), 0);
          EXPECT_EQ(count(colour[look], 4) + count(colour[look], -4), 0);
          break;
        case Red:  // centre line, five lines across, each three thick
          EXPECT_LT(count(colour[look], 0), 81);
          EXPECT_GT(count(colour[look], 3), 30);
          EXPECT_GT(count(colour[look], -3), 30);
          EXPECT_EQ(count(colour[look], 5) + count(colour[look], -5), 0);
          break;
        case None:
          break;
      }
    }
  }
}

TEST_F(ViewScreen, PadsByKindWithTheirCrosses) {
  // centres at screen (146 + 100 k, 146), clear of the grid lines
  SetPads({{10.6f, 10.6f, kPadPoint0},
           {20.6f, 10.6f, kPadRound},
           {30.6f, 10.6f, kPadSquare},
           {40.6f, 10.6f, OddKind(9)},
           {50.6f, 10.6f, kPadRoundLarge},
           {60.6f, 10.6f, kPadPoint1},
           {70.6f, 10.6f, kPadFill0},
           {80.6f, 10.6f, kPadFill1},
           {40.6f, 30.6f, kPadSquareLarge},
           {60.6f, 30.6f, OddKind(200)}});
  for (int i : {1, 2, 3, 4, 6, 7}) SetGroupFlag(static_cast<uint16_t>(i), true);
  SetSelectPin(0);
  auto at = [](int k, int dx, int dy) { return Px(146 + 100 * k + dx, 146 + dy); };
  auto crossColour = [&](int k, int c) {  // the cross's tips and inner points
    int hits = 0;
    for (int d : {3, 7})
      for (int sx : {-1, 1})
        for (int sy : {-1, 1}) hits += at(k, sx * d, sy * d) == c;
    return hits;
  };
  for (bool vf : {true, false}) {
    SetVisual(vf, !vf);
    OutScreen();
    SCOPED_TRACE(vf);
    EXPECT_EQ(crossColour(0, M - 2), 8) << "the selected point's cross shows, hidden or not";
    EXPECT_EQ(at(0, 0, 0), vf ? M - 1 : M - 2);
    EXPECT_EQ(at(0, 2, 0), vf ? M - 1 : 0);
    EXPECT_EQ(at(1, 0, 0), 0);  // through-hole: white disc, black hole, tips of the cross outside
    EXPECT_EQ(at(1, 5, 0), M - 5);
    EXPECT_EQ(at(1, 7, 7), M - 4);
    EXPECT_EQ(at(1, 3, 3), M - 5);
    EXPECT_EQ(crossColour(2, M - 4), 0) << "the square covers its cross";
    EXPECT_EQ(at(2, 8, 8), M - 5);
    EXPECT_EQ(at(2, 0, 0), 0);
    EXPECT_EQ(crossColour(3, M - 4), 8) << "an unknown kind is not drawn, its cross is";
    EXPECT_EQ(at(3, 0, 0), M - 4);
    EXPECT_EQ(crossColour(4, M - 4), 0) << "the large disc covers its cross";
    EXPECT_EQ(at(4, 10, 0), M - 5);
    EXPECT_EQ(at(5, 0, 0), vf ? 0 : M - 3);
    EXPECT_EQ(at(6, 5, 0), vf ? M - 1 : 0) << "fill point: its five-pixel circle";
    EXPECT_EQ(at(6, 0, 0), M - 4);
    EXPECT_EQ(at(7, 5, 0), vf ? 0 : M - 3);
    EXPECT_EQ(Px(456, 356), M - 5);  // the large square at (446, 346)
    EXPECT_EQ(Px(458, 346), 0);
  }
  EXPECT_EQ(Px(646, 346), 0) << "kind C8h is never drawn";
  SetSelectPin(99);  // beyond the list: no red anywhere
  OutScreen();
  for (int y = 41; y < H; ++y)
    for (int x = 41; x < W; ++x) ASSERT_NE(Px(x, y), M - 2) << x << "," << y;
}

TEST_F(ViewScreen, DetailFramesAndFillRegions) {
  SetPads({{10, 10, kPadRound},
           {20, 15, kPadRound},
           {30.6f, 20.6f, OddKind(9)},
           {50, 10, kPadPoint0},
           {60, 10, kPadPoint0},
           {60, 18, kPadPoint0},
           {50, 18, kPadPoint0},
           {55, 14, kPadFill0}});
  SetTracks({{3, 4, kTrackSide0}, {4, 5, kTrackSide0}, {5, 6, kTrackSide0}, {6, 3, kTrackSide0}});
  AddDetail({0, 1});
  AddDetail({2});  // one pad: a 0.4 mm square about it, 5 pixels
  SetSelectPin(NoPin);
  auto inBox = [](int x1, int y1, int x2, int y2, int c) {
    int k = 0;
    for (int y = y1; y <= y2; ++y)
      for (int x = x1; x <= x2; ++x) k += Px(x, y) == c;
    return k;
  };
  const int g = M >> 1;
  Paint(0);
  OutScreen();  // dotted outlines, fill points only marked
  {
    const Screen shown = Snap();  // the counters count both details
    DrawCounterReference(2, 4, 8, 0);
    EXPECT_EQ(Diff(Snap(), shown), 0);
  }
  EXPECT_GT(inBox(160, 138, 220, 138, g), 10);  // the box of 9.8 .. 20.2 mm: screen 138 .. 242
  EXPECT_LT(inBox(160, 138, 220, 138, g), 61);
  EXPECT_GT(inBox(242, 160, 242, 180, g), 4);
  EXPECT_EQ(inBox(150, 139, 230, 191, g), 0);
  EXPECT_EQ(inBox(150, 137, 230, 137, g), 0);
  EXPECT_GT(inBox(344, 244, 348, 244, g), 0);
  EXPECT_EQ(inBox(345, 245, 347, 247, g), 0);
  EXPECT_EQ(inBox(543, 143, 577, 217, g), 0);
  EXPECT_EQ(Px(595, 180), M - 1);

  SetDetFill(true);
  OutScreen();  // interleave-filled boxes, hatched regions
  const int filled = inBox(150, 138, 230, 192, g);
  EXPECT_GT(filled, 81 * 55 / 3);
  EXPECT_LT(filled, 81 * 55);
  EXPECT_EQ(inBox(150, 137, 230, 137, g) + inBox(150, 193, 230, 193, g), 0);
  EXPECT_GT(inBox(344, 244, 348, 248, g), 5);
  EXPECT_EQ(inBox(343, 244, 343, 248, g) + inBox(349, 244, 349, 248, g), 0);
  EXPECT_GT(inBox(543, 143, 577, 217, g), 300) << "the region inside the green square";
  EXPECT_EQ(inBox(543, 135, 577, 138, g), 0) << "and nothing outside it";
  EXPECT_EQ(Px(595, 180), M - 1);
}

TEST_F(ViewScreen, BoardSizeFollowsTheTextCursor) {
  auto expectSize = [&](float dx, float dy) {
    Paint(0);
    TextOutIntroFontXY(100, 700, "");
    GeomOut();
    const Screen shown = Snap();
    const uint16_t end = ql.XCoordIntroFont;
    Paint(0);
    TextOutIntroFontXY(100, 700,
                       Esc('3') + "(" + Esc('2') + ValToStr(dx, 5) + Esc('3') + " x " + Esc('2') +
                           ValToStr(dy, 5) + Esc('3') + Cp866(" см)"));
    EXPECT_EQ(Diff(Snap(), shown), 0);
    EXPECT_EQ(end, ql.XCoordIntroFont);
  };
  expectSize(0, 0);  // no pads: an empty board
  SetPads({{10, 10, kPadRound}, {30, 15, kPadRound}, {12.5f, 27.5f, kPadPoint0}});
  expectSize(2.0f, 1.75f);
}

TEST_F(ViewScreen, RubberBandTwiceRestoresTheScreen) {
  for (int i = 0; i < kVideoW * kVideoH; ++i) Fb()[i] = static_cast<uint8_t>(i * 7 + i / 1024);
  const Screen before = Snap();
  Ramka(300, 200, 100, 100);
  const Screen once = Snap();
  for (int y = 0; y < kVideoH; ++y)
    for (int x = 0; x < kVideoW; ++x) {
      const int i = y * kVideoW + x;
      if (once[i] == before[i]) continue;
      EXPECT_TRUE(((x == 100 || x == 300) && y >= 100 && y <= 200) ||
                  ((y == 100 || y == 200) && x >= 100 && x <= 300)) << x << "," << y;
      EXPECT_EQ(once[i], before[i] ^ M) << x << "," << y;
    }
  EXPECT_NE(once[150 * kVideoW + 100], before[150 * kVideoW + 100]);
  EXPECT_EQ(graph.writeMode, CopyPut);
  Ramka(300, 200, 100, 100);
  EXPECT_EQ(Diff(Snap(), before), 0);
}

// ---- Golden images of the example scheme ----------------------------------------------------

bool ReadPng(const std::string& path, std::vector<uint8_t>& rgb, int& w, int& h) {
  png_image img{};
  img.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&img, path.c_str())) return false;
  img.format = PNG_FORMAT_RGB;
  rgb.assign(PNG_IMAGE_SIZE(img), 0);
  w = static_cast<int>(img.width), h = static_cast<int>(img.height);
  return png_image_finish_read(&img, nullptr, rgb.data(), 0, nullptr) != 0;
}

bool WriteRgbPng(const std::string& path, const std::vector<uint8_t>& rgb, int w, int h) {
  png_image img{};
  img.version = PNG_IMAGE_VERSION;
  img.width = static_cast<png_uint_32>(w), img.height = static_cast<png_uint_32>(h);
  img.format = PNG_FORMAT_RGB;
  return png_image_write_to_file(&img, path.c_str(), 0, rgb.data(), 0, nullptr) != 0;
}

void LoadDemo() {
  for (const char* ext : {".pin", ".lin", ".det"}) {
    std::ifstream in(std::string(KELMO_SOURCE_DIR) + "/examples/demo" + ext, std::ios::binary);
    ASSERT_TRUE(in) << ext;
    std::ofstream(std::string("demo") + ext, std::ios::binary) << in.rdbuf();
  }
  SetName("demo");
  const LoadedScheme got = LoadScheme("demo");
  ASSERT_FALSE(got.fault);
  ASSERT_FALSE(got.oldDetLayout);
  static_cast<Scheme&>(bd) = got.scheme;
  SetOrigin(OpeningOrigin(got.minX), OpeningOrigin(got.minY));  // as the editor opens it
}

// Compares the screen with tests/view/golden/<name>.png; on a mismatch writes the actual picture
// and a diff (differing pixels red over a dimmed copy) to build/tests/golden-out/. With
// KELMO_UPDATE_GOLDEN=1 the golden is replaced instead.
void ExpectGolden(const std::string& name) {
  const std::string golden = std::string(KELMO_SOURCE_DIR) + "/tests/view/golden/" + name + ".png";
  const std::string outDir = std::string(KELMO_BINARY_DIR) + "/tests/golden-out";
  ASSERT_TRUE(WriteScreenshot("actual.png"));
  std::vector<uint8_t> got, want;
  int w = 0, h = 0, gw = 0, gh = 0;
  ASSERT_TRUE(ReadPng("actual.png", got, w, h));
  const char* update = std::getenv("KELMO_UPDATE_GOLDEN");
  if (update != nullptr && std::string(update) == "1") {
    std::filesystem::create_directories(std::filesystem::path(golden).parent_path());
    std::filesystem::copy_file("actual.png", golden,
                               std::filesystem::copy_options::overwrite_existing);
    return;
  }
  ASSERT_TRUE(ReadPng(golden, want, gw, gh)) << "missing golden " << golden
                                             << " (KELMO_UPDATE_GOLDEN=1 writes it)";
  ASSERT_EQ(gw, w);
  ASSERT_EQ(gh, h);
  std::vector<uint8_t> diff(got.size());
  long bad = 0;
  for (size_t i = 0; i < got.size(); i += 3) {
    const bool same = got[i] == want[i] && got[i + 1] == want[i + 1] && got[i + 2] == want[i + 2];
    bad += !same;
    diff[i] = same ? got[i] / 4 : 255;
    diff[i + 1] = same ? got[i + 1] / 4 : 0;
    diff[i + 2] = same ? got[i + 2] / 4 : 0;
  }
  if (bad != 0) {
    std::filesystem::create_directories(outDir);
    std::filesystem::copy_file("actual.png", outDir + "/" + name + ".actual.png",
                               std::filesystem::copy_options::overwrite_existing);
    WriteRgbPng(outDir + "/" + name + ".diff.png", diff, w, h);
  }
  EXPECT_EQ(bad, 0) << name << ": pictures in " << outDir;
}

TEST_F(ViewScreen, ExampleSchemeMatchesItsGoldenImages) {
  LoadDemo();
  for (int i : {2, 5, 9}) SetGroupFlag(static_cast<uint16_t>(i), true);
  struct Scale {
    float ppmm;
    const char* name;
  } scales[] = {{10, "demo-10"}, {20, "demo-20"}, {5, "demo-5"}};
  for (const Scale& s : scales)
    for (bool fill : {false, true}) {
      Paint(0);
      SetScale(s.ppmm, s.ppmm);
      SetDetFill(fill);
      OutScreen();
      ExpectGolden(std::string(s.name) + (fill ? "-fill" : ""));
    }
}

}  // namespace
}  // namespace vt
