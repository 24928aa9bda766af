// Bitmap-font text, colour escapes, labels, number output and the number format ValToStr.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "core_env.h"
#include "platform/graph.h"
#include "platform/machine.h"
#include "platform/runtime.h"
#include "quarlin/quarlin.h"

namespace {

class TextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FreshMachine();
    int gd = InstallUserDriver(GrDriver, nullptr);
    int gm = GrMode;
    InitGraph(gd, gm, DataDir());
    ASSERT_EQ(GraphResult(), grOk);
    M = GetMaxColor();
    // Glyph 'B': the leftmost pixel of the top row and the rightmost of the bottom row.
    ql.FontArray['B'][0] = 0x80;
    ql.FontArray['B'][15] = 0x01;
  }
  void TearDown() override { CloseGraph(); }
  static void Paint(int x1, int y1, int x2, int y2, int c) {
    SetFillStyle(SolidFill, c);
    Bar(x1, y1, x2, y2);
  }
  int M = 0;
};

TEST_F(TextTest, GlyphPaintsItsWholeCellAndAdvances) {
  Paint(0, 0, 100, 100, 7);
  SetColor(100);
  TextOutIntroFontXY(10, 20, "B");
  EXPECT_EQ(GetPixel(10, 20), 100);
  EXPECT_EQ(GetPixel(11, 20), 0);
  EXPECT_EQ(GetPixel(17, 35), 100);
  EXPECT_EQ(GetPixel(17, 20), 0);
  EXPECT_EQ(GetPixel(10, 35), 0);
  EXPECT_EQ(GetPixel(18, 20), 7) << "nothing right of the cell";
  EXPECT_EQ(GetPixel(10, 36), 7) << "nothing below the cell";
  EXPECT_EQ(ql.XCoordIntroFont, 18);
  EXPECT_EQ(ql.YCoordIntroFont, 20);
}

TEST_F(TextTest, CellsAreCutAtTheViewportAndEndAtTheRangeLimit) {
  Paint(0, 0, 300, 300, 7);
  SetViewPort(50, 50, 103, 200, ClipOn);
  SetColor(100);
  TextOutIntroFontXY(40, 0, "BB");  // the second cell reaches past the viewport's right edge
  SetViewPort(0, 0, GetMaxX(), GetMaxY(), ClipOn);
  EXPECT_EQ(GetPixel(90, 50), 100);
  EXPECT_EQ(GetPixel(91, 50), 0);
  EXPECT_EQ(GetPixel(98, 50), 100) << "the second cell's first column";
  EXPECT_EQ(GetPixel(103, 50), 0);
  EXPECT_EQ(GetPixel(104, 50), 7) << "cut at the viewport";
  EXPECT_EQ(GetPixel(105, 65), 7) << "the bottom row's last pixel is cut off";
  EXPECT_EQ(ql.XCoordIntroFont, 56);
  // The last column of a cell must stay within 16 bits.
  ql.XCoordIntroFont = 32760;
  ql.YCoordIntroFont = 0;
  charout('B');
  EXPECT_EQ(ql.XCoordIntroFont, 32768);
  ql.XCoordIntroFont = 32761;
  try {
    charout('B');
    ADD_FAILURE() << "a cell beyond column 32767 must fail the range test";
  } catch (const RunError& e) {
    EXPECT_EQ(e.code, 201);
  }
}

TEST_F(TextTest, ColourEscapeBackspaceAndEscapeAcrossStrings) {
  SetColor(1);
  TextOutIntroFontXY(100, 50, Esc('2') + "B");
  EXPECT_EQ(GetPixel(100, 50), M - 2);
  EXPECT_EQ(ql.XCoordIntroFont, 108) << "the escape pair takes no cell";

  // A backspace right after the escape byte is performed; the digit still follows it.
  TextOutIntroFont("\xFF\x08" "1B");
  EXPECT_EQ(ql.XCoordIntroFont, 108);
  EXPECT_EQ(GetPixel(100, 50), M - 1);

  // An escape byte at the end of one string takes the next string's first character.
  TextOutIntroFont("\xFF");
  TextOutIntroFont("4B");
  EXPECT_EQ(GetPixel(108, 50), M - 4);
  EXPECT_EQ(ql.XCoordIntroFont, 116);

  TextOutIntroFont(Esc('A'));  // any character: M + 48 - 65
  EXPECT_EQ(GetColor(), M - 17);
}

TEST_F(TextTest, StartColumnCentringAndNegativeCoordinates) {
  struct Case {
    bool centre;
    int16_t x;
    std::string t;
    int start;
  } cases[] = {
      {true, 200, Esc('2') + "abcd", 184},  // 4 visible cells centred on x
      {true, 200, "abc", 188},
      {true, 20, "abcdefgh", 5},  // centred start left of 0
      {false, -3, "ab", 5},
      {false, 0, "ab", 0},
  };
  for (const Case& c : cases) {
    SetMessageMode(c.centre);
    ql.cl = false;
    TextOutIntroFontXY(c.x, 300, "");
    const int visible = static_cast<int>(c.t.size()) - (c.t[0] == '\xFF' ? 2 : 0);
    TextOutIntroFontXY(c.x, 300, c.t);
    EXPECT_EQ(ql.XCoordIntroFont, c.start + 8 * visible) << c.t;
  }
  SetMessageMode(false);
  try {
    TextOutIntroFontXY(10, -1, "a");
    ADD_FAILURE() << "a negative y must fail the range test";
  } catch (const RunError& e) {
    EXPECT_EQ(e.code, 201);
  }
}

TEST_F(TextTest, MultiLineLabels) {
  struct Case {
    bool centre;
    int16_t x1, x2, y1;
    std::string text;
    int lastX, lastY;  // where the last line's cell starts
  } cases[] = {
      {true, 100, 141, 50, "B", 116, 52},
      {true, 100, 141, 50, "\\\\\\B", 116, 97},  // three empty lines push it 45 pixels down
      {true, 100, 91, 50, "B", 92, 52},          // (x2 - x1) / 2 truncates towards zero
      {false, 10, 300, 200, "ab\\B", 10, 215},
  };
  for (const Case& c : cases) {
    Paint(0, 0, 400, 400, 0);
    SetMessageMode(c.centre);
    SetColor(100);
    TextOutIntroFontXYPS(c.x1, c.x2, c.y1, c.text);
    EXPECT_EQ(ql.XCoordIntroFont, c.lastX + 8) << c.text;
    EXPECT_EQ(ql.YCoordIntroFont, c.lastY) << c.text;
    EXPECT_EQ(GetPixel(c.lastX, c.lastY), 100) << c.text;
  }
  SetMessageMode(false);
}

TEST_F(TextTest, ValueOutIntroFontDrawsTheNumberBetweenBlanks) {
  struct Case {
    float v;
    uint8_t cif;
    int cells;
  } cases[] = {{12.6f, 0, 4}, {7.0f, 2, 6}, {-45.0f, 0, 5}, {0.0f, 0, 3}};
  for (const Case& c : cases) {
    ql.XCoordIntroFont = 40;
    ValueOutIntroFont(c.v, c.cif);
    EXPECT_EQ(ql.XCoordIntroFont, 40 + 8 * c.cells) << c.v;
  }
}

TEST_F(TextTest, MessageOutBlanksABoxAndLeavesItsSettings) {
  Paint(0, 0, 400, 400, 9);
  MessageOut(300, 300, "ab");
  const int w = TextWidth("ab"), h = TextHeight("ab");
  EXPECT_EQ(GetPixel(300 - w / 2, 300 + h), 0);
  EXPECT_EQ(GetPixel(300 + w / 2, 300 + h), 0);
  EXPECT_EQ(GetPixel(300 + w / 2 + 1, 300), 9);
  EXPECT_EQ(GetColor(), M - 5);
  EXPECT_EQ(graph.justH, CenterText);
  EXPECT_EQ(graph.justV, TopText);
  EXPECT_EQ(graph.fill.Pattern, SolidFill);
  EXPECT_EQ(graph.fill.Color, 0);
}

// ---- ValToStr ----------------------------------------------------------------------------------

TEST(ValToStr, FixedAndExponentialForms) {
  struct Case {
    float v;
    int n;
    const char* text;
  } cases[] = {
      {2.5f, 4, "2.50"},       {123.456f, 4, "123"},     {123.456f, 5, "123.4"},
      {0.0f, 4, "0.00"},       {-0.0f, 4, "0.00"},       {-2.5f, 4, "-2.5"},
      {-456.0f, 4, "-456"},    {0.00123f, 4, "1e-3"},    {0.00123f, 5, "0.001"},
      {0.0000456f, 6, "4.5e-5"},
      // around the switch between the forms
      {99999.0f, 5, "99999"},  {99999.0f, 4, "9e4"},     {123456.0f, 5, "1.2e5"},
      {1e10f, 5, "1e10"},      {0.1f, 4, "0.10"},        {0.25f, 3, "0.2"},
      {0.005f, 4, "4e-3"},     {0.05f, 4, "0.05"},       {-0.05f, 5, "-0.05"},
      {-0.05f, 6, "-0.050"},   {-123456.0f, 5, "-1e5"},  {-123456.0f, 6, "-1.2e5"},
      {-2.5f, 2, "-2"},        {9.5f, 1, "9"},           {0.0f, 1, "0"},
      // digits are cut, never rounded a second time
      {2.999f, 3, "2.9"},      {9.99f, 4, "9.98"},       {199.9f, 3, "199"},
      // a float stands for its own binary value, not for the decimal it was written as
      {0.01f, 4, "9e-3"},      {1e-5f, 5, "9e-6"},
      // more digits than a float holds: the fifteen digits of the rounding, then zeros
      {0.1f, 18, "0.1000000014901160"}, {3e20f, 21, "300000006012263000000"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ValToStr(c.v, static_cast<uint8_t>(c.n)), c.text) << c.v << " in " << c.n;
  }
}

struct FatalCase {
  float v;
  int n;
  int code;
  const char* line;  // the log message and code, UTF-8
};

TEST(ValToStr, FatalCasesLogAndEnd) {
  const float inf = std::numeric_limits<float>::infinity();
  const FatalCase cases[] = {
      {std::nanf(""), 4, 250, "ValToStr: передано не цифровое значение. 250"},
      {-inf, 4, 250, "ValToStr: передано не цифровое значение. 250"},
      {-456.0f, 3, 251,
       "ValToStr: невозможно представить в строковом виде (\"-4.56000000000000E+0002\"). 251"},
      {0.00123f, 3, 251,
       "ValToStr: невозможно представить в строковом виде (\" 1.23000005260110E-0003\"). 251"},
      {-2.5f, 1, 251,
       "ValToStr: невозможно представить в строковом виде (\"-2.50000000000000E+0000\"). 251"},
  };
  for (const FatalCase& c : cases) {
    ScratchDir dir;
    FreshMachine();
    int code = 0;
    try {
      ValToStr(c.v, static_cast<uint8_t>(c.n));
    } catch (const RunError& e) {
      code = e.code;
    }
    EXPECT_EQ(code, c.code) << c.v;
    EXPECT_EQ(LogLines(), std::vector<std::string>{std::string("1-7 9:5:3 - ") + c.line});
  }
}

}  // namespace
