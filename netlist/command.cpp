// `kelmo-export netlist`: a schematic's netlist imported as NAME.nets, or the copper's nets
// written as a netlist; and `kelmo-export check` with the circuit added.
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "cam/cam.h"
#include "netlist/netlist.h"
#include "parts/parts.h"

namespace netlist {

namespace {

// Moves nets between a board scheme and netlist files and answers with an exit code.
// NetlistCommand parses the arguments and goes either to Import, which reads a file, binds its
// components to the scheme's details and saves, or to Write, which takes the nets found by the
// design check and writes them as text. Both print a fault to stderr and return 2 without running
// the later steps. Circuit is the hook CheckCommand hands to the design check, while NamedPadNets
// and FileNetNames choose between circuit names and copper names for the pads.
constexpr const char* kUsage =
    "usage: kelmo-export netlist [--place] SCHEME FILE\n"
    "       kelmo-export netlist --write tedax|kicad SCHEME OUT\n";

int Usage(const std::string& why) {
  std::fprintf(stderr, "kelmo-export netlist: %s; %s", why.c_str(), kUsage);
  return 2;
}

// Each step runs only while code is still 0, so the first failure is the one reported, and the
// unfinished file is then abandoned instead of committed. Returns "" on success.
std::string WriteOut(const std::string& path, const std::string& text) {
  DosFile f;
  int code = FCreateReplace(f, path);
  if (code == 0) code = FWrite(f, text.data(), text.size());
  if (code == 0) code = FCommit(f, true);
  if (code != 0) {
    FAbandon(f);
    return path + ": " + FileFaultText(code);
  }
  return "";
}

int Import(const std::string& scheme, const std::string& file, bool place) {
  // The scheme's lock until NAME.nets (and with --place the scheme) is saved: an editor working on
  // the scheme keeps it, and nothing is changed.
  const SchemeLockResult lock = LockScheme(scheme, "kelmo-export netlist");
  if (lock.busy) {
    std::fprintf(stderr, "kelmo-export netlist: %s%s%s\n", scheme.c_str(), TrUtf8(": схема занята: ").c_str(),
                 lock.holder.c_str());
    return 2;
  }
  auto s = std::make_unique<Scheme>();
  // A fresh scheme does not go through LoadSchemeFiles, so these end markers in the first pad,
  // track and detail are what make it read as empty.
  s->pin[0].p = kPadEnd;
  s->lines[0].p = kTrackEnd;
  s->det[0].pin[0] = NoPin;
  // --place may begin a new scheme: no pad file is an empty board.
  const bool fresh = place && !FExists(scheme + ".pin") && !FExists(scheme + ".lin");
  // One of .pin or .lin on disk is enough to make the scheme an existing one; it is then loaded,
  // and a fault in loading ends the import.
  if (const std::string why = fresh ? "" : LoadSchemeFiles(scheme, *s); !why.empty()) {
    std::fprintf(stderr, "kelmo-export netlist: %s\n", why.c_str());
    return 2;
  }
  std::string text;
  if (const std::string why = ReadWholeFile(file, text); !why.empty()) {
    std::fprintf(stderr, "kelmo-export netlist: %s\n", why.c_str());
    return 2;
  }
  Netlist n;
  Format format = Format::Pcb;
  if (const ReadFault f = ReadNetlist(text, n, &format); f) {
    std::fprintf(stderr, "kelmo-export netlist: %s: %s\n", file.c_str(), f.text.c_str());
    return 2;
  }
  // Bound before placing and again after, because PlaceMissing adds details the first binding
  // cannot know. The summary takes "matched" from the first and "not placed" from the second: with
  // 10 components, 7 matched at the start and 2 placed and then bound, it prints 7, 2 and 10 - 9 =
  // 1.
  const Binding before = Bind(*s, n);
  Placing placing;
  if (place) placing = PlaceMissing(*s, n, parts::LoadLibrary(parts::DefaultLibraryOptions()));
  const Binding b = Bind(*s, n);
  std::printf(TrUtf8("%s: формат %s, компонентов: %zu, цепей: %zu\n").c_str(), file.c_str(), FormatName(format),
              n.comps.size(), n.nets.size());
  for (long c = 0; c < static_cast<long>(n.comps.size()); ++c)
    if (b.detOfComp[c] < 0) std::printf(TrUtf8("нет детали: %s\n").c_str(), n.comps[c].ref.c_str());
  for (const std::string& p : placing.placed) std::printf(TrUtf8("размещено: %s\n").c_str(), p.c_str());
  for (const std::string& p : placing.notPlaced) std::printf(TrUtf8("не размещено: %s\n").c_str(), p.c_str());
  for (const std::string& p : b.problems) std::printf(TrUtf8("вывод вне детали: %s\n").c_str(), p.c_str());
  std::printf(TrUtf8("сопоставлено: %d, размещено: %zu, не размещено: %zu, выводов вне деталей: %zu\n").c_str(),
              before.matched, placing.placed.size(),
              n.comps.size() - static_cast<size_t>(b.matched), b.problems.size());
  // extra keeps a pointer to this string, so it must live until SaveScheme has returned.
  const std::string nets = NetsText(n);
  SaveExtra extra;
  extra.nets = &nets;
  extra.schemeFiles = !placing.placed.empty();  // the scheme's files only when parts were placed
  if (const FileFault f = SaveScheme(scheme, *s, extra); f) {
    std::fprintf(stderr, "kelmo-export netlist: %s: %s\n", f.file.c_str(),
                 FileFaultText(f.code).c_str());
    return 2;
  }
  std::printf(TrUtf8("записано: %s%s\n").c_str(), NetsFileName(scheme).c_str(),
              extra.schemeFiles ? (" " + scheme + ".pin .lin .det").c_str() : "");
  // Exit code 1 comes after a successful save: it tells that a component still has no detail or a
  // pin names no pad.
  const bool all = b.matched == static_cast<int>(n.comps.size()) && b.problems.empty();
  return all ? 0 : 1;
}

int Write(const std::string& kind, const std::string& scheme, const std::string& out) {
  if (kind != "tedax" && kind != "kicad") return Usage(TrUtf8("--write: tedax или kicad, а не «") + kind + "»");
  auto s = std::make_unique<Scheme>();
  if (const std::string why = LoadSchemeFiles(scheme, *s); !why.empty()) {
    std::fprintf(stderr, "kelmo-export netlist: %s\n", why.c_str());
    return 2;
  }
  // Without a .nets file found stays false, CopperNetlist gets a null pointer and the nets are
  // named by number. A .nets file that cannot be read stops the command before OUT is touched.
  Netlist names;
  bool found = false;
  if (const ReadFault f = LoadNets(scheme, names, found); f) {
    std::fprintf(stderr, "kelmo-export netlist: %s\n", f.text.c_str());
    return 2;
  }
  const drc::Result r = drc::CheckScheme(*s, CamOptions{}, drc::Limits{});
  const Netlist n = CopperNetlist(*s, r, found ? &names : nullptr);
  const std::string text = kind == "tedax" ? TedaxText(n) : KiCadText(n, scheme);
  if (const std::string why = WriteOut(out, text); !why.empty()) {
    std::fprintf(stderr, "kelmo-export netlist: %s\n", why.c_str());
    return 2;
  }
  std::printf(TrUtf8("записано: %s (компонентов: %zu, цепей: %zu)\n").c_str(), out.c_str(), n.comps.size(),
              n.nets.size());
  return 0;
}

// The circuit of NAME.nets added to a check's result ("" also when there is none).
std::string Circuit(const Scheme& s, const std::string& scheme, drc::Result& r) {
  Netlist n;
  bool found = false;
  // A fault is handed back as text and leaves r as the design check made it.
  if (const ReadFault f = LoadNets(scheme, n, found); f) return f.text;
  if (found) CheckCircuit(s, n, r);
  return "";
}

}  // namespace

int NetlistCommand(int argc, char** argv) {
  bool place = false;
  std::string write;
  std::vector<std::string> ops;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--help" || a == "-h") {
      std::printf(
          "%s\nReads a schematic's netlist (KiCad .net, tEDAx, gEDA/PCB; told by content) into "
          "SCHEME.nets beside the scheme, binding components to details by the first word of "
          "their comments; --place also places the components without detail. --write writes the "
          "copper's nets as a netlist.\n",
          kUsage);
      return 0;
    }
    if (a == "--place") {
      place = true;
    } else if (a == "--write" || a.starts_with("--write=")) {
      if (a == "--write") {
        if (++i >= argc) return Usage(TrUtf8("--write: нужно tedax или kicad"));
        write = argv[i];
      } else {
        write = a.substr(8);
      }
      // An empty kind is refused here because a non-empty write is what later selects Write over
      // Import.
      if (write.empty()) return Usage(TrUtf8("--write: нужно tedax или kicad"));
    } else if (a == "--") {
      // Advances the outer loop's own i, so everything after "--" becomes an operand, even a name
      // with a leading dash, and the outer loop then ends.
      for (++i; i < argc; ++i) ops.push_back(argv[i]);
    } else if (a.size() > 1 && a[0] == '-') {
      return Usage(TrUtf8("неизвестный параметр «") + a + "»");
    } else {
      ops.push_back(a);
    }
  }
  if (ops.size() != 2) return Usage(TrUtf8("нужны два операнда"));
  if (!write.empty()) {
    if (place) return Usage(TrUtf8("--place и --write вместе нельзя"));
    return Write(write, ops[0], ops[1]);
  }
  return Import(ops[0], ops[1], place);
}

int CheckCommand(int argc, char** argv) { return drc::CheckCommand(argc, argv, &Circuit); }

std::vector<std::string> NamedPadNets(const Scheme& s, const Netlist* nl) {
  std::vector<std::string> names = drc::PadNetNames(s);
  if (nl == nullptr) return names;
  const std::vector<std::string> circuit = PadNetNames(s, *nl);
  // Circuit names replace copper names pad by pad; a pad on no net of the netlist keeps its copper
  // name.
  for (size_t i = 0; i < names.size() && i < circuit.size(); ++i)
    if (!circuit[i].empty()) names[i] = circuit[i];
  return names;
}

std::vector<std::string> FileNetNames(const Scheme& s, const std::string& scheme) {
  Netlist n;
  bool found = false;
  // LoadNets has to run first, since it sets found. A fault is not reported here: the names fall
  // back to the copper's, as if there were no .nets file.
  if (LoadNets(scheme, n, found) || !found) return NamedPadNets(s, nullptr);
  return NamedPadNets(s, &n);
}

}  // namespace netlist
