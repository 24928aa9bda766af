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
// Every operation on the job file and on the row store is checked. A failure stops the print:
// the row store and the partial job are removed, the message strip and the log tell the error,
// and the editor goes on with the scheme as it was.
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
constexpr long kStoreChunk = 4L << 20;  // at most about this many bytes of the row store at hand

// Bit of the pixel at position b of a byte, the leftmost pixel first.
constexpr Arr<uint8_t, 0, 7> ms{{0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01}};

// Header: line termination, vertical motion index, wrap on, cursor to the top left of the raster,
// 300 dpi, unencoded rows, start raster graphics at the cursor.
constexpr char kHeader[] =
    "\x1B&k0G\x1B&l8C\x1B&s0C\x1B*p+0Y\x1B*p0X\x1B*t300R\x1B*b0M\x1B*r1A";
constexpr char kRasterEnd[] = "\x1B*rbC";  // end raster graphics, both forms

// One printer dot per pixel.
constexpr float kDotsPerMM = static_cast<float>(300.0 / 25.4);

// A raster row transfer may carry at most this many bytes (the count of "Esc * b # W" is a signed
// 16-bit number for the printers): about 22 m across on the 1024-pixel screen. The print job
// refuses a wider board before anything is written, and the editor goes on with the scheme
// unchanged; Print itself, called with one, ends with a range error. Downwards the job has no
// such limit; a board so tall that the tile origin no longer advances cannot be printed either.
constexpr long kMaxRowBytes = 32767;

// The first failure of a print's file operations; later operations are skipped once there is one.
struct Job {
  int code = 0;
  bool Ok(int c) {
    if (code == 0) code = c;
    return code == 0;
  }
  bool Put(DosFile& f, const void* data, size_t n) { return code == 0 && Ok(FWrite(f, data, n)); }
  bool Put(DosFile& f, const std::string& s) { return Put(f, s.data(), s.size()); }
};

// The next tile origin along one axis: the step of `span` pixels is formed in extended precision
// and the sum is stored as Single.
float NextOrigin(float top, long span, float ppmm) {
  return static_cast<float>(static_cast<long double>(top) +
                            static_cast<long double>(span) / static_cast<long double>(ppmm));
}

// How many tiles of `size` pixels (origins `size` - 1 pixels apart) cover start .. last: tiles
// are added while the next origin still lies at or before `last`; at least one. 0 when more than
// `cap` tiles would be needed, or when a step makes no progress.
uint32_t TileCount(float start, float last, long size, float ppmm, uint32_t cap) {
  uint32_t n = 0;
  float t = start;
  do {
    if (++n > cap) return 0;
    const float next = NextOrigin(t, size - 1, ppmm);
    if (!(next > t)) return 0;
    t = next;
  } while (!(t > last));
  return n;
}

// Across: as many tiles as keep a raster row within kMaxRowBytes (whole bytes of each tile row).
// Down: as many as keep the row count within 32 bits.
uint32_t TilesAcross(float start, float last, long W, float ppmm) {
  const long bytes = std::max(1L, W / 8);
  return TileCount(start, last, W, ppmm, static_cast<uint32_t>(std::max(1L, kMaxRowBytes / bytes)));
}
uint32_t TilesDown(float start, float last, long H, float ppmm) {
  return TileCount(start, last, H, ppmm, static_cast<uint32_t>(0x7FFFFFFF / std::max(1L, H)));
}

// What the job covers: from the origin that leaves the pads' margin (as a scheme opens with) to
// the margin beyond the largest pad coordinates, so that every pad prints whole. False without
// pads.
bool PrintBox(float& sx, float& sy, float& maxX, float& maxY) {
  MaxMinSearch(sx, sy, maxX, maxY, true);
  if (!(sx <= maxX && sy <= maxY)) return false;
  const long double m = PadsMargin();
  sx = MarginOrigin(sx);
  sy = MarginOrigin(sy);
  maxX = static_cast<float>(maxX + m);
  maxY = static_cast<float>(maxY + m);
  return true;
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

int Print(DosFile& lst) {
  MouseOff();
  const float keepPPX = vw.PixPerMMX, keepPPY = vw.PixPerMMY;
  const float keepTopX = vw.TopX, keepTopY = vw.TopY;
  SetScale(kDotsPerMM, kDotsPerMM);

  float sx, sy, maxX, maxY;
  const bool empty = !PrintBox(sx, sy, maxX, maxY);

  const long W = static_cast<long>(vw.x2work) - 41;  // tile columns 41 .. x2work - 1
  const long H = static_cast<long>(vw.y2work) - 41;  // tile rows 41 .. y2work - 1
  uint32_t ppX = 0, ppY = 0;
  if (!empty) {
    ppX = TilesAcross(sx, maxX, W, vw.PixPerMMX);
    ppY = TilesDown(sy, maxY, H, vw.PixPerMMY);
    if (ppX == 0 || ppY == 0) RangeError();
  }
  const long p = W / 8;  // whole bytes per tile row; the last W mod 8 columns are not printed

  Job job;
  DosFile tmp;
  OpenGuard tmpGuard{tmp};
  bool madeStore = false;
  [&] {
    if (!job.Put(lst, kHeader, sizeof kHeader - 1)) return;
    if (empty) {  // nothing to print: a job without raster rows
      job.Put(lst, kRasterEnd, sizeof kRasterEnd - 1);
      return;
    }

    // The row store: a planted file or link under its name is removed, never followed.
    if (const int c = FErase(kTmpName); c != rtFileNotFound && !job.Ok(c)) return;
    if (!job.Ok(FCreateExclusive(tmp, kTmpName))) return;
    madeStore = true;

    // Render and sample, tile rows top to bottom, tiles left to right. A tile's rows are read
    // back a screen row at a time and its H records written in one piece.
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
        if (!job.Put(tmp, records.data(), records.size())) return;
        topX = NextOrigin(topX, W - 1, vw.PixPerMMX);
      }
      topY = NextOrigin(topY, H - 1, vw.PixPerMMY);
    }
    if (!job.Ok(FClose(tmp)) || !job.Ok(FOpenRead(tmp, kTmpName))) return;

    // Send: full-width raster rows from the tiles' records, one write each. The records of a
    // tile lie together in the store; those of up to `K` raster rows are read from each tile of
    // a tile row in one piece, so that a board as wide as a row can take is sent with a few
    // megabytes at hand.
    const uint64_t rowBytes = static_cast<uint64_t>(ppX) * static_cast<uint64_t>(p);
    const std::string lead = "\x1B*b" + std::to_string(rowBytes) + "W";
    const long K = std::clamp(kStoreChunk / (static_cast<long>(ppX) * kRecSize), 1L, H);
    std::vector<uint8_t> block(static_cast<size_t>(ppX) * static_cast<size_t>(K * kRecSize));
    std::string line;
    for (uint64_t R = 0; R < ppY; ++R) {
      for (long y0 = 0; y0 < H; y0 += K) {
        const long k = std::min(K, H - y0);
        for (uint64_t C = 0; C < ppX; ++C) {
          const uint64_t first = (R * ppX + C) * static_cast<uint64_t>(H) + static_cast<uint64_t>(y0);
          if (!job.Ok(FSeek(tmp, first * kRecSize)) ||
              !job.Ok(FRead(tmp, block.data() + C * static_cast<uint64_t>(K * kRecSize),
                            static_cast<size_t>(k * kRecSize))))
            return;
        }
        for (long j = 0; j < k; ++j) {
          VideoKeepAlive();
          line = lead;
          for (uint64_t C = 0; C < ppX; ++C) {
            const uint64_t rec = C * static_cast<uint64_t>(K) + static_cast<uint64_t>(j);
            line.append(reinterpret_cast<const char*>(block.data() + rec * kRecSize),
                        static_cast<size_t>(p));
          }
          if (!job.Put(lst, line)) return;
        }
      }
    }
    if (!job.Put(lst, kRasterEnd, sizeof kRasterEnd - 1)) return;
    job.Ok(FClose(tmp));
  }();
  if (madeStore) {  // the store goes, whatever happened
    FAbandon(tmp);
    const int c = FErase(kTmpName);
    if (c != rtFileNotFound) job.Ok(c);
  }

  MouseOn();
  SetScale(keepPPX, keepPPY);
  if (!empty) SetOrigin(keepTopX, keepTopY);
  return job.code;
}

bool PrintFits() {
  float sx, sy, maxX, maxY;
  if (!PrintBox(sx, sy, maxX, maxY)) return true;  // no pads: an empty job
  const long W = static_cast<long>(vw.x2work) - 41, H = static_cast<long>(vw.y2work) - 41;
  return TilesAcross(sx, maxX, W, kDotsPerMM) != 0 && TilesDown(sy, maxY, H, kDotsPerMM) != 0;
}

namespace {

// A board wider or taller than a metre (a stray pad, most often) makes a job of gigabytes: the
// print asks first, naming the size and the pad farthest from the middle of them all. True when
// the print goes on (small enough, or Enter).
bool LargePrintConfirmed() {
  float sx, sy, maxX, maxY;
  MaxMinSearch(sx, sy, maxX, maxY, true);
  if (!(sx <= maxX && sy <= maxY)) return true;
  const double w = static_cast<double>(maxX) - sx, h = static_cast<double>(maxY) - sy;
  if (w <= 1000 && h <= 1000) return true;
  double cx = 0, cy = 0;
  const int n = PinCount();
  for (int i = 0; i < n; ++i) {
    cx += bd.pin[i].x;
    cy += bd.pin[i].y;
  }
  cx /= n;
  cy /= n;
  int far = 0;
  double best = -1;
  for (int i = 0; i < n; ++i) {
    const double d = (bd.pin[i].x - cx) * (bd.pin[i].x - cx) + (bd.pin[i].y - cy) * (bd.pin[i].y - cy);
    if (d > best) {
      best = d;
      far = i;
    }
  }
  auto mm = [](double v) { return std::to_string(static_cast<long long>(v + (v < 0 ? -0.5 : 0.5))); };
  ShowMessage(Esc('4') + Tr("Печать ") + mm(w) + " x " + mm(h) + Tr(" мм, дальняя площадка ") +
              std::to_string(far) + " (" + mm(bd.pin[far].x) + ", " + mm(bd.pin[far].y) +
              Tr("): Enter - печатать, другая клавиша - нет"));
  while (ql.ButtonMouse != 0) KeyIn();  // the click on Print let go first
  do {
    KeyIn();
  } while (ql.KeyInResult == 0 || ql.ButtonMouse != 0);
  const bool yes = KeyInRes(0) == kEnter;
  ClearKeyInResult();  // the answer does nothing else
  if (!yes) ShowMessage(Esc('3') + Tr("Печать отменена"));
  return yes;
}

}  // namespace

void PrintJob() {
  if (PrintFits() && !LargePrintConfirmed()) return;
  if (!PrintFits()) {
    // Too large to print: nothing is written, and the scheme stays as it is in the editor.
    const std::string why = Tr("Печать невозможна: строка растра длиннее 32767 байт. ");
    ShowMessage(Esc('2') + why);
    addlog(":" + why, 0);
    return;
  }
  vw.aVisualF = vw.VisualF;
  vw.aVisualS = vw.VisualS;
  DosFile lst;
  OpenGuard lstGuard{lst};
  Job job;
  // Written beside the old job and renamed over it once whole: a print that fails leaves the old
  // lp.prn as it was, and a link under the name is replaced, never written through.
  if (job.Ok(FCreateReplace(lst, kJobName))) {
    SetVisual(true, true);
    job.Ok(Print(lst));
    job.Put(lst, "\x0C\x0D\x0A", 3);
    if (job.code == 0) job.Ok(FClose(lst));
    SetVisual(vw.aVisualF, vw.aVisualS);
    if (job.code != 0) FAbandon(lst);  // a job that could not be finished is no job
  }
  if (job.code == 0) return;
  const std::string why = Tr("Печать не выполнена: ") + ErrMsg(job.code);
  ShowMessage(Esc('2') + why);
  addlog(":" + why + Tr(", код "), static_cast<uint16_t>(job.code));
}
