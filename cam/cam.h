#pragma once
// Manufacturing output: the copper of a scheme as a board house or a CNC drill reads it. Owns the
// export options and their command line (shared by every kelmo-export subcommand), the copper
// geometry of both sides in one board frame (flashed pads, tracks, drilled holes, fill regions,
// detail frames, the outline), and the writers of the Gerber X2 layers, the Excellon drill file
// and the Gerber job file, which replace a set of files as a whole or not at all.
//
// The board frame, shared by every output: millimetres, seen from the top, y growing upwards, the
// origin at the lower left corner of the outline. The editor's y grows downwards, so y is turned;
// with view-from-bottom the editor's picture is taken as seen from the bottom and x is mirrored.
// Depends on board/ only; draws nothing. Texts it returns are UTF-8.
#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "board/board.h"
#include "board/geometry.h"

// ---- Options ------------------------------------------------------------------------------
struct CamOptions {
  double trackWidth = 0.5;  // tracks of codes 2 and 4, and the dot of a side point, mm
  double drill = 0.8;       // hole of the small through-hole kinds (1, 3), mm
  double drillLarge = 1.0;  // hole of the large through-hole kinds (5, 6), mm
  double clearance = 0.4;   // gap between a fill region and the copper around it, mm
  double margin = 2.0;      // outline beyond the copper, mm
  double maskMargin = 0.05; // solder-mask opening beyond a pad, mm
  int top = 1;              // the copper side (0 or 1) that is the top layer, component side
  bool viewFromBottom = false;  // the editor's picture is the view from the bottom: mirror x
  bool fillJoined = false;      // fill regions join the copper that bounds them
};

// The copper size (diameter or side) of a pad kind, mm, to the files' resolution of 1e-6 mm (the
// board's sizes are single-precision numbers).
double CamPadSize(uint8_t kind);

// The first fault of a set of options ("" when they hold): a value not above 0, a drill not
// smaller than the smallest pad it goes through, a top side other than 0 or 1.
std::string CheckCamOptions(const CamOptions& o);

// ---- The command line of kelmo-export -------------------------------------------------------
// A subcommand's own option besides the shared ones.
struct CamExtraOption {
  std::string name;      // long name without "--"
  bool takesValue;       // "--name VALUE" or a flag
  std::string help;      // one line for --help
};
struct CamArgs {
  CamOptions opt;
  std::vector<std::string> operands;                         // SCHEME and what follows it
  std::vector<std::pair<std::string, std::string>> extra;    // the extra options given, in order
  int exitCode = -1;  // -1: go on; otherwise end with this code (0 after --help/--version, 2)
  std::string out, err;  // what to print on standard output / error before ending
};
// Parses argv[1..] of a subcommand (argv[0] is the subcommand's name) with getopt_long.
// `operands` names the operands for the usage line, e.g. "SCHEME OUTDIR"; exactly that many are
// required. A bad option, value or operand count gives a usage line on err and exit code 2.
CamArgs ParseCamArgs(const std::string& command, const std::string& operands, int argc,
                     char** argv, const std::vector<CamExtraOption>& extra = {});
std::string CamVersion();  // the program's version, e.g. "1.0.0"
// The message of a bad command line of a subcommand, as ParseCamArgs gives it: the fault and the
// usage line, "kelmo-export COMMAND: WHY; usage: kelmo-export COMMAND [OPTION]... OPERANDS".
std::string CamUsageError(const std::string& command, const std::string& operands,
                          const std::string& why);

// Reads a scheme by the name the editor takes (NAME.pin, NAME.lin, NAME.det) with the editor's
// loader and checks. "" on success; else the loader's message (UTF-8). An old-layout detail file
// is read without asking.
std::string LoadSchemeFiles(const std::string& name, Scheme& out);

// ---- Copper geometry --------------------------------------------------------------------------
struct CamPoint {
  double x = 0, y = 0;
};
struct CamBox {
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;  // lower left, upper right
};
enum class CamShape : uint8_t { Round, Square };
// A flashed pad: a through-hole pad, or the dot of a side point.
struct CamFlash {
  CamShape shape = CamShape::Round;
  double size = 0;  // diameter or side, mm
  CamPoint at;
  uint16_t pad = 0;  // index in the scheme
  bool throughHole = false;
};
struct CamTrack {
  CamPoint a, b;
  double width = 0;
  uint16_t track = 0;     // index in the scheme
  bool conflict = false;  // it ends on a point of the other side
};
struct CamHole {
  CamPoint at;
  double tool = 0;  // drill diameter, mm
  uint16_t pad = 0;
};
using CamRing = std::vector<CamPoint>;  // a closed polygon, the last point not repeated
// A fill region: its outer boundary (counter-clockwise) and the holes cut in it (clockwise).
// depth: how many boundaries of other fill regions of the side enclose it (0 at the outside), so
// writing regions in increasing depth, each outer dark and its holes cleared right after, keeps
// every region whole.
struct CamRegion {
  CamRing outer;
  std::vector<CamRing> holes;
  uint16_t seed = 0;  // the fill point's index in the scheme
  int depth = 0;
};
struct CamSide {
  std::vector<CamFlash> flashes;  // through-hole pads first (pad order), then side points
  std::vector<CamTrack> tracks;
  std::vector<CamRegion> fills;
};
// A neutral link: a wire the user fits, not copper.
struct CamLink {
  uint16_t track = 0, a = 0, b = 0;  // the track's and its pads' indices
  CamPoint pa, pb;
};
// The board frame's position of a point of the scheme, given the outline in the editor's
// coordinates mirrored as the options say.
struct CamFrame {
  bool mirror = false;
  double ox = 0, oy = 0;  // subtracted after mirroring x and turning y
  CamPoint Of(double x, double y) const { return {(mirror ? -x : x) - ox, -y - oy}; }
};

struct CamGeometry {
  CamSide side[2];
  std::vector<CamHole> holes;  // one per through-hole pad, in pad order
  std::vector<CamLink> links;
  std::vector<CamBox> frames;  // detail frames, as centre lines of kFrameLine
  CamBox outline;              // (0, 0) to the board's size
  std::vector<std::string> warnings;  // side conflicts, fill points that give no region
  CamFrame frame;  // how the scheme's coordinates became the board frame's
};
constexpr double kFrameLine = 0.15;  // line width of a detail frame on the silkscreen, mm

// Builds the copper of both sides. Pads, tracks, holes, links, frames and the outline always; the
// fill regions only when `fills` is true (they take most of the time).
CamGeometry BuildCamGeometry(const Scheme& s, const CamOptions& o, bool fills = true);

// ---- Files ------------------------------------------------------------------------------------
// The names written into OUTDIR for a scheme called NAME (its last path component), in order:
// NAME-side0.gbr, NAME-side1.gbr, NAME-mask0.gbr, NAME-mask1.gbr, NAME-silk.gbr,
// NAME-outline.gbr, NAME.drl, NAME.gbrjob.
std::vector<std::string> CamFileNames(const std::string& name);
// The contents of those files, in that order (no file is written).
std::vector<std::string> CamFileContents(const CamGeometry& g, const CamOptions& o,
                                         const std::string& name);

// What an export wrote, for the report.
struct CamReport {
  std::vector<std::string> files;  // full paths, in CamFileNames order
  int flashes[2] = {}, tracks[2] = {}, fills[2] = {}, holes = 0, frames = 0;
  std::vector<CamLink> links;         // the neutral links, to fit by hand
  CamBox outline;
  std::vector<std::string> warnings;  // of the geometry: side conflicts, fills not made
};
// Writes the whole set for `name` into `outdir` (created if missing): every file beside its final
// name first, all renamed into place only when all are complete. On failure nothing of this run
// is left (a directory it made is removed again) and earlier files stay as they were; the result
// is then the message (the path and the cause), otherwise "".
std::string WriteCamFiles(const Scheme& s, const CamOptions& o, const std::string& outdir,
                          const std::string& name, CamReport* report = nullptr);
// Replaces files as a set: paths[i] gets contents[i]; "" or the message of the failure.
// The cause of a failed file operation by its result code (platform/runtime.h), UTF-8.
std::string FileFaultText(int code);
std::string ReplaceFileSet(const std::vector<std::string>& paths,
                           const std::vector<std::string>& contents);

// The time the outputs are dated with: SOURCE_DATE_EPOCH when it is set to a whole number of
// seconds, so that the same scheme gives the same bytes; otherwise now.
std::time_t OutputDate();
// `s` as a JSON string literal, quotes included (control characters escaped).
std::string JsonString(const std::string& s);

// The report of an export on standard output: the neutral links to fit by hand (pads and
// positions in the board frame) and the counts of what was written.
std::string CamReportText(const CamReport& r);

// ---- kelmo-export subcommands ------------------------------------------------------------------
// `kelmo-export gerber [OPTIONS] SCHEME OUTDIR`; argv[0] is "gerber". Returns the exit code.
int GerberCommand(int argc, char** argv);
