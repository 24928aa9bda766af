// Raster printing: the scheme as a 300 dpi black-and-white HP PCL raster job.
//
// There is no off-screen canvas. The board is drawn tile by tile into the work rectangle with
// OutScreen at one pixel per printer dot, each tile's interior is read back (a screen row at a
// time) and packed into rows (leftmost pixel = most significant bit, set bit = black), and the
// rows are parked in the record file "kelmo.tmp" (301-byte records, one tile row each, tile by
// tile; a tile's records go out in one write). When all tiles are done, full-width raster rows are
// put together from that file (a row of tiles read in one piece) and written to the job, a raster
// row a write. The user watches the tiles appear while the job is built: each tile goes to the
// window when it is drawn, and the window is kept fresh (VideoKeepAlive) through the rest.
//
// Every operation on the job file and on the row store is checked; a failure ends the program
// with its I/O code (the row store is then left behind and the job is partial).
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "board/board.h"
#include "platform/graph.h"
#include "platform/machine.h"
#include "platform/runtime.h"
#include "quarlin/quarlin.h"
#include "view/view.h"

namespace {

constexpr const char* kTmpName = "kelmo.tmp";
constexpr const char* kJobName = "lp.prn";
constexpr long kRecSize = 301;

// Bit of the pixel at position b of a byte, the leftmost pixel first.
constexpr Arr<uint8_t, 0, 7> ms{{0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01}};

// Header: line termination, vertical motion index, wrap on, cursor to the top left of the raster,
// 300 dpi, unencoded rows, start raster graphics at the cursor.
constexpr char kHeader[] =
    "\x1B&k0G\x1B&l8C\x1B&s0C\x1B*p+0Y\x1B*p0X\x1B*t300R\x1B*b0M\x1B*r1A";
constexpr char kRasterEnd[] = "\x1B*rbC";  // end raster graphics, both forms

// One printer dot per pixel.
constexpr float kDotsPerMM = static_cast<float>(300.0 / 25.4);

// The printed picture may reach this many dots along each axis (about 2.77 m). The print job
// refuses a larger board before anything is written, and the editor goes on with the scheme
// unchanged; Print itself, called with one, ends with a range error.
constexpr long kMaxPrintDots = 32767;

void Put(DosFile& f, const void* data, size_t n) { IoCheck(FWrite(f, data, n)); }
void Put(DosFile& f, const std::string& s) { Put(f, s.data(), s.size()); }

// The next tile origin along one axis: the step of `span` pixels is formed in extended precision
// and the sum is stored as Single.
float NextOrigin(float top, long span, float ppmm) {
  return static_cast<float>(static_cast<long double>(top) +
                            static_cast<long double>(span) / static_cast<long double>(ppmm));
}

// How many tiles of `size` pixels (origins `size` - 1 pixels apart) cover start .. last: tiles
// are added while the next origin still lies at or before `last`; at least one. 0 when more than
// the printable size would be needed (also when a step makes no progress).
uint32_t TileCount(float start, float last, long size, float ppmm) {
  const long cap = std::max(1L, kMaxPrintDots / std::max(1L, size));
  uint32_t n = 0;
  float t = start;
  do {
    if (++n > cap) return 0;
    t = NextOrigin(t, size - 1, ppmm);
  } while (!(t > last));
  return n;
}

// The W pixels of screen row y from column 41 on, as GetPixel reads them, in one block read.
const uint8_t* SampleRow(std::vector<uint8_t>& buf, long y, long W) {
  if (!graph.open || !VideoIsOpen()) {  // no picture: every pixel reads as 0, as GetPixel answers
    std::fill(buf.begin(), buf.end(), 0);
    return buf.data() + 4;
  }
  GetImage(41, static_cast<int>(y), static_cast<int>(40 + W), static_cast<int>(y), buf.data());
  return buf.data() + 4;
}

// Closes a file that an error left open, without removing it.
struct OpenGuard {
  DosFile& f;
  ~OpenGuard() {
    if (f.fd >= 0) FAbandon(f);
  }
};

}  // namespace

void Print(DosFile& lst) {
  MouseOff();
  const float keepPPX = vw.PixPerMMX, keepPPY = vw.PixPerMMY;
  const float keepTopX = vw.TopX, keepTopY = vw.TopY;
  SetScale(kDotsPerMM, kDotsPerMM);

  float sx, sy, maxX, maxY;
  MaxMinSearch(sx, sy, maxX, maxY, true);
  const bool empty = !(sx <= maxX && sy <= maxY);

  const long W = static_cast<long>(vw.x2work) - 41;  // tile columns 41 .. x2work - 1
  const long H = static_cast<long>(vw.y2work) - 41;  // tile rows 41 .. y2work - 1
  uint32_t ppX = 0, ppY = 0;
  if (!empty) {
    ppX = TileCount(sx, maxX, W, vw.PixPerMMX);
    ppY = TileCount(sy, maxY, H, vw.PixPerMMY);
    if (ppX == 0 || ppY == 0) RangeError();
  }
  const long p = W / 8;  // whole bytes per tile row; the last W mod 8 columns are not printed

  Put(lst, kHeader, sizeof kHeader - 1);
  if (empty) {
    // Nothing to print: a job without raster rows.
    Put(lst, kRasterEnd, sizeof kRasterEnd - 1);
    MouseOn();
    SetScale(keepPPX, keepPPY);
    return;
  }

  // The row store: a planted file or link under its name is removed, never followed.
  DosFile tmp;
  OpenGuard tmpGuard{tmp};
  if (const int c = FErase(kTmpName); c != 0 && c != rtFileNotFound) Halt(c);
  IoCheck(FCreateExclusive(tmp, kTmpName));

  // Render and sample, tile rows top to bottom, tiles left to right. A tile's rows are read back
  // a screen row at a time and its H records written in one piece.
  const int threshold = GetMaxColor() >> 1;
  std::vector<uint8_t> records(static_cast<size_t>(H * kRecSize));
  std::vector<uint8_t> pixels(static_cast<size_t>(4 + W));
  float topY = sy;
  for (uint32_t R = 0; R < ppY; ++R) {
    float topX = sx;
    for (uint32_t C = 0; C < ppX; ++C) {
      SetOrigin(topX, topY);
      OutScreen();
      VideoPresentNow();  // each tile is seen as it is drawn
      std::fill(records.begin(), records.end(), 0);
      for (long yt = 41; yt <= vw.y2work - 1; ++yt) {
        uint8_t* rec = records.data() + (yt - 41) * kRecSize;
        if ((yt & 63) == 0) VideoKeepAlive();
        const uint8_t* px = SampleRow(pixels, yt, W);
        for (long i = 0; i < W; ++i)
          if (px[i] >= threshold) rec[i >> 3] |= ms.data()[i & 7];  // i & 7 is always in range
      }
      Put(tmp, records.data(), records.size());
      topX = NextOrigin(topX, W - 1, vw.PixPerMMX);
    }
    topY = NextOrigin(topY, H - 1, vw.PixPerMMY);
  }
  IoCheck(FClose(tmp));
  IoCheck(FOpenRead(tmp, kTmpName));

  // Send: full-width raster rows from the tiles' records, one write each; a tile row's records are
  // read in one piece (they lie together in the store).
  const uint64_t rowBytes = static_cast<uint64_t>(ppX) * static_cast<uint64_t>(p);
  const std::string lead = "\x1B*b" + std::to_string(rowBytes) + "W";
  std::vector<uint8_t> block(static_cast<size_t>(ppX) * static_cast<size_t>(H * kRecSize));
  std::string line;
  for (uint64_t R = 0; R < ppY; ++R) {
    IoCheck(FSeek(tmp, static_cast<uint64_t>(ppX) * static_cast<uint64_t>(H) * R * kRecSize));
    IoCheck(FRead(tmp, block.data(), block.size()));
    for (long yt = 41; yt <= vw.y2work - 1; ++yt) {
      VideoKeepAlive();
      line = lead;
      for (uint64_t C = 0; C < ppX; ++C) {
        const uint64_t rec = static_cast<uint64_t>(yt - 41) + C * static_cast<uint64_t>(H);
        line.append(reinterpret_cast<const char*>(block.data() + rec * kRecSize), static_cast<size_t>(p));
      }
      Put(lst, line);
    }
  }
  Put(lst, kRasterEnd, sizeof kRasterEnd - 1);

  IoCheck(FClose(tmp));
  IoCheck(FErase(kTmpName));

  MouseOn();
  SetScale(keepPPX, keepPPY);
  SetOrigin(keepTopX, keepTopY);
}

bool PrintFits() {
  float sx, sy, maxX, maxY;
  MaxMinSearch(sx, sy, maxX, maxY, true);
  if (!(sx <= maxX && sy <= maxY)) return true;  // no pads: an empty job
  const long W = static_cast<long>(vw.x2work) - 41, H = static_cast<long>(vw.y2work) - 41;
  return TileCount(sx, maxX, W, kDotsPerMM) != 0 && TileCount(sy, maxY, H, kDotsPerMM) != 0;
}

void PrintJob() {
  if (!PrintFits()) {
    // Too large to print: nothing is written, and the scheme stays as it is in the editor.
    const std::string why = Cp866("Печать невозможна: схема больше 2,7 м. ");
    ShowMessage(Esc('2') + why);
    addlog(":" + why, 0);
    return;
  }
  vw.aVisualF = vw.VisualF;
  vw.aVisualS = vw.VisualS;
  DosFile lst;
  OpenGuard lstGuard{lst};
  IoCheck(FCreate(lst, kJobName));
  SetVisual(true, true);
  Print(lst);
  Put(lst, "\x0C\x0D\x0A", 3);
  IoCheck(FClose(lst));
  SetVisual(vw.aVisualF, vw.aVisualS);
}
