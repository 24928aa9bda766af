// Reading a scheme for an export, and the `gerber` subcommand of kelmo-export.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "cam/cam.h"

// Takes one export from command line to written files: the options are parsed and checked as a
// whole, the scheme is loaded, its pads' nets are named, and the set is written and reported. Each
// stage runs only if the one before it succeeded. A bad command line ends with 2, a failed load or
// write with 1. The loader hands back an empty string for success and assigns the caller's scheme
// only then.
std::string LoadSchemeFiles(const std::string& name, Scheme& out) {
  const size_t slash = name.rfind('/');
  const std::string base = slash == std::string::npos ? name : name.substr(slash + 1);
  // A name that is empty or ends in a slash, such as "boards/", leaves nothing after the last
  // slash.
  if (base.empty()) return name + TrUtf8(": нет имени схемы");

  const LoadedScheme got = LoadScheme(name);
  if (!got.found) return name + ".pin: " + FileFaultText(rtFileNotFound);
  // The loader's own text wins when it has one and is converted to UTF-8; otherwise the message is
  // built from the file and the result code.
  if (got.fault)
    return got.fault.text.empty() ? got.fault.file + ": " + FileFaultText(got.fault.code)
                                  : Utf8(got.fault.text);
  out = got.scheme;
  return "";
}

int GerberCommand(int argc, char** argv, CamNetNamer nets) {
  const std::string operands = "SCHEME OUTDIR";
  CamArgs a = ParseCamArgs("gerber", operands, argc, argv,
                           {{"names", true, "file names: protel, kicad or kelmo (protel)"},
                            {"x2", true, "attributes: attributes, comments or none (attributes)"},
                            {"zip", false, "also NAME-gerber.zip holding the set"},
                            {"silk-clearance", true, "silkscreen this far from a mask opening (0.15)"},
                            {"no-silk-text", false, "no references on the silkscreen"},
                            {"thickness", true, "board thickness for the job file (1.6)"}});
  std::fputs(a.out.c_str(), stdout);
  std::fputs(a.err.c_str(), stderr);
  // -1 means go on; --help gives 0, so it ends here too, after its text is printed.
  if (a.exitCode >= 0) return a.exitCode;
  auto usage = [&](const std::string& why) {
    std::fputs(CamUsageError("gerber", operands, why).c_str(), stderr);
    return 2;
  };
  // Options apply in the order given, so the last of a repeated one wins: "--names kicad --names
  // protel" gives Protel.
  for (const auto& [name, value] : a.extra) {
    if (name == "zip") a.opt.zip = true;
    if (name == "no-silk-text") a.opt.silkText = false;
    if (name == "names") {
      if (value == "protel") a.opt.names = CamNames::Protel;
      else if (value == "kicad") a.opt.names = CamNames::Kicad;
      else if (value == "kelmo") a.opt.names = CamNames::Kelmo;
      else return usage("--names: needs protel, kicad or kelmo, not '" + value + "'");
    }
    if (name == "x2") {
      if (value == "attributes") a.opt.x2 = CamX2::Attributes;
      else if (value == "comments") a.opt.x2 = CamX2::Comments;
      else if (value == "none") a.opt.x2 = CamX2::None;
      else return usage("--x2: needs attributes, comments or none, not '" + value + "'");
    }
    if (name == "silk-clearance" || name == "thickness") {
      char* end = nullptr;
      const double v = std::strtod(value.c_str(), &end);
      // "1.6mm" stops at the "m" and is refused, as are "inf" and "1e999"; an empty value needs
      // its own test because its end is already '\0'.
      if (value.empty() || *end != '\0' || !std::isfinite(v)) return usage("--" + name + ": '" + value + "' is not a number");
      (name == "thickness" ? a.opt.thickness : a.opt.silkClearance) = v;
    }
  }
  if (const std::string why = CheckCamOptions(a.opt); !why.empty()) return usage(why);
  auto s = std::make_unique<Scheme>();
  if (const std::string why = LoadSchemeFiles(a.operands[0], *s); !why.empty()) {
    std::fprintf(stderr, "kelmo-export gerber: %s\n", why.c_str());
    return 1;
  }
  // Must precede the writing, which reads the nets from the options.
  if (nets != nullptr) a.opt.padNets = nets(*s, a.operands[0]);
  CamReport r;
  const std::string why = WriteCamFiles(*s, a.opt, a.operands[1], a.operands[0], &r);
  // Warnings are printed before the result is tested, so a failed export shows them too.
  for (const std::string& w : r.warnings) std::fprintf(stderr, "kelmo-export gerber: %s%s\n", TrUtf8("предупреждение: ").c_str(), w.c_str());
  if (!why.empty()) {
    std::fprintf(stderr, "kelmo-export gerber: %s\n", why.c_str());
    return 1;
  }
  std::fputs(CamReportText(r).c_str(), stdout);
  return 0;
}
