// Reading a scheme for an export, and the `gerber` subcommand of kelmo-export.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>

#include "cam/cam.h"

std::string LoadSchemeFiles(const std::string& name, Scheme& out) {
  const size_t slash = name.rfind('/');
  const std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : name.substr(0, slash);
  const std::string base = slash == std::string::npos ? name : name.substr(slash + 1);
  if (base.empty()) return name + ": нет имени схемы";
  if (base.size() > static_cast<size_t>(LenStr)) return name + ": имя схемы длиннее 42 знаков";

  // The editor's loader reads bd under its name, relative to the working directory, and tells
  // its faults on standard output before it ends the run: it runs here in the scheme's
  // directory with standard output caught, and bd is put back afterwards.
  auto keep = std::make_unique<BoardState>(bd);
  const int cwd = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (cwd < 0 || ::chdir(dir.c_str()) != 0) {
    if (cwd >= 0) ::close(cwd);
    return dir + ": " + FileFaultText(rtPathNotFound);
  }
  std::fflush(stdout);
  std::FILE* caught = std::tmpfile();
  const int saved = caught != nullptr ? ::dup(1) : -1;
  if (saved >= 0) ::dup2(::fileno(caught), 1);

  bd = BoardState{};
  SetName(base);
  int code = 0;
  bool found = true;
  std::string reading = PinFileName();
  try {
    float x = 0, y = 0;
    found = ReadPinFile(x, y);
    if (found) {
      reading = LinFileName();
      ReadLinFile();
      reading = DetFileName();
      if (!ReadDetFile()) ReadOldDetFile();
    }
  } catch (const RunError& e) {
    code = e.code;
  }
  const std::string pinFile = PinFileName();
  if (code == 0 && found) out = static_cast<const Scheme&>(bd);
  bd = *keep;

  std::fflush(stdout);
  std::string said;
  if (saved >= 0) {
    ::dup2(saved, 1);
    ::close(saved);
    std::rewind(caught);
    char b[512];
    for (size_t n; (n = std::fread(b, 1, sizeof b, caught)) > 0;) said.append(b, n);
  }
  if (caught != nullptr) std::fclose(caught);
  const bool back = ::fchdir(cwd) == 0;
  ::close(cwd);
  if (!back) return ".: " + FileFaultText(rtPathNotFound);

  while (!said.empty() && (said.back() == '\n' || said.back() == '\r')) said.pop_back();
  const std::string where = dir == "." ? "" : dir + "/";
  if (!found) return where + pinFile + ": " + FileFaultText(rtFileNotFound);
  if (code != 0) return said.empty() ? where + reading + ": " + FileFaultText(code) : said;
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
  for (const std::string& w : r.warnings) std::fprintf(stderr, "kelmo-export gerber: предупреждение: %s\n", w.c_str());
  if (!why.empty()) {
    std::fprintf(stderr, "kelmo-export gerber: %s\n", why.c_str());
    return 1;
  }
  std::fputs(CamReportText(r).c_str(), stdout);
  return 0;
}
