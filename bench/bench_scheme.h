#pragma once
// The ground of the editor's benchmarks: the library started once on the headless machine, in a
// scratch directory of its own, with the editor's work rectangle and fixed buttons; and the
// generated schemes the benchmarks draw, print, load and save.
#include <string>
#include <vector>

struct CamGeometry;

namespace kb {

// Once per process: headless machine, library start, scratch working directory, work rectangle
// and layout, as the editor's start-up leaves them. Later calls only set the view back to its
// start values (scale 10 pixels per mm, grid 1.25 mm, both sides shown, detail filling off).
void StartEditor();

// What a generated scheme holds.
struct Shape {
  int cols, rows;       // detail cells across and down
  float cellW, cellH;   // cell size, mm
  int padsPerDetail;    // in two rows at 2.5 mm, the first one square
  int pours;            // closed side-0 or side-1 outlines with a fill point inside
  int pads, tracks;     // totals; pads beyond the details and pours are vias, one per cell
  int openFills = 0;    // fill points in open copper, side 0 then side 1, in place of as many vias
};

// 200 details of 5 pads in a 20 x 10 grid of 10 x 15 mm cells (200 x 150 mm), 12 outlined fill
// regions (6 on each side), 140 vias: 1200 pads of all eight kinds; 999 tracks of codes 2, 4, 8
// and 6 with side conflicts among them; detail 0 group-selected and one pad selected.
const Shape kFull = {20, 10, 10.0f, 15.0f, 5, 12, 1200, 999};
// The full-capacity scheme with one fill point in open copper on each side (a pour over the whole
// board, the dozen outlined fills inside its holes) in place of two of its vias.
const Shape kFullPour = {20, 10, 10.0f, 15.0f, 5, 12, 1200, 999, 2};
// 128 details of 7 pads in a 16 x 8 grid of 10 x 12.5 mm cells (160 x 100 mm), 104 vias:
// 1000 pads and 800 tracks, no fill points.
const Shape kPrint = {16, 8, 10.0f, 12.5f, 7, 0, 1000, 800};

// Builds the scheme in memory (the board state is replaced) and sets the view origin as loading
// does. Halts with 201 if the shape does not fit the arrays.
void MakeScheme(const Shape& s);

// Makes the scheme and writes it under `name` in the scratch directory.
void WriteScheme(const Shape& s, const std::string& name);

// The built kelmo-export program.
const std::string kExportProgram = KELMO_BINARY_DIR "/bin/kelmo-export";

// Runs a program (args[0], looked up on PATH when it has no slash) with its standard output and
// error thrown away; its exit code, or -1 when it cannot be started or does not exit. *maxRssKb,
// when given, gets the program's peak resident memory, KiB.
int RunQuiet(const std::vector<std::string>& args, long* maxRssKb = nullptr);

// The board of a copper geometry as a pcb-rnd input file (bench_export.cpp).
std::string PcbFile(const CamGeometry& g);

}  // namespace kb
