#pragma once
// Artwork for making a board at home: each copper side at true size, black on white (or white on
// black for negative resist), on printable pages with corner marks for cutting, three registration
// crosses, a 50 mm scale bar and a one-line label, written with cairo as PDF (one page per side and
// tile), SVG or PNG (one file per side). The copper is cam/'s geometry, drawn as it is: this module
// computes no copper of its own. It owns no state; everything is an argument.
#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "cam/cam.h"

enum class ArtFormat : uint8_t { Pdf, Svg, Png };
enum class ArtMirror : uint8_t { Auto, Yes, No };
enum class ArtPaper : uint8_t { A4, Letter, Fit };

constexpr int kArtBothSides = -1;

struct ArtOptions {
  CamOptions cam;                     // the copper geometry: widths, clearance, margin, top, view
  int side = kArtBothSides;           // 0, 1 or kArtBothSides
  ArtMirror mirror = ArtMirror::Auto;
  ArtPaper paper = ArtPaper::A4;
  double scaleX = 1.0, scaleY = 1.0;  // printer calibration: page lengths are multiplied by these
  double hole = 0.4;                  // diameter of the white centre hole of drilled pads, mm; 0: none
  bool negative = false;              // copper white on black within the outline
  int dpi = 600;                      // PNG only
  std::string title;                  // the scheme's name as the label shows it
  std::time_t date = 0;               // the label's date (UTC)
  // Every hole of a fill traced as computed, instead of covering those that are all grown copper
  // and painting the grown copper over them (the same picture, far larger files).
  bool exactFills = false;
};

// Page geometry, in millimetres on the paper. Outside the 10 mm margin nothing is drawn; inside it
// the label takes the top line, the scale bar the left and bottom bands, and the board the window
// between them, with a gap for the crop marks all round.
constexpr double kArtMargin = 10.0;
constexpr double kArtLabelBand = 3.5;   // label text 2.4 mm high and its spacing
constexpr double kArtBarLeft = 8.5;     // vertical arm of the scale bar with its numbers
constexpr double kArtBarBottom = 6.0;   // horizontal arm with its numbers
constexpr double kArtGap = 4.0;         // around the board window: room for the crop marks
constexpr double kArtBarLength = 50.0;  // scale bar arms, ticks every 10 mm
constexpr double kArtTileOverlap = 10.0;  // board millimetres shown on both of two adjacent tiles
constexpr double kArtMarkRoom = 8.0;      // crosses and corner marks outside the outline
constexpr double kArtCrossOffset = 5.0;   // cross centres, diagonally out from outline corners
constexpr int kArtMaxPages = 400;
constexpr long kArtMaxPixels = 32767;     // PNG width or height
constexpr long kArtMaxArea = 1L << 28;    // PNG pixels in all (a picture of 256 MB at most)
constexpr int kArtMinDpi = 50, kArtMaxDpi = 2400;

// A rectangle; in board millimetres of the page's own orientation (u to the right, v downwards
// on the paper) or on the paper itself.
struct ArtBox {
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  double w() const { return x1 - x0; }
  double h() const { return y1 - y0; }
};

// One page: which side, whether it is mirrored, its size and where on it the board window is, and
// which part of the board the window shows.
struct ArtPage {
  int side = 0;
  bool mirrored = false;  // against the editor's picture (what the label says)
  bool flipX = false;     // against cam's top view (how the copper is drawn)
  double w = 0, h = 0;    // paper, mm
  ArtBox window;          // on the paper
  ArtBox view;            // the board part in the window: u = +-x (flipX), v = -y of cam's frame
  int row = 0, col = 0, rows = 1, cols = 1;
};

// Mirroring of one side against the editor's picture, by the --mirror rule: auto mirrors each side
// as seen from its own face, which for the defaults is the top side mirrored and the bottom side as
// the editor shows it.
bool ArtSideMirrored(int side, const ArtOptions& o);

// The pages for the board whose outline (cam frame) is given: side 0 first, then per side the
// tiles row by row. Portrait or landscape, whichever needs fewer pages. Empty when the board needs
// more than kArtMaxPages pages. `tile` false (SVG, PNG) gives one page per side: a board larger than
// the paper then gets a page of its own size.
std::vector<ArtPage> PlanArtPages(const CamBox& outline, const ArtOptions& o, bool tile);

// The format chosen by the file name's extension (.pdf, .svg, .png, any case); false for others.
bool ArtFormatOf(const std::string& file, ArtFormat& format);
// The files written for `file`: one, or for SVG and PNG with both sides one per side with the side
// number before the extension ("board.png" -> "board0.png", "board1.png").
std::vector<std::string> ArtFileNames(const std::string& file, ArtFormat format, int side);

// The label of a page, UTF-8: title, side, mirroring, scale factors, date, and row and column of
// a tile.
std::string ArtLabel(const ArtPage& page, const ArtOptions& o);

// Writes the artwork of `geometry`, built with o.cam (whose clearance bounds its fills), to `file`
// (format by its extension). Each file is written beside its final name and renamed into place
// when all are complete; on failure none of this run is left and the result is the message
// (UTF-8, naming the path and the cause). "" on success.
std::string WriteArtwork(const CamGeometry& geometry, const ArtOptions& o, const std::string& file);

// The artwork of a scheme: its copper built by cam/ with o.cam and written as WriteArtwork does.
// The geometry's warnings (side conflicts, fills not made) are appended to *warnings.
std::string WriteSchemeArtwork(const Scheme& s, const ArtOptions& o, const std::string& file,
                               std::vector<std::string>* warnings = nullptr);

// `kelmo-export artwork [OPTIONS] SCHEME FILE`; argv[0] is "artwork". Returns the exit code: 0, 1
// for a scheme that cannot be read or a file that cannot be written, 2 for a wrong command line.
int ArtworkCommand(int argc, char** argv);
