// Reading a scheme for an export, and the `gerber` subcommand of kelmo-export.
#include <cstdio>
#include <memory>
#include <string>

#include "cam/cam.h"

std::string LoadSchemeFiles(const std::string& name, Scheme& out) {
  const size_t slash = name.rfind('/');
  const std::string base = slash == std::string::npos ? name : name.substr(slash + 1);
  if (base.empty()) return name + TrUtf8(": нет имени схемы");

  const LoadedScheme got = LoadScheme(name);
  if (!got.found) return name + ".pin: " + FileFaultText(rtFileNotFound);
  if (got.fault)
    return got.fault.text.empty() ? got.fault.file + ": " + FileFaultText(got.fault.code)
                                  : Utf8(got.fault.text);
  out = got.scheme;
  return "";
}

int GerberCommand(int argc, char** argv) {
  const CamArgs a = ParseCamArgs("gerber", "SCHEME OUTDIR", argc, argv);
  std::fputs(a.out.c_str(), stdout);
  std::fputs(a.err.c_str(), stderr);
  if (a.exitCode >= 0) return a.exitCode;
  auto s = std::make_unique<Scheme>();
  if (const std::string why = LoadSchemeFiles(a.operands[0], *s); !why.empty()) {
    std::fprintf(stderr, "kelmo-export gerber: %s\n", why.c_str());
    return 1;
  }
  CamReport r;
  const std::string why = WriteCamFiles(*s, a.opt, a.operands[1], a.operands[0], &r);
  for (const std::string& w : r.warnings) std::fprintf(stderr, "kelmo-export gerber: %s%s\n", TrUtf8("предупреждение: ").c_str(), w.c_str());
  if (!why.empty()) {
    std::fprintf(stderr, "kelmo-export gerber: %s\n", why.c_str());
    return 1;
  }
  std::fputs(CamReportText(r).c_str(), stdout);
  return 0;
}
