// The `check` subcommand of kelmo-export.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "drc/drc.h"

namespace drc {

// Turns the command line into limits and export options, loads the scheme, checks its copper and
// prints one report to stdout; faults go to stderr with code 2. The circuit callback runs between
// check and report because it may change the result, which both the report and the exit code read
// afterwards.
int CheckCommand(int argc, char** argv, CircuitCheck circuit) {
  const std::string operands = "SCHEME";
  const CamArgs a =
      ParseCamArgs("check", operands, argc, argv,
                   {{"min-gap", true,
                     "least gap between the copper of two nets and to the board edge (= --clearance)"},
                    {"min-ring", true, "least copper ring around a drill (0.25)"},
                    {"json", false, "the report as one JSON document"},
                    {"no-netlist", false, "no comparison with the circuit (the file SCHEME.nets)"}});
  std::fputs(a.out.c_str(), stdout);
  std::fputs(a.err.c_str(), stderr);
  // A negative exitCode lets the command go on; any other value ends it once the parser's texts
  // are out.
  if (a.exitCode >= 0) return a.exitCode;
  // The profile's limits come first, so that the options read below can replace them.
  Limits lim = LimitsOf(*FindCamProfile(a.opt.profile), a.opt);
  bool json = false;
  for (const auto& [name, value] : a.extra) {
    if (name == "json") {
      json = true;
      continue;
    }
    if (name == "no-netlist") {
      circuit = nullptr;
      continue;
    }
    char* end = nullptr;
    const double v = std::strtod(value.c_str(), &end);
    // strtod stops at the first character it cannot use: "0.3mm" leaves end at 'm' and is refused.
    // An empty value leaves end at the terminator, so it needs its own test.
    if (value.empty() || *end != '\0' || !std::isfinite(v) || !(v > 0) || v > 1000) {
      std::fputs(CamUsageError(
                     "check", operands,
                     "--" + name + ": needs a number above 0, at most 1000, not '" + value + "'")
                     .c_str(),
                 stderr);
      return 2;
    }
    (name == "min-gap" ? lim.minGap : lim.minRing) = v;
  }
  auto s = std::make_unique<Scheme>();
  if (const std::string why = LoadSchemeFiles(a.operands[0], *s); !why.empty()) {
    std::fprintf(stderr, "kelmo-export check: %s\n", why.c_str());
    return 2;
  }
  Result r = CheckScheme(*s, a.opt, lim);
  if (!r.fault.empty()) {
    std::fprintf(stderr, "kelmo-export check: %s\n", r.fault.c_str());
    return 2;
  }
  if (circuit != nullptr) {
    if (const std::string why = circuit(*s, a.operands[0], r); !why.empty()) {
      std::fprintf(stderr, "kelmo-export check: %s\n", why.c_str());
      return 2;
    }
  }
  // The JSON document carries the profile as a field, so the heading line goes with the text
  // report only.
  const std::string out = json ? JsonReport(*s, r, a.operands[0], lim)
                               : TrUtf8("профиль: ") + lim.profile + "\n" + TextReport(*s, r);
  std::fwrite(out.data(), 1, out.size(), stdout);
  return r.errors > 0 ? 1 : 0;
}

}  // namespace drc
