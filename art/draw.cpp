// Drawing the artwork pages with cairo and writing them: PDF, SVG and PNG, each beside its final
// name until every file of the run is complete.
#include <cairo-pdf.h>
#include <cairo-svg.h>
#include <cairo.h>
#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <csetjmp>
#include <cstring>
#include <memory>
#include <vector>

#include "art/art.h"
#include "platform/runtime.h"

namespace {
#include "font8x8.inc"

constexpr double kPtPerMM = 72.0 / 25.4;
constexpr double kMarkLine = 0.15;  // corner marks, crosses, crop marks
constexpr double kBarLine = 0.2;    // scale bar and its ticks
constexpr double kBarTick = 2.0;
constexpr double kCrossArm = 3.0, kCrossRing = 1.5;
constexpr double kCornerFrom = 1.0, kCornerTo = 5.0;  // corner marks, beyond the corner
constexpr double kLabelDot = 0.3, kNumberDot = 0.3;

// The files are made in memory and written as a set when all are complete.
cairo_status_t Append(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

// Black or white. On the PNG's alpha-only canvas black is coverage and white its removal.
struct Pen {
  cairo_t* cr;
  bool alphaOnly;
  void Ink(bool black) const {
    if (alphaOnly) {
      cairo_set_operator(cr, black ? CAIRO_OPERATOR_OVER : CAIRO_OPERATOR_CLEAR);
      cairo_set_source_rgba(cr, 0, 0, 0, 1);
    } else {
      cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
      const double v = black ? 0.0 : 1.0;
      cairo_set_source_rgb(cr, v, v, v);
    }
  }
};

// From cam's frame (mm, y up) to the paper (mm, y down).
struct BoardToPaper {
  double ax, bx, ay, by;
  explicit BoardToPaper(const ArtPage& p, const ArtOptions& o) {
    ax = (p.flipX ? -1.0 : 1.0) * o.scaleX;
    bx = p.window.x0 - p.view.x0 * o.scaleX;
    ay = -o.scaleY;
    by = p.window.y0 - p.view.y0 * o.scaleY;
  }
  double X(double x) const { return ax * x + bx; }
  double Y(double y) const { return ay * y + by; }
  cairo_matrix_t Matrix() const {
    cairo_matrix_t m;
    cairo_matrix_init(&m, ax, 0, 0, ay, bx, by);
    return m;
  }
};

// Text in the 8 x 8 font, code page 866, its top left corner at (x, y), `dot` mm a font dot. Each
// run of dots along a row of the whole text, continued unchanged over the rows below it, is one
// stroke across it as wide as those rows: a few numbers a run in a PDF, where a rectangle takes
// eight.
void Text(cairo_t* cr, double x, double y, double dot, const std::string& cp866) {
  const size_t n = cp866.size() * 8;  // dots along a row
  struct Run {
    size_t from, to;
    int row, rows;
  };
  std::vector<Run> done, open, next;
  for (int row = 0; row <= 8; ++row) {
    // (k < n: a character of the text; each of its glyph's rows is a byte, the first dot high)
    auto lit = [&](size_t k) { return (kFont8x8[static_cast<uint8_t>(cp866[k / 8])][row] & (0x80u >> (k % 8))) != 0; };
    next.clear();
    size_t o = 0;  // the open runs, in order along the row
    for (size_t k = 0; row < 8 && k < n;) {
      if (!lit(k)) {
        ++k;
        continue;
      }
      const size_t from = k;
      while (k < n && lit(k)) ++k;
      while (o < open.size() && open[o].from < from) done.push_back(open[o++]);
      if (o < open.size() && open[o].from == from && open[o].to == k) {
        next.push_back(open[o++]);
        ++next.back().rows;
      } else {
        next.push_back({from, k, row, 1});
      }
    }
    done.insert(done.end(), open.begin() + static_cast<long>(o), open.end());
    open.swap(next);
  }
  std::stable_sort(done.begin(), done.end(), [](const Run& a, const Run& b) { return a.rows < b.rows; });
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
  for (size_t i = 0; i < done.size(); ++i) {
    const Run& r = done[i];
    const double ry = y + (r.row + r.rows / 2.0) * dot;
    cairo_move_to(cr, x + static_cast<double>(r.from) * dot, ry);
    cairo_line_to(cr, x + static_cast<double>(r.to) * dot, ry);
    if (i + 1 == done.size() || done[i + 1].rows != r.rows) {
      cairo_set_line_width(cr, r.rows * dot);
      cairo_stroke(cr);
    }
  }
}

double TextWidth(const std::string& cp866, double dot) { return static_cast<double>(cp866.size()) * 8 * dot; }

void Line(cairo_t* cr, double x0, double y0, double x1, double y1) {
  cairo_move_to(cr, x0, y0);
  cairo_line_to(cr, x1, y1);
}

// Segments stroked with the line cap already set, one stroke per width: sorted by width, so
// that a side's thousand tracks take a few strokes (they are all of one colour, so the order in
// which they are painted does not show).
struct Segment {
  double width;
  CamPoint a, b;
};
void StrokeByWidth(cairo_t* cr, std::vector<Segment>& segs) {
  std::stable_sort(segs.begin(), segs.end(), [](const Segment& x, const Segment& y) { return x.width < y.width; });
  double width = -1;
  for (const Segment& s : segs) {
    if (!(s.width > 0)) continue;
    if (s.width != width) {
      if (width > 0) cairo_stroke(cr);
      width = s.width;
      cairo_set_line_width(cr, width);
    }
    cairo_move_to(cr, s.a.x, s.a.y);
    if (s.a.x == s.b.x && s.a.y == s.b.y) cairo_close_path(cr);
    else cairo_line_to(cr, s.b.x, s.b.y);
  }
  if (width > 0) cairo_stroke(cr);
}

// Which points of the board lie in the box of a fill's hole that is drawn covered: a coarse grid
// over the outline, a cell marked when such a box reaches into it.
class HoleCells {
 public:
  explicit HoleCells(const CamBox& outline) : o_(outline), cells_(static_cast<size_t>(kCells) * kCells, 0) {
    cw_ = std::max(outline.x2 - outline.x1, 1e-3) / kCells;
    ch_ = std::max(outline.y2 - outline.y1, 1e-3) / kCells;
  }
  void Mark(const CamRing& r) {
    CamBox b = {r[0].x, r[0].y, r[0].x, r[0].y};
    for (const CamPoint& p : r) b.x1 = std::min(b.x1, p.x), b.x2 = std::max(b.x2, p.x), b.y1 = std::min(b.y1, p.y), b.y2 = std::max(b.y2, p.y);
    Mark(b);
  }
  void Mark(const CamBox& b) {
    const int i1 = Col(b.x1), i2 = Col(b.x2), j1 = Row(b.y1), j2 = Row(b.y2);
    for (int j = j1; j <= j2; ++j)
      for (int i = i1; i <= i2; ++i) cells_[Cell(i, j)] = 1;
    any_ = true;
  }
  bool Any() const { return any_; }
  bool Holds(CamPoint p) const { return cells_[Cell(Col(p.x), Row(p.y))] != 0; }

 private:
  static constexpr int kCells = 128;
  static int Index(double v) {
    if (!(v > 0)) return 0;  // (NaN too)
    return v >= kCells - 1 ? kCells - 1 : static_cast<int>(v);
  }
  int Col(double x) const { return Index((x - o_.x1) / cw_); }
  int Row(double y) const { return Index((y - o_.y1) / ch_); }
  size_t Cell(int i, int j) const {
    return static_cast<size_t>(CheckRange(static_cast<long>(j) * kCells + i, 0, static_cast<long>(cells_.size()) - 1));
  }
  CamBox o_;
  double cw_ = 1, ch_ = 1;
  std::vector<uint8_t> cells_;
  bool any_ = false;
};

// The copper of one side in cam's frame (the matrix already set): fills, tracks, pads, then the
// centre holes of the drilled pads in the other colour.
void Copper(const Pen& pen, const CamGeometry& g, int sideNo, bool black, const ArtOptions& o) {
  cairo_t* cr = pen.cr;
  const CamSide& side = g.side[CheckRange(sideNo, 0, 1)];
  pen.Ink(black);
  // Outer boundaries run counter-clockwise and holes clockwise: with the non-zero rule each
  // region keeps its holes, and a region inside another's hole stays whole.
  cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
  auto ring = [cr](const CamRing& r) {
    if (r.empty()) return;
    cairo_move_to(cr, r[0].x, r[0].y);
    for (size_t i = 1; i < r.size(); ++i) cairo_line_to(cr, r[i].x, r[i].y);
    cairo_close_path(cr);
  };
  // A hole that is all grown copper is covered with its region instead of traced point by point
  // (a pour's holes are most of its points): the grown copper within such holes is painted in the
  // other colour afterwards, which is the hole again, its arcs exact instead of in chords. No
  // region lies in such a hole, and none in the grown copper, so no fill is painted over. On the
  // PNG's canvas, where no numbers are written, the chords are quicker to fill than the grown
  // copper is to stroke: there the holes are traced.
  HoleCells covered(g.outline);
  for (const CamRegion& f : side.fills) {
    for (const CamBox& b : f.leftOut) covered.Mark(b);  // holes of copper not even made
    ring(f.outer);
    for (size_t i = 0; i < f.holes.size(); ++i) {
      if (f.holes[i].empty()) continue;
      if (!o.exactFills && !pen.alphaOnly && CamSolidHole(f, i)) covered.Mark(f.holes[i]);
      else ring(f.holes[i]);
    }
  }
  cairo_fill(cr);

  const double grow = CamFillGrowth(o.cam);
  // Joined fills (the copper shrunk, grow <= 0): the covered holes lie within the copper, which is
  // painted over them next in the same colour.
  if (covered.Any() && grow > 0) {
    pen.Ink(!black);
    // In the negative the grown copper of a pad near the edge would darken the paper beyond the
    // outline.
    if (o.negative) {
      cairo_save(cr);
      cairo_rectangle(cr, g.outline.x1, g.outline.y1, g.outline.x2 - g.outline.x1, g.outline.y2 - g.outline.y1);
      cairo_clip(cr);
    }
    // Each shape lies within one hole (its grown outline is connected and meets no region), so
    // a shape whose centre is in no covered hole's box need not be painted.
    std::vector<Segment> round;
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    for (const CamTrack& t : side.tracks)
      if (covered.Holds(t.a)) round.push_back({t.width + 2 * grow, t.a, t.b});
    bool squares = false;
    for (const CamFlash& f : side.flashes) {
      if (!covered.Holds(f.at)) continue;
      if (f.shape == CamShape::Round) {
        round.push_back({f.size + 2 * grow, f.at, f.at});
      } else {
        // The square grown with round corners: its outline stroked as wide as twice the growth
        // with round joins; what the stroke leaves inside is the pad, painted next.
        cairo_rectangle(cr, f.at.x - f.size / 2, f.at.y - f.size / 2, f.size, f.size);
        squares = true;
      }
    }
    if (squares) {
      cairo_set_line_width(cr, 2 * grow);
      cairo_stroke(cr);
    }
    StrokeByWidth(cr, round);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER);
    if (o.negative) cairo_restore(cr);
    pen.Ink(black);
  }

  // Tracks, round pads and side points as round-capped strokes (a pad a stroke of no length, a few
  // numbers in a PDF where a circle would take four curves), square pads as a butt-capped stroke
  // across them, as wide as long.
  std::vector<Segment> round, square;
  round.reserve(side.tracks.size() + side.flashes.size());
  for (const CamTrack& t : side.tracks) round.push_back({t.width, t.a, t.b});
  for (const CamFlash& f : side.flashes) {
    if (f.shape == CamShape::Round) round.push_back({f.size, f.at, f.at});
    else square.push_back({f.size, {f.at.x - f.size / 2, f.at.y}, {f.at.x + f.size / 2, f.at.y}});
  }
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  StrokeByWidth(cr, round);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
  StrokeByWidth(cr, square);

  if (o.hole <= 0) return;
  pen.Ink(!black);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_width(cr, o.hole);
  for (const CamHole& h : g.holes) {
    cairo_move_to(cr, h.at.x, h.at.y);
    cairo_close_path(cr);
  }
  cairo_stroke(cr);
}

// Corner marks of the outline and the three registration crosses, on the paper.
void BoardMarks(cairo_t* cr, const CamBox& o, const BoardToPaper& f) {
  cairo_set_line_width(cr, kMarkLine);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
  const double xs[2] = {o.x1, o.x2}, ys[2] = {o.y1, o.y2};
  for (int i = 0; i < 2; ++i) {
    for (int j = 0; j < 2; ++j) {
      const double x = xs[i], y = ys[j];
      const double out_x = i == 0 ? -1 : 1, out_y = j == 0 ? -1 : 1;
      Line(cr, f.X(x + out_x * kCornerFrom), f.Y(y), f.X(x + out_x * kCornerTo), f.Y(y));
      Line(cr, f.X(x), f.Y(y + out_y * kCornerFrom), f.X(x), f.Y(y + out_y * kCornerTo));
    }
  }
  cairo_stroke(cr);
  // Top left, top right and bottom left in the top view: no turn or flip maps the set onto itself.
  const double d = kArtCrossOffset;
  const double cx[3] = {o.x1 - d, o.x2 + d, o.x1 - d}, cy[3] = {o.y2 + d, o.y2 + d, o.y1 - d};
  for (int k = 0; k < 3; ++k) {
    const double x = f.X(cx[k]), y = f.Y(cy[k]);
    Line(cr, x - kCrossArm, y, x + kCrossArm, y);
    Line(cr, x, y - kCrossArm, x, y + kCrossArm);
    cairo_new_sub_path(cr);
    cairo_arc(cr, x, y, kCrossRing, 0, 2 * M_PI);
  }
  cairo_stroke(cr);
}

// Cutting lines between tiles: in the middle of each overlap, as ticks in the gap round the window.
void CropMarks(cairo_t* cr, const ArtPage& p, const ArtOptions& o) {
  cairo_set_line_width(cr, kMarkLine);
  const ArtBox& w = p.window;
  const double half = kArtTileOverlap / 2;
  auto vertical = [&](double u) {
    const double x = w.x0 + (u - p.view.x0) * o.scaleX;
    Line(cr, x, w.y0 - kArtGap + 0.5, x, w.y0 - 0.5);
    Line(cr, x, w.y1 + 0.5, x, w.y1 + kArtGap - 0.5);
  };
  auto horizontal = [&](double v) {
    const double y = w.y0 + (v - p.view.y0) * o.scaleY;
    Line(cr, w.x0 - kArtGap + 0.5, y, w.x0 - 0.5, y);
    Line(cr, w.x1 + 0.5, y, w.x1 + kArtGap - 0.5, y);
  };
  if (p.col > 0) vertical(p.view.x0 + half);
  if (p.col + 1 < p.cols) vertical(p.view.x1 - half);
  if (p.row > 0) horizontal(p.view.y0 + half);
  if (p.row + 1 < p.rows) horizontal(p.view.y1 - half);
  cairo_stroke(cr);
}

// The scale bar: two arms of 50 mm from the bottom left corner, right and up, ticks every 10 mm,
// at the page's scale factors.
void ScaleBar(cairo_t* cr, const ArtPage& p, const ArtOptions& o) {
  const double cx = kArtMargin + kArtBarLeft, cy = p.h - kArtMargin - kArtBarBottom;
  cairo_set_line_width(cr, kBarLine);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
  const double lx = kArtBarLength * o.scaleX, ly = kArtBarLength * o.scaleY;
  // The arms run to the outer edges of the end ticks, so that the tick centres are 50 mm apart.
  Line(cr, cx - kBarLine / 2, cy, cx + lx + kBarLine / 2, cy);
  Line(cr, cx, cy + kBarLine / 2, cx, cy - ly - kBarLine / 2);
  for (int i = 0; i <= 5; ++i) {
    const double tx = cx + i * 10 * o.scaleX, ty = cy - i * 10 * o.scaleY;
    Line(cr, tx, cy, tx, cy + kBarTick);
    Line(cr, cx, ty, cx - kBarTick, ty);
  }
  cairo_stroke(cr);
  for (int i = 0; i <= 5; ++i) {
    const std::string n = std::to_string(i * 10);
    const double tw = TextWidth(n, kNumberDot), th = 8 * kNumberDot;
    Text(cr, cx + i * 10 * o.scaleX - tw / 2, cy + kBarTick + 0.5, kNumberDot, n);
    if (i > 0) Text(cr, cx - kBarTick - 0.5 - tw, cy - i * 10 * o.scaleY - th / 2, kNumberDot, n);
  }
}

void DrawPage(const Pen& pen, const ArtPage& p, const CamGeometry& g, const ArtOptions& o, bool background) {
  cairo_t* cr = pen.cr;
  if (background) {
    pen.Ink(false);
    cairo_paint(cr);
  }
  const BoardToPaper f(p, o);

  cairo_save(cr);
  cairo_rectangle(cr, p.window.x0, p.window.y0, p.window.w(), p.window.h());
  cairo_clip(cr);
  if (o.negative) {
    pen.Ink(true);
    const double x0 = f.X(g.outline.x1), x1 = f.X(g.outline.x2), y0 = f.Y(g.outline.y1), y1 = f.Y(g.outline.y2);
    cairo_rectangle(cr, std::min(x0, x1), std::min(y0, y1), std::fabs(x1 - x0), std::fabs(y1 - y0));
    cairo_fill(cr);
  }
  cairo_save(cr);
  const cairo_matrix_t m = f.Matrix();
  cairo_transform(cr, &m);
  Copper(pen, g, p.side, !o.negative, o);
  cairo_restore(cr);
  pen.Ink(true);
  BoardMarks(cr, g.outline, f);
  cairo_restore(cr);

  pen.Ink(true);
  if (p.rows > 1 || p.cols > 1) CropMarks(cr, p, o);
  ScaleBar(cr, p, o);
  const std::string label = Cp866(ArtLabel(p, o));
  const double dot = std::min(kLabelDot, (p.w - 2 * kArtMargin) / std::max(1.0, TextWidth(label, 1.0)));
  Text(cr, kArtMargin, kArtMargin, dot, label);
}

std::string CairoFault(const std::string& path, cairo_status_t st) {
  return path + ": " + cairo_status_to_string(st);
}

// ---- PNG --------------------------------------------------------------------------------------
struct PngOut {
  std::string* bytes;
  std::jmp_buf jump;
};

void PngWrite(png_structp png, png_bytep data, size_t length) {
  static_cast<PngOut*>(png_get_io_ptr(png))->bytes->append(reinterpret_cast<const char*>(data), length);
}
void PngFlush(png_structp) {}
[[noreturn]] void PngError(png_structp png, png_const_charp) {
  std::longjmp(static_cast<PngOut*>(png_get_error_ptr(png))->jump, 1);
}
void PngWarning(png_structp, png_const_charp) {}

// A row of the alpha canvas as 1-bit grey, the first pixel in the high bit: black (0) where the
// coverage is at least one half, white (1) elsewhere and in the padding.
void PackRow(const uint8_t* src, int w, uint8_t* out) {
  const int whole = w / 8;
  for (int i = 0; i < whole; ++i) {
    uint64_t v;
    std::memcpy(&v, src + 8 * i, 8);
    // The high bit of each byte, byte k moved to bit 63 - k of the product, without carries.
    const uint64_t h = (v >> 7) & 0x0101010101010101ull;
    out[i] = static_cast<uint8_t>(~((h * 0x8040201008040201ull) >> 56));
  }
  if (const int rest = w - 8 * whole; rest > 0) {
    uint8_t b = 0xFF;
    for (int k = 0; k < rest; ++k)
      if (src[8 * whole + k] >= 128) b = static_cast<uint8_t>(b & ~(0x80u >> k));
    out[whole] = b;
  }
}

// A 1-bit grey PNG of the alpha canvas with its resolution, as a laser printer or a film
// plotter puts dots. False when libpng fails.
bool EncodePng(cairo_surface_t* s, int dpi, std::string& bytes, std::vector<uint8_t>& row) {
  cairo_surface_flush(s);
  const int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
  const int stride = cairo_image_surface_get_stride(s);
  const uint8_t* data = cairo_image_surface_get_data(s);
  row.resize(static_cast<size_t>((w + 7) / 8));
  PngOut out{&bytes, {}};
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &out, PngError, PngWarning);
  if (png == nullptr) return false;
  png_infop info = png_create_info_struct(png);
  if (info == nullptr || setjmp(out.jump)) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_set_write_fn(png, &out, PngWrite, PngFlush);
  png_set_compression_level(png, 1);
  png_set_compression_strategy(png, Z_RLE);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
  png_set_IHDR(png, info, static_cast<png_uint_32>(w), static_cast<png_uint_32>(h), 1, PNG_COLOR_TYPE_GRAY,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
  const auto perMetre = static_cast<png_uint_32>(std::lround(dpi / 0.0254));
  png_set_pHYs(png, info, perMetre, perMetre, PNG_RESOLUTION_METER);
  png_write_info(png, info);
  for (int y = 0; y < h; ++y) {
    PackRow(data + static_cast<size_t>(y) * static_cast<size_t>(stride), w, row.data());
    png_write_row(png, row.data());
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return true;
}

// ---- The files ----------------------------------------------------------------------------------
using SurfacePtr = std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)>;
using ContextPtr = std::unique_ptr<cairo_t, decltype(&cairo_destroy)>;

std::string IsoDate(std::time_t t) {
  char buf[32] = "";
  std::tm tm{};
  if (gmtime_r(&t, &tm) != nullptr) std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &tm);
  return buf;
}

std::string Finished(cairo_surface_t* s, const std::string& path) {
  cairo_surface_finish(s);
  const cairo_status_t st = cairo_surface_status(s);
  return st == CAIRO_STATUS_SUCCESS ? "" : CairoFault(path, st);
}

std::string MakePdf(const std::vector<ArtPage>& pages, const CamGeometry& g, const ArtOptions& o,
                    const std::string& path, std::string& bytes) {
  SurfacePtr s(cairo_pdf_surface_create_for_stream(Append, &bytes, pages[0].w * kPtPerMM, pages[0].h * kPtPerMM),
               cairo_surface_destroy);
  cairo_pdf_surface_set_metadata(s.get(), CAIRO_PDF_METADATA_CREATE_DATE, IsoDate(o.date).c_str());
  cairo_pdf_surface_set_metadata(s.get(), CAIRO_PDF_METADATA_TITLE, o.title.c_str());
  cairo_pdf_surface_set_metadata(s.get(), CAIRO_PDF_METADATA_CREATOR, "kelmo-export artwork");
  ContextPtr cr(cairo_create(s.get()), cairo_destroy);
  for (const ArtPage& p : pages) {
    cairo_pdf_surface_set_size(s.get(), p.w * kPtPerMM, p.h * kPtPerMM);
    cairo_save(cr.get());
    cairo_scale(cr.get(), kPtPerMM, kPtPerMM);
    DrawPage(Pen{cr.get(), false}, p, g, o, false);
    cairo_restore(cr.get());
    cairo_show_page(cr.get());
  }
  cr.reset();
  return Finished(s.get(), path);
}

std::string MakeSvg(const ArtPage& p, const CamGeometry& g, const ArtOptions& o, const std::string& path,
                    std::string& bytes) {
  // Millimetres as the document's unit: the picture is drawn 1:1 in them.
  SurfacePtr s(cairo_svg_surface_create_for_stream(Append, &bytes, p.w, p.h), cairo_surface_destroy);
  cairo_svg_surface_set_document_unit(s.get(), CAIRO_SVG_UNIT_MM);
  ContextPtr cr(cairo_create(s.get()), cairo_destroy);
  DrawPage(Pen{cr.get(), false}, p, g, o, true);
  cr.reset();
  return Finished(s.get(), path);
}

std::string MakePng(const ArtPage& p, const CamGeometry& g, const ArtOptions& o, const std::string& path,
                    std::string& bytes, std::vector<uint8_t>& row) {
  const double k = o.dpi / 25.4;
  const long w = std::lround(p.w * k), h = std::lround(p.h * k);
  if (w > kArtMaxPixels || h > kArtMaxPixels) {
    return path + ": the page, " + std::to_string(w) + " x " + std::to_string(h) + " pixels at " + std::to_string(o.dpi) +
           " dpi, is larger than a PNG of " + std::to_string(kArtMaxPixels) + " pixels a side";
  }
  if (w * h > kArtMaxArea) {
    return path + ": the page, " + std::to_string(w) + " x " + std::to_string(h) + " pixels at " + std::to_string(o.dpi) +
           " dpi, is larger than a PNG of " + std::to_string(kArtMaxArea >> 20) + " M pixels";
  }
  SurfacePtr s(cairo_image_surface_create(CAIRO_FORMAT_A8, static_cast<int>(w), static_cast<int>(h)),
               cairo_surface_destroy);
  if (cairo_surface_status(s.get()) != CAIRO_STATUS_SUCCESS) return CairoFault(path, cairo_surface_status(s.get()));
  ContextPtr cr(cairo_create(s.get()), cairo_destroy);
  cairo_scale(cr.get(), k, k);
  DrawPage(Pen{cr.get(), true}, p, g, o, false);
  cr.reset();
  if (cairo_surface_status(s.get()) != CAIRO_STATUS_SUCCESS) return CairoFault(path, cairo_surface_status(s.get()));
  if (!EncodePng(s.get(), o.dpi, bytes, row)) return path + ": the PNG could not be made";
  return "";
}

}  // namespace

std::string WriteArtwork(const CamGeometry& geometry, const ArtOptions& o, const std::string& file) {
  ArtFormat format;
  if (!ArtFormatOf(file, format)) return file + ": the file must end in .pdf, .svg or .png";
  const std::vector<ArtPage> pages = PlanArtPages(geometry.outline, o, format == ArtFormat::Pdf);
  if (pages.empty()) return file + ": the board needs more than " + std::to_string(kArtMaxPages) + " pages";
  const std::vector<std::string> names = ArtFileNames(file, format, o.side);
  std::vector<std::string> contents(names.size());
  std::vector<uint8_t> row;
  for (size_t i = 0; i < names.size(); ++i) {
    // SVG and PNG: one page a side, one file a page.
    const ArtPage& page = pages[static_cast<size_t>(CheckRange(static_cast<long>(i), 0, static_cast<long>(pages.size()) - 1))];
    std::string why;
    if (format == ArtFormat::Pdf) {
      why = MakePdf(pages, geometry, o, names[i], contents[i]);
    } else if (format == ArtFormat::Svg) {
      why = MakeSvg(page, geometry, o, names[i], contents[i]);
    } else {
      why = MakePng(page, geometry, o, names[i], contents[i], row);
    }
    if (!why.empty()) return why;
  }
  return ReplaceFileSet(names, contents);
}
