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
// The file names of a set: the board houses' usual extensions (NAME.GTL ...), KiCad's
// (NAME-F_Cu.gbr ...) or this program's own older ones (NAME-side0.gbr ...).
enum class CamNames : uint8_t { Protel, Kicad, Kelmo };
// How the Gerber attributes are written: as standard X2 attributes (%TF...*%), as the comments
// older readers skip (G04 #@! TF...*), or not at all.
enum class CamX2 : uint8_t { Attributes, Comments, None };

// A board house's limits, for the check and the job file's design rules (profiles.cpp).
struct CamProfile {
  const char* name;    // "home", "jlcpcb", ...
  double minTrack;     // narrowest track, mm
  double minGap;       // copper to copper of another net, mm
  double minDrill, maxDrill;  // mm
  double minRing;      // copper around a plated hole, mm
  double edgeClearance;  // copper to the board's edge, mm
  double silkLine;     // narrowest silkscreen line, mm
};
// The profiles known, "home" first; nullptr for an unknown name.
const CamProfile* FindCamProfile(const std::string& name);
const std::vector<CamProfile>& CamProfiles();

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
  // The holes of a large fill that are surely all copper given as outlines; false: left out (the
  // region says so), for a drawing that paints the grown copper over its fills.
  bool solidHoles = true;
  double edgeClearance = 0.5;   // fills stop this far inside the outline, mm
  std::string profile = "home"; // the board house's limits (FindCamProfile)
  // The files of a set (WriteCamFiles, CamFileContents).
  CamNames names = CamNames::Protel;
  CamX2 x2 = CamX2::Attributes;
  bool zip = false;             // also NAME-gerber.zip holding the set
  double silkClearance = 0.15;  // silkscreen stays this far from every mask opening, mm
  bool silkText = true;         // each detail's reference beside its frame
  double thickness = 1.6;       // of the finished board, for the job file, mm
  // The net name of each pad, by pad index ("" for none), for the copper's net attributes and the
  // electrical-test netlist. Empty: no net names, nothing but pads in the netlist. The callers
  // that export fill it: today from the design check's nets (N1, N2, ...), later from a netlist.
  std::vector<std::string> padNets;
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
// solid: for each hole, 1 when it is all copper, the union of the side's copper shapes within it
// grown by CamFillGrowth (no free board inside it); 0 when not known. Shorter than holes (or
// empty) where nothing is known of the rest: a drawing may then cover a solid hole dark and the
// grown copper light afterwards, instead of following its outline.
struct CamRegion {
  CamRing outer;
  std::vector<CamRing> holes;
  uint16_t seed = 0;  // the fill point's index in the scheme
  int depth = 0;
  std::vector<uint8_t> solid;
  // With CamOptions::solidHoles false: the boxes of the holes all of copper that are not among
  // `holes` (a drawing paints the side's grown copper within them over the region).
  std::vector<CamBox> leftOut;
};
// Whether hole i of r is known to be all grown copper.
inline bool CamSolidHole(const CamRegion& r, size_t i) { return i < r.solid.size() && r.solid[i] != 0; }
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

// A stroke of the silkscreen: a line of width CamSilkLine from a to b.
struct CamStroke {
  CamPoint a, b;
};

struct CamGeometry {
  CamSide side[2];
  std::vector<CamHole> holes;  // one per through-hole pad, in pad order
  std::vector<CamLink> links;
  std::vector<CamBox> frames;  // detail frames, as centre lines of kFrameLine
  std::vector<uint16_t> frameDetail;  // the detail of each frame
  // Each pad's place in a detail, by pad index: the detail's reference (CamReference) and the
  // pin's number in it from 1; "" and 0 for a pad in no detail (the first detail naming it counts).
  std::vector<std::string> padRef;
  std::vector<int> padPin;
  // The silkscreen as written: the frames with what lies near a mask opening or past the outline
  // taken out, and each detail's reference as stroked text beside its frame.
  std::vector<CamStroke> silk;
  CamBox outline;              // (0, 0) to the board's size
  // How far, mm, every fill region surely keeps from all copper of its side (the clearance less
  // the chords' tolerance and the rounding); -1 when nothing is known (joined fills, no fills).
  double fillKeep = -1;
  std::vector<std::string> warnings;  // side conflicts, fill points that give no region
  CamFrame frame;  // how the scheme's coordinates became the board frame's
  // Why the scheme cannot be made (a coordinate or the extent past what the files can hold,
  // named by its pad); "" when it can. With a fault the geometry holds no fills or silk, and
  // nothing may be written from it.
  std::string fault;
};
// The largest coordinate the files hold, mm (format 4.6: four integer digits).
constexpr double kCamMaxCoord = 9999.999999;
// The smallest aperture, drill or line width written, mm.
constexpr double kCamMinSize = 0.001;
constexpr double kFrameLine = 0.15;  // line width of a detail frame on the silkscreen, mm
// The silkscreen's line as written: kFrameLine, or the profile's narrowest silk line if wider.
double CamSilkLine(const CamOptions& o);

// Builds the copper of both sides. Pads, tracks, holes, links, frames and the outline always; the
// fill regions and the silkscreen only when `fills` is true (they take most of the time). A
// scheme the files cannot hold gives a geometry with `fault` set.
CamGeometry BuildCamGeometry(const Scheme& s, const CamOptions& o, bool fills = true);
// How far, mm, the copper shapes of a side are grown to bound its fill regions: the clearance, or
// for joined fills a little less than nothing (they reach into the copper).
double CamFillGrowth(const CamOptions& o);

// The reference of detail d: the first word of its comment, Cyrillic letters written in Latin
// ones, characters an attribute cannot hold as '_'; "" for none.
std::string CamReference(const Scheme& s, int d);

// ---- Files ------------------------------------------------------------------------------------
// The files of a set, in the order CamFileNames and CamFileContents give them.
enum CamFile { kFileSide0, kFileSide1, kFileMask0, kFileMask1, kFileSilk, kFileOutline, kFileDrill, kFileJob, kFileIpc, kFileZip };
// The names written into OUTDIR for a scheme called NAME (its last path component), in CamFile
// order (the zip last, only with o.zip), by o.names and o.top:
//   protel: NAME.GTL/NAME.GBL (side 0 and 1: top or bottom copper), NAME.GTS/NAME.GBS (mask),
//           NAME.GTO, NAME.GKO, NAME.XLN, NAME.gbrjob, NAME.ipc
//   kicad:  NAME-F_Cu.gbr/NAME-B_Cu.gbr, NAME-F_Mask.gbr/NAME-B_Mask.gbr, NAME-F_Silkscreen.gbr,
//           NAME-Edge_Cuts.gbr, NAME-PTH.drl, NAME-job.gbrjob, NAME.ipc
//   kelmo:  NAME-side0.gbr, NAME-side1.gbr, NAME-mask0.gbr, NAME-mask1.gbr, NAME-silk.gbr,
//           NAME-outline.gbr, NAME.drl, NAME.gbrjob, NAME.ipc
// and NAME-gerber.zip.
std::vector<std::string> CamFileNames(const std::string& name, const CamOptions& o = {});
// The contents of those files, in that order (no file is written); the zip holds the others.
// Empty when the geometry has a fault or the zip cannot be made.
// `s`, the scheme the geometry was built from, gives the tracks' nets (null: none).
std::vector<std::string> CamFileContents(const CamGeometry& g, const CamOptions& o,
                                         const std::string& name, const Scheme* s = nullptr);
// The GUID of a project of this name, the same for the same name (job file, TF.ProjectId).
std::string CamJobGuid(const std::string& name);
// The bare-board electrical test netlist (IPC-D-356A, metric) of the geometry, with the nets of
// o.padNets (ipc.cpp).
std::string CamIpcNetlist(const CamGeometry& g, const CamOptions& o, const std::string& name,
                          const std::string& date);
// A zip archive of files (names[i] holding contents[i], dated `date`) into `out`; "" or the
// message of the zip library (zip.cpp).
std::string CamZip(const std::vector<std::string>& names, const std::vector<std::string>& contents,
                   std::time_t date, std::string& out);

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
// As WriteCamFiles, from the geometry g already built from s with options that make the same
// geometry as o (so that one geometry serves the files and, say, the artwork beside them).
std::string WriteCamGeometryFiles(const CamGeometry& g, const Scheme& s, const CamOptions& o,
                                  const std::string& outdir, const std::string& name,
                                  CamReport* report = nullptr);
// Replaces files as a set: paths[i] gets contents[i]; "" or the message of the failure.
// The cause of a failed file operation by its result code (platform/runtime.h), UTF-8.
std::string FileFaultText(int code);
std::string ReplaceFileSet(const std::vector<std::string>& paths,
                           const std::vector<std::string>& contents);

// The time the outputs are dated with: SOURCE_DATE_EPOCH when it is set to a whole number of
// seconds, so that the same scheme gives the same bytes; otherwise now.
std::time_t OutputDate();
// The fault of SOURCE_DATE_EPOCH ("" when it is unset or a whole number of seconds from 0 to
// 253402300799, the end of the year 9999).
std::string OutputDateFault();
// `s` as a JSON string literal, quotes included (control characters escaped).
std::string JsonString(const std::string& s);

// The report of an export on standard output: the neutral links to fit by hand (pads and
// positions in the board frame) and the counts of what was written.
std::string CamReportText(const CamReport& r);

// ---- kelmo-export subcommands ------------------------------------------------------------------
// The net name of each pad of a scheme (`scheme` as named on the command line), by pad index (""
// for a pad that is no copper): the source of CamOptions::padNets that a caller passes in.
using CamNetNamer = std::vector<std::string> (*)(const Scheme& s, const std::string& scheme);
// `kelmo-export gerber [OPTIONS] SCHEME OUTDIR`; argv[0] is "gerber". Returns the exit code:
// 0; 1 when the scheme cannot be read, its coordinates do not fit the files, or the files cannot
// be made or written; 2 for a bad command line. `nets` names the pads' nets (may be null: none).
int GerberCommand(int argc, char** argv, CamNetNamer nets = nullptr);
