// The graphics library: start and its errors, the state after the start, viewport coordinates,
// pixels, image blocks and text.
#include <cstdio>
#include <filesystem>
#include <string>

#include "tests/platform/graph_test_util.h"

namespace {
#include "font8x8.inc"

// Checks the graphics library through its query calls and through the screen memory itself. The
// fixture opens graphics before each of its tests and closes it afterwards, so a test that needs
// another start closes it first. Drawing calls take coordinates relative to the viewport, while
// Px, Count and Screen see the whole screen in absolute ones. Reading GraphResult clears it, so a
// second read in a row cannot repeat an error. The text test takes its expected pixels from the
// font table included above.
TEST_F(GraphTest, StartGivesTheModeAndTheDefaultState) {
  EXPECT_EQ(GetMaxX(), 1023);
  EXPECT_EQ(GetMaxY(), 767);
  EXPECT_EQ(GetMaxColor(), 255);
  EXPECT_EQ(GetColor(), 255);
  LineSettingsType ls;
  GetLineSettings(ls);
  EXPECT_EQ(ls.LineStyle, SolidLn);
  EXPECT_EQ(ls.Thickness, NormWidth);
  FillSettingsType fs;
  GetFillSettings(fs);
  EXPECT_EQ(fs.Pattern, SolidFill);
  EXPECT_EQ(fs.Color, 255);
  ViewPortType vp;
  GetViewSettings(vp);
  EXPECT_EQ(vp.x1, 0);
  EXPECT_EQ(vp.y1, 0);
  EXPECT_EQ(vp.x2, 1023);
  EXPECT_EQ(vp.y2, 767);
  EXPECT_TRUE(vp.Clip);
  EXPECT_EQ(GetX(), 0);
  EXPECT_EQ(GetY(), 0);
  EXPECT_EQ(graph.writeMode, CopyPut);
  EXPECT_EQ(Count(0), kVideoW * kVideoH);
  // The same name gives the same driver number.
  EXPECT_EQ(InstallUserDriver("BGI256", nullptr), InstallUserDriver("bgi256", nullptr));
}

TEST_F(GraphTest, StartErrors) {
  const std::string dir = std::string(KELMO_BINARY_DIR) + "/tests/graph_drv";
  std::filesystem::create_directories(dir);
  // The file has the driver's name but not its content, so the start finds it and then rejects it,
  // unlike the missing directory.
  std::FILE* f = std::fopen((dir + "/bgi256.drv").c_str(), "w");
  ASSERT_NE(f, nullptr);
  std::fputs("not a driver\n", f);
  std::fclose(f);
  struct Case {
    std::string path;
    int mode, result;
  } cases[] = {
      {"/nonexistent-dir", 4, grFileNotFound},
      {dir, 4, grInvalidDriver},
      {KELMO_DATADIR, 9, grInvalidMode},
      {KELMO_DATADIR, -1, grInvalidMode},
  };
  for (const Case& c : cases) {
    // Graphics is open on entry from the fixture, and has to be closed for VideoIsOpen below to
    // tell whether this start failed.
    CloseGraph();
    // The number is fetched anew in each pass because a failed InitGraph overwrites `driver` with
    // the error code.
    int driver = InstallUserDriver("bgi256", nullptr), mode = c.mode;
    InitGraph(driver, mode, c.path);
    EXPECT_EQ(driver, c.result) << c.path << " mode " << c.mode;
    EXPECT_EQ(GraphResult(), c.result) << c.path << " mode " << c.mode;
    EXPECT_EQ(GraphResult(), grOk) << "GraphResult clears";
    EXPECT_FALSE(VideoIsOpen());
  }
  EXPECT_EQ(GraphErrorMsg(grFileNotFound), "Device driver file not found (BGI256.DRV)");
  // Without graphics, drawing is refused and CloseGraph is harmless.
  Line(0, 0, 10, 10);
  EXPECT_EQ(GraphResult(), grNoInitGraph);
  CloseGraph();
  CloseGraph();
}

TEST_F(GraphTest, NoDisplayIsHardwareNotDetected) {
  CloseGraph();
  // The first function refuses to open a display and the rest are stubs. The table is static so
  // that the pointer given to MachineStart is still valid in TearDown, which runs after this body
  // has returned.
  static const Host kNoDisplay = {
      "none", [](int, int, const char*) { return false; }, [] {}, [](const char*) {},
      [](const uint8_t*, int, int, const uint32_t*) {}, [](int) {}, []() -> int64_t { return 0; }};
  MachineReset();
  MachineStart(&kNoDisplay);
  int driver = InstallUserDriver("bgi256", nullptr), mode = 4;
  // Driver, mode and path are the ones the fixture starts with, so only the host can make this
  // fail.
  InitGraph(driver, mode, KELMO_DATADIR);
  EXPECT_EQ(GraphResult(), grNotDetected);
}

TEST(GraphErrorMsgTest, Texts) {
  // -11 has a plain text of its own, while -7 falls back to the same words with the number added.
  const std::pair<int, const char*> cases[] = {
      {0, "No error"},
      {-1, "(BGI) graphics not installed"},
      {-2, "Graphics hardware not detected"},
      {-5, "Not enough memory to load driver"},
      {-10, "Invalid graphics mode for selected driver"},
      {-11, "Graphics error"},
      {-7, "Graphics error (-7)"},
  };
  for (const auto& [code, text] : cases) EXPECT_EQ(GraphErrorMsg(code), text) << code;
  EXPECT_NE(GraphErrorMsg(-4).find("Invalid device driver file"), std::string::npos);
}

TEST_F(GraphTest, ViewportCoordinatesAndPixels) {
  // Both corners belong to the viewport, which makes it 100 x 100: its last pixel (99, 99) is
  // (199, 149) on the screen.
  SetViewPort(100, 50, 199, 149, ClipOn);
  PutPixel(0, 0, 7);
  PutPixel(99, 99, 8);
  PutPixel(100, 0, 9);   // right of the viewport: clipped
  PutPixel(-1, 0, 9);    // left of it
  EXPECT_EQ(Px(100, 50), 7);
  EXPECT_EQ(Px(199, 149), 8);
  EXPECT_EQ(Count(9), 0);
  EXPECT_EQ(GetPixel(0, 0), 7);
  // 100 - 101 = -1, the first column left of the screen.
  EXPECT_EQ(GetPixel(-101, 0), 0);    // off the screen
  EXPECT_EQ(GetPixel(2000000, 0), 0);
  SetViewPort(100, 50, 199, 149, ClipOff);
  PutPixel(100, 0, 9);  // clipped only to the screen now
  PutPixel(-2000000, 0, 9);
  EXPECT_EQ(Px(200, 50), 9);
  // The one pixel is that at (200, 50), so the far-off one was dropped and not wrapped onto the
  // screen.
  EXPECT_EQ(Count(9), 1);
  // A bad viewport is refused and leaves the old one.
  SetViewPort(10, 10, 2000, 20, ClipOn);
  EXPECT_EQ(GraphResult(), grError);
  ViewPortType vp;
  GetViewSettings(vp);
  EXPECT_EQ(vp.x1, 100);
  EXPECT_FALSE(vp.Clip);
}

TEST_F(GraphTest, ImageRoundTrip) {
  Noise();
  // Four bytes of header and one byte per pixel, with both corners included: 116 - 100 + 1 = 17
  // each way, 293 bytes in all.
  EXPECT_EQ(ImageSize(100, 100, 116, 116), 4u + 17 * 17);
  std::vector<uint8_t> block(ImageSize(100, 100, 116, 116));
  GetImage(100, 100, 116, 116, block.data());
  const auto before = Screen();
  SetColor(3);
  Bar(90, 90, 130, 130);
  PutImage(100, 100, block.data(), CopyPut);
  for (int y = 100; y <= 116; ++y)
    for (int x = 100; x <= 116; ++x) ASSERT_EQ(Px(x, y), before[y * kVideoW + x]) << x << "," << y;
  // XOR twice restores; a block partly off the screen reads 0 there and is put back clipped.
  const auto now = Screen();
  // The 17 x 17 block would reach (1031, 776), so only its first 9 columns and 8 rows are on the
  // screen.
  PutImage(1015, 760, block.data(), XORPut);
  PutImage(1015, 760, block.data(), XORPut);
  EXPECT_EQ(Screen(), now);
  std::vector<uint8_t> edge(ImageSize(-5, -5, 10, 10));
  GetImage(-5, -5, 10, 10, edge.data());
  EXPECT_EQ(edge[4 + 0], 0);
  // The block is 16 pixels wide and starts at (-5, -5), so the screen's origin is in its row 5,
  // column 5, after the header.
  EXPECT_EQ(edge[4 + 5 * 16 + 5], Px(0, 0));
  // With the screen emptied, the pixels compared below can only come from PutImage.
  Clear();
  PutImage(-5, -5, edge.data(), CopyPut);
  for (int y = 0; y <= 10; ++y)
    for (int x = 0; x <= 10; ++x) ASSERT_EQ(Px(x, y), now[y * kVideoW + x]) << x << "," << y;
}

// Each justification places the 16 x 8 text "Ab" relative to the point; only the glyphs' set bits
// are drawn, in the drawing colour, and the viewport clips.
TEST_F(GraphTest, TextJustification) {
  // `left` and `top` are the expected corner of the text's box: centred on (200, 100), it is 200 -
  // 16 / 2 = 192 and 100 - 8 / 2 = 96.
  struct Case {
    int h, v, left, top;
  } cases[] = {
      {LeftText, TopText, 200, 100},
      {CenterText, CenterText, 192, 96},
      {RightText, BottomText, 184, 92},
      {CenterText, TopText, 192, 100},
  };
  const std::string text = "Ab";
  EXPECT_EQ(TextWidth(text), 16);
  EXPECT_EQ(TextHeight(text), 8);
  for (const Case& c : cases) {
    // The background is 1 rather than 0, so a glyph cell painted in black would show.
    std::memset(VideoMemory(), 1, kVideoW * kVideoH);
    SetTextJustify(c.h, c.v);
    SetColor(6);
    OutTextXY(200, 100, text);
    int drawn = 0;
    for (int y = c.top - 2; y < c.top + 10; ++y)
      for (int x = c.left - 2; x < c.left + 18; ++x) {
        const int gx = x - c.left, gy = y - c.top;
        const bool in = gx >= 0 && gx < 16 && gy >= 0 && gy < 8;
        // `in` is tested first to keep `text` and the font row within bounds. The top bit is the
        // leftmost pixel: gx = 9 is character 1, mask 0x40.
        const bool bit = in && (kFont8x8[static_cast<uint8_t>(text[gx / 8])][gy] & (0x80 >> (gx % 8)));
        ASSERT_EQ(Px(x, y), bit ? 6 : 1) << c.h << c.v << " at " << x << "," << y;
        drawn += bit;
      }
    // The count covers the whole screen, so together with the window checked above it rules out
    // pixels drawn further away.
    EXPECT_EQ(Count(6), drawn);
    EXPECT_GT(drawn, 0);
  }
  Clear();
  SetTextJustify(LeftText, TopText);
  SetViewPort(200, 100, 207, 103, ClipOn);
  OutTextXY(-4, -4, "AbAb");  // starts at (196, 96) on the screen
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 300; ++x) {
      const int gx = x - 196, gy = y - 96;
      // The viewport leaves gx 4 to 11 and gy 4 to 7: the lower right quarter of "A" and the lower
      // left quarter of "b".
      const bool in = x >= 200 && x <= 207 && y >= 100 && y <= 103;
      const bool bit = in && (kFont8x8[static_cast<uint8_t>("AbAb"[gx / 8])][gy] & (0x80 >> (gx % 8)));
      ASSERT_EQ(Px(x, y), bit ? 6 : 0) << x << "," << y;
    }
}

}  // namespace
