// The `parts` and `place` subcommands of kelmo-export.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "parts/parts.h"

namespace parts {
namespace {

// Lists the library's parts and adds one part to a scheme on disk. Both commands check their
// arguments first, then load the library and send its warnings to stderr, so that stdout carries
// only results. PlaceCommand goes on in a fixed order: find the part, lock the scheme, repair an
// interrupted save, load, place, save, report. A failure at one of these steps ends the command
// before the next one. Both return 2 for bad arguments and 0 for success; 1 means that nothing
// matched or that placing failed.
constexpr size_t kReadPinsUpTo = 50;  // a listing this short reads its KiCad footprints' pads

const char kPlaceUsage[] =
    "Usage: kelmo-export place [--ref REF] [--rotate 0|90|180|270] [--mirror] SCHEME PART X Y\n"
    "Adds the part PART with pin 1 at X Y (mm) to the scheme SCHEME (SCHEME.pin, .lin, .det):\n"
    "its pads and one detail \"REF PART\"; REF is the part's prefix and the next free number.\n"
    "  --ref REF       the reference of the new detail\n"
    "  --rotate DEG    quarter turns clockwise as the editor shows them\n"
    "  --mirror        mirrored in x (before the turn)\n"
    "kelmo-export parts [PATTERN] lists the parts.\n";

const char kPartsUsage[] =
    "Usage: kelmo-export parts [PATTERN]\n"
    "Lists the parts whose name matches PATTERN (a glob of * and ?, or a part of the name; case\n"
    "does not matter): name, pins, where from. Built-in parts, the user's from\n"
    "$XDG_DATA_HOME/kelmo/parts, KiCad footprints (LIBRARY:FOOTPRINT) from $KELMO_FOOTPRINTS and\n"
    "/usr/share/kicad/footprints. The pins of a KiCad footprint are shown (read from its file) when\n"
    "at most 50 parts match, else '?'.\n";

// The whole text must be a number: "1.5mm" fails because the parse stops at the m. Infinities, NaN
// and sizes above 100000 are refused too. v is overwritten even when the result is false.
bool ParseCoord(const char* t, double& v) {
  char* end = nullptr;
  v = std::strtod(t, &end);
  return *t && *end == '\0' && std::isfinite(v) && std::fabs(v) <= 1.0e5;
}

// Returns the exit status 2, so a caller can report and leave in one statement.
int Usage(const std::string& why) {
  std::fprintf(stderr, "kelmo-export place: %s\n%s", why.c_str(), kPlaceUsage);
  return 2;
}

// The fault's own text wins. Otherwise the code picks a phrase, and an unlisted code keeps the
// general I/O phrase; the number is printed either way, so it can still be told apart.
std::string FaultText(const FileFault& f) {
  if (!f.text.empty()) return Utf8(f.text);
  std::string what = TrUtf8("ошибка ввода-вывода");
  switch (f.code) {
    case 2: what = TrUtf8("файл не найден"); break;
    case 3: what = TrUtf8("путь не найден"); break;
    case 5: what = TrUtf8("доступ запрещён"); break;
    case 100: what = TrUtf8("ошибка чтения"); break;
    case 101: what = TrUtf8("ошибка записи (нет места на диске?)"); break;
    default: break;
  }
  return f.file + ": " + what + " (" + std::to_string(f.code) + ")";
}

void Warnings(const Library& lib, const char* cmd) {
  for (const std::string& w : lib.warnings)
    std::fprintf(stderr, "kelmo-export %s: %s%s\n", cmd, TrUtf8("предупреждение: ").c_str(), w.c_str());
}

}  // namespace

int PartsCommand(int argc, char** argv) {
  std::string pattern;
  for (int k = 1; k < argc; ++k) {
    if (std::strcmp(argv[k], "--help") == 0 || std::strcmp(argv[k], "-h") == 0) {
      std::fputs(kPartsUsage, stdout);
      return 0;
    }
    // Only one pattern is taken, so an unquoted glob that the shell expands to several file names
    // ends here.
    if (argv[k][0] == '-' || !pattern.empty()) {
      std::fprintf(stderr, "kelmo-export parts: unexpected '%s'\n%s", argv[k], kPartsUsage);
      return 2;
    }
    pattern = argv[k];
  }
  const Library lib = LoadLibrary(DefaultLibraryOptions());
  Warnings(lib, "parts");
  const std::vector<const Entry*> found = MatchEntries(lib, pattern);
  // A negative pin count means not yet known. With 50 matches the footprint files are opened to
  // count pads; with 51 none is, and those rows show "?".
  const bool readPins = found.size() <= kReadPinsUpTo;
  std::string out;
  out.reserve(found.size() * 100);
  for (const Entry* e : found) {
    std::string pins = e->pins >= 0 ? std::to_string(e->pins) : "?";
    if (e->pins < 0 && readPins) {
      Part p;
      KicadOptions o;
      o.keepEmpty = true;  // a footprint of SMD pads only has 0 pins here
      // An unreadable footprint costs only a warning: its row is still listed with "?" and the
      // exit status does not change.
      const std::string why = ReadKicadFootprintFile(e->file, o, p);
      if (why.empty()) pins = std::to_string(p.pads.size());
      else std::fprintf(stderr, "kelmo-export parts: %s%s\n", TrUtf8("предупреждение: ").c_str(), why.c_str());
    }
    out.append(e->name);
    // An 8-byte name gets 32 blanks; one of 40 bytes or more gets a single blank, which keeps the
    // columns apart but pushes the rest of the row right.
    out.append(e->name.size() < 40 ? 40 - e->name.size() : 1, ' ');
    if (pins.size() < 4) out.append(4 - pins.size(), ' ');
    out.append(pins).append("  ").append(OriginName(e->origin)).append("  ").append(e->file);
    out.push_back('\n');
  }
  std::fwrite(out.data(), 1, out.size(), stdout);
  return found.empty() ? 1 : 0;
}

int PlaceCommand(int argc, char** argv) {
  Placement at;
  std::vector<const char*> ops;
  for (int k = 1; k < argc; ++k) {
    const std::string a = argv[k];
    if (a == "--help" || a == "-h") {
      std::fputs(kPlaceUsage, stdout);
      return 0;
    }
    if (a == "--mirror") {
      at.mirror = true;
    } else if (a == "--ref" || a == "--rotate") {
      if (k + 1 >= argc) return Usage(a + " needs a value");
      // The next argument is taken as the value whatever it starts with, and the loop does not see
      // it again.
      const std::string v = argv[++k];
      if (a == "--ref") {
        at.ref = v;
        if (v.empty()) return Usage("--ref needs a reference");
      } else if (v == "0" || v == "90" || v == "180" || v == "270") {
        at.rotation = std::atoi(v.c_str());
      } else {
        return Usage("--rotate takes 0, 90, 180 or 270, not '" + v + "'");
      }
    } else if (a == "--") {
      // Everything after "--" is an operand, which lets a scheme name start with a dash.
      for (++k; k < argc; ++k) ops.push_back(argv[k]);
    } else if (a.size() > 1 && a[0] == '-' && !std::isdigit(static_cast<unsigned char>(a[1])) &&
               a[1] != '.') {
      // Negative coordinates such as -2.5 or -.5 do not get here, since a digit or a point follows
      // the dash; a lone "-" is an operand as well.
      return Usage("unknown option '" + a + "'");
    } else {
      ops.push_back(argv[k]);
    }
  }
  if (ops.size() != 4) return Usage("needs SCHEME PART X Y");
  if (!ParseCoord(ops[2], at.x) || !ParseCoord(ops[3], at.y))
    return Usage("X and Y are millimetres, not '" + std::string(ops[2]) + "' '" + ops[3] + "'");
  const std::string name = SchemeNameOf(ops[0]);
  const Library lib = LoadLibrary(DefaultLibraryOptions());
  Warnings(lib, "place");
  Part part;
  std::string why;
  // The part is looked up before the lock is taken, so a wrong part name ends the command without
  // touching the scheme.
  if (!GetPart(lib, ops[1], part, &why)) {
    std::fprintf(stderr, "kelmo-export place: %s\n", why.c_str());
    return 1;
  }
  // The scheme's lock, from before the repair and the load until the save is done: an editor (or
  // another command) working on the scheme keeps it, and nothing is changed.
  const SchemeLockResult lock = LockScheme(name, "kelmo-export place");
  if (lock.busy) {
    std::fprintf(stderr, "kelmo-export place: %s%s%s\n", name.c_str(), TrUtf8(": схема занята: ").c_str(),
                 lock.holder.c_str());
    return 1;
  }
  // Must come before LoadScheme, so that the load reads the files as the repair leaves them. The
  // repair's message is shown even when it also reports a fault.
  const SaveRepair repair = RepairInterruptedSave(name);
  if (!repair.text.empty()) std::fprintf(stderr, "kelmo-export place: %s\n", Utf8(repair.text).c_str());
  if (repair.fault) {
    std::fprintf(stderr, "kelmo-export place: %s\n", FaultText(repair.fault).c_str());
    return 1;
  }
  auto loaded = std::make_unique<LoadedScheme>(LoadScheme(name));
  if (loaded->fault) {
    std::fprintf(stderr, "kelmo-export place: %s\n", FaultText(loaded->fault).c_str());
    return 1;
  }
  Scheme& s = loaded->scheme;
  // A scheme that does not exist is no fault: end marks in the first slots make the pad and track
  // lists empty, and the first detail has no pins.
  if (!loaded->found) {
    s.pin[0].p = kPadEnd;
    s.lines[0].p = kTrackEnd;
    s.det[0].pin[0] = NoPin;
  }
  // The part goes into the scheme in memory only, so a refusal returns before anything of it is
  // saved.
  const Placed r = PlacePart(s, part, at);
  if (!r) {
    std::fprintf(stderr, "kelmo-export place: %s\n", Utf8(r.message).c_str());
    return 1;
  }
  // A fault that tests true means the save failed; the report on stdout starts only after this
  // point.
  if (const FileFault f = SaveScheme(name, s)) {
    std::fprintf(stderr, "kelmo-export place: %s\n", FaultText(f).c_str());
    return 1;
  }
  if (!loaded->found) std::printf("new scheme %s\n", name.c_str());
  for (int k = 0; k < r.count; ++k) {
    // The new pads lie in one run in the order of part.pads: with firstPad 12, k = 2 pairs
    // s.pin[14] with part.pads[2].
    const TOncePin& p = s.pin[r.firstPad + k];
    std::printf("pad %d  pin %s  %.3f %.3f  kind %d\n", r.firstPad + k,
                part.pads[static_cast<size_t>(k)].number.c_str(), static_cast<double>(p.x),
                static_cast<double>(p.y), p.p);
  }
  std::printf("detail %d  %s\n", r.detail, Utf8(r.comment).c_str());
  if (r.drill > 0) std::printf("drill %.2f mm\n", r.drill);
  if (part.skipped > 0) std::printf("skipped %d pads (SMD, NPTH, connector)\n", part.skipped);
  return 0;
}

}  // namespace parts
