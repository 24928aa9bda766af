// The editor's command line: --help and --version, usage errors (exit code 2), names that begin
// with '-' refused, and a scheme named by one of its files taken as the scheme.
#include <getopt.h>

#include <cstdio>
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
      "\n"
      "A scheme name may not begin with '-' (write ./-NAME for such a file).\n"
      "Without NAME the program says that the name is missing and ends with code 0.\n"
      "F1 in the editor shows its buttons and keys.\n"
      "\n"
      "Environment:\n"
      "  KELMO_SCALE=N  window scale 1..8 (default: the largest that fits the desktop)\n",
      program);
}

int UsageError(const char* program, const std::string& what) {
  std::fprintf(stderr, "%s: %s; usage: %s [OPTION]... NAME [P]\n", program, what.c_str(), program);
  return 2;
}

}  // namespace

int KelmoCommandLine(const char* program, int argc, char** argv) {
  static const option kLong[] = {{"help", no_argument, nullptr, 'h'},
                                 {"version", no_argument, nullptr, 'V'},
                                 {nullptr, 0, nullptr, 0}};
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
  rt.args = std::move(args);
  return -1;
}
