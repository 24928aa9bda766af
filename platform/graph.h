#pragma once
// The graphics library stand-in: the classic 256-colour graphics interface over the machine's
// video memory. Owns the drawing state (colour, line style, fill, write mode, viewport, current
// position, text justification, the graphics result) and every pixel rasterizer. Coordinates are
// ints (the callers pass 16-bit values); clipping to the viewport is exact, and no coordinate,
// however far off screen, writes outside the framebuffer. Only 1:1 pixel aspect.
//
// The driver "bgi256" is a file of ours in the driver directory (the data directory) that
// InitGraph must find and read: its mode table gives mode 4 as 1024 x 768 in 256 colours.
//
// Drawing rules:
// - Lines (Line, LineTo, LineRel, Rectangle) follow the line style, the thickness and the write
//   mode; the 16-bit style pattern runs from bit 15 at a line's first point, one bit a pixel.
//   Thickness 3 is three parallel lines at -1, 0, +1 across the minor axis, thickness 2 two lines
//   at 0 and +1. An XOR line or rectangle changes every pixel once per call.
// - Circle and Arc (midpoint circle, angles in degrees counter-clockwise from +x) use the thickness
//   as radii r-1 .. r+1 (3) or r, r+1 (2), never the style or write mode. PieSlice, Bar and
//   FloodFill fill with the 8 x 8 fill pattern aligned to the screen origin (1-bits the fill
//   colour, 0-bits colour 0) and ignore the write mode.
// - Image blocks: width and height as 16-bit little-endian words, then the pixels row by row;
//   ImageSize = 4 + width * height.
// - Text: the 8 x 8 font; centred text starts half its size before the point, right- and
//   bottom-justified text ends just before it.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Graphics results
enum : int {
  grOk = 0,
  grNoInitGraph = -1,
  grNotDetected = -2,
  grFileNotFound = -3,
  grInvalidDriver = -4,
  grNoLoadMem = -5,
  grError = -11,
  grInvalidMode = -10,
  grInvalidDeviceNum = -15,
};
// Line styles and widths
enum : int { SolidLn = 0, DottedLn = 1, CenterLn = 2, DashedLn = 3, UserBitLn = 4 };
enum : int { NormWidth = 1, ThickWidth = 3 };
// Fill patterns
enum : int {
  EmptyFill = 0, SolidFill = 1, LineFill = 2, LtSlashFill = 3, SlashFill = 4, BkSlashFill = 5,
  LtBkSlashFill = 6, HatchFill = 7, XHatchFill = 8, InterleaveFill = 9, WideDotFill = 10,
  CloseDotFill = 11, UserFill = 12
};
// Write modes (lines: CopyPut and XORPut; PutImage: all five)
enum : int { CopyPut = 0, XORPut = 1, OrPut = 2, AndPut = 3, NotPut = 4 };
// Text justification
enum : int { LeftText = 0, CenterText = 1, RightText = 2, BottomText = 0, TopText = 2 };
constexpr bool ClipOn = true, ClipOff = false;

struct LineSettingsType {
  int LineStyle = SolidLn;
  unsigned Pattern = 0;
  int Thickness = NormWidth;
};
struct ViewPortType {
  int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  bool Clip = true;
};
struct FillSettingsType {
  int Pattern = SolidFill;
  int Color = 0;
};

// The drawing state; only this module writes it.
struct GraphState {
  bool open = false;
  int result = grOk;              // GraphResult, cleared when read
  int maxX = 0, maxY = 0;         // of the open mode
  int color = 0;
  LineSettingsType line;
  FillSettingsType fill;
  int writeMode = CopyPut;
  ViewPortType view;
  int cpX = 0, cpY = 0;           // current position, viewport-relative
  int justH = LeftText, justV = TopText;
  uint8_t palette16[16] = {};     // SetPalette entries 0..15
  std::string driverDir;          // where InitGraph looks for the driver file
  int maxColor = 255;             // of the open mode
  uint8_t userFill[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};  // SetFillPattern
  std::vector<std::string> userDrivers;  // InstallUserDriver: number 10 + index
  std::string driverFile = "BGI256.DRV";  // named by the message of grFileNotFound
};
extern GraphState graph;

// Start and end
int InstallUserDriver(const std::string& name, void* detect);  // driver number, or an error
void InitGraph(int& driver, int& mode, const std::string& driverPath);
int GraphResult();
std::string GraphErrorMsg(int code);
void CloseGraph();

// Geometry
int GetMaxX();
int GetMaxY();
int GetMaxColor();

// State
void SetColor(int c);
int GetColor();
void SetLineStyle(int style, unsigned pattern, int thickness);
void GetLineSettings(LineSettingsType& ls);
void SetFillStyle(int pattern, int color);
void GetFillSettings(FillSettingsType& fs);
void SetWriteMode(int mode);
void SetViewPort(int x1, int y1, int x2, int y2, bool clip);
void GetViewSettings(ViewPortType& vp);
void SetPalette(int entry, int color);
void SetFillPattern(const uint8_t pattern[8], int color);  // selects UserFill
void GetFillPattern(uint8_t pattern[8]);                   // the pattern of the current fill
void ClearViewPort();  // the viewport in colour 0, current position (0, 0)
void ClearDevice();    // the whole screen in colour 0, current position (0, 0)

// Lines (viewport-relative coordinates)
void MoveTo(int x, int y);
void MoveRel(int dx, int dy);
int GetX();
int GetY();
void Line(int x1, int y1, int x2, int y2);
void LineTo(int x, int y);
void LineRel(int dx, int dy);
void Rectangle(int x1, int y1, int x2, int y2);
// n segments, segs[4 i .. 4 i + 3] = x1, y1, x2, y2: what n calls of Line draw, in that order.
void Lines(const int* segs, int n);
// n vertical lines at the columns xs[0..n-1], each from row y1 to row y2: what n calls of
// Line(xs[i], y1, xs[i], y2) draw, in that order. Solid lines of width 1 in CopyPut mode are set
// row by row (a grid), any other kind line by line.
void VerticalLines(const int* xs, int n, int y1, int y2);
void Circle(int x, int y, unsigned r);
void Arc(int x, int y, int startAngle, int endAngle, unsigned r);

// Areas
void Bar(int x1, int y1, int x2, int y2);
void PieSlice(int x, int y, int startAngle, int endAngle, unsigned r);
void FloodFill(int x, int y, int border);

// Pixels and blocks
void PutPixel(int x, int y, int c);
int GetPixel(int x, int y);
unsigned ImageSize(int x1, int y1, int x2, int y2);
void GetImage(int x1, int y1, int x2, int y2, void* buf);
void PutImage(int x, int y, const void* buf, int mode);

// Text in the built-in 8 x 8 font (code page 866 bytes)
void SetTextJustify(int horiz, int vert);
void OutTextXY(int x, int y, const std::string& text);
int TextWidth(const std::string& text);
int TextHeight(const std::string& text);

// ---- Shared by the rasterizer files (platform/graph_*.cpp); callers use the operations above ----
namespace graph_internal {
struct ClipBox {
  int64_t x1, y1, x2, y2;  // absolute screen pixels, inclusive; empty when x1 > x2 or y1 > y2
};
bool Drawable();           // a mode is open (else the result becomes grNoInitGraph)
ClipBox Clip();            // the viewport when clipping is on, always cut to the screen
uint8_t* Frame();          // video memory, rows kVideoW bytes apart
int Saturate(int64_t v);   // a coordinate cut to the range of int (the current position)
}  // namespace graph_internal
