// The reader of KiCad footprint files (.kicad_mod, an s-expression): the through-hole pads of one
// footprint as a part. The whole text is checked (every string closed, every list closed, no more
// than kMaxFootprintDepth deep, nothing after the footprint); only the pad lists are kept as trees,
// each of them small, so that no input makes the reader allocate more than a bounded multiple of
// its size or take more than a pass over it and a sort of its pads.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "parts/parts.h"

namespace parts {
namespace {

constexpr size_t kMaxPadNodes = 4096;  // atoms and lists of one pad list

struct Node {
  bool list = false;
  std::string atom;
  std::vector<Node> kids;
};

struct Reader {
  const std::string& s;
  size_t i = 0;
  std::string why;

  bool Fail(const std::string& w) {
    if (why.empty()) why = w + " (byte " + std::to_string(i) + ")";
    return false;
  }
  void Space() {
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == '\n' || s[i] == '\r')) ++i;
  }
  // An atom at i (a quoted string or a bare word).
  bool Atom(std::string& out) {
    out.clear();
    if (s[i] == '"') {
      ++i;
      while (i < s.size() && s[i] != '"') {
        if (s[i] == '\\' && i + 1 < s.size()) ++i;
        out.push_back(s[i]);
        ++i;
      }
      if (i >= s.size()) return Fail("a string is not closed");
      ++i;
      return true;
    }
    while (i < s.size() && s[i] != '(' && s[i] != ')' && s[i] != ' ' && s[i] != '\t' &&
           s[i] != '\n' && s[i] != '\r' && s[i] != '"')
      out.push_back(s[i++]);
    return true;
  }
  // The list whose '(' is at i, kept whole as a tree (within kMaxPadNodes nodes).
  bool Tree(Node& n, int depth, size_t& nodes) {
    if (depth > kMaxFootprintDepth) return Fail("lists nested deeper than " + std::to_string(kMaxFootprintDepth));
    n.list = true;
    ++i;
    for (;;) {
      Space();
      if (i >= s.size()) return Fail("a list is not closed");
      if (++nodes > kMaxPadNodes) return Fail("a pad list too long");
      if (s[i] == ')') return ++i, true;
      n.kids.emplace_back();
      if (s[i] == '(') {
        if (!Tree(n.kids.back(), depth + 1, nodes)) return false;
      } else if (!Atom(n.kids.back().atom)) {
        return false;
      }
    }
  }
  // Skips the list whose '(' is at i, checking its balance, without recursion.
  bool Skip(int depth) {
    int d = 0;
    std::string a;
    do {
      Space();
      if (i >= s.size()) return Fail("a list is not closed");
      if (s[i] == '(') {
        if (depth + ++d > kMaxFootprintDepth)
          return Fail("lists nested deeper than " + std::to_string(kMaxFootprintDepth));
        ++i;
      } else if (s[i] == ')') {
        --d;
        ++i;
      } else if (!Atom(a)) {
        return false;
      }
    } while (d > 0);
    return true;
  }
};

bool Number(const std::string& t, double& v) {
  if (t.empty() || t.size() > 40) return false;
  for (char c : t)
    if (!(std::isdigit(static_cast<unsigned char>(c)) || c == '-' || c == '+' || c == '.' ||
          c == 'e' || c == 'E'))
      return false;
  char* end = nullptr;
  v = std::strtod(t.c_str(), &end);
  return end == t.c_str() + t.size() && std::isfinite(v);
}

const Node* Child(const Node& n, const char* head) {
  for (const Node& k : n.kids)
    if (k.list && !k.kids.empty() && !k.kids[0].list && k.kids[0].atom == head) return &k;
  return nullptr;
}

// The numbers of a list after its head: (at x y [r]), (size w h).
bool Numbers(const Node* n, size_t min, size_t max, double* out, std::string& why,
             const char* what) {
  if (!n) return why = std::string("a pad without ") + what, false;
  const size_t count = n->kids.size() - 1;
  if (count < min || count > max) return why = std::string("a pad's ") + what + " is not " + what + " x y", false;
  for (size_t k = 0; k < count; ++k) {
    const Node& a = n->kids[k + 1];
    if (a.list || !Number(a.atom, out[k]) || !(std::fabs(out[k]) <= kMaxFootprintCoord))
      return why = std::string("a number of a pad's ") + what + " out of range", false;
  }
  return true;
}

struct RawPad {
  std::string number;
  bool square = false;
  double x = 0, y = 0, size = 0, drill = 0;
  size_t order = 0;
};

bool AllDigits(const std::string& t) {
  if (t.empty() || t.size() > 18) return false;
  for (char c : t)
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  return true;
}

// One pad list: a through-hole pad appended, another kind counted. "" or why the file is refused.
std::string Pad(const Node& n, std::vector<RawPad>& pads, int& skipped) {
  if (n.kids.size() < 4 || n.kids[1].list || n.kids[2].list || n.kids[3].list)
    return "a pad without number, type and shape";
  const std::string& type = n.kids[2].atom;
  const std::string& shape = n.kids[3].atom;
  std::string why;
  double at[3] = {0, 0, 0}, size[2] = {0, 0};
  if (!Numbers(Child(n, "at"), 2, 3, at, why, "at")) return why;
  if (!Numbers(Child(n, "size"), 1, 2, size, why, "size")) return why;
  if (type != "thru_hole") {
    if (type != "smd" && type != "np_thru_hole" && type != "connect")
      return "a pad of unknown type '" + type + "'";
    ++skipped;
    return "";
  }
  if (pads.size() >= static_cast<size_t>(kMaxFootprintPads))
    return "more than " + std::to_string(kMaxFootprintPads) + " pads";
  RawPad p;
  p.number = n.kids[1].atom;
  p.square = shape == "rect" || shape == "roundrect" || shape == "trapezoid";
  if (!p.square && shape != "circle" && shape != "oval" && shape != "custom")
    return "a pad of unknown shape '" + shape + "'";
  p.x = at[0];
  p.y = at[1];
  // The pad's own turn changes which side is which, not the larger one.
  p.size = std::max(std::fabs(size[0]), std::fabs(size[1]));
  if (!(p.size > 0)) return "a pad of no size";
  if (const Node* d = Child(n, "drill")) {
    for (size_t k = 1; k < d->kids.size(); ++k) {
      double v;
      if (!d->kids[k].list && Number(d->kids[k].atom, v)) {
        if (!(v >= 0 && v <= kMaxFootprintCoord)) return "a pad's drill out of range";
        p.drill = std::max(p.drill, v);
      }
    }
  }
  p.order = pads.size();
  pads.push_back(p);
  return "";
}

double Micron(double v) {
  const double r = std::nearbyint(v * 1000) / 1000;
  return r == 0 ? 0 : r;
}

}  // namespace

std::string ReadKicadFootprint(const std::string& text, const KicadOptions& opt, Part& out) {
  if (text.size() > kMaxFootprintBytes)
    return "larger than " + std::to_string(kMaxFootprintBytes >> 20) + " MB";
  Reader r{text, 0, {}};
  r.Space();
  if (r.i >= text.size() || text[r.i] != '(') return "not a footprint: no '(' at the start";
  ++r.i;
  r.Space();
  std::string head;
  if (r.i >= text.size() || !r.Atom(head)) return r.why.empty() ? "not a footprint" : r.why;
  if (head != "footprint" && head != "module") return "not a footprint: begins with '" + head + "'";
  std::vector<RawPad> raw;
  int skipped = 0;
  bool named = false;
  for (;;) {
    r.Space();
    if (r.i >= text.size()) return "the footprint's list is not closed";
    if (text[r.i] == ')') {
      ++r.i;
      break;
    }
    if (text[r.i] != '(') {
      std::string a;
      if (!r.Atom(a)) return r.why;
      if (!named) out.name = a;
      named = true;
      continue;
    }
    // A list of the footprint: a pad is read whole, anything else only checked.
    const size_t start = r.i;
    ++r.i;
    r.Space();
    std::string h;
    if (r.i < text.size() && text[r.i] != '(' && text[r.i] != ')' && !r.Atom(h)) return r.why;
    r.i = start;
    if (h == "pad") {
      Node n;
      size_t nodes = 0;
      if (!r.Tree(n, 2, nodes)) return r.why;
      const std::string why = Pad(n, raw, skipped);
      if (!why.empty()) return why + " (byte " + std::to_string(start) + ")";
    } else if (!r.Skip(1)) {
      return r.why;
    }
  }
  r.Space();
  if (r.i != text.size()) return "text after the footprint (byte " + std::to_string(r.i) + ")";
  if (raw.empty() && !opt.keepEmpty) return "no through-hole pad";
  // Numeric numbers first in numeric order, then the names; equal numbers in file order.
  std::stable_sort(raw.begin(), raw.end(), [](const RawPad& a, const RawPad& b) {
    const bool na = AllDigits(a.number), nb = AllDigits(b.number);
    if (na != nb) return na;
    if (na) {
      const unsigned long long va = std::strtoull(a.number.c_str(), nullptr, 10);
      const unsigned long long vb = std::strtoull(b.number.c_str(), nullptr, 10);
      return va < vb;
    }
    return a.number < b.number;
  });
  out.pads.clear();
  out.drill = 0;
  out.skipped = skipped;
  const double x0 = raw.empty() ? 0 : raw[0].x, y0 = raw.empty() ? 0 : raw[0].y;
  for (const RawPad& p : raw) {
    PartPad q;
    q.number = p.number;
    // Square 1.6 / 2.2 mm, round 1.7 / 2.2 mm: the nearer one.
    const double small = p.square ? 2.0 * dmPinF : 2.0 * dmPinB, large = 2.0 * dmPinFk;
    const bool big = std::fabs(p.size - large) <= std::fabs(p.size - small);
    q.kind = p.square ? (big ? kPadSquareLarge : kPadSquare) : (big ? kPadRoundLarge : kPadRound);
    q.x = Micron(p.x - x0);
    q.y = Micron(p.y - y0);
    out.pads.push_back(q);
    out.drill = std::max(out.drill, p.drill);
  }
  return "";
}

std::string ReadKicadFootprintFile(const std::string& path, const KicadOptions& opt, Part& out) {
  std::string text;
  std::string why = ReadPartFileText(path, kMaxFootprintBytes, text);
  if (why.empty()) why = ReadKicadFootprint(text, opt, out);
  if (!why.empty()) return path + ": " + why;
  out.origin = Origin::KiCad;
  out.file = path;
  return "";
}

}  // namespace parts
