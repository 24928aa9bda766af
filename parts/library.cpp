// The library: the parts files of the program's and the user's folders read and expanded, the
// KiCad footprints named from their folders and file names (a footprint is read only when it is
// asked for), the one sorted list of names, and the search and completion over it.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "parts/parts.h"

namespace parts {

// Gathers part names from folders into one vector sorted by name, then answers lookups from it.
// Parts files are parsed at load time, and their entries carry an index into Library::parts; a
// footprint's entry carries just its path, and GetPart parses that file on each call. FindEntry
// needs the sort for its binary search, while MatchEntries and Complete scan in order and so give
// sorted results. The entry pointers handed out point into the library's own vector, so they last
// only while that vector is neither changed nor destroyed.
std::string ReadPartFileText(const std::string& path, size_t limit, std::string& text) {
  const WholeFileRead r = ReadWholeRegularFile(path, limit, false, text);
  switch (r.result) {
    case WholeFile::Read: return "";
    case WholeFile::NotRegular: return "not a regular file";
    // The shift gives whole mebibytes: a limit of 1u << 20 prints as 1 MB.
    case WholeFile::TooLarge: return "larger than " + std::to_string(limit >> 20) + " MB";
    case WholeFile::CannotOpen:
    case WholeFile::ReadFailed: break;
  }
  return std::strerror(r.err);
}

namespace {

constexpr size_t kMaxPartsFile = 1u << 20;

std::vector<std::string> SortedNames(const std::string& dir, const std::string& ending,
                                     bool wantDirs) {
  std::vector<std::string> out;
  DIR* d = opendir(dir.c_str());
  // A folder that cannot be opened gives an empty list and no warning.
  if (!d) return out;
  while (dirent* e = readdir(d)) {
    const size_t n = std::strlen(e->d_name);
    // A name that is nothing but the ending is dropped, which also keeps the subtraction below
    // from wrapping; the dot test drops hidden names, "." and "..".
    if (n <= ending.size() || e->d_name[0] == '.') continue;
    if (std::memcmp(e->d_name + n - ending.size(), ending.data(), ending.size()) != 0) continue;
    // The kind from the folder entry where it says; symlinks and the unknown pass (the reader
    // opens without following a final link and reads regular files only).
    if (wantDirs && e->d_type != DT_DIR && e->d_type != DT_UNKNOWN && e->d_type != DT_LNK) continue;
    if (!wantDirs && e->d_type == DT_DIR) continue;
    out.emplace_back(e->d_name, n);
  }
  closedir(d);
  // readdir promises no order; sorting makes the winner among equal names the same on every run.
  std::sort(out.begin(), out.end());
  return out;
}

// A parts file's text; "" or why not.
std::string ReadSmallFile(const std::string& path, std::string& text) {
  return ReadPartFileText(path, kMaxPartsFile, text);
}

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Glob of * and ? against a name, without regard to case (both already lower case).
bool Glob(const char* p, const char* s) {
  // star is the last '*' met and mark the place in the name where its run ends. On a mismatch the
  // run takes one more character and matching resumes after the star. "*ab" on "aab" fails at the
  // second 'a', moves mark to 1 and then matches "ab". Going back to the last star is enough, so
  // no recursion is needed.
  const char* star = nullptr;
  const char* mark = nullptr;
  while (*s) {
    if (*p == '?' || *p == *s) {
      ++p;
      ++s;
    } else if (*p == '*') {
      star = p++;
      mark = s;
    } else if (star) {
      p = star + 1;
      s = ++mark;
    } else {
      return false;
    }
  }
  while (*p == '*') ++p;
  return *p == 0;
}

bool StartsNoCase(const std::string& name, const std::string& prefix) {
  if (name.size() < prefix.size()) return false;
  for (size_t k = 0; k < prefix.size(); ++k)
    if (std::tolower(static_cast<unsigned char>(name[k])) !=
        std::tolower(static_cast<unsigned char>(prefix[k])))
      return false;
  return true;
}

std::string DataDirectory() {
#ifdef KELMO_DATADIR
  std::error_code ec;
  // The error_code form does not throw: a failed check counts as no folder and falls through to
  // the path beside the program.
  if (std::filesystem::is_directory(KELMO_DATADIR, ec)) return KELMO_DATADIR;
#endif
  return (rt.progDir.empty() ? std::string(".") : rt.progDir) + "/../share/kelmo";
}

void AddPartsFolder(Library& lib, const std::string& dir, Origin origin,
                    std::vector<Entry>& entries) {
  for (const std::string& f : SortedNames(dir, ".parts", false)) {
    const std::string path = dir + "/" + f;
    std::string text;
    std::string why = ReadSmallFile(path, text);
    std::vector<Part> got;
    if (why.empty()) why = ReadPartsFile(text, origin, path, got);
    if (!why.empty()) {
      // The reason may already begin with the path, which was passed to the parser, so it is added
      // only when absent. A refused file does not stop the ones after it.
      lib.warnings.push_back(why.compare(0, path.size(), path) == 0 ? why : path + ": " + why);
      continue;
    }
    for (Part& p : got) {
      Entry e;
      e.name = p.name;
      e.origin = origin;
      e.file = path;
      // The pad count and the index are taken before the push: the move empties the part, and the
      // vector's size is the new part's index only until then.
      e.pins = static_cast<int>(p.pads.size());
      e.part = static_cast<int>(lib.parts.size());
      lib.parts.push_back(std::move(p));
      entries.push_back(std::move(e));
    }
  }
}

}  // namespace

const char* OriginName(Origin o) {
  switch (o) {
    case Origin::Builtin: return "built-in";
    case Origin::User: return "user";
    case Origin::KiCad: return "kicad";
  }
  return "?";
}

LibraryOptions DefaultLibraryOptions() {
  LibraryOptions o;
  o.builtinDirs.push_back(DataDirectory() + "/parts");
  const char* xdg = std::getenv("XDG_DATA_HOME");
  const char* home = std::getenv("HOME");
  // A relative or empty XDG_DATA_HOME is passed over in favour of HOME; with neither usable there
  // is no user folder.
  if (xdg && *xdg == '/') o.userDirs.push_back(std::string(xdg) + "/kelmo/parts");
  else if (home && *home) o.userDirs.push_back(std::string(home) + "/.local/share/kelmo/parts");
  if (const char* fp = std::getenv("KELMO_FOOTPRINTS")) {
    std::string all = fp;
    size_t from = 0;
    // Empty pieces are dropped: "/a::/b" gives "/a" and "/b". After the last piece from becomes
    // size + 1, which ends the loop.
    while (from <= all.size()) {
      size_t to = all.find(':', from);
      if (to == std::string::npos) to = all.size();
      if (to > from) o.kicadDirs.push_back(all.substr(from, to - from));
      from = to + 1;
    }
  }
  // Added last, so a footprint of the same name in a KELMO_FOOTPRINTS folder wins.
  o.kicadDirs.push_back("/usr/share/kicad/footprints");
  return o;
}

Library LoadLibrary(const LibraryOptions& opt) {
  Library lib;
  // In order of precedence, lowest first: a later entry of the same name replaces an earlier one.
  std::vector<Entry> all;
  for (const std::string& d : opt.builtinDirs) AddPartsFolder(lib, d, Origin::Builtin, all);
  for (const std::string& d : opt.userDirs) AddPartsFolder(lib, d, Origin::User, all);
  std::vector<Entry> kicad;
  for (const std::string& root : opt.kicadDirs) {
    for (const std::string& pretty : SortedNames(root, ".pretty", true)) {
      const std::string libName = pretty.substr(0, pretty.size() - 7);
      const std::string dir = root + "/" + pretty;
      for (const std::string& f : SortedNames(dir, ".kicad_mod", false)) {
        Entry e;
        e.name.reserve(libName.size() + f.size() - 9);
        // 10 is the length of ".kicad_mod", as 7 above is that of ".pretty": DIP-8.kicad_mod in
        // Package_DIP.pretty becomes "Package_DIP:DIP-8".
        e.name.append(libName).append(1, ':').append(f, 0, f.size() - 10);
        e.origin = Origin::KiCad;
        e.file = dir + "/" + f;
        kicad.push_back(std::move(e));
      }
    }
  }
  // A parts file's name never has a ':', a KiCad name always: the two lists never share a name.
  std::stable_sort(all.begin(), all.end(),
                   [](const Entry& a, const Entry& b) { return a.name < b.name; });
  // For equal names the last (the user's) wins.
  std::vector<Entry> parts;
  for (size_t k = 0; k < all.size(); ++k) {
    // The stable sort keeps load order within equal names, so the survivor is the last loaded. A
    // replaced part stays in lib.parts, which keeps the indices of the others right.
    if (k + 1 < all.size() && all[k + 1].name == all[k].name) continue;
    parts.push_back(std::move(all[k]));
  }
  std::stable_sort(kicad.begin(), kicad.end(),
                   [](const Entry& a, const Entry& b) { return a.name < b.name; });
  std::vector<Entry> fp;
  for (size_t k = 0; k < kicad.size(); ++k) {
    if (!fp.empty() && fp.back().name == kicad[k].name) continue;  // the first folder's wins
    fp.push_back(std::move(kicad[k]));
  }
  // merge writes through an iterator and does not grow the vector, so the room must exist first.
  lib.entries.resize(parts.size() + fp.size());
  std::merge(std::make_move_iterator(parts.begin()), std::make_move_iterator(parts.end()),
             std::make_move_iterator(fp.begin()), std::make_move_iterator(fp.end()),
             lib.entries.begin(), [](const Entry& a, const Entry& b) { return a.name < b.name; });
  return lib;
}

const Entry* FindEntry(const Library& lib, const std::string& name) {
  auto it = std::lower_bound(lib.entries.begin(), lib.entries.end(), name,
                             [](const Entry& e, const std::string& n) { return e.name < n; });
  if (it != lib.entries.end() && it->name == name) return &*it;
  const Entry* found = nullptr;
  for (const Entry& e : lib.entries) {
    // Equal length plus a matching beginning means the whole name is equal but for case.
    if (e.name.size() != name.size() || !StartsNoCase(e.name, name)) continue;
    // With "Led" and "LED" both present, "led" is ambiguous and gives nullptr, while "LED" was
    // already found exactly.
    if (found) return nullptr;
    found = &e;
  }
  return found;
}

std::vector<const Entry*> MatchEntries(const Library& lib, const std::string& pattern) {
  std::vector<const Entry*> out;
  const std::string p = Lower(pattern);
  const bool glob = p.find_first_of("*?") != std::string::npos;
  for (const Entry& e : lib.entries) {
    const std::string n = Lower(e.name);
    // A glob must cover the whole name, plain text may sit anywhere: "dip" finds "DIP16", "dip?"
    // does not.
    if (glob ? Glob(p.c_str(), n.c_str()) : n.find(p) != std::string::npos) out.push_back(&e);
  }
  return out;
}

Completion Complete(const Library& lib, const std::string& prefix, size_t few) {
  Completion c;
  const Entry* firstMatch = nullptr;
  size_t common = 0;
  for (const Entry& e : lib.entries) {
    if (!StartsNoCase(e.name, prefix)) continue;
    if (!firstMatch) {
      firstMatch = &e;
      common = e.name.size();
    } else {
      // Both names already share the prefix, so comparing starts after it, and common can only
      // shrink. For "di", "DIP14" sets 5 and "DIP16" cuts it to 4, giving "DIP1".
      size_t k = prefix.size();
      while (k < common && k < e.name.size() &&
             std::tolower(static_cast<unsigned char>(e.name[k])) ==
                 std::tolower(static_cast<unsigned char>(firstMatch->name[k])))
        ++k;
      common = k;
    }
    ++c.count;
    // Counting goes on after the list is full, so count may exceed first.size().
    if (c.first.size() < few) c.first.push_back(e.name);
  }
  // Cased as the names are.
  c.common = firstMatch ? firstMatch->name.substr(0, common) : prefix;
  return c;
}

bool GetPart(const Library& lib, const Entry& e, Part& out, std::string* why) {
  if (e.origin != Origin::KiCad) {
    // The entry must belong to this library, since its index means nothing in another; -1 or an
    // index past the end goes to RangeError.
    if (e.part < 0 || static_cast<size_t>(e.part) >= lib.parts.size()) RangeError();
    out = lib.parts[static_cast<size_t>(e.part)];
    return true;
  }
  // Read into a local, because a failed read can leave its part half filled; out changes only on
  // success.
  Part p;
  const std::string w = ReadKicadFootprintFile(e.file, KicadOptions{}, p);
  if (!w.empty()) {
    if (why) *why = w;
    return false;
  }
  // The name inside the file gives way to the listed one, which has the library in front.
  p.name = e.name;
  // The reference prefix from the library's kind of part.
  struct Guess { const char* start; const char* prefix; };
  static constexpr Guess kGuess[] = {
      {"Resistor", "R"}, {"Potentiometer", "RV"}, {"Capacitor", "C"}, {"Inductor", "L"},
      {"Diode", "D"},    {"LED", "D"},            {"Crystal", "Y"},   {"Oscillator", "Y"},
      {"Button", "SW"},  {"Switch", "SW"},        {"Relay", "K"},     {"Fuse", "F"},
      {"Connector", "J"}, {"TerminalBlock", "J"}, {"Transformer", "T"}, {"Buzzer", "BZ"},
      {"Package_TO", "Q"}, {"Battery", "BT"},
  };
  p.prefix = "U";
  // The first match wins and case counts. A name beginning "Package_TO" gets "Q", while
  // "Package_DIP:DIP-8" matches no row and keeps "U".
  for (const Guess& g : kGuess)
    if (e.name.compare(0, std::strlen(g.start), g.start) == 0) {
      p.prefix = g.prefix;
      break;
    }
  out = std::move(p);
  return true;
}

bool GetPart(const Library& lib, const std::string& name, Part& out, std::string* why) {
  const Entry* e = FindEntry(lib, name);
  // Also reached when several names match by case alone.
  if (!e) {
    if (why) *why = "no part named '" + name + "'";
    return false;
  }
  return GetPart(lib, *e, out, why);
}

}  // namespace parts
