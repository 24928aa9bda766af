// The parts files: plain text, one statement a line, '#' to the end of a line a comment.
//
//   part NAME            begins a part; NAME may hold {V}, the value of V (then it is a family)
//   values V A B ...     the values V takes, numbers or ranges FROM..TO/STEP; the name shows each
//                        value as written (a range's values as whole numbers where they are)
//   prefix U             the reference prefix (letters)
//   drill D              the drill the leads need, mm
//   kinds small|large    the pad size class (by default: large when the drill is 1 mm or more and
//                        no two pads are closer than 2.6 mm, else small; a single pad is small)
//   pad X Y              one pad
//   row N X Y DX DY      N pads from (X, Y), each (DX, DY) from the one before
//   grid C R X Y DX DY   C x R pads, numbered along each row of C
//
// Every number of pad, row and grid may be an expression of the values: numbers, the value names,
// + - * / and parentheses, written without spaces. Pins are numbered in the order the pads are
// given; pin 1 is square, the others round. Positions are millimetres, y downwards, rounded to
// 1 µm and taken relative to pin 1.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>

#include "parts/parts.h"

namespace parts {
namespace {

constexpr int kMaxValues = 200;      // values of one family
constexpr int kMaxPartPads = MaxPin;  // pads of one part as written (placing refuses above 40)
constexpr double kMaxCoord = 1000;   // mm
constexpr double kLargeDrill = 1.0, kLargePitch = 2.6;

using Vars = std::map<std::string, double>;

// A small expression reader: sum of products of factors.
struct Expr {
  const std::string& s;
  const Vars& vars;
  size_t i = 0;
  bool ok = true;
  int depth = 0;

  double Factor() {
    if (i >= s.size()) return ok = false, 0;
    if (s[i] == '-') return ++i, -Factor();
    if (s[i] == '+') return ++i, Factor();
    if (s[i] == '(') {
      if (++depth > 32) return ok = false, 0;
      ++i;
      const double v = Sum();
      if (i >= s.size() || s[i] != ')') return ok = false, 0;
      ++i;
      --depth;
      return v;
    }
    if (std::isdigit(static_cast<unsigned char>(s[i])) || s[i] == '.') {
      size_t j = i;
      while (j < s.size() && (std::isdigit(static_cast<unsigned char>(s[j])) || s[j] == '.')) ++j;
      const std::string num = s.substr(i, j - i);
      char* end = nullptr;
      const double v = std::strtod(num.c_str(), &end);
      if (end != num.c_str() + num.size()) return ok = false, 0;
      i = j;
      return v;
    }
    size_t j = i;
    while (j < s.size() && (std::isalpha(static_cast<unsigned char>(s[j])) || s[j] == '_')) ++j;
    if (j == i) return ok = false, 0;
    auto it = vars.find(s.substr(i, j - i));
    if (it == vars.end()) return ok = false, 0;
    i = j;
    return it->second;
  }
  double Product() {
    double v = Factor();
    while (ok && i < s.size() && (s[i] == '*' || s[i] == '/')) {
      const char op = s[i++];
      const double w = Factor();
      if (op == '*') v *= w;
      else if (w == 0) ok = false;
      else v /= w;
    }
    return v;
  }
  double Sum() {
    double v = Product();
    while (ok && i < s.size() && (s[i] == '+' || s[i] == '-')) {
      const char op = s[i++];
      const double w = Product();
      v = op == '+' ? v + w : v - w;
    }
    return v;
  }
};

bool Eval(const std::string& text, const Vars& vars, double& out) {
  Expr e{text, vars, 0, true, 0};
  out = e.Sum();
  return e.ok && e.i == text.size() && std::isfinite(out) && std::fabs(out) <= kMaxCoord * 1000;
}

double Micron(double v) { return std::nearbyint(v * 1000) / 1000; }

std::string FormatValue(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.6g", v);
  return buf;
}

// A statement of pads, kept as written and expanded for each value.
struct PadStmt {
  std::string kind;  // pad, row, grid
  std::vector<std::string> args;
  int line = 0;
};

struct FamilyText {
  std::string name;
  int line = 0;
  std::string var;
  std::vector<std::string> valueTexts;
  std::vector<double> values;
  std::string prefix;
  double drill = 0;
  int kinds = 0;  // 0 by rule, 1 small, 2 large
  std::vector<PadStmt> pads;
};

std::string At(const std::string& file, int line, const std::string& why) {
  return file + ":" + std::to_string(line) + ": " + why;
}

// The pads of a family for one set of values; "" or why not.
std::string Expand(const FamilyText& f, const Vars& vars, const std::string& file, Part& p) {
  struct Pos { double x, y; };
  std::vector<Pos> pos;
  for (const PadStmt& st : f.pads) {
    std::vector<double> a(st.args.size());
    for (size_t k = 0; k < st.args.size(); ++k)
      if (!Eval(st.args[k], vars, a[k])) return At(file, st.line, "bad number '" + st.args[k] + "'");
    auto count = [&](double v, long& n) {
      if (!(v >= 0 && v <= kMaxPartPads && v == std::floor(v))) return false;
      n = static_cast<long>(v);
      return true;
    };
    if (st.kind == "pad") {
      pos.push_back({a[0], a[1]});
    } else if (st.kind == "row") {
      long n;
      if (!count(a[0], n)) return At(file, st.line, "bad pad count");
      for (long k = 0; k < n && pos.size() <= static_cast<size_t>(kMaxPartPads); ++k)
        pos.push_back({a[1] + k * a[3], a[2] + k * a[4]});
    } else {  // grid
      long c, r;
      if (!count(a[0], c) || !count(a[1], r)) return At(file, st.line, "bad pad count");
      for (long j = 0; j < r && pos.size() <= static_cast<size_t>(kMaxPartPads); ++j)
        for (long k = 0; k < c && pos.size() <= static_cast<size_t>(kMaxPartPads); ++k)
          pos.push_back({a[2] + k * a[4], a[3] + j * a[5]});
    }
    if (pos.size() > static_cast<size_t>(kMaxPartPads))
      return At(file, st.line, "more than " + std::to_string(kMaxPartPads) + " pads");
  }
  if (pos.empty()) return At(file, f.line, "part " + p.name + " has no pad");
  for (const Pos& q : pos)
    if (!(std::fabs(q.x) <= kMaxCoord && std::fabs(q.y) <= kMaxCoord))
      return At(file, f.line, "part " + p.name + ": a pad beyond " + FormatValue(kMaxCoord) + " mm");
  bool large = f.kinds == 2;
  if (f.kinds == 0 && f.drill >= kLargeDrill && pos.size() >= 2) {
    double pitch = INFINITY;
    for (size_t i = 0; i < pos.size(); ++i)
      for (size_t j = i + 1; j < pos.size(); ++j)
        pitch = std::min(pitch, std::hypot(pos[i].x - pos[j].x, pos[i].y - pos[j].y));
    large = pitch >= kLargePitch - 1e-9;
  }
  p.pads.clear();
  for (size_t i = 0; i < pos.size(); ++i) {
    PartPad pad;
    pad.number = std::to_string(i + 1);
    pad.kind = i == 0 ? (large ? kPadSquareLarge : kPadSquare) : (large ? kPadRoundLarge : kPadRound);
    pad.x = Micron(pos[i].x - pos[0].x);
    pad.y = Micron(pos[i].y - pos[0].y);
    if (pad.x == 0) pad.x = 0;  // no negative zero
    if (pad.y == 0) pad.y = 0;
    p.pads.push_back(pad);
  }
  p.drill = f.drill;
  return "";
}

std::string Finish(const FamilyText& f, Origin origin, const std::string& file,
                   std::vector<Part>& out) {
  if (f.prefix.empty()) return At(file, f.line, "part " + f.name + " has no prefix");
  const bool family = f.name.find('{') != std::string::npos;
  if (family != !f.var.empty())
    return At(file, f.line, family ? "family " + f.name + " has no values"
                                   : "part " + f.name + " has values but no {" + f.var + "}");
  const std::string slot = "{" + f.var + "}";
  const size_t n = family ? f.values.size() : 1;
  for (size_t k = 0; k < n; ++k) {
    Part p;
    p.origin = origin;
    p.file = file;
    p.prefix = f.prefix;
    Vars vars;
    p.name = f.name;
    if (family) {
      vars[f.var] = f.values[k];
      const size_t at = p.name.find(slot);
      if (at == std::string::npos) return At(file, f.line, "the name has no " + slot);
      p.name.replace(at, slot.size(), f.valueTexts[k]);
      if (p.name.find('{') != std::string::npos) return At(file, f.line, "unknown {} in the name");
    }
    const std::string why = Expand(f, vars, file, p);
    if (!why.empty()) return why;
    out.push_back(std::move(p));
  }
  return "";
}

bool ParseNumber(const std::string& t, double& v) {
  char* end = nullptr;
  v = std::strtod(t.c_str(), &end);
  return !t.empty() && end == t.c_str() + t.size() && std::isfinite(v);
}

}  // namespace

std::string ReadPartsFile(const std::string& text, Origin origin, const std::string& file,
                          std::vector<Part>& out) {
  std::vector<Part> parts;
  std::istringstream in(text);
  std::string line;
  int no = 0;
  FamilyText f;
  bool open = false;
  auto finish = [&]() -> std::string {
    if (!open) return "";
    open = false;
    return Finish(f, origin, file, parts);
  };
  while (std::getline(in, line)) {
    ++no;
    const size_t hash = line.find('#');
    if (hash != std::string::npos) line.resize(hash);
    std::istringstream ls(line);
    std::vector<std::string> w;
    for (std::string t; ls >> t;) w.push_back(t);
    if (w.empty()) continue;
    const std::string& key = w[0];
    if (key == "part") {
      if (std::string why = finish(); !why.empty()) return why;
      if (w.size() != 2) return At(file, no, "part takes one name");
      for (unsigned char c : w[1])
        if (c < 0x21 || c == ':') return At(file, no, "a part name without spaces or ':'");
      f = FamilyText{};
      f.name = w[1];
      f.line = no;
      open = true;
      continue;
    }
    if (!open) return At(file, no, "'" + key + "' before the first part");
    if (key == "values") {
      if (w.size() < 3 || !f.var.empty()) return At(file, no, "values takes a name and values, once");
      f.var = w[1];
      for (unsigned char c : f.var)
        if (!std::isalpha(c) && c != '_') return At(file, no, "a value name of letters");
      for (size_t k = 2; k < w.size(); ++k) {
        const std::string& t = w[k];
        const size_t dots = t.find("..");
        if (dots == std::string::npos) {
          double v;
          if (!ParseNumber(t, v)) return At(file, no, "bad value '" + t + "'");
          f.values.push_back(v);
          f.valueTexts.push_back(t);
        } else {
          const size_t slash = t.find('/', dots);
          double from, to, step = 1;
          if (!ParseNumber(t.substr(0, dots), from) ||
              !ParseNumber(t.substr(dots + 2, slash == std::string::npos ? std::string::npos
                                                                         : slash - dots - 2),
                           to) ||
              (slash != std::string::npos && !ParseNumber(t.substr(slash + 1), step)) ||
              !(step > 0) || !(from <= to) || (to - from) / step > kMaxValues)
            return At(file, no, "bad range '" + t + "'");
          for (long k2 = 0; from + k2 * step <= to + 1e-9; ++k2) {
            f.values.push_back(from + k2 * step);
            f.valueTexts.push_back(FormatValue(from + k2 * step));
          }
        }
        if (f.values.size() > static_cast<size_t>(kMaxValues)) return At(file, no, "too many values");
      }
    } else if (key == "prefix") {
      if (w.size() != 2 || w[1].size() > 8) return At(file, no, "prefix takes one short word");
      for (unsigned char c : w[1])
        if (!std::isalpha(c)) return At(file, no, "a prefix of letters");
      f.prefix = w[1];
    } else if (key == "drill") {
      if (w.size() != 2 || !ParseNumber(w[1], f.drill) || !(f.drill > 0 && f.drill < 10))
        return At(file, no, "drill takes a size in mm");
    } else if (key == "kinds") {
      if (w.size() != 2 || (w[1] != "small" && w[1] != "large"))
        return At(file, no, "kinds takes small or large");
      f.kinds = w[1] == "small" ? 1 : 2;
    } else if (key == "pad" || key == "row" || key == "grid") {
      const size_t want = key == "pad" ? 3 : key == "row" ? 6 : 7;
      if (w.size() != want)
        return At(file, no, key + " takes " + std::to_string(want - 1) + " numbers");
      f.pads.push_back({key, std::vector<std::string>(w.begin() + 1, w.end()), no});
    } else {
      return At(file, no, "unknown word '" + key + "'");
    }
  }
  if (std::string why = finish(); !why.empty()) return why;
  for (Part& p : parts) out.push_back(std::move(p));
  return "";
}

}  // namespace parts
