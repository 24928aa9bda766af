// The page model of the artwork: paper sizes, orientation, the board window, tiling, file names
// and the label.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>

#include "art/art.h"
#include "platform/runtime.h"

namespace {

struct Paper {
  double w, h;
};
constexpr Paper kA4 = {210.0, 297.0};
constexpr Paper kLetter = {215.9, 279.4};

// Label text: 8 x 8 glyphs of this many millimetres a dot at most, and at least of the smaller
// size on a page of the board's own size.
constexpr double kLabelDot = 0.3, kLabelDotMin = 0.2;
constexpr double kBarNumberRoom = 3.0;  // the "50" beyond the end of the horizontal arm

// The region the board takes in a side's page orientation: its outline with room for the crosses
// and the corner marks.
ArtBox Extent(const CamBox& o, bool flipX) {
  double x0 = o.x1, x1 = o.x2, y0 = o.y1, y1 = o.y2;
  if (!(std::isfinite(x0) && std::isfinite(x1) && std::isfinite(y0) && std::isfinite(y1)) || x1 < x0 ||
      y1 < y0) {
    x0 = x1 = y0 = y1 = 0;
  }
  ArtBox e;
  e.x0 = (flipX ? -x1 : x0) - kArtMarkRoom;
  e.x1 = (flipX ? -x0 : x1) + kArtMarkRoom;
  e.y0 = -y1 - kArtMarkRoom;
  e.y1 = -y0 + kArtMarkRoom;
  return e;
}

ArtBox WindowOn(double w, double h) {
  return {kArtMargin + kArtBarLeft + kArtGap, kArtMargin + kArtLabelBand + kArtGap, w - kArtMargin - kArtGap,
          h - kArtMargin - kArtBarBottom - kArtGap};
}

// Tiles along one axis: `len` board millimetres into windows of `win`.
long TileCount(double len, double win) {
  if (len <= win) return 1;
  if (win <= kArtTileOverlap) return kArtMaxPages + 1L;
  const double n = std::ceil((len - kArtTileOverlap) / (win - kArtTileOverlap));
  return n > kArtMaxPages ? kArtMaxPages + 1L : static_cast<long>(n);
}

// The pages of one side on paper of size w x h.
std::vector<ArtPage> TilePages(const ArtPage& proto, const ArtBox& e, double w, double h, const ArtOptions& o,
                               bool tile) {
  ArtPage p = proto;
  p.w = w;
  p.h = h;
  p.window = WindowOn(w, h);
  const double ww = p.window.w() / o.scaleX, wh = p.window.h() / o.scaleY;
  const long cols = TileCount(e.w(), ww), rows = TileCount(e.h(), wh);
  std::vector<ArtPage> pages;
  if (!tile && (cols > 1 || rows > 1)) return pages;
  if (cols * rows > kArtMaxPages) return pages;
  p.rows = static_cast<int>(rows);
  p.cols = static_cast<int>(cols);
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < cols; ++c) {
      ArtPage t = p;
      t.row = r;
      t.col = c;
      // A single tile along an axis shows the board in the window's middle.
      t.view.x0 = cols == 1 ? e.x0 - (ww - e.w()) / 2 : e.x0 + c * (ww - kArtTileOverlap);
      t.view.y0 = rows == 1 ? e.y0 - (wh - e.h()) / 2 : e.y0 + r * (wh - kArtTileOverlap);
      t.view.x1 = t.view.x0 + ww;
      t.view.y1 = t.view.y0 + wh;
      pages.push_back(t);
    }
  }
  return pages;
}

double LabelChars(const ArtPage& p, const ArtOptions& o) {
  return static_cast<double>(Cp866(ArtLabel(p, o)).size());
}

// The page of a side's own size: the board, its bands and margins, room for the scale bar and a
// label at its smallest dot size.
std::vector<ArtPage> FitPage(const ArtPage& proto, const ArtBox& e, const ArtOptions& o) {
  ArtPage p = proto;
  double w = 2 * kArtMargin + kArtBarLeft + 2 * kArtGap + e.w() * o.scaleX;
  double h = 2 * kArtMargin + kArtLabelBand + kArtBarBottom + 2 * kArtGap + e.h() * o.scaleY;
  w = std::max(w, 2 * kArtMargin + kArtBarLeft + kArtBarLength * o.scaleX + kBarNumberRoom);
  h = std::max(h, 2 * kArtMargin + kArtLabelBand + kArtBarBottom + kArtBarLength * o.scaleY + 1.0);
  w = std::max(w, 2 * kArtMargin + LabelChars(p, o) * 8 * kLabelDotMin);
  return TilePages(p, e, w, h, o, true);
}

}  // namespace

bool ArtSideMirrored(int side, const ArtOptions& o) {
  switch (o.mirror) {
    case ArtMirror::Yes: return true;
    case ArtMirror::No: return false;
    case ArtMirror::Auto: break;
  }
  // Seen from its own face, the top side is the top view and the bottom side its mirror image; the
  // print is the mirror of that. The editor's picture is the top view, or with view-from-bottom the
  // bottom view.
  return (side == o.cam.top) != o.cam.viewFromBottom;
}

std::vector<ArtPage> PlanArtPages(const CamBox& outline, const ArtOptions& o, bool tile) {
  std::vector<ArtPage> all;
  for (int side = 0; side < 2; ++side) {
    if (o.side != kArtBothSides && o.side != side) continue;
    ArtPage proto;
    proto.side = side;
    proto.mirrored = ArtSideMirrored(side, o);
    proto.flipX = proto.mirrored != o.cam.viewFromBottom;
    const ArtBox e = Extent(outline, proto.flipX);
    std::vector<ArtPage> pages;
    if (o.paper == ArtPaper::Fit) {
      pages = FitPage(proto, e, o);
    } else {
      const Paper paper = o.paper == ArtPaper::Letter ? kLetter : kA4;
      std::vector<ArtPage> portrait = TilePages(proto, e, paper.w, paper.h, o, tile);
      std::vector<ArtPage> landscape = TilePages(proto, e, paper.h, paper.w, o, tile);
      if (portrait.empty() || (!landscape.empty() && landscape.size() < portrait.size())) {
        pages = std::move(landscape);
      } else {
        pages = std::move(portrait);
      }
      // One page of its own size for a board that the paper does not hold.
      if (pages.empty() && !tile) pages = FitPage(proto, e, o);
    }
    if (pages.empty() || all.size() + pages.size() > static_cast<size_t>(kArtMaxPages)) return {};
    all.insert(all.end(), pages.begin(), pages.end());
  }
  return all;
}

bool ArtFormatOf(const std::string& file, ArtFormat& format) {
  const size_t dot = file.rfind('.');
  const size_t slash = file.rfind('/');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return false;
  std::string ext = file.substr(dot + 1);
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (ext == "pdf") {
    format = ArtFormat::Pdf;
  } else if (ext == "svg") {
    format = ArtFormat::Svg;
  } else if (ext == "png") {
    format = ArtFormat::Png;
  } else {
    return false;
  }
  return true;
}

std::vector<std::string> ArtFileNames(const std::string& file, ArtFormat format, int side) {
  if (format == ArtFormat::Pdf || side != kArtBothSides) return {file};
  const size_t dot = file.rfind('.');
  return {file.substr(0, dot) + "0" + file.substr(dot), file.substr(0, dot) + "1" + file.substr(dot)};
}

std::string ArtLabel(const ArtPage& page, const ArtOptions& o) {
  char date[32] = "";
  std::tm tm{};
  const std::time_t t = o.date;
  if (gmtime_r(&t, &tm) != nullptr) std::strftime(date, sizeof date, "%Y-%m-%d", &tm);
  char scale[64];
  std::snprintf(scale, sizeof scale, "scale x %.4f y %.4f", o.scaleX, o.scaleY);
  std::string s = o.title + "  side " + std::to_string(page.side) +
                  (page.side == o.cam.top ? " (top)" : " (bottom)") +
                  (page.mirrored ? "  mirrored" : "  not mirrored") + "  " + scale + "  " + date;
  if (page.rows > 1 || page.cols > 1) {
    s += "  row " + std::to_string(page.row + 1) + "/" + std::to_string(page.rows) + " column " +
         std::to_string(page.col + 1) + "/" + std::to_string(page.cols);
  }
  if (o.negative) s += "  negative";
  return s;
}
