// The remembered settings: $XDG_CONFIG_HOME/kelmo/kelmo.conf (~/.config when that is not set), a
// small text file of key=value lines. It is read at start (the window scale before the window
// opens, the rest before the scheme is loaded) and written whole at every save and at the end of
// the editor: under a temporary of its own (created exclusively, never through a link), flushed,
// then renamed over the old file. A file that cannot be read as such is ignored, with one warning.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "board/board.h"
#include "platform/machine.h"
#include "platform/runtime.h"
#include "quarlin/quarlin.h"
#include "shell/shell.h"
#include "view/view.h"

namespace {

constexpr long kMaxSettingsBytes = 1L << 20;  // far more than 100 schemes with long paths

bool ParseGrid(const std::string& family, const std::string& step, SchemeGrid& g) {
  if (family != "metric" && family != "inch") return false;
  if (step != "coarse" && step != "fine") return false;
  g.inch = family == "inch";
  g.fine = step == "fine";
  return true;
}

std::string GridWords(bool inch, bool fine) {
  return std::string(inch ? "inch" : "metric") + " " + (fine ? "fine" : "coarse");
}

// The scheme's own key in the file: its absolute path, the links of its directories resolved.
std::string SchemeKey(const std::string& name) {
  std::error_code ec;
  std::filesystem::path p = std::filesystem::weakly_canonical(std::filesystem::absolute(name, ec), ec);
  if (ec) p = std::filesystem::absolute(name, ec).lexically_normal();
  if (ec) return "";
  const std::string s = p.string();
  return s.find_first_of("\n\r") == std::string::npos ? s : "";
}

int MakeDir(const std::string& d) {
  if (::mkdir(d.c_str(), 0700) == 0 || errno == EEXIST) return 0;
  return errno == EACCES || errno == EPERM || errno == EROFS ? rtAccessDenied : rtPathNotFound;
}

}  // namespace

std::string SettingsPath() {
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  std::string base;
  if (xdg != nullptr && xdg[0] == '/') {
    base = xdg;
  } else {
    const char* home = std::getenv("HOME");
    if (home == nullptr || home[0] != '/') return "";
    base = std::string(home) + "/.config";
  }
  return base + "/kelmo/kelmo.conf";
}

bool ParseSettings(const std::string& text, Settings& out) {
  Settings s;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    at = end + 1;
    if (line.empty() || line[0] == '#') continue;
    const size_t eq = line.find('=');
    if (eq == std::string::npos || line.find('\0') != std::string::npos) return false;
    const std::string key = line.substr(0, eq), value = line.substr(eq + 1);
    if (key == "grid") {
      if (value != "metric" && value != "inch") return false;
      s.grid.inch = value == "inch";
    } else if (key == "step") {
      if (value != "coarse" && value != "fine") return false;
      s.grid.fine = value == "fine";
    } else if (key == "fill") {
      if (value != "on" && value != "off") return false;
      s.fill = value == "on";
    } else if (key == "scale") {
      if (value.size() != 1 || value[0] < '0' || value[0] > '0' + kMaxWindowScale) return false;
      s.scale = value[0] - '0';
    } else if (key == "scheme") {
      // "FAMILY STEP PATH": the path is the rest of the line, blanks and '=' included.
      const size_t a = value.find(' '), b = a == std::string::npos ? a : value.find(' ', a + 1);
      if (b == std::string::npos || b + 1 >= value.size() || value[b + 1] != '/') return false;
      SchemeGrid g;
      if (!ParseGrid(value.substr(0, a), value.substr(a + 1, b - a - 1), g)) return false;
      g.path = value.substr(b + 1);
      std::erase_if(s.schemes, [&](const SchemeGrid& o) { return o.path == g.path; });
      s.schemes.push_back(g);
      if (s.schemes.size() > kMaxRememberedSchemes) s.schemes.erase(s.schemes.begin());
    }  // another key: a later version's, passed over
  }
  out = std::move(s);
  return true;
}

std::string FormatSettings(const Settings& s) {
  std::string t = "# Kelmo's remembered settings\n";
  t += std::string("grid=") + (s.grid.inch ? "inch" : "metric") + "\n";
  t += std::string("step=") + (s.grid.fine ? "fine" : "coarse") + "\n";
  t += std::string("fill=") + (s.fill ? "on" : "off") + "\n";
  t += "scale=" + std::to_string(s.scale) + "\n";
  for (const SchemeGrid& g : s.schemes) t += "scheme=" + GridWords(g.inch, g.fine) + " " + g.path + "\n";
  return t;
}

SettingsRead ReadSettingsFile() {
  SettingsRead r;
  const std::string path = SettingsPath();
  if (path.empty()) return r;
  // Never blocks on a FIFO, and takes nothing but a plain file of a sensible size.
  std::string text;
  const WholeFileRead got = ReadWholeRegularFile(path, static_cast<size_t>(kMaxSettingsBytes), true, text);
  if (got.result == WholeFile::CannotOpen) {
    r.damaged = got.err != ENOENT && got.err != ENOTDIR;
    return r;
  }
  const bool ok = got.result == WholeFile::Read;
  r.found = true;
  r.damaged = !ok || !ParseSettings(text, r.settings);
  if (r.damaged) r.settings = Settings{};
  return r;
}

int WriteSettingsFile(const Settings& s) {
  const std::string path = SettingsPath();
  if (path.empty()) return rtPathNotFound;
  const std::string dir = path.substr(0, path.rfind('/'));
  if (const int c = MakeDir(dir.substr(0, dir.rfind('/'))); c != 0) return c;
  if (const int c = MakeDir(dir); c != 0) return c;
  static int counter = 0;
  const std::string temp =
      path + ".tmp~" + std::to_string(static_cast<long>(::getpid())) + "-" + std::to_string(++counter);
  DosFile f;
  if (const int c = FCreateExclusive(f, temp); c != 0) return c;
  const std::string text = FormatSettings(s);
  int c = FWrite(f, text.data(), text.size());
  if (c == 0 && ::fsync(f.fd) != 0) c = rtDiskWrite;
  if (const int cc = FClose(f); c == 0) c = cc;
  if (c == 0) c = FRename(temp, path);
  if (c != 0) {
    FAbandon(f);
    (void)FErase(temp);
  }
  return c;
}

std::string ApplySettings() {
  const SettingsRead r = ReadSettingsFile();
  SchemeGrid g = r.settings.grid;
  const std::string key = SchemeKey(bd.Name.str());
  for (const SchemeGrid& o : r.settings.schemes)
    if (!key.empty() && o.path == key) g = o;
  SetInchGrid(g.inch);
  SetStepGrid(g.fine ? FineStepGrid : MaxStepGrid);
  SetDetFill(r.settings.fill);
  if (!r.damaged) return "";
  const std::string why = Tr("Файл настроек повреждён и не учтён: ") + SettingsPath();
  addlog(":" + why, 0);
  return Esc('2') + why;
}

void RememberSettings(bool schemeSaved) {
  SettingsRead r = ReadSettingsFile();
  Settings& s = r.settings;  // the schemes of other runs are kept (a damaged file starts afresh)
  s.grid.inch = vw.InchGrid;
  s.grid.fine = vw.StepGrid != MaxStepGrid;
  s.fill = vw.DetFill;
  if (WindowScaleNow() > 0) s.scale = WindowScaleNow();
  if (schemeSaved) {
    const std::string key = SchemeKey(bd.Name.str());
    if (!key.empty()) {
      SchemeGrid g = s.grid;
      g.path = key;
      std::erase_if(s.schemes, [&](const SchemeGrid& o) { return o.path == key; });
      s.schemes.push_back(g);
      while (s.schemes.size() > kMaxRememberedSchemes) s.schemes.erase(s.schemes.begin());
    }
  }
  if (const int c = WriteSettingsFile(s); c != 0)
    addlog(":" + Tr("Настройки не записаны: ") + ErrMsg(c) + " (" + SettingsPath() + ")", 0);
}

void PrepareWindowScale() { SetWindowScalePreference(ReadSettingsFile().settings.scale); }
