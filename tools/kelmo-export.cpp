// kelmo-export: manufacturing output from a scheme, one subcommand per kind of output. Each
// subcommand lives in its module and is one row of the table below.
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "art/art.h"
#include "cam/cam.h"
#include "drc/drc.h"
#include "netlist/netlist.h"
#include "parts/parts.h"
#include "platform/runtime.h"

namespace {

struct Subcommand {
  const char* name;
  int (*run)(int argc, char** argv);  // argv[0] is the subcommand's name; returns the exit code
  const char* summary;
};

const Subcommand kSubcommands[] = {
    {"gerber", GerberCommand, "файлы Gerber X2, сверловка Excellon и задание .gbrjob"},
    {"artwork", ArtworkCommand, "рисунок сторон в натуральную величину: PDF, SVG или PNG"},
    {"check", netlist::CheckCommand, "проверка платы: замыкания, зазоры, конфликты сторон"},
    {"netlist", netlist::NetlistCommand, "список цепей схемы: ввод в SCHEME.nets, вывод tEDAx/KiCad"},
    {"parts", parts::PartsCommand, "библиотека деталей: имя, выводы, откуда (PATTERN)"},
    {"place", parts::PlaceCommand, "поставить деталь в схему: SCHEME PART X Y"},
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
    try {
      return s.run(argc - 1, argv + 1);
    } catch (const RunError& e) {
      std::fprintf(stderr, "kelmo-export %s: run-time error %d\n", s.name, e.code);
      return e.code != 0 ? e.code : 1;
    } catch (const std::bad_alloc&) {
      std::fprintf(stderr, "kelmo-export %s: out of memory\n", s.name);
      return 1;
    }
  }
  std::fprintf(stderr, "kelmo-export: %s; usage: kelmo-export COMMAND [OPTION]... SCHEME ...\n",
               argc >= 2 ? ("unknown command '" + std::string(argv[1]) + "'").c_str() : "needs a command");
  return 2;
}
