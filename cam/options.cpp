// The export options and the command line shared by the kelmo-export subcommands.
#include <getopt.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "cam/cam.h"

#ifndef KELMO_VERSION
#define KELMO_VERSION "0"
#endif

namespace {

// The smallest copper size (diameter or side) of the drilled kinds that take the small or the
// large drill.
double SmallestDrilledPad(bool large) {
  // With no drilled kind of the asked size this stays at 1e9, so the drill check in
  // CheckCamOptions would then pass whatever the range check let through.
  double best = 1e9;
  for (int k = 1; k <= kPadKindCount; ++k) {
    const PadGeometry g = PadGeometryOf(static_cast<uint8_t>(k));
    if (g.drilled && g.large == large) best = std::min(best, CamPadSize(static_cast<uint8_t>(k)));
  }
  return best;
}

std::string Mm(double v) {
  char b[32];
  std::snprintf(b, sizeof b, "%g", v);
  return b;
}

// The shared options: long name, whether it takes a value, help line.
struct Shared {
  const char* name;
  bool value;
  const char* help;
};
// ParseCamArgs finds help and version by position, so they must remain the last two rows. A new
// row that takes a number also needs its own assignment there, or its value is parsed and dropped.
const Shared kShared[] = {
    {"track-width", true, "width of the tracks (0.5)"},
    {"drill", true, "drill of the pads of kinds 1 and 3 (0.8)"},
    {"drill-large", true, "drill of the large pads, kinds 5 and 6 (1.0)"},
    {"clearance", true, "gap between a fill and the copper around it (0.4)"},
    {"margin", true, "board edge beyond the copper (2.0)"},
    {"mask-margin", true, "solder-mask opening beyond a pad (0.05)"},
    {"top", true, "the copper side that is the top, component side (1)"},
    {"view-from-bottom", false, "the scheme is drawn as seen from the bottom: mirror x"},
    {"fill-joined", false, "fills join the copper that bounds them"},
    {"edge-clearance", true, "fills stop this far inside the board edge (the profile's: 0.5)"},
    {"profile", true, "the board house's limits: home, jlcpcb, oshpark, aisler (home)"},
    {"help", false, "show this help and exit"},
    {"version", false, "show the program's name and version and exit"},
};
constexpr int kSharedCount = sizeof kShared / sizeof kShared[0];

}  // namespace

// Rounded to six decimals of a millimetre, so the noise of doubling a binary fraction can't tip
// the comparison of a drill with its pad.
double CamPadSize(uint8_t kind) { return std::round(2 * PadGeometryOf(kind).half * 1e6) / 1e6; }

std::string CamVersion() { return KELMO_VERSION; }

std::string CamUsageError(const std::string& command, const std::string& operands,
                          const std::string& why) {
  const std::string prog = "kelmo-export " + command;
  return prog + ": " + why + "; usage: " + prog + " [OPTION]... " + operands + "\n";
}

// Returns the first fault found, as text without the program's name, or an empty string when the
// options hold. ParseCamArgs wraps the text with CamUsageError.
std::string CheckCamOptions(const CamOptions& o) {
  const struct {
    const char* name;
    double v;
  } values[] = {{"track-width", o.trackWidth}, {"drill", o.drill},
                {"drill-large", o.drillLarge}, {"clearance", o.clearance},
                {"margin", o.margin},          {"mask-margin", o.maskMargin}};
  // The comparison is negated so that NaN, which fails each comparison, is refused too.
  for (const auto& v : values)
    if (!(v.v >= kCamMinSize) || !std::isfinite(v.v) || v.v > 1000)
      return std::string("--") + v.name + ": needs a number from " + Mm(kCamMinSize) + " to 1000";
  if (!(o.edgeClearance >= 0) || o.edgeClearance > 1000)
    return "--edge-clearance: needs a number from 0 to 1000";
  if (!(o.silkClearance >= 0) || o.silkClearance > 1000)
    return "--silk-clearance: needs a number from 0 to 1000";
  if (!(o.thickness >= 0.1) || o.thickness > 10) return "--thickness: needs a number from 0.1 to 10";
  // This must pass before the profile's limits are relied on: the lookup in ParseCamArgs skips an
  // unknown name silently and leaves the message to this line.
  if (FindCamProfile(o.profile) == nullptr)
    return "--profile: needs one of home, jlcpcb, oshpark, aisler, not '" + o.profile + "'";
  // Equality is refused as well, since a drill as wide as the pad would leave no copper ring.
  if (o.drill >= SmallestDrilledPad(false))
    return "--drill: the drill must be smaller than its pads (" + Mm(SmallestDrilledPad(false)) + " mm)";
  if (o.drillLarge >= SmallestDrilledPad(true))
    return "--drill-large: the drill must be smaller than its pads (" + Mm(SmallestDrilledPad(true)) +
           " mm)";
  // The value indexes the two copper sides, as in BuildCamSilk, so nothing else may get through.
  if (o.top != 0 && o.top != 1) return "--top: needs 0 or 1";
  return "";
}

CamArgs ParseCamArgs(const std::string& command, const std::string& operands, int argc,
                     char** argv, const std::vector<CamExtraOption>& extra) {
  CamArgs a;
  const std::string prog = "kelmo-export " + command;
  const std::string usage = prog + " [OPTION]... " + operands;
  auto bad = [&](const std::string& why) {
    a.exitCode = 2;
    a.err = CamUsageError(command, operands, why);
    return a;
  };

  // The entries borrow the name pointers of kShared and of extra, which must both outlive the
  // scan. Shared rows come first, so an index from kSharedCount on means an extra option.
  std::vector<option> longs;
  for (const Shared& s : kShared) longs.push_back({s.name, s.value ? required_argument : no_argument, nullptr, 0});
  const int helpIndex = kSharedCount - 2, versionIndex = kSharedCount - 1;
  for (const CamExtraOption& e : extra)
    longs.push_back({e.name.c_str(), e.takesValue ? required_argument : no_argument, nullptr, 0});
  longs.push_back({nullptr, 0, nullptr, 0});

  optind = 0;  // a fresh scan each call (glibc)
  // Silences getopt's own messages; the text goes to the caller in a.err instead.
  opterr = 0;
  bool help = false, version = false, edgeGiven = false;
  for (;;) {
    // getopt_long sets the index for long options only, so it stays -1 for -h and -V, which are
    // mapped to their rows below.
    int index = -1;
    // The leading ':' makes a missing value come back as ':' rather than '?', which separates the
    // two messages.
    const int c = getopt_long(argc, argv, ":hV", longs.data(), &index);
    if (c == -1) break;
    if (c == 'h') index = helpIndex;
    if (c == 'V') index = versionIndex;
    if (c == ':' || c == '?' || index < 0) {
      const std::string last = optind >= 1 && optind - 1 < argc ? argv[optind - 1] : "";
      // A long option has been stepped over; a short one may sit inside a cluster (-ax).
      const std::string arg = last.starts_with("--") || optopt == 0 ? last : std::string("-") + static_cast<char>(optopt);
      if (c == ':') return bad("option '" + arg + "' needs a value");
      return bad("unknown option '" + arg + "'");
    }
    // The table's name, not the typed one: getopt_long accepts an unambiguous prefix, such as
    // --marg for --margin.
    const std::string name = longs[static_cast<size_t>(index)].name;
    const std::string val = optarg != nullptr ? optarg : "";
    // Extra options are handed on unchecked in command-line order, repeats included; the
    // subcommand must validate them.
    if (index >= kSharedCount) {
      a.extra.emplace_back(name, val);
      continue;
    }
    if (name == "help") {
      help = true;
      continue;
    }
    if (name == "version") {
      version = true;
      continue;
    }
    if (name == "view-from-bottom") {
      a.opt.viewFromBottom = true;
      continue;
    }
    if (name == "fill-joined") {
      a.opt.fillJoined = true;
      continue;
    }
    if (name == "profile") {
      a.opt.profile = val;
      continue;
    }
    if (name == "top") {
      if (val != "0" && val != "1") return bad("--top: needs 0 or 1, not '" + val + "'");
      a.opt.top = val[0] - '0';
      continue;
    }
    // The whole value must be consumed: "0.5mm" stops at 'm' and is refused, and "inf" parses but
    // fails the finite test. Ranges are left to CheckCamOptions.
    char* end = nullptr;
    const double v = std::strtod(val.c_str(), &end);
    if (val.empty() || end == nullptr || *end != '\0' || !std::isfinite(v))
      return bad("--" + name + ": '" + val + "' is not a number");
    if (name == "track-width") a.opt.trackWidth = v;
    if (name == "drill") a.opt.drill = v;
    if (name == "drill-large") a.opt.drillLarge = v;
    if (name == "clearance") a.opt.clearance = v;
    if (name == "margin") a.opt.margin = v;
    if (name == "mask-margin") a.opt.maskMargin = v;
    if (name == "edge-clearance") a.opt.edgeClearance = v, edgeGiven = true;
  }
  // Answered after the scan, so a bad option anywhere still fails, but before the checks, so no
  // operands are needed. Help wins over version.
  if (help) {
    a.exitCode = 0;
    a.out = "Usage: " + usage + "\nLengths in millimetres, defaults in brackets.\n\n";
    auto line = [&](const std::string& name, bool value, const std::string& text) {
      std::string l = (name == "help" ? "  -h, --" : name == "version" ? "  -V, --" : "      --") + name +
                      (name == "top" ? " 0|1" : name == "profile" ? " NAME" : value ? " N" : "");
      if (l.size() < 26) l.resize(26, ' ');
      a.out += l + " " + text + "\n";
    };
    for (const Shared& s : kShared) line(s.name, s.value, s.help);
    for (const CamExtraOption& e : extra) line(e.name, e.takesValue, e.help);
    return a;
  }
  if (version) {
    a.exitCode = 0;
    a.out = "kelmo-export " + CamVersion() + "\n";
    return a;
  }
  // Applied after the scan, so the order of the two options doesn't matter: --profile jlcpcb alone
  // gives 0.3, while an explicit --edge-clearance 0.4 stays 0.4 on either side of it.
  if (const CamProfile* p = FindCamProfile(a.opt.profile); p != nullptr && !edgeGiven)
    a.opt.edgeClearance = p->edgeClearance;
  if (const std::string why = CheckCamOptions(a.opt); !why.empty()) return bad(why);
  if (const std::string why = OutputDateFault(); !why.empty()) return bad(why);
  // getopt_long has moved the operands behind the options by now, so they start at optind even if
  // typed between them.
  for (int i = optind; i < argc; ++i) a.operands.emplace_back(argv[i]);
  // Counts the blank-separated words of the usage text, each standing for one required operand: "A
  // B" wants two.
  size_t want = 0;
  for (size_t i = 0; i < operands.size(); ++i)
    if (operands[i] != ' ' && (i == 0 || operands[i - 1] == ' ')) ++want;
  // Such a name gets this far after "--", or as a lone "-", which getopt doesn't take for an
  // option.
  if (!a.operands.empty() && a.operands[0].starts_with("-"))
    return bad("a scheme name may not begin with '-': '" + a.operands[0] + "'");
  if (a.operands.size() != want)
    return bad(a.operands.size() < want ? "needs " + operands : "one operand too many: '" + a.operands[want] + "'");
  // Relies on the count check above, so the operands text must name at least one word.
  a.operands[0] = SchemeNameOf(a.operands[0]);  // "board.pin" names the scheme "board"
  return a;
}
