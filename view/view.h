#pragma once
// The board view: the view state (origin, scale, grid, side visibility, detail filling, the work
// rectangle), the millimetre-to-pixel transform and the cursor's grid position, the drawing
// primitives, the composition of the work area (OutScreen and friends) and raster printing to a
// PCL job. Only this module writes `vw`; tests reset it by assigning a fresh ViewState.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

constexpr int x1work = 40, y1work = 40;
constexpr float StepXMove = 2.5f, StepYMove = 2.5f, MaxStepGrid = 2.5f, FineStepGrid = 1.25f;

struct ViewState {
  float TopX = 0, TopY = 0;
  float PixPerMMX = 10.0f, PixPerMMY = 10.0f;
  float StepGrid = FineStepGrid;  // the metric step of the grid buttons: MaxStepGrid or FineStepGrid
  bool InchGrid = false;  // the inch family: 2.54 mm for MaxStepGrid, 1.27 mm for FineStepGrid
  uint16_t x2work = 0, y2work = 0;
  bool VisualF = true, VisualS = true;
  bool DetFill = false;
  float mX = 0, mY = 0;
  // print job
  bool aVisualF = false, aVisualS = false;
  bool MessageHeld = false;  // the message strip holds a message until the next input event
  // The ratsnest: the connections still to route, as pairs of pads, drawn over the board when
  // RatsShown (the netlist module computes them; the shell hands them over).
  std::vector<std::pair<uint16_t, uint16_t>> Rats;
  bool RatsShown = false;
};
extern ViewState vw;

// ---- View state changes (the commands of the main loop and loading call these) ------------
void SetWorkRect(uint16_t x2, uint16_t y2);
void SetOrigin(float x, float y);
void SetScale(float ppmmX, float ppmmY);
void SetStepGrid(float s);
void SetInchGrid(bool on);
// The step in use, exactly: StepGrid, or with the inch family StepGrid * 254 / 250 (2.54 or 1.27
// mm). Snapping and the grid drawing of the inch family use the lattice of its multiples in board
// coordinates; the metric family counts its lines from the view origin, whose scroll steps are
// multiples of 2.5 mm.
long double GridStep();
void SetVisual(bool f, bool s);
void SetDetFill(bool on);
// The zoom's bounds: eight doublings either side of the starting 10 pixels per mm.
constexpr float MinPixPerMM = 10.0f / 256, MaxPixPerMM = 10.0f * 256;
// The scale becomes ppmm (both axes) and the origin moves so that the board point under screen
// pixel (sx, sy) stays under it (within a pixel).
void ZoomAbout(float ppmm, int sx, int sy);
// The whole board in the work rectangle, centred: the box of the pads widened by PadsMargin on
// every side at the largest scale that fits, held within MinPixPerMM .. MaxPixPerMM. False (the
// view unchanged) without pads.
bool ZoomToFit();
// What is kept around the outermost pad centres so that no pad is cut: the largest pad's half
// size and one step of the grid in use, mm.
long double PadsMargin();
// A view origin (one axis) that leaves PadsMargin beyond the smallest pad coordinate `low`, on
// the 2.5 mm lattice of the scroll steps (the largest multiple of 2.5 mm at or below it).
float MarginOrigin(float low);
// The origin a scheme opens with, from the smallest pad coordinate below 1000 mm (1000: none, which
// gives 0): MarginOrigin.
float OpeningOrigin(float low);
void SetRatsnest(std::vector<std::pair<uint16_t, uint16_t>> lines, bool shown);
constexpr int kRatsnestColourFromMax = 0;  // the ratsnest's colour: GetMaxColor() - this (blue)

// ---- Transform and primitives --------------------------------------------------------------
// Pixel offset inside the work rectangle. The primitives work with the exact offsets and keep
// whatever they hand to the graphics layer in a safe range without changing a visible pixel.
// Clamped to -32000 ... 32000 (NaN gives -32000); the exact offsets are the L variants.
int ph2virtX(float x);
int ph2virtY(float y);
long double ph2virtXL(float x);  // Round((x - TopX) * PixPerMMX) in extended precision, unbounded
long double ph2virtYL(float y);
void CoordTest();
void ViewportAll();  // the viewport back to the whole screen, clipping on
// lineW for exact pixel offsets of any size (in the current viewport, which must be the work
// rectangle's): plain lineW when all lie within +-2^30, else culled and clipped exactly
// (view/far_clip.h).
void LineWL(long double x1, long double y1, long double x2, long double y2);
void lineW(int x1, int y1, int x2, int y2);
// LineWL(xs[i], y1, xs[i], y2) for i = 0 .. n-1, in that order (a family of grid lines).
void VerticalLinesWL(const long double* xs, int n, long double y1, long double y2);
void Line1(float x1, float y1, float x2, float y2);
void Circle1(float x, float y, float r, bool Fill);
void BarPin(float x, float y, float s);
void BarDet(float x1, float y1, float x2, float y2, bool mode);
void FloodPixel(float x, float y, uint8_t c);
// FloodPixel whose flood stays inside the board rectangle (x1, y1)-(x2, y2) (and the work
// rectangle); a seed outside it floods nothing.
void FloodPixelWithin(float x, float y, uint8_t c, float x1, float y1, float x2, float y2);
bool MouseInArea();
void MouseInAreaCalc();

// ---- Rendering -----------------------------------------------------------------------------
void OutScreen();
void DetOut(uint16_t n, bool mode);
void GeomOut();
void Ramka(int x1, int y1, int x2, int y2);
// The outline of a pad of `kind` centred on board point (x, y), drawn in XOR like Ramka inside the
// work rectangle: a second call with the same arguments (and view) takes it away again.
void PadOutline(float x, float y, uint8_t kind);
// The help page's legend: one pad of `kind` centred on screen point (x, y), and a track of `code`
// (a side conflict when `conflict`) from (x1, y1) to (x2, y2), each drawn as the work area draws
// it at 10 px/mm with both sides shown (the points lie in the work rectangle).
void LegendPad(int x, int y, uint8_t kind);
void LegendTrack(int x1, int y1, int x2, int y2, uint8_t code, bool conflict);

// ---- The message strip -----------------------------------------------------------------------
// A message (text with its colour escape) in the strip below the work area, shown in the window
// at once and held there: the redraw's ClearMessageStrip leaves it until ReleaseMessage, which the
// main loop calls when an input event arrives.
void ShowMessage(const std::string& text);
void ClearMessageStrip();
void ReleaseMessage();

// ---- Printing --------------------------------------------------------------------------------
// Print the scheme into the open job file (see the .cpp); PrintJob is the Print button's command:
// "lp.prn" in the current directory with both sides shown, "kelmo.tmp" as the row store.
void PrintJob();
// Whether the scheme fits a print job (a raster row of at most 32767 bytes); PrintJob refuses a
// wider one with a message, writing nothing. A print that fails on its files leaves no job and
// no row store, tells the error in the message strip and the log, and the editor goes on.
bool PrintFits();
struct DosFile;
// Writes the scheme as a raster job into `lst`, which is open for writing: header, one raster row
// transfer per dot row, end of raster graphics (no form feed). Both sides are printed as far as
// VisualF and VisualS show them. The view's origin and scale are as before on return; the screen
// keeps the last tile. A scheme without pads gives a job without raster rows.
// Returns 0, or the I/O code of the first file operation that failed (the row store is then
// removed and the job is partial). A board PrintFits refuses ends it with a range error.
int Print(DosFile& lst);
