// The netlist readers: KiCad's s-expression export, tEDAx "netlist v1", the gEDA/PCB netlist and
// NAME.nets, each building through one Builder that holds the limits, finds a pin given to two
// nets and yields the normalised netlist. Every fault carries its line; the output is written
// only when the whole file has been read.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <string_view>

#include "netlist/netlist.h"

namespace netlist {

namespace {

ReadFault Fault(long line, const std::string& why) {
  ReadFault f;
  f.line = line;
  f.text = line > 0 ? TrUtf8("строка ") + std::to_string(line) + ": " + why : why;
  return f;
}

// The line of byte offset `at` (from 1).
long LineAt(const std::string& text, size_t at) {
  return 1 + static_cast<long>(std::count(text.begin(), text.begin() + static_cast<long>(at), '\n'));
}

ReadFault CheckNul(const std::string& text) {
  const size_t z = text.find('\0');
  if (z == std::string::npos) return {};
  return Fault(LineAt(text, z), TrUtf8("байт NUL в тексте"));
}

std::string Quote(const std::string& s) { return "«" + s + "»"; }

class Builder {
 public:
  // "" or why the word cannot be a name.
  static std::string BadName(const std::string& what, const std::string& v, bool mayBeEmpty = false) {
    // The limit counts bytes, not letters: 128 Cyrillic letters take 256 bytes in UTF-8 and are
    // refused. The loop goes over unsigned bytes so that those from 0x80 up are not taken for
    // control characters. A space is allowed.
    if (v.empty() && !mayBeEmpty) return std::string(TrUtf8("пустое имя: ")) + what;
    if (v.size() > static_cast<size_t>(kMaxName))
      return std::string(what) + TrUtf8(" длиннее ") + std::to_string(kMaxName) + TrUtf8(" байт");
    for (unsigned char c : v)
      if (c < 0x20 || c == 0x7F) return std::string(what) + " " + Quote(v) + TrUtf8(": управляющий символ");
    return "";
  }

  // Finds the component or adds it with empty fields, so a reference may first turn up in a net
  // and get its value later. The limit is tested only for a new reference: the 1000th is accepted,
  // the 1001st refused. *out is set on success alone and stays valid while others are added,
  // because std::map does not move its elements.
  std::string Comp(const std::string& ref, Component** out) {
    if (std::string why = BadName(TrUtf8("обозначение"), ref); !why.empty()) return why;
    auto it = comps_.find(ref);
    if (it == comps_.end()) {
      if (static_cast<long>(comps_.size()) >= kMaxComponents)
        return TrUtf8("больше ") + std::to_string(kMaxComponents) + TrUtf8(" компонентов");
      it = comps_.emplace(ref, Component{ref, "", ""}).first;
    }
    *out = &it->second;
    return "";
  }
  // Field 0 is the value, any other number the footprint. A later call for the same reference
  // overwrites the earlier text.
  std::string SetField(const std::string& ref, int field, const std::string& v) {
    Component* c = nullptr;
    if (std::string why = Comp(ref, &c); !why.empty()) return why;
    if (std::string why = BadName(field == 0 ? TrUtf8("значение") : TrUtf8("посадочное место"), v, true);
        !why.empty())
      return why;
    (field == 0 ? c->value : c->footprint) = v;
    return "";
  }
  // The one way a net comes into being, so a net without pins never reaches the result. A refusal
  // may leave the net or the pin already entered; the readers give the whole Builder up at the
  // first reason.
  std::string Node(const std::string& net, const std::string& ref, const std::string& pin) {
    if (std::string why = BadName(TrUtf8("имя цепи"), net); !why.empty()) return why;
    if (std::string why = BadName(TrUtf8("вывод"), pin); !why.empty()) return why;
    Component* c = nullptr;
    if (std::string why = Comp(ref, &c); !why.empty()) return why;
    auto it = nets_.find(net);
    if (it == nets_.end()) {
      if (static_cast<long>(nets_.size()) >= kMaxNets)
        return TrUtf8("больше ") + std::to_string(kMaxNets) + TrUtf8(" цепей");
      it = nets_.emplace(net, std::vector<netlist::Node>{}).first;
    }
    const netlist::Node n{ref, pin};
    // One lookup both claims the pin for this net and finds an earlier claim. A repeat in the same
    // net returns before the counters below, so it uses up none of the limits.
    auto [at, fresh] = netOf_.try_emplace(n, net);
    if (!fresh) {
      if (at->second == net) return "";  // the same pin named twice in its net
      return TrUtf8("вывод ") + ref + "-" + pin + TrUtf8(" в двух цепях: ") + at->second + TrUtf8(" и ") + net;
    }
    if (static_cast<long>(it->second.size()) >= kMaxPinsPerNet)
      return TrUtf8("в цепи ") + net + TrUtf8(" больше ") + std::to_string(kMaxPinsPerNet) + TrUtf8(" выводов");
    if (++nodes_ > kMaxNodes) return TrUtf8("больше ") + std::to_string(kMaxNodes) + TrUtf8(" выводов в цепях");
    it->second.push_back(n);
    return "";
  }
  // The maps already run in NameLess order, so only the nodes inside a net need sorting. The
  // components are moved out, which makes this the last call on a Builder.
  Netlist Take() {
    Netlist out;
    for (auto& [ref, c] : comps_) out.comps.push_back(std::move(c));
    for (auto& [name, nodes] : nets_) {
      Net n;
      n.name = name;
      std::sort(nodes.begin(), nodes.end(), NodeLess);
      n.nodes.assign(nodes.begin(), nodes.end());
      out.nets.push_back(std::move(n));
    }
    return out;
  }

 private:
  // NameLess tells "R1" from "R01", so they remain two keys here and two components.
  std::map<std::string, Component, NameOrder> comps_;
  std::map<std::string, std::vector<netlist::Node>, NameOrder> nets_;
  // Which net each pin was given to, across all nets. It is used for lookup alone, so the plain
  // byte order of Node is enough.
  std::map<netlist::Node, std::string> netOf_;
  long nodes_ = 0;
};

// ---- KiCad ------------------------------------------------------------------------------------
struct Token {
  enum Type { Open, Close, Atom, End } type = End;
  std::string text;
  long line = 1;
};

// Holds a reference to the text, which must outlive the lexer. Quoted strings and bare words both
// come out as Atom, so a parenthesis inside quotes is never seen as structure.
class Lexer {
 public:
  explicit Lexer(const std::string& t) : t_(t) {}
  ReadFault Next(Token& tok) {
    while (i_ < t_.size() && (t_[i_] == ' ' || t_[i_] == '\t' || t_[i_] == '\n' || t_[i_] == '\r')) {
      if (t_[i_] == '\n') ++line_;
      ++i_;
    }
    tok.line = line_;
    tok.text.clear();
    if (i_ >= t_.size()) {
      tok.type = Token::End;
      return {};
    }
    const char c = t_[i_];
    if (c == '(' || c == ')') {
      tok.type = c == '(' ? Token::Open : Token::Close;
      ++i_;
      return {};
    }
    tok.type = Token::Atom;
    if (c == '"') {
      // An unclosed string is reported at the line of its opening quote, as by the end of the file
      // line_ may be far below it.
      const long start = line_;
      for (++i_;; ++i_) {
        if (i_ >= t_.size()) return Fault(start, TrUtf8("файл кончается внутри строки в кавычках"));
        char d = t_[i_];
        if (d == '"') break;
        if (d == '\n') ++line_;
        // A backslash keeps the next byte from ending the string, so \" gives a quote. Real line
        // breaks are counted before \n is turned into one, because the two characters \n do not
        // start a new line in the file.
        if (d == '\\') {
          if (++i_ >= t_.size()) return Fault(start, TrUtf8("файл кончается внутри строки в кавычках"));
          d = t_[i_];
          if (d == '\n') ++line_;
          if (d == 'n') d = '\n';
        }
        // Stores up to 256 bytes, one more than kMaxName, and drops the rest. A 300-byte name is
        // held as 256 bytes and still refused by BadName, while a long text in a field nobody
        // reads costs little memory and raises no fault.
        if (tok.text.size() <= static_cast<size_t>(kMaxName)) tok.text += d;
      }
      ++i_;
      return {};
    }
    // (A NUL byte, which the readers refuse beforehand, would end no atom: it is taken in one.)
    while (i_ < t_.size() && (t_[i_] == '\0' || !std::strchr(" \t\r\n()\"", t_[i_]))) {
      if (tok.text.size() <= static_cast<size_t>(kMaxName)) tok.text += t_[i_];
      ++i_;
    }
    return {};
  }

 private:
  const std::string& t_;
  size_t i_ = 0;
  long line_ = 1;
};

class KiCadReader {
 public:
  explicit KiCadReader(const std::string& t) : lex_(t) {}

  // Walks the direct children of (export ...): components and nets are read, other lists skipped,
  // loose atoms ignored. out is assigned after the closing parenthesis and the end of the text
  // have been seen.
  ReadFault Run(Netlist& out) {
    Token t;
    if (ReadFault f = Get(t); f) return f;
    if (t.type != Token::Open) return Fault(t.line, TrUtf8("ожидалась ( в начале"));
    if (ReadFault f = Get(t); f) return f;
    if (t.type != Token::Atom || t.text != "export") return Fault(t.line, TrUtf8("ожидалось (export"));
    const long open = t.line;
    for (;;) {
      if (ReadFault f = Get(t); f) return f;
      if (t.type == Token::End) return Fault(open, TrUtf8("скобка (export не закрыта"));
      if (t.type == Token::Close) break;
      if (t.type != Token::Open) continue;
      std::string head;
      if (ReadFault f = Head(head); f) return f;
      ReadFault f = head == "components" ? List("comp", &KiCadReader::Comp)
                    : head == "nets"     ? List("net", &KiCadReader::NetItem)
                                         : Skip(1);
      if (f) return f;
    }
    if (ReadFault f = Get(t); f) return f;
    if (t.type != Token::End) return Fault(t.line, TrUtf8("текст после закрывающей скобки (export"));
    out = b_.Take();
    return {};
  }

 private:
  // Keeps the line of the last token so that Skip can name where an unclosed list was being read.
  ReadFault Get(Token& t) {
    ReadFault f = lex_.Next(t);
    line_ = t.line;
    return f;
  }
  ReadFault Head(std::string& head) {
    Token t;
    if (ReadFault f = Get(t); f) return f;
    if (t.type == Token::End) return Fault(t.line, TrUtf8("файл кончается после ("));
    if (t.type != Token::Atom) return Fault(t.line, TrUtf8("ожидалось имя после ("));
    head = t.text;
    return {};
  }
  // Skips to the close of the list `depth` levels up.
  ReadFault Skip(int depth) {
    // depth is the number of lists open at the call. Each opening adds one and each closing takes
    // one, so the token read last is the close of the outermost of them.
    Token t;
    const long start = line_;
    while (depth > 0) {
      if (ReadFault f = Get(t); f) return f;
      if (t.type == Token::End) return Fault(start, TrUtf8("скобка не закрыта до конца файла"));
      if (t.type == Token::Open) ++depth;
      if (t.type == Token::Close) --depth;
    }
    return {};
  }
  // (head item item ...): each (item ...) handled by `fn`, everything else skipped.
  ReadFault List(const char* item, ReadFault (KiCadReader::*fn)(long)) {
    Token t;
    for (;;) {
      if (ReadFault f = Get(t); f) return f;
      if (t.type == Token::End) return Fault(t.line, TrUtf8("скобка не закрыта до конца файла"));
      if (t.type == Token::Close) return {};
      if (t.type != Token::Open) continue;
      std::string head;
      if (ReadFault f = Head(head); f) return f;
      // The opening parenthesis and the head are already consumed. Either branch must read up to
      // and including the item's close, or the loop would take that close for the end of the whole
      // list. t still holds the opening parenthesis, so the handler gets the line where the item
      // starts.
      ReadFault f = head == item ? (this->*fn)(t.line) : Skip(1);
      if (f) return f;
    }
  }
  // The fields (name value) of a list, until its close; nested lists other than `sub` skipped,
  // `sub` lists handed to subFn.
  ReadFault Fields(std::map<std::string, std::string>& fields, const char* sub,
                   ReadFault (KiCadReader::*subFn)(long)) {
    Token t;
    for (;;) {
      if (ReadFault f = Get(t); f) return f;
      if (t.type == Token::End) return Fault(t.line, TrUtf8("скобка не закрыта до конца файла"));
      if (t.type == Token::Close) return {};
      if (t.type != Token::Open) continue;
      std::string head;
      if (ReadFault f = Head(head); f) return f;
      if (sub != nullptr && head == sub) {
        // The handler reads the sub-list through its own close, so the loop goes on with the next
        // field.
        if (ReadFault f = (this->*subFn)(t.line); f) return f;
        continue;
      }
      Token v;
      if (ReadFault f = Get(v); f) return f;
      if (v.type == Token::Atom) {
        // emplace keeps the first value when a field is repeated. Skip(1) then passes whatever
        // follows the value up to the field's close.
        fields.emplace(head, v.text);
        if (ReadFault f = Skip(1); f) return f;
      } else if (v.type == Token::Open) {
        // Two lists are open here, the field and the one just begun in place of its value, as in
        // (libsource (lib X)). If the token was a close instead, the field was empty and already
        // ended, and nothing is recorded.
        if (ReadFault f = Skip(2); f) return f;
      } else if (v.type == Token::End) {
        return Fault(v.line, TrUtf8("скобка не закрыта до конца файла"));
      }
    }
  }
  ReadFault Comp(long line) {
    std::map<std::string, std::string> f;
    if (ReadFault e = Fields(f, nullptr, nullptr); e) return e;
    if (!f.count("ref")) return Fault(line, TrUtf8("у (comp нет (ref"));
    // A missing value or footprint is set to "", so a component listed twice ends with the fields
    // of its last entry, empty ones included.
    for (const auto& [key, field] : {std::pair{"value", 0}, std::pair{"footprint", 1}}) {
      const std::string why = b_.SetField(f["ref"], field, f.count(key) ? f[key] : "");
      if (!why.empty()) return Fault(line, why);
    }
    return {};
  }
  ReadFault NodeItem(long line) {
    std::map<std::string, std::string> f;
    if (ReadFault e = Fields(f, nullptr, nullptr); e) return e;
    if (!f.count("ref") || !f.count("pin")) return Fault(line, TrUtf8("у (node нет (ref или (pin"));
    nodes_.push_back({f["ref"], f["pin"], line});
    return {};
  }
  // Nodes wait in nodes_ until the list is closed, because (name ...) may stand after them. The
  // list is cleared first, or the pins of the previous net would be added to this one.
  ReadFault NetItem(long line) {
    std::map<std::string, std::string> f;
    nodes_.clear();
    if (ReadFault e = Fields(f, "node", &KiCadReader::NodeItem); e) return e;
    if (!f.count("name")) return Fault(line, TrUtf8("у (net нет (name"));
    // A refused pin is reported at the line of its own node, not at that of the net.
    for (const PendingNode& n : nodes_)
      if (std::string why = b_.Node(f["name"], n.ref, n.pin); !why.empty())
        return Fault(n.line, why);
    return {};
  }

  struct PendingNode {
    std::string ref, pin;
    long line;
  };
  Lexer lex_;
  Builder b_;
  std::vector<PendingNode> nodes_;
  long line_ = 0;
};

// ---- Line formats -------------------------------------------------------------------------------
// Splits a line into words at blanks; `escapes`: a backslash takes the next byte as it is.
std::vector<std::string> Words(std::string_view line, bool escapes) {
  std::vector<std::string> w;
  std::string cur;
  bool in = false;
  for (size_t i = 0; i < line.size(); ++i) {
    char c = line[i];
    if (c == ' ' || c == '\t' || c == '\r') {
      if (in) w.push_back(cur), cur.clear(), in = false;
      continue;
    }
    if (escapes && c == '\\' && i + 1 < line.size()) c = line[++i];
    cur += c;
    in = true;
  }
  if (in) w.push_back(cur);
  return w;
}

// Calls fn(lineNumber, line) for each line; stops at the first fault.
template <class F>
ReadFault EachLine(const std::string& text, F fn) {
  // Lines count from 1. A last line without a line break is still passed on, and a break at the
  // end of the text adds no empty line after it.
  long n = 0;
  for (size_t at = 0; at < text.size();) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    if (ReadFault f = fn(++n, std::string_view(text).substr(at, end - at)); f) return f;
    at = end + 1;
  }
  return {};
}

int Hex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// A word of NAME.nets back to its bytes; false when an escape is broken.
bool Unescape(const std::string& w, std::string& out) {
  // Only a whole word "%" means empty; elsewhere "%" needs two hex digits. "%41" gives 4 * 16 + 1
  // = 65, the letter A, while "%4" fails because i + 2 reaches the word's size of 2.
  out.clear();
  if (w == "%") return true;
  for (size_t i = 0; i < w.size(); ++i) {
    if (w[i] != '%') {
      out += w[i];
      continue;
    }
    if (i + 2 >= w.size()) return false;
    const int h = Hex(w[i + 1]), l = Hex(w[i + 2]);
    if (h < 0 || l < 0) return false;
    out += static_cast<char>(h * 16 + l);
    i += 2;
  }
  return true;
}

}  // namespace

// Compares runs of digits without converting them, so a run of any length cannot overflow. For R2
// and R10 the letters are equal, the runs have 1 and 2 digits, and the shorter is the smaller
// number. The order is strict and gives a tie only for identical names, which the Builder's maps
// rely on.
bool NameLess(const std::string& a, const std::string& b) {
  auto digit = [](char c) { return c >= '0' && c <= '9'; };
  size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    if (digit(a[i]) && digit(b[j])) {
      size_t ie = i, je = j;
      while (ie < a.size() && digit(a[ie])) ++ie;
      while (je < b.size() && digit(b[je])) ++je;
      size_t is = i, js = j;  // the runs without their leading zeros
      while (is + 1 < ie && a[is] == '0') ++is;
      while (js + 1 < je && b[js] == '0') ++js;
      if (ie - is != je - js) return ie - is < je - js;
      if (const int c = a.compare(is, ie - is, b, js, je - js); c != 0) return c < 0;
      // Equal numbers with different leading zeros are decided at once, whatever follows: "R1B"
      // comes before "R01A".
      if (ie - i != je - j) return ie - i < je - j;
      i = ie, j = je;
      continue;
    }
    // Compared as unsigned, so that UTF-8 bytes sort after ASCII whether or not char is signed.
    if (a[i] != b[j]) return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[j]);
    ++i, ++j;
  }
  return a.size() - i < b.size() - j;
}

const char* FormatName(Format f) {
  switch (f) {
    case Format::KiCad: return "KiCad";
    case Format::Tedax: return "tEDAx";
    case Format::Pcb: return "PCB";
    case Format::Kelmo: return "Kelmo";
  }
  return "?";
}

ReadFault ReadKiCad(const std::string& text, Netlist& out) {
  if (ReadFault f = CheckNul(text); f) return f;
  return KiCadReader(text).Run(out);
}

ReadFault ReadTedax(const std::string& text, Netlist& out) {
  if (ReadFault f = CheckNul(text); f) return f;
  Builder b;
  // The header comes first, then blocks, of which the first netlist v1 is read and the others
  // passed over. After Done the remaining lines are ignored, so a second netlist block has no
  // effect.
  enum { Head, Outside, InNetlist, InOther, Done } at = Head;
  std::string other;
  long begin = 0;
  ReadFault f = EachLine(text, [&](long n, std::string_view line) -> ReadFault {
    const std::vector<std::string> w = Words(line, true);
    if (w.empty() || w[0][0] == '#' || at == Done) return {};
    if (at == Head) {
      if (w.size() != 2 || w[0] != "tEDAx" || w[1] != "v1") return Fault(n, TrUtf8("ожидалось «tEDAx v1»"));
      at = Outside;
      return {};
    }
    if (at == Outside) {
      if (w[0] != "begin" || w.size() < 3) return Fault(n, TrUtf8("ожидалось «begin ТИП ВЕРСИЯ ИМЯ»"));
      begin = n;
      if (w[1] == "netlist" && w[2] == "v1") {
        at = InNetlist;
      } else {
        at = InOther;
        other = w[1];
      }
      return {};
    }
    if (at == InOther) {
      // A skipped block ends only at an "end" with its own type; whatever else it holds is not
      // looked at.
      if (w[0] == "end" && w.size() >= 2 && w[1] == other) at = Outside;
      return {};
    }
    // The netlist block.
    const std::string& cmd = w[0];
    if (cmd == "end") {
      if (w.size() < 2 || w[1] != "netlist") return Fault(n, TrUtf8("ожидалось «end netlist»"));
      at = Done;
      return {};
    }
    auto need = [&](size_t k) { return w.size() == k + 1; };
    std::string why;
    if (cmd == "conn") {
      if (!need(3)) return Fault(n, TrUtf8("conn: нужно «conn ЦЕПЬ ОБОЗНАЧЕНИЕ ВЫВОД»"));
      why = b.Node(w[1], w[2], w[3]);
    } else if (cmd == "footprint" || cmd == "value") {
      if (!need(2)) return Fault(n, cmd + TrUtf8(": нужно «") + cmd + TrUtf8(" ОБОЗНАЧЕНИЕ ЗНАЧЕНИЕ»"));
      why = b.SetField(w[1], cmd == "value" ? 0 : 1, w[2]);
    } else if (cmd == "device") {
      // Makes sure the component exists, even if no net uses it; the device name itself is not
      // kept.
      if (!need(2)) return Fault(n, TrUtf8("device: нужно «device ОБОЗНАЧЕНИЕ УСТРОЙСТВО»"));
      Component* c = nullptr;
      why = b.Comp(w[1], &c);
    }
    // A command not named above leaves why empty and is passed over without a fault.
    return why.empty() ? ReadFault{} : Fault(n, why);
  });
  if (f) return f;
  // The state in which the text ran out tells what was lacking; an unfinished block is reported at
  // its "begin" line.
  if (at == Head) return Fault(0, TrUtf8("пустой файл tEDAx"));
  if (at == InNetlist) return Fault(begin, TrUtf8("блок netlist не закончен (нет «end netlist»)"));
  if (at == InOther) return Fault(begin, TrUtf8("блок ") + other + TrUtf8(" не закончен"));
  if (at != Done) return Fault(0, TrUtf8("нет блока «begin netlist v1»"));
  out = b.Take();
  return {};
}

ReadFault ReadPcb(const std::string& text, Netlist& out) {
  if (ReadFault f = CheckNul(text); f) return f;
  Builder b;
  std::string net;  // the net a continued line goes on with ("" when none)
  ReadFault f = EachLine(text, [&](long n, std::string_view line) -> ReadFault {
    std::vector<std::string> w = Words(line, false);
    bool more = false;
    // The continuation mark may stand alone or be stuck to the last word. After "GND R1-2 \" the
    // next line "C1-1" adds its pin to GND, because net is not cleared.
    if (!w.empty() && w.back() == "\\") {
      more = true;
      w.pop_back();
    } else if (!w.empty() && w.back().size() > 1 && w.back().back() == '\\') {
      more = true;
      w.back().pop_back();
    }
    size_t k = 0;
    if (net.empty()) {
      if (w.empty()) return {};
      net = w[0];
      k = 1;
      if (std::string why = Builder::BadName(TrUtf8("имя цепи"), net); !why.empty()) return Fault(n, why);
    }
    for (; k < w.size(); ++k) {
      // Split at the last hyphen, so a reference may contain hyphens: "X-1-3" is pin 3 of "X-1". A
      // hyphen at either end would leave an empty half and is refused.
      const size_t dash = w[k].rfind('-');
      if (dash == std::string::npos || dash == 0 || dash + 1 == w[k].size())
        return Fault(n, Quote(w[k]) + TrUtf8(" не вывод ОБОЗНАЧЕНИЕ-ВЫВОД"));
      if (std::string why = b.Node(net, w[k].substr(0, dash), w[k].substr(dash + 1)); !why.empty())
        return Fault(n, why);
    }
    if (!more) net.clear();
    return {};
  });
  if (f) return f;
  out = b.Take();
  return {};
}

ReadFault ReadNetsText(const std::string& text, Netlist& out) {
  if (ReadFault f = CheckNul(text); f) return f;
  Builder b;
  bool head = false;
  ReadFault f = EachLine(text, [&](long n, std::string_view line) -> ReadFault {
    const std::vector<std::string> raw = Words(line, false);
    if (raw.empty() || raw[0][0] == '#') return {};
    if (!head) {
      if (raw.size() != 2 || raw[0] != "kelmo-nets" || raw[1] != "1")
        return Fault(n, TrUtf8("ожидалось «kelmo-nets 1»"));
      head = true;
      return {};
    }
    // Unescaped after the split into words, so a name with %20 in it stays one word.
    std::vector<std::string> w(raw.size());
    for (size_t k = 0; k < raw.size(); ++k)
      if (!Unescape(raw[k], w[k])) return Fault(n, TrUtf8("испорченная замена %XX в ") + Quote(raw[k]));
    std::string why;
    if (w[0] == "component") {
      if (w.size() != 4) return Fault(n, TrUtf8("нужно «component ОБОЗНАЧЕНИЕ ЗНАЧЕНИЕ МЕСТО»"));
      why = b.SetField(w[1], 0, w[2]);
      if (why.empty()) why = b.SetField(w[1], 1, w[3]);
    } else if (w[0] == "net") {
      // The keyword, the name and pairs of reference and pin always make an even count: a net with
      // 2 pins has 2 + 4 = 6 words.
      if (w.size() < 2 || w.size() % 2 != 0) return Fault(n, TrUtf8("нужно «net ИМЯ ОБОЗНАЧЕНИЕ ВЫВОД ...»"));
      // Builder::Node checks the net's name along with a pin; with no pins the name has to be
      // checked here.
      if (w.size() == 2) why = Builder::BadName(TrUtf8("имя цепи"), w[1]);
      for (size_t k = 2; k + 1 < w.size() && why.empty(); k += 2) why = b.Node(w[1], w[k], w[k + 1]);
    } else {
      return Fault(n, TrUtf8("неизвестная строка ") + Quote(raw[0]));
    }
    return why.empty() ? ReadFault{} : Fault(n, why);
  });
  if (f) return f;
  if (!head) return Fault(0, TrUtf8("пустой файл (нет «kelmo-nets 1»)"));
  out = b.Take();
  return {};
}

ReadFault ReadNetlist(const std::string& text, Netlist& out, Format* format) {
  size_t i = text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
  while (i < text.size() && std::strchr(" \t\r\n", text[i]) != nullptr && text[i] != '\0') ++i;
  const std::string_view rest = std::string_view(text).substr(i);
  Format f = Format::Pcb;
  // The opening parenthesis alone chooses KiCad; whether "export" follows is left to that reader.
  // Text that matches none of the prefixes goes to the PCB reader, so its fault is the one shown
  // for an unknown format.
  if (rest.starts_with("(")) {
    f = Format::KiCad;
  } else if (rest.starts_with("tEDAx")) {
    f = Format::Tedax;
  } else if (rest.starts_with("kelmo-nets")) {
    f = Format::Kelmo;
  }
  // Both out and *format are written after the reader has succeeded, so a caller keeps its old
  // netlist on a fault.
  Netlist got;
  ReadFault fault;
  switch (f) {
    case Format::KiCad: fault = ReadKiCad(text, got); break;
    case Format::Tedax: fault = ReadTedax(text, got); break;
    case Format::Kelmo: fault = ReadNetsText(text, got); break;
    case Format::Pcb: fault = ReadPcb(text, got); break;
  }
  if (fault) return fault;
  out = std::move(got);
  if (format != nullptr) *format = f;
  return {};
}

ReadFault Normalise(Netlist& nl) {
  Builder b;
  for (const Component& c : nl.comps) {
    for (const auto& [field, v] : {std::pair{0, &c.value}, std::pair{1, &c.footprint}})
      if (std::string why = b.SetField(c.ref, field, *v); !why.empty()) return Fault(0, why);
  }
  for (const Net& n : nl.nets) {
    if (std::string why = Builder::BadName(TrUtf8("имя цепи"), n.name); !why.empty()) return Fault(0, why);
    for (const Node& d : n.nodes)
      if (std::string why = b.Node(n.name, d.ref, d.pin); !why.empty()) return Fault(0, why);
  }
  nl = b.Take();
  return {};
}

std::string NetsText(const Netlist& nl) {
  auto esc = [](const std::string& w) {
    // An empty value or footprint still has to be written as a word, since ReadNetsText wants
    // exactly four on a component line.
    if (w.empty()) return std::string("%");
    std::string o;
    for (unsigned char c : w) {
      // Space is escaped because it separates words, and "%" because it starts an escape: "5 V"
      // becomes "5%20V" and "50%" becomes "50%25". Bytes from 0x80 up are written as they are, so
      // UTF-8 names remain readable.
      if (c <= 0x20 || c == 0x7F || c == '%') {
        static const char* hex = "0123456789ABCDEF";
        o += '%';
        o += hex[c >> 4];
        o += hex[c & 15];
      } else {
        o += static_cast<char>(c);
      }
    }
    return o;
  };
  std::string o = "kelmo-nets 1\n";
  for (const Component& c : nl.comps)
    o += "component " + esc(c.ref) + " " + esc(c.value) + " " + esc(c.footprint) + "\n";
  for (const Net& n : nl.nets) {
    o += "net " + esc(n.name);
    for (const Node& d : n.nodes) o += " " + esc(d.ref) + " " + esc(d.pin);
    o += "\n";
  }
  return o;
}

std::string NetsFileName(const std::string& scheme) { return scheme + ".nets"; }

std::string ReadWholeFile(const std::string& path, std::string& out) {
  const WholeFileRead r = ReadWholeRegularFile(path, static_cast<size_t>(kMaxFileBytes), true, out);
  switch (r.result) {
    case WholeFile::Read: return "";
    case WholeFile::NotRegular: return path + TrUtf8(": не обычный файл");
    case WholeFile::TooLarge:
      // The shift turns the byte limit back into MiB: 8 << 20 bytes print as 8.
      return path + TrUtf8(": файл больше ") + std::to_string(kMaxFileBytes >> 20) + TrUtf8(" МиБ");
    case WholeFile::CannotOpen:
    case WholeFile::ReadFailed: break;
  }
  return path + ": " + std::strerror(r.err);
}

ReadFault LoadNets(const std::string& scheme, Netlist& out, bool& found) {
  const std::string path = NetsFileName(scheme);
  found = false;
  struct stat st {};
  // lstat does not follow links, so a dangling link counts as a file that is there and its failure
  // to open is reported. Errors other than a missing path also go on to the read below.
  if (::lstat(path.c_str(), &st) != 0 && (errno == ENOENT || errno == ENOTDIR)) return {};
  // Set before reading, so found is true on a fault as well; callers must test the fault before
  // they use out.
  found = true;
  std::string text;
  if (std::string why = ReadWholeFile(path, text); !why.empty()) return Fault(0, why);
  ReadFault f = ReadNetsText(text, out);
  // ReadNetsText does not know the path, so it is added here; the reason from ReadWholeFile above
  // already has it.
  if (f) f.text = path + ": " + f.text;
  return f;
}

}  // namespace netlist
