// The graphics library: start and end, the drawing state, single pixels, image blocks and text.
// The rasterizers (lines, outlines, areas) are in graph_raster.cpp.
#include "platform/graph.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "platform/machine.h"

GraphState graph;

namespace {
#include "font8x8.inc"

using graph_internal::ClipBox;
using i64 = int64_t;

// User drivers get the numbers 10 to 19, which are the index in graph.userDrivers plus 10.
constexpr int kFirstUserDriver = 10, kMaxUserDrivers = 10;
constexpr char kDriverMagic[] = "KELMO-BGI256";

std::string Lower(std::string s) {
  // The cast matters because tolower is undefined for negative values, which a plain char above
  // 127 can have.
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}
std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// Reads a whole file; false when it is missing or cannot be read.
bool ReadWholeFile(const std::string& path, std::string& out) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return false;
  out.clear();
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
  // fread returns 0 both at the end of the file and on an error, so ferror has to tell them apart
  // before the file is closed.
  const bool ok = std::ferror(f) == 0;
  std::fclose(f);
  return ok;
}

struct ModeEntry {
  int w = 0, h = 0, colors = 0;
};

// The driver file: a first line with the magic word, then "mode N W H COLOURS" lines; '#' lines
// and blank lines are comments. Returns grOk, grInvalidDriver or grInvalidMode.
int ParseDriver(const std::string& text, int mode, ModeEntry& out) {
  std::istringstream in(text);
  std::string line;
  // Only the start of the line is compared, without the terminating null of the constant, so text
  // after the magic word is accepted.
  if (!std::getline(in, line) || line.compare(0, sizeof kDriverMagic - 1, kDriverMagic) != 0)
    return grInvalidDriver;
  bool found = false;
  while (std::getline(in, line)) {
    std::istringstream ls(line);
    std::string word;
    if (!(ls >> word) || word[0] == '#') continue;
    ModeEntry e;
    int n = 0;
    if (word != "mode" || !(ls >> n >> e.w >> e.h >> e.colors)) return grInvalidDriver;
    // The first entry for a mode wins. Reading goes on after it, so a malformed line further down
    // still makes the whole file invalid.
    if (n == mode && !found) {
      out = e;
      found = true;
    }
  }
  if (!found) return grInvalidMode;
  // The mode must fit into the video memory, and a pixel is one byte, hence at most 256 colours.
  if (out.w < 1 || out.h < 1 || out.w > kVideoW || out.h > kVideoH || out.colors < 2 ||
      out.colors > 256)
    return grInvalidMode;
  return grOk;
}

// Reads maxX, maxY and maxColor, so InitGraph must set them first. The user fill pattern and the
// installed drivers are kept.
void ResetDrawingState() {
  graph.color = graph.maxColor;
  graph.line = LineSettingsType{};
  graph.fill = FillSettingsType{SolidFill, graph.maxColor};
  graph.writeMode = CopyPut;
  graph.view = ViewPortType{0, 0, graph.maxX, graph.maxY, ClipOn};
  graph.cpX = graph.cpY = 0;
  graph.justH = LeftText;
  graph.justV = TopText;
  for (int i = 0; i < 16; ++i) graph.palette16[i] = static_cast<uint8_t>(i);
}

void Fail(int code) { graph.result = code; }

}  // namespace

// ---- Shared with the rasterizers -----------------------------------------------------------

namespace graph_internal {

// A failed test leaves grNoInitGraph for GraphResult, so the drawing operations can simply return.
bool Drawable() {
  if (graph.open && VideoIsOpen()) return true;
  graph.result = grNoInitGraph;
  return false;
}

// With clipping off the box is still the whole screen, which keeps drawing inside the frame. The
// 64-bit bounds let callers compare far-off coordinates without overflow.
ClipBox Clip() {
  ClipBox c{0, 0, graph.maxX, graph.maxY};
  if (graph.view.Clip) {
    c.x1 = std::max<i64>(c.x1, graph.view.x1);
    c.y1 = std::max<i64>(c.y1, graph.view.y1);
    c.x2 = std::min<i64>(c.x2, graph.view.x2);
    c.y2 = std::min<i64>(c.y2, graph.view.y2);
  }
  return c;
}

uint8_t* Frame() { return VideoMemory(); }

int Saturate(i64 v) { return static_cast<int>(std::clamp<i64>(v, INT32_MIN, INT32_MAX)); }

}  // namespace graph_internal

// ---- Start and end ---------------------------------------------------------------------------

int InstallUserDriver(const std::string& name, void* /*detect*/) {
  const std::string key = Lower(name);
  if (key.empty()) {
    Fail(grInvalidDriver);
    return grInvalidDriver;
  }
  // Names are compared in lower case, and known ones are looked up before the limit is tested.
  // Installing a name again therefore returns its old number even when the table is full.
  for (size_t i = 0; i < graph.userDrivers.size(); ++i)
    if (graph.userDrivers[i] == key) return kFirstUserDriver + static_cast<int>(i);
  if (graph.userDrivers.size() >= kMaxUserDrivers) {
    Fail(grError);
    return grError;
  }
  graph.userDrivers.push_back(key);
  return kFirstUserDriver + static_cast<int>(graph.userDrivers.size()) - 1;
}

// On failure the code goes both into graph.result and into the caller's driver variable. The
// screen size, the colour limit and the drawing state change only after the mode has been read and
// the video is open.
void InitGraph(int& driver, int& mode, const std::string& driverPath) {
  auto fail = [&](int code) {
    graph.result = code;
    driver = code;
  };
  graph.result = grOk;
  // Driver 12 means index 2. Number 0 is not resolved to a driver here and gives grNotDetected.
  const int idx = driver - kFirstUserDriver;
  if (idx < 0 || idx >= static_cast<int>(graph.userDrivers.size())) {
    return fail(driver == 0 ? grNotDetected : grInvalidDriver);
  }
  const std::string& name = graph.userDrivers[static_cast<size_t>(idx)];
  graph.driverFile = Upper(name) + ".DRV";
  std::string dir = driverPath;
  if (!dir.empty() && dir.back() != '/') dir += '/';
  std::string text;
  // Tries the lower-case name and then the upper-case one, which differ on a case-sensitive file
  // system. An empty path means the current directory.
  if (!ReadWholeFile(dir + name + ".drv", text) && !ReadWholeFile(dir + graph.driverFile, text))
    return fail(grFileNotFound);
  ModeEntry e;
  if (const int rc = ParseDriver(text, mode, e); rc != grOk) return fail(rc);
  // The video is reopened only when the size changes, so a repeated start in the same size keeps
  // it and just resets and clears.
  if (!VideoIsOpen() || VideoWidth() != e.w || VideoHeight() != e.h) {
    if (const int rc = VideoOpen(e.w, e.h); rc != 0) return fail(rc == grInvalidMode ? rc : grNotDetected);
  }
  graph.open = true;
  graph.driverDir = driverPath;
  graph.maxX = e.w - 1;
  graph.maxY = e.h - 1;
  graph.maxColor = e.colors - 1;
  ResetDrawingState();
  uint8_t* fb = VideoMemory();
  // Rows lie kVideoW bytes apart whatever the mode's width, so each row is cleared separately.
  for (int y = 0; y < e.h; ++y) std::memset(fb + static_cast<i64>(y) * kVideoW, 0, static_cast<size_t>(e.w));
  VideoTouch();
}

// Reading the result also clears it, so a caller that needs the code twice must keep it.
int GraphResult() {
  const int r = graph.result;
  graph.result = grOk;
  return r;
}

std::string GraphErrorMsg(int code) {
  switch (code) {
    case grOk: return "No error";
    case grNoInitGraph: return "(BGI) graphics not installed";
    case grNotDetected: return "Graphics hardware not detected";
    case grFileNotFound: return "Device driver file not found (" + graph.driverFile + ")";
    case grInvalidDriver: return "Invalid device driver file (" + graph.driverFile + ")";
    case grNoLoadMem: return "Not enough memory to load driver";
    case grInvalidMode: return "Invalid graphics mode for selected driver";
    case grError: return "Graphics error";
    default: return "Graphics error (" + std::to_string(code) + ")";
  }
}

// The installed drivers stay in the table, so their numbers can be passed to InitGraph again.
void CloseGraph() {
  if (VideoIsOpen()) VideoClose();
  graph.open = false;
}

// ---- Geometry and state ----------------------------------------------------------------------

int GetMaxX() { return graph.maxX; }
int GetMaxY() { return graph.maxY; }
int GetMaxColor() { return graph.maxColor; }

// The mask keeps the stored colour within maxColor: with 256 colours, 257 becomes 1.
void SetColor(int c) { graph.color = c & graph.maxColor; }
int GetColor() { return graph.color; }

void SetLineStyle(int style, unsigned pattern, int thickness) {
  // A bad argument leaves the old settings in place and shows up only through GraphResult.
  if (style < SolidLn || style > UserBitLn || thickness < 1 || thickness > 3) return Fail(grError);
  graph.line = LineSettingsType{style, pattern & 0xFFFF, thickness};
}
void GetLineSettings(LineSettingsType& ls) { ls = graph.line; }

void SetFillStyle(int pattern, int color) {
  if (pattern < EmptyFill || pattern > UserFill) return Fail(grError);
  graph.fill = FillSettingsType{pattern, color & graph.maxColor};
}
void GetFillSettings(FillSettingsType& fs) { fs = graph.fill; }
void SetFillPattern(const uint8_t pattern[8], int color) {
  // The eight bytes are copied, so the caller's array need not outlive the call.
  std::memcpy(graph.userFill, pattern, 8);
  graph.fill = FillSettingsType{UserFill, color & graph.maxColor};
}

void SetWriteMode(int mode) {
  if (mode != CopyPut && mode != XORPut) return Fail(grError);
  graph.writeMode = mode;
}

void SetViewPort(int x1, int y1, int x2, int y2, bool clip) {
  // A viewport reaching off the screen is refused, not cut. ClearViewPort relies on this when it
  // clears the stored rectangle without clipping.
  if (x1 < 0 || y1 < 0 || x2 > graph.maxX || y2 > graph.maxY || x1 > x2 || y1 > y2)
    return Fail(grError);
  graph.view = ViewPortType{x1, y1, x2, y2, clip};
  graph.cpX = graph.cpY = 0;
}
void GetViewSettings(ViewPortType& vp) { vp = graph.view; }

void SetPalette(int entry, int color) {
  if (entry < 0 || entry > 15) return Fail(grError);
  graph.palette16[entry] = static_cast<uint8_t>(color);
}

void MoveTo(int x, int y) {
  graph.cpX = x;
  graph.cpY = y;
}
void MoveRel(int dx, int dy) {
  // The sum is formed in 64 bits and then cut to int, so moving right from 2147483647 stays there
  // instead of wrapping.
  graph.cpX = graph_internal::Saturate(static_cast<i64>(graph.cpX) + dx);
  graph.cpY = graph_internal::Saturate(static_cast<i64>(graph.cpY) + dy);
}
int GetX() { return graph.cpX; }
int GetY() { return graph.cpY; }

// ---- Clearing --------------------------------------------------------------------------------

namespace {
// Both ends of the box are inclusive, and the caller must pass one that lies on the screen:
// nothing is clipped here.
void ClearBox(const ClipBox& c) {
  uint8_t* fb = VideoMemory();
  for (i64 y = c.y1; y <= c.y2; ++y)
    std::memset(fb + y * kVideoW + c.x1, 0, static_cast<size_t>(c.x2 - c.x1 + 1));
  VideoTouch();
}
}  // namespace

void ClearViewPort() {
  if (!graph_internal::Drawable()) return;
  ClipBox c{graph.view.x1, graph.view.y1, graph.view.x2, graph.view.y2};
  ClearBox(c);
  graph.cpX = graph.cpY = 0;
}

void ClearDevice() {
  if (!graph_internal::Drawable()) return;
  ClearBox(ClipBox{0, 0, graph.maxX, graph.maxY});
  graph.cpX = graph.cpY = 0;
}

// ---- Pixels and blocks -----------------------------------------------------------------------

void PutPixel(int x, int y, int c) {
  if (!graph_internal::Drawable()) return;
  const ClipBox b = graph_internal::Clip();
  // Adding in 64 bits keeps a coordinate near the limits of int from wrapping back onto the
  // screen.
  const i64 ax = static_cast<i64>(graph.view.x1) + x, ay = static_cast<i64>(graph.view.y1) + y;
  if (ax < b.x1 || ax > b.x2 || ay < b.y1 || ay > b.y2) return;
  VideoMemory()[ay * kVideoW + ax] = static_cast<uint8_t>(c & graph.maxColor);
  VideoTouch();
}

int GetPixel(int x, int y) {
  // Unlike the drawing calls, this leaves graph.result alone. The position is viewport-relative
  // but tested against the screen, so pixels outside the viewport can be read; off the screen the
  // answer is 0.
  if (!graph.open || !VideoIsOpen()) return 0;
  const i64 ax = static_cast<i64>(graph.view.x1) + x, ay = static_cast<i64>(graph.view.y1) + y;
  if (ax < 0 || ax > graph.maxX || ay < 0 || ay > graph.maxY) return 0;
  return VideoMemory()[ay * kVideoW + ax];
}

// An image block: width and height as 16-bit little-endian words, then the pixels row by row.
namespace {
constexpr unsigned kImageHeader = 4;
constexpr i64 kImageMaxSide = 0xFFFF;

// The corners may come in either order and both belong to the block: columns 10 to 13 give a width
// of 4. Sides over 65535 do not fit the 16-bit header words.
bool ImageDims(int x1, int y1, int x2, int y2, i64& w, i64& h) {
  w = std::abs(static_cast<i64>(x2) - x1) + 1;
  h = std::abs(static_cast<i64>(y2) - y1) + 1;
  return w <= kImageMaxSide && h <= kImageMaxSide;
}
}  // namespace

unsigned ImageSize(int x1, int y1, int x2, int y2) {
  i64 w, h;
  if (!ImageDims(x1, y1, x2, y2, w, h)) {
    Fail(grError);
    return 0;
  }
  // A 16 x 8 block needs 4 + 128 = 132 bytes. The largest block allowed still fits into 32 bits.
  return static_cast<unsigned>(kImageHeader + w * h);
}

// The buffer must hold ImageSize bytes for the same corners; its size cannot be checked here.
void GetImage(int x1, int y1, int x2, int y2, void* buf) {
  i64 w, h;
  if (!graph_internal::Drawable()) return;
  if (!ImageDims(x1, y1, x2, y2, w, h)) return Fail(grError);
  auto* out = static_cast<uint8_t*>(buf);
  out[0] = static_cast<uint8_t>(w), out[1] = static_cast<uint8_t>(w >> 8);
  out[2] = static_cast<uint8_t>(h), out[3] = static_cast<uint8_t>(h >> 8);
  uint8_t* dst = out + kImageHeader;
  const i64 left = static_cast<i64>(graph.view.x1) + std::min(x1, x2);
  const i64 top = static_cast<i64>(graph.view.y1) + std::min(y1, y2);
  // The part of the block on the screen; the rest reads as colour 0.
  const i64 xa = std::max<i64>(left, 0), xb = std::min<i64>(left + w - 1, graph.maxX);
  const uint8_t* fb = VideoMemory();
  for (i64 r = 0; r < h; ++r, dst += w) {
    const i64 y = top + r;
    // Without the test of xa against xb, a block wholly beside the screen would give a negative
    // length, which turns huge as size_t.
    if (y < 0 || y > graph.maxY || xa > xb) {
      std::memset(dst, 0, static_cast<size_t>(w));
      continue;
    }
    // Each row is zeros, screen pixels, zeros. With left = -3 and w = 8, three zeros are followed
    // by the five pixels of columns 0 to 4, and nothing remains on the right.
    std::memset(dst, 0, static_cast<size_t>(xa - left));
    std::memcpy(dst + (xa - left), fb + y * kVideoW + xa, static_cast<size_t>(xb - xa + 1));
    std::memset(dst + (xb - left + 1), 0, static_cast<size_t>(left + w - 1 - xb));
  }
}

void PutImage(int x, int y, const void* buf, int mode) {
  if (!graph_internal::Drawable()) return;
  if (mode < CopyPut || mode > NotPut) return Fail(grError);
  const auto* in = static_cast<const uint8_t*>(buf);
  // The size comes from the header alone, so the buffer must hold a complete block as GetImage
  // writes it.
  const i64 w = in[0] | (in[1] << 8), h = in[2] | (in[3] << 8);
  const uint8_t* src = in + kImageHeader;
  const ClipBox c = graph_internal::Clip();
  const i64 left = static_cast<i64>(graph.view.x1) + x, top = static_cast<i64>(graph.view.y1) + y;
  const i64 xa = std::max(left, c.x1), xb = std::min(left + w - 1, c.x2);
  const i64 ya = std::max(top, c.y1), yb = std::min(top + h - 1, c.y2);
  if (xa > xb || ya > yb) return;
  const size_t n = static_cast<size_t>(xb - xa + 1);
  uint8_t* fb = VideoMemory();
  for (i64 yy = ya; yy <= yb; ++yy) {
    // Skips the clipped part of the source: a block starting 3 pixels left of the box is read from
    // its column 3 in each row.
    const uint8_t* s = src + (yy - top) * w + (xa - left);
    uint8_t* d = fb + yy * kVideoW + xa;
    // Modes outside the five were refused above, so the default branch is NotPut. Putting the same
    // block twice with XORPut restores the picture.
    switch (mode) {
      case CopyPut: std::memcpy(d, s, n); break;
      case XORPut: for (size_t i = 0; i < n; ++i) d[i] ^= s[i]; break;
      case OrPut: for (size_t i = 0; i < n; ++i) d[i] |= s[i]; break;
      case AndPut: for (size_t i = 0; i < n; ++i) d[i] &= s[i]; break;
      default: for (size_t i = 0; i < n; ++i) d[i] = static_cast<uint8_t>(~s[i]); break;
    }
  }
  VideoTouch();
}

// ---- Text ------------------------------------------------------------------------------------

void SetTextJustify(int horiz, int vert) {
  if (horiz < LeftText || horiz > RightText || vert < BottomText || vert > TopText)
    return Fail(grError);
  graph.justH = horiz;
  graph.justV = vert;
}

int TextWidth(const std::string& text) { return 8 * static_cast<int>(text.size()); }
int TextHeight(const std::string& /*text*/) { return 8; }

// Centred text starts half its size before the point, right-justified (bottom-justified) text
// ends just before it.
void OutTextXY(int x, int y, const std::string& text) {
  if (!graph_internal::Drawable()) return;
  const i64 w = 8 * static_cast<i64>(text.size()), h = 8;
  i64 left = static_cast<i64>(graph.view.x1) + x, top = static_cast<i64>(graph.view.y1) + y;
  // Three characters are 24 pixels wide: at x = 100 centred text starts at 88, and right-justified
  // text covers 76 to 99.
  if (graph.justH == CenterText) left -= w / 2;
  if (graph.justH == RightText) left -= w;
  if (graph.justV == CenterText) top -= h / 2;
  if (graph.justV == BottomText) top -= h;
  const ClipBox c = graph_internal::Clip();
  const i64 ya = std::max(top, c.y1), yb = std::min(top + h - 1, c.y2);
  if (ya > yb) return;
  // Only the characters that reach into the clip box.
  const i64 first = std::max<i64>(0, (c.x1 - left) / 8 - 1);
  // The divisions round toward zero, so one spare character is taken at each end. One that lies
  // wholly outside gets ca > cb below and draws nothing.
  const i64 last = std::min<i64>(static_cast<i64>(text.size()) - 1, (c.x2 - left) / 8 + 1);
  const auto col = static_cast<uint8_t>(graph.color);
  uint8_t* fb = VideoMemory();
  for (i64 i = first; i <= last; ++i) {
    // The cast maps bytes above 127 to glyphs 128 to 255 instead of to a negative index.
    const uint8_t* glyph = kFont8x8[static_cast<uint8_t>(text[static_cast<size_t>(i)])];
    const i64 gx = left + 8 * i;
    // The visible glyph columns: a character starting 3 pixels left of the box is drawn from
    // column 3 on.
    const int ca = static_cast<int>(std::max<i64>(0, c.x1 - gx));
    const int cb = static_cast<int>(std::min<i64>(7, c.x2 - gx));
    for (i64 yy = ya; yy <= yb; ++yy) {
      const unsigned bits = glyph[yy - top];
      if (bits == 0) continue;
      const i64 base = yy * kVideoW + gx;
      // Bit 7 is the leftmost pixel. Only set bits are written, so the background shows through,
      // and the write mode plays no part.
      for (int k = ca; k <= cb; ++k)
        if (bits & (0x80u >> k)) fb[base + k] = col;
    }
  }
  VideoTouch();
}
