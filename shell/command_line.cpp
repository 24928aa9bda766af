// The editor's command line: --help and --version, usage errors (exit code 2), names that begin
// with '-' refused, and a scheme named by one of its files taken as the scheme.
#include <getopt.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "board/board.h"
#include "platform/runtime.h"
#include "shell/shell.h"

#ifndef KELMO_VERSION
#define KELMO_VERSION "0"
#endif

namespace {

void Usage(const char* program) {
  std::printf(
      "Usage: %s [OPTION]... NAME [P]\n"
      "Edit the copper artwork of the two-sided printed circuit board NAME: the files\n"
      "NAME.pin (pads), NAME.lin (tracks) and NAME.det (details), made by the first Save.\n"
      "NAME may also be given as one of these files: board.pin opens the scheme board.\n"
      "A second parameter P draws the cursor's trail while the left button is held.\n"
      "\n"
      "  -h, --help     show this help and exit\n"
      "  -V, --version  show the program's name and version and exit\n"
      "      --new      without NAME: a new scheme under a fresh name, board1, board2, ...,\n"
      "                 in the folder Kelmo of the documents folder ($XDG_DOCUMENTS_DIR)\n"
      "\n"
      "A scheme name may not begin with '-' (write ./-NAME for such a file).\n"
      "Without NAME the program says that the name is missing and ends with code 0.\n"
      "F1 in the editor shows its buttons and keys.\n"
      "\n"
      "Environment:\n"
      "  KELMO_SCALE=N  window scale 1..8 (default: the one the window last had, else the\n"
      "                 largest that fits the desktop)\n"
      "  XDG_CONFIG_HOME  where kelmo/kelmo.conf keeps the remembered settings (~/.config)\n",
      program);
}

int UsageError(const char* program, const std::string& what) {
  std::fprintf(stderr, "%s: %s; usage: %s [OPTION]... NAME [P]\n", program, what.c_str(), program);
  return 2;
}

// The user's documents folder: $XDG_DOCUMENTS_DIR, else as user-dirs.dirs of the configuration
// folder names it, else ~/Documents. "" without a home.
std::string DocumentsDir() {
  if (const char* d = std::getenv("XDG_DOCUMENTS_DIR"); d != nullptr && *d == '/') return d;
  const char* h = std::getenv("HOME");
  const std::string home = h != nullptr ? h : "";
  if (home.empty()) return "";
  const char* c = std::getenv("XDG_CONFIG_HOME");
  const std::string config = c != nullptr && *c == '/' ? c : home + "/.config";
  std::ifstream dirs(config + "/user-dirs.dirs");
  for (std::string line; std::getline(dirs, line);) {
    const std::string key = "XDG_DOCUMENTS_DIR=\"";
    if (!line.starts_with(key) || !line.ends_with("\"") || line.size() <= key.size() + 1) continue;
    std::string v = line.substr(key.size(), line.size() - key.size() - 1);
    if (v.starts_with("$HOME")) v = home + v.substr(5);
    if (v.starts_with("/")) return v;
  }
  return home + "/Documents";
}

bool Exists(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0 || errno != ENOENT;
}

// --new: the folder Kelmo in the documents folder, made when missing, becomes the working
// directory, and the scheme the first boardN of which no file is there (the name stays short
// whatever the folder's path). Returns the exit code of a failure, else -1 with `name` set and
// the full path in sh.NewScheme.
int NewScheme(const char* program, std::string& name) {
  const std::string docs = DocumentsDir();
  if (docs.empty()) {
    std::fprintf(stderr, "%s: --new: no home folder (HOME is not set)\n", program);
    return 1;
  }
  const std::string dir = docs + "/Kelmo";
  for (size_t at = dir.find('/', 1);; at = dir.find('/', at + 1)) {  // each folder on the way
    const std::string part = dir.substr(0, at);
    if (::mkdir(part.c_str(), 0777) != 0 && errno != EEXIST) break;  // chdir tells why
    if (at == std::string::npos) break;
  }
  if (::chdir(dir.c_str()) != 0) {
    std::fprintf(stderr, "%s: --new: cannot use the folder %s: %s\n", program, dir.c_str(),
                 std::strerror(errno));
    return 1;
  }
  for (int k = 1; k < 100000; ++k) {
    const std::string n = "board" + std::to_string(k);
    bool taken = false;
    for (const char* ext : {".pin", ".lin", ".det", ".recovered.pin", ".recovered.lin", ".recovered.det"})
      taken = taken || Exists(n + ext);
    if (taken) continue;
    name = n;
    sh.NewScheme = dir + "/" + n;
    return -1;
  }
  std::fprintf(stderr, "%s: --new: no free name board1 ... board99999 in %s\n", program, dir.c_str());
  return 1;
}

}  // namespace

int KelmoCommandLine(const char* program, int argc, char** argv) {
  static const option kLong[] = {{"help", no_argument, nullptr, 'h'},
                                 {"version", no_argument, nullptr, 'V'},
                                 {"new", no_argument, nullptr, 'n'},
                                 {nullptr, 0, nullptr, 0}};
  bool fresh = false;
  opterr = 0;
  optind = 0;  // a fresh scan (glibc), also when called again
  for (;;) {
    const int c = getopt_long(argc, argv, "+hV", kLong, nullptr);
    if (c == -1) break;
    switch (c) {
      case 'h':
        Usage(program);
        return 0;
      case 'V':
        std::printf("%s %s\n", program, KELMO_VERSION);
        return 0;
      case 'n':
        fresh = true;
        break;
      default: {
        const std::string last = optind > 1 ? argv[optind - 1] : "";
        // A long option has been stepped over; a short one may sit inside a cluster (-ax).
        const std::string word =
            last.starts_with("--") ? last : std::string("-") + static_cast<char>(optopt);
        return UsageError(program, "unknown option '" + word + "'");
      }
    }
  }
  std::vector<std::string> args;
  for (int i = optind; i < argc; ++i) args.emplace_back(argv[i]);
  if (!args.empty() && args[0].starts_with("-"))
    return UsageError(program, "a scheme name may not begin with '-': '" + args[0] + "'");
  if (!args.empty()) args[0] = SchemeNameOf(args[0]);
  if (fresh && args.empty()) {  // with a NAME (a file opened from the desktop) --new does nothing
    std::string name;
    if (const int code = NewScheme(program, name); code >= 0) return code;
    args.push_back(name);
  }
  rt.args = std::move(args);
  return -1;
}
