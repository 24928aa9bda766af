// The `artwork` subcommand of kelmo-export: its options besides the shared ones, the scheme read
// and its copper built by cam/, the pages written.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "art/art.h"

namespace {

// Turns a command line into artwork files in stages, each of which can end the run. ParseCamArgs
// handles the shared options and collects those of this table, TakeOptions checks their values
// into an ArtOptions, and the output name's extension is checked before the scheme is loaded.
// WriteSchemeArtwork then builds the copper and passes it to WriteArtwork; it needs no command
// line, so other code can call it directly. Faults travel as strings, empty meaning success, and
// ArtworkCommand turns them into exit code 2 before loading and 1 from there on.
const std::vector<CamExtraOption> kArtOptions = {
    {"side", true, "the side to draw: 0, 1 or both (both)"},
    {"mirror", true, "mirror the pages: auto, yes or no (auto)"},
    {"page", true, "paper: a4, letter or fit, the board's own size (a4)"},
    {"scale-x", true, "printer calibration across, from the scale bar (1.0)"},
    {"scale-y", true, "printer calibration down, from the scale bar (1.0)"},
    {"hole", true, "white centre hole of drilled pads, 0 for none (0.4)"},
    {"negative", false, "copper white on black, for negative photoresist"},
    {"dpi", true, "dots per inch of a PNG (600)"},
};

// TakeOptions spells this range out in its message, so the two change together.
constexpr double kMinScale = 0.5, kMaxScale = 2.0;

// The smallest copper (diameter or side) of a drilled pad: the centre hole must stay inside it.
double SmallestDrilledPad() {
  // Stays at 1e9 if no pad kind is drilled, which in effect lifts the limit on the hole.
  double best = 1e9;
  for (int k = 1; k <= kPadKindCount; ++k) {
    const PadGeometry g = PadGeometryOf(static_cast<uint8_t>(k));
    if (g.drilled) best = std::min(best, 2 * g.half);
  }
  return best;
}

bool Number(const std::string& s, double& v) {
  // The whole text must be used up: "0.4mm" stops at the m and is refused. Empty text needs its
  // own test, since there the end is a terminator too; "inf", "nan" and an overflowing "1e999"
  // fail isfinite.
  char* end = nullptr;
  v = std::strtod(s.c_str(), &end);
  return !s.empty() && end != nullptr && *end == '\0' && std::isfinite(v);
}

// The artwork's own options into `o`; "" or the fault.
std::string TakeOptions(const CamArgs& a, ArtOptions& o) {
  // A fault returns at once and leaves the values taken so far in `o`, so the caller must not draw
  // with it.
  for (const auto& [name, val] : a.extra) {
    const std::string opt = "--" + name;
    double v = 0;
    if (name == "side") {
      if (val == "0" || val == "1") {
        o.side = val[0] - '0';
      } else if (val == "both") {
        o.side = kArtBothSides;
      } else {
        return opt + ": needs 0, 1 or both, not '" + val + "'";
      }
    } else if (name == "mirror") {
      if (val == "auto") {
        o.mirror = ArtMirror::Auto;
      } else if (val == "yes") {
        o.mirror = ArtMirror::Yes;
      } else if (val == "no") {
        o.mirror = ArtMirror::No;
      } else {
        return opt + ": needs auto, yes or no, not '" + val + "'";
      }
    } else if (name == "page") {
      if (val == "a4") {
        o.paper = ArtPaper::A4;
      } else if (val == "letter") {
        o.paper = ArtPaper::Letter;
      } else if (val == "fit") {
        o.paper = ArtPaper::Fit;
      } else {
        return opt + ": needs a4, letter or fit, not '" + val + "'";
      }
    } else if (name == "scale-x" || name == "scale-y") {
      if (!Number(val, v)) return opt + ": '" + val + "' is not a number";
      if (v < kMinScale || v > kMaxScale) return opt + ": needs a number from 0.5 to 2";
      (name == "scale-x" ? o.scaleX : o.scaleY) = v;
    } else if (name == "hole") {
      if (!Number(val, v)) return opt + ": '" + val + "' is not a number";
      char limit[32];
      std::snprintf(limit, sizeof limit, "%g", SmallestDrilledPad());
      // The limit itself is refused: with a smallest pad of 1.5 mm, 1.5 fails and 1.4 passes. The
      // 1e-6 absorbs rounding in the doubled half size.
      if (v < 0 || v >= SmallestDrilledPad() - 1e-6) {
        return opt + ": needs a number from 0, smaller than the pads (" + limit + " mm)";
      }
      o.hole = v;
    } else if (name == "negative") {
      o.negative = true;
    } else if (name == "dpi") {
      // Compared by value, so "600.0" and "6e2" pass and 600.5 does not.
      if (!Number(val, v) || v != std::floor(v)) return opt + ": '" + val + "' is not a whole number";
      // Checked before the cast below, which therefore always fits an int.
      if (v < kArtMinDpi || v > kArtMaxDpi) return opt + ": needs 50 to 2400";
      o.dpi = static_cast<int>(v);
    }
  }
  return "";
}

}  // namespace

std::string WriteSchemeArtwork(const Scheme& s, const ArtOptions& o, const std::string& file,
                               std::vector<std::string>* warnings) {
  // A PDF or SVG paints the grown copper over the fills, so their holes all of copper need not be
  // made (most of a pour's time); the PNG traces them.
  CamOptions cam = o.cam;
  ArtFormat format = ArtFormat::Pdf;
  // The order matters: ArtFormatOf fills `format` before it is compared. An unknown extension gets
  // its holes made too, and WriteArtwork then reports the name.
  cam.solidHoles = o.exactFills || !ArtFormatOf(file, format) || format == ArtFormat::Png;
  const CamGeometry g = BuildCamGeometry(s, cam);
  // Handed over before the fault is looked at, so the caller gets the warnings of a failed build
  // as well.
  if (warnings != nullptr) warnings->insert(warnings->end(), g.warnings.begin(), g.warnings.end());
  if (!g.fault.empty()) return g.fault;
  return WriteArtwork(g, o, file);
}

int ArtworkCommand(int argc, char** argv) {
  const std::string prog = "kelmo-export artwork";
  const CamArgs a = ParseCamArgs("artwork", "SCHEME FILE", argc, argv, kArtOptions);
  std::fputs(a.out.c_str(), stdout);
  std::fputs(a.err.c_str(), stderr);
  // A negative code means carry on; otherwise the text printed above was the whole answer.
  if (a.exitCode >= 0) return a.exitCode;
  ArtOptions o;
  o.cam = a.opt;
  std::string why = TakeOptions(a, o);
  ArtFormat format;
  // An option's fault is kept in preference to this one. WriteArtwork repeats the test, but there
  // it would cost a full build and end in exit code 1.
  if (why.empty() && !ArtFormatOf(a.operands[1], format)) {
    why = "'" + a.operands[1] + "': the file must end in .pdf, .svg or .png";
  }
  if (!why.empty()) {
    std::fputs(CamUsageError("artwork", "SCHEME FILE", why).c_str(), stderr);
    return 2;
  }
  const std::string& scheme = a.operands[0];
  // Without a slash rfind gives npos, and npos + 1 wraps to 0, so the whole name is kept.
  o.title = scheme.substr(scheme.rfind('/') + 1);
  o.date = OutputDate();

  auto s = std::make_unique<Scheme>();
  if (why = LoadSchemeFiles(scheme, *s); !why.empty()) {
    std::fprintf(stderr, "%s: %s\n", prog.c_str(), why.c_str());
    return 1;
  }
  std::vector<std::string> warnings;
  why = WriteSchemeArtwork(*s, o, a.operands[1], &warnings);
  // Warnings go out before any fault and do not change the exit code.
  for (const std::string& w : warnings) std::fprintf(stderr, "%s: %s%s\n", prog.c_str(), TrUtf8("предупреждение: ").c_str(), w.c_str());
  if (!why.empty()) {
    std::fprintf(stderr, "%s: %s\n", prog.c_str(), why.c_str());
    return 1;
  }
  return 0;
}
