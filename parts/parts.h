#pragma once
// The part library and the placing of a whole part: what a part is (its pads in pin order, with
// their kinds and positions relative to pin 1, its reference prefix, the drill its leads need),
// where parts come from (the built-in parametric families, data files in the data directory's
// parts/ folder; the user's own in $XDG_DATA_HOME/kelmo/parts/, which win on equal names; the
// KiCad footprint libraries, every *.pretty folder under $KELMO_FOOTPRINTS and
// /usr/share/kicad/footprints), the listing, the search and the completion of part names, the
// KiCad .kicad_mod reader, and the placing of a part into a scheme: its pads appended and one new
// detail holding them in pin order, commented "REF NAME".
//
// Over board/ only: never draws, never reads input, never writes the editing session `bd` (the
// placing works on a Scheme value; the caller puts it in place). A library is a plain value owned
// by its caller; KiCad footprints are listed from their file names and read only when a part is
// asked for.
#include <cstdint>
#include <string>
#include <vector>

#include "board/board.h"

namespace parts {

// Where a part comes from.
enum class Origin : uint8_t { Builtin, User, KiCad };
const char* OriginName(Origin o);  // "built-in", "user", "kicad"

// One pad of a part, in pin order: its number (as the part names it: "1", "2", "A1"), its kind
// (board/geometry.h: 3 or 6 square, 1 or 5 round; a built-in part's pin 1 is square, the others
// round; a footprint's pads are as their shapes) and its centre in millimetres relative to pin 1's,
// x to the right and y downwards as the editor's.
struct PartPad {
  std::string number;
  uint8_t kind = kPadRound;
  double x = 0, y = 0;
};

// A part read in full.
struct Part {
  std::string name;    // "DIP8", "Package_DIP:DIP-8_W7.62mm"
  std::string prefix;  // the reference prefix: "U", "R", "J", ...
  Origin origin = Origin::Builtin;
  std::string file;    // the file it was read from
  std::vector<PartPad> pads;  // in pin order; pads[0] is pin 1 at (0, 0)
  double drill = 0;    // the largest drill its leads need, mm (0: not said)
  int skipped = 0;     // KiCad pads left out: SMD, NPTH and connector pads
};

// One name of the library.
struct Entry {
  std::string name;
  Origin origin = Origin::Builtin;
  std::string file;  // the parts file or the .kicad_mod file
  int pins = -1;     // the number of pads, -1 while a KiCad footprint has not been read
  int part = -1;     // built-in and user parts: the index of the part in Library::parts
};

// Where the library looks. A folder that does not exist is no fault.
struct LibraryOptions {
  std::vector<std::string> builtinDirs;  // folders of *.parts files shipped with the program
  std::vector<std::string> userDirs;     // the user's *.parts folders (win on equal names)
  std::vector<std::string> kicadDirs;    // folders whose *.pretty subfolders hold footprints
};
// The default places: the data directory's parts/ (the build tree's share/kelmo, else
// ../share/kelmo beside the program), $XDG_DATA_HOME/kelmo/parts (else ~/.local/share/kelmo/parts),
// then each folder of $KELMO_FOOTPRINTS (colon-separated) and /usr/share/kicad/footprints.
LibraryOptions DefaultLibraryOptions();

// The library: a plain value. The families of the parts files are expanded into their parts when
// loaded; KiCad footprints are only named.
struct Library {
  std::vector<Entry> entries;         // sorted by name, each name once
  std::vector<Part> parts;            // the parts of the parts files
  std::vector<std::string> warnings;  // files skipped, with why (UTF-8), in the order met
};

// Reads one parts file's text into its parts (each family expanded over its values), appended to
// `out` with the origin and file given. Returns "" or why the file is refused (UTF-8, with the line
// number); nothing is appended then.
std::string ReadPartsFile(const std::string& text, Origin origin, const std::string& file,
                          std::vector<Part>& out);

// Reads the parts files and lists the footprint files; a parts file or folder that cannot be read
// is a warning, never a fault.
Library LoadLibrary(const LibraryOptions& opt);

// The entry of that exact name; when there is none, the one entry whose name equals it without
// regard to case. nullptr when none (or several) match.
const Entry* FindEntry(const Library& lib, const std::string& name);

// The entries whose name matches `pattern`: a glob (* and ?) when it has one, else a part of the
// name; without regard to case. An empty pattern matches all. In name order.
std::vector<const Entry*> MatchEntries(const Library& lib, const std::string& pattern);

// Completion of a name being typed: the names that begin with `prefix` (without regard to case),
// their longest common beginning (at least `prefix` itself), how many there are and the first few.
struct Completion {
  std::string common;
  size_t count = 0;
  std::vector<std::string> first;  // at most `few` names, in name order
};
Completion Complete(const Library& lib, const std::string& prefix, size_t few = 5);

// Reads the part of an entry in full (a KiCad footprint is parsed now). Fails, with the reason
// (UTF-8, naming the file) in *why, for a footprint that cannot be read or has no through-hole pad.
bool GetPart(const Library& lib, const Entry& e, Part& out, std::string* why);
// The same by name (FindEntry); fails for an unknown name.
bool GetPart(const Library& lib, const std::string& name, Part& out, std::string* why);

// ---- KiCad footprints (parts/kicad_mod.cpp) ----------------------------------------------
// Limits of the reader: larger files, deeper nesting or more pads are refused.
constexpr size_t kMaxFootprintBytes = 4u << 20;
constexpr int kMaxFootprintDepth = 64;
constexpr int kMaxFootprintPads = 4000;
constexpr double kMaxFootprintCoord = 1000.0;  // mm, |x|, |y| and sizes

struct KicadOptions {
  bool keepEmpty = false;  // a footprint without a through-hole pad is read (else refused)
};
// Reads one footprint from the text of a .kicad_mod file (KiCad 6 s-expression, also the older
// "(module" form). Through-hole pads become pads: rect and roundrect a square kind, circle and oval
// a round kind, small or large by whichever copper size (the larger side, after the pad's own
// rotation) is nearer; pads ordered by number, numeric ones first in numeric order, then the names;
// positions relative to pin 1, rounded to 1 µm. SMD, NPTH and connector pads are counted in
// `skipped`. Returns "" on success, else why it cannot be read (UTF-8); `out` is then unspecified.
std::string ReadKicadFootprint(const std::string& text, const KicadOptions& opt, Part& out);
// The same from a file (opened without following a final symlink, a regular file only, at most
// kMaxFootprintBytes); the reason names the file.
std::string ReadKicadFootprintFile(const std::string& path, const KicadOptions& opt, Part& out);
// The text of a library file (a footprint, a parts file), not followed through a link, of at most
// `limit` bytes: "" or why not ("not a regular file", "larger than N MB", the system's words).
std::string ReadPartFileText(const std::string& path, size_t limit, std::string& text);

// ---- Placing (parts/place.cpp) -------------------------------------------------------------
// Quarter turns clockwise as the editor shows them (y downwards), and a mirror in x applied
// before the turn; pin 1 lands on (x, y).
struct Placement {
  double x = 0, y = 0;
  int rotation = 0;     // 0, 90, 180 or 270
  bool mirror = false;
  std::string ref;      // the reference; "" takes NextReference(scheme, prefix)
};

// The board positions of a part's pads when placed so, in pin order (for the outline that follows
// the cursor, and for the placing itself).
struct PlacedPad {
  double x = 0, y = 0;
  uint8_t kind = kPadRound;
};
std::vector<PlacedPad> PlacedPads(const Part& part, const Placement& at);

// The prefix followed by one more than the largest number that follows the prefix at the start of
// a detail's comment ("R1 ...", "R7 ..." give "R8"); prefix + "1" when there is none.
std::string NextReference(const Scheme& s, const std::string& prefix);

// Why a part was not placed.
enum class Refusal : uint8_t {
  None,
  NoPads,        // the part has no pad
  TooManyPins,   // more pads than a detail holds (MaxPinD)
  PadsFull,      // the pads would not fit the pad list
  DetailsFull,   // no room for another detail
  OutOfRange,    // a position would not be a finite Single within the board's range
  BadReference,  // an explicit reference that is empty, has a space or is too long
};

// What PlacePart did.
struct Placed {
  Refusal refusal = Refusal::None;
  std::string message;  // the refusal or the summary, code page 866 ("U3 DIP8: 8 выводов ...")
  int firstPad = -1;    // the index of pin 1's pad; the pads are firstPad .. firstPad + count - 1
  int count = 0;
  int detail = -1;      // the index of the new detail
  std::string ref;      // the reference given (code page 866)
  std::string comment;  // the detail's comment (code page 866, at most 42 characters)
  double drill = 0;     // the drill the part needs when it is more than its kinds' default
  explicit operator bool() const { return refusal == Refusal::None; }
};

// Appends the part's pads to s in pin order and one detail holding them, commented "REF NAME"
// (a KiCad name without its library when the whole would pass 42 characters; cut to 42). Refused,
// with s unchanged, for the reasons of Refusal.
Placed PlacePart(Scheme& s, const Part& part, const Placement& at);

// The drills the manufacturing output gives each size class by default (kinds 1 and 3, 5 and 6).
constexpr double kDefaultDrill = 0.8, kDefaultDrillLarge = 1.0;

// ---- Command line (parts/command.cpp) --------------------------------------------------------
// kelmo-export parts [PATTERN]: the parts whose name matches, one a line: name, pins, where from.
int PartsCommand(int argc, char** argv);
// kelmo-export place [--ref REF] [--rotate 0|90|180|270] [--mirror] SCHEME PART X Y: the part
// added to the scheme's files with the editor's save; the pads and the detail added on standard
// output. A bad part name, a full or damaged scheme: a message and exit code 1, files unchanged;
// a bad command line: exit code 2.
int PlaceCommand(int argc, char** argv);

}  // namespace parts
