// kelmo-export: manufacturing output from a scheme, one subcommand per kind of output. Each
// subcommand lives in its module and is one row of the table below.
//
// The artwork (cairo and the many libraries it loads) is not linked into kelmo-export itself, so
// that the other subcommands start quickly: `kelmo-export artwork` runs the program built from
// this same file with KELMO_EXPORT_ARTWORK, which holds every subcommand, as
// ../libexec/kelmo/kelmo-artwork beside it (in the build tree and installed alike).
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#ifdef KELMO_EXPORT_ARTWORK
#include "art/art.h"
#endif
#include "cam/cam.h"
#include "drc/drc.h"
#include "netlist/netlist.h"
#include "parts/parts.h"
#include "platform/runtime.h"

namespace {

#ifndef KELMO_EXPORT_ARTWORK
// Replaces this process with the artwork program, the same arguments after the program's name;
// returns only when it cannot be run.
int ArtworkCommand(int argc, char** argv) {
  const std::string program = (rt.progDir.empty() ? std::string(".") : rt.progDir) + "/../libexec/kelmo/kelmo-artwork";
  std::vector<char*> args{const_cast<char*>(program.c_str())};
  for (int i = 0; i < argc; ++i) args.push_back(argv[i]);
  args.push_back(nullptr);
  std::fflush(stdout);
  ::execv(program.c_str(), args.data());
  std::fprintf(stderr, "kelmo-export artwork: %s: %s\n", program.c_str(), std::strerror(errno));
  return 2;
}
#endif

struct Subcommand {
  const char* name;
  int (*run)(int argc, char** argv);  // argv[0] is the subcommand's name; returns the exit code
  const char* summary;
};

const Subcommand kSubcommands[] = {
    // The files' net names are the netlist's beside the scheme, else the design check's nets.
    {"gerber", [](int argc, char** argv) { return GerberCommand(argc, argv, netlist::FileNetNames); },
     "Gerber X2 layers, Excellon drill file, .gbrjob job file and IPC-D-356 netlist"},
    {"artwork", ArtworkCommand, "both copper sides at true size: PDF, SVG or PNG"},
    {"check", netlist::CheckCommand, "board check: shorts, clearances, side conflicts"},
    {"netlist", netlist::NetlistCommand, "the circuit's netlist: read into SCHEME.nets, write tEDAx/KiCad"},
    {"parts", parts::PartsCommand, "the part library: name, pins, where from (PATTERN)"},
    {"place", parts::PlaceCommand, "place a part in a scheme: SCHEME PART X Y"},
};

std::string Usage() {
  std::string u =
      "Usage: kelmo-export COMMAND [OPTION]... SCHEME ...\n"
      "Manufacturing output from the scheme SCHEME (the files SCHEME.pin, .lin, .det).\n\nCommands:\n";
  for (const Subcommand& s : kSubcommands) {
    std::string n = std::string("  ") + s.name;
    if (n.size() < 12) n.resize(12, ' ');
    u += n + " " + s.summary + "\n";
  }
  return u + "\nkelmo-export COMMAND --help tells a command's options.\n";
}

}  // namespace

int main(int argc, char** argv) {
  SetCommandLine(argc, argv);
  InitLanguage();
  if (argc >= 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    std::fputs(Usage().c_str(), stdout);
    return 0;
  }
  if (argc >= 2 && (std::strcmp(argv[1], "--version") == 0 || std::strcmp(argv[1], "-V") == 0)) {
    std::printf("kelmo-export %s\n", CamVersion().c_str());
    return 0;
  }
  for (const Subcommand& s : kSubcommands) {
    if (argc < 2 || std::strcmp(argv[1], s.name) != 0) continue;
    // The check's 1 is its verdict "the board has errors": its own failures end with 2.
    const bool check = std::strcmp(s.name, "check") == 0;
    try {
      return s.run(argc - 1, argv + 1);
    } catch (const RunError& e) {
      std::fprintf(stderr, "kelmo-export %s: run-time error %d\n", s.name, e.code);
      return check ? 2 : e.code != 0 ? e.code : 1;
    } catch (const std::bad_alloc&) {
      std::fprintf(stderr, "kelmo-export %s: out of memory\n", s.name);
      return check ? 2 : 1;
    }
  }
  std::fprintf(stderr, "kelmo-export: %s; usage: kelmo-export COMMAND [OPTION]... SCHEME ...\n",
               argc >= 2 ? ("unknown command '" + std::string(argv[1]) + "'").c_str() : "needs a command");
  return 2;
}
