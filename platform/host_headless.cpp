// The headless host: no window, a virtual clock that moves only when the program waits, and
// input from a script (see machine.h for its commands). Screenshots on request.
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/machine.h"
#include "platform/runtime.h"

namespace {

constexpr int kTextCharMs = 10;    // typing speed of the "text" command
constexpr int kClickHoldMs = 20;   // default hold of the "click" command
constexpr const char* kDefaultClock = "2026-01-05 12:00:00";

enum class Op { Wait, At, Move, Down, Up, Wheel, Key, Shift, Shot, Quit };

// For Wait and At, a is milliseconds; for Move, a and b are the position; for Down and Up, a is
// the button; for Shift, a is a bit number and b is on or off. A Key holds its scan code or
// character in a, with modifiers and marker bits in b. Only Shot uses s.
struct Cmd {
  Op op;
  int a = 0, b = 0;
  std::string s;
};

Cmd Mk(Op op, int a = 0, int b = 0) {
  Cmd c;
  c.op = op;
  c.a = a;
  c.b = b;
  return c;
}

struct HeadlessState {
  bool init = false;
  int64_t now = 0;           // virtual milliseconds since the host started
  int64_t startLocalMs = 0;  // local wall-clock time at virtual 0
  bool hasScript = false;
  std::vector<Cmd> cmds;
  // Index of the next command to run; it stays on a command that is not due yet.
  size_t pc = 0;
  int64_t base = 0;          // virtual time at which the script started
  int64_t scriptTime = 0;    // the earliest time the next command may run
  bool quitSent = false;
  uint8_t flags = 0;         // shift and lock flags as the script holds them
  HeadlessPresentHook onPresent;  // sees every picture shown (tests)
  long delivered = 0;        // input events of the script fed to the machine
  long dropped = 0;          // of them keys the full keyboard buffer lost
  std::string countPath;     // KELMO_EVENT_COUNT: where that number is written
};

HeadlessState hs;

// Days from 1970-01-01 to the given date. The year is counted from March, so a leap day falls at
// its end and needs no special case. For 2026-01-05, y becomes 2025, era 5, yoe 25, doy 310 and
// doe 9441, which gives 730485 + 9441 - 719468 = 20458.
int64_t DaysFromCivil(int64_t y, unsigned mo, unsigned d) {
  y -= mo <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const auto yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (mo + (mo > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

// On failure localMs keeps its old value, so the caller can fall back to another clock text.
bool ParseClock(const char* text, int64_t& localMs) {
  int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
  if (std::sscanf(text, "%d-%d-%d %d:%d:%d", &y, &mo, &d, &h, &mi, &s) != 6) return false;
  if (mo < 1 || mo > 12 || d < 1 || d > 31 || h < 0 || h > 23 || mi < 0 || mi > 59 || s < 0 ||
      s > 59) {
    return false;
  }
  localMs = (DaysFromCivil(y, static_cast<unsigned>(mo), static_cast<unsigned>(d)) * 86400 +
             h * 3600 + mi * 60 + s) *
            1000;
  return true;
}

void Complain(int line, const std::string& what) {
  std::fprintf(stderr, "kelmo: headless script line %d: %s\n", line, what.c_str());
}

int ButtonBit(const std::string& name) {
  if (name == "left") return 0;
  if (name == "right") return 1;
  if (name == "middle") return 2;
  return -1;
}

// The whole word must be a decimal number; v is written only on success. The limit of a thousand
// million keeps the cast to int exact, and also rejects the values strtol returns on overflow.
bool ParseInt(const std::string& t, int& v) {
  if (t.empty()) return false;
  char* end = nullptr;
  const long x = std::strtol(t.c_str(), &end, 10);
  if (*end != 0 || x < -1000000000L || x > 1000000000L) return false;
  v = static_cast<int>(x);
  return true;
}

// Expands one "key" argument (with shift+/ctrl+/alt+ prefixes) into a key command.
bool ParseKey(std::string name, Cmd& c) {
  int mods = 0;
  for (;;) {
    // The lower-case copy serves only to compare prefixes; name keeps its case because the Shift
    // test below depends on it.
    std::string low;
    for (char ch : name) low += static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    // The size tests leave at least one character for the key itself: "ctrl++" is cut to "+",
    // while a bare "ctrl+" is not cut at all. Prefixes may come in any order.
    if (low.rfind("shift+", 0) == 0 && name.size() > 6) {
      mods |= kKeyShift, name = name.substr(6);
    } else if (low.rfind("ctrl+", 0) == 0 && name.size() > 5) {
      mods |= kKeyCtrl, name = name.substr(5);
    } else if (low.rfind("alt+", 0) == 0 && name.size() > 4) {
      mods |= kKeyAlt, name = name.substr(4);
    } else {
      break;
    }
  }
  uint8_t scan = 0;
  bool ext = false;
  if (!KeyNameToScan(name, scan, ext)) return false;
  // An upper-case letter or a shifted symbol named directly types as with Shift.
  if (name.size() == 1) {
    const auto ch = static_cast<unsigned char>(name[0]);
    if (std::isupper(ch) || std::strchr("!@#$%^&*()_+{}:\"~|<>?", ch) != nullptr) mods |= kKeyShift;
  }
  c.op = Op::Key;
  c.a = scan;
  // Bit 0x100 marks an extended key, above the modifier bits that Execute takes out with a mask of
  // 7.
  c.b = mods | (ext ? 0x100 : 0);
  return true;
}

// Turns the script into a flat list of commands. A line that cannot be read is reported by its
// number and skipped, and the rest still runs.
std::vector<Cmd> Parse(const std::string& text) {
  std::vector<Cmd> out;
  std::istringstream in(text);
  std::string line;
  int n = 0;
  while (std::getline(in, line)) {
    ++n;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // "text" keeps the rest of its line as it is, '#' included.
    size_t p = line.find_first_not_of(" \t");
    if (p == std::string::npos) continue;
    if (line.compare(p, 5, "text ") == 0 || line.compare(p, 5, "text\t") == 0) {
      // Just one separator is dropped after "text"; further blanks are typed.
      const std::string rest = line.substr(p + 5);
      const std::string cp = Cp866(rest);
      // After conversion one byte is one key. "text ab" becomes key a, wait 10, key b, wait 10, so
      // the next command comes 20 ms after the a.
      for (char ch : cp) {
        Cmd c = Mk(Op::Key);
        c.a = static_cast<uint8_t>(ch);
        c.b = 0x200;  // a typed character
        out.push_back(c);
        out.push_back(Mk(Op::Wait, kTextCharMs));
      }
      continue;
    }
    // Elsewhere a '#' starts a comment even inside a word, so a key or file name given here cannot
    // contain one.
    const size_t hash = line.find('#');
    if (hash != std::string::npos) line.erase(hash);
    std::istringstream ls(line);
    std::vector<std::string> w;
    for (std::string t; ls >> t;) w.push_back(t);
    if (w.empty()) continue;
    const std::string& op = w[0];
    int x = 0, y = 0;
    if ((op == "wait" || op == "at") && w.size() == 2 && ParseInt(w[1], x) && x >= 0) {
      out.push_back(Mk(op == "wait" ? Op::Wait : Op::At, x));
    } else if (op == "move" && w.size() == 3 && ParseInt(w[1], x) && ParseInt(w[2], y)) {
      out.push_back(Mk(Op::Move, x, y));
    } else if ((op == "down" || op == "up") && w.size() == 2 && ButtonBit(w[1]) >= 0) {
      out.push_back(Mk(op == "down" ? Op::Down : Op::Up, ButtonBit(w[1])));
    } else if (op == "click" && (w.size() == 2 || w.size() == 3) && ButtonBit(w[1]) >= 0 &&
               (w.size() == 2 || (ParseInt(w[2], x) && x >= 0))) {
      const int hold = w.size() == 3 ? x : kClickHoldMs;
      // A click becomes three commands, and its hold moves the script's time on: whatever follows
      // "click left 50" runs 50 ms after the press at the earliest.
      out.push_back(Mk(Op::Down, ButtonBit(w[1])));
      out.push_back(Mk(Op::Wait, hold));
      out.push_back(Mk(Op::Up, ButtonBit(w[1])));
    } else if (op == "wheel" && (w.size() == 2 || w.size() == 3) && (w[1] == "up" || w[1] == "down") &&
               (w.size() == 2 || (ParseInt(w[2], x) && x >= 1 && x <= 127))) {
      const int steps = w.size() == 3 ? x : 1;
      out.push_back(Mk(Op::Wheel, w[1] == "up" ? -steps : steps));
    } else if (op == "key" && w.size() == 2) {
      Cmd c = Mk(Op::Key);
      if (ParseKey(w[1], c)) {
        out.push_back(c);
      } else {
        Complain(n, "unknown key " + w[1]);
      }
    } else if ((op == "hold" || op == "lock") && w.size() == 3 && (w[2] == "on" || w[2] == "off")) {
      // The bit numbers follow the layout of the shift flags, since Execute shifts 1 by them:
      // "lock caps on" gives bit 6, flag 0x40.
      int bit = -1;
      if (op == "hold") {
        bit = w[1] == "rshift" ? 0 : w[1] == "lshift" ? 1 : w[1] == "ctrl" ? 2 : w[1] == "alt" ? 3 : -1;
      } else {
        bit = w[1] == "scroll" ? 4 : w[1] == "num" ? 5 : w[1] == "caps" ? 6 : -1;
      }
      if (bit < 0) {
        Complain(n, "unknown " + op + " " + w[1]);
      } else {
        out.push_back(Mk(Op::Shift, bit, w[2] == "on" ? 1 : 0));
      }
    } else if (op == "shot" && w.size() == 2) {
      Cmd c = Mk(Op::Shot);
      c.s = w[1];
      out.push_back(c);
    } else if (op == "quit" && w.size() == 1) {
      out.push_back(Mk(Op::Quit));
    } else {
      Complain(n, "cannot read \"" + line + "\"");
    }
  }
  return out;
}

void Init() {
  // The entry points call this on first use, so the environment is read once, until HeadlessReset
  // clears the mark.
  if (hs.init) return;
  hs.init = true;
  const char* clock = std::getenv("KELMO_CLOCK");
  if (clock == nullptr || !ParseClock(clock, hs.startLocalMs)) {
    if (clock != nullptr) std::fprintf(stderr, "kelmo: KELMO_CLOCK \"%s\" not understood\n", clock);
    ParseClock(kDefaultClock, hs.startLocalMs);
  }
  const char* path = std::getenv("KELMO_SCRIPT");
  if (path != nullptr && *path != 0) {
    std::ifstream f(path, std::ios::binary);
    std::ostringstream text;
    if (f) {
      text << f.rdbuf();
    } else {
      std::fprintf(stderr, "kelmo: cannot read the script %s\n", path);
    }
    hs.cmds = Parse(text.str());
    // Set even when the file could not be read: the empty script then ends at the first pump and
    // quits the program, instead of leaving it waiting for input.
    hs.hasScript = true;
  }
  if (const char* count = std::getenv("KELMO_EVENT_COUNT"); count != nullptr) hs.countPath = count;
}

// KELMO_EVENT_COUNT: the number of input events delivered so far and of the keys among them that
// the full keyboard buffer lost, written over the file's text.
void WriteEventCount() {
  if (hs.countPath.empty()) return;
  // Opening with "w" replaces the earlier numbers, so repeated calls leave the latest totals.
  if (std::FILE* f = std::fopen(hs.countPath.c_str(), "w")) {
    std::fprintf(f, "%ld %ld\n", hs.delivered, hs.dropped);
    std::fclose(f);
  }
}

void Execute(const Cmd& c) {
  switch (c.op) {
    case Op::Move: FeedPointer(c.a, c.b), ++hs.delivered; break;
    case Op::Down: FeedButton(c.a, true), ++hs.delivered; break;
    case Op::Up: FeedButton(c.a, false), ++hs.delivered; break;
    case Op::Wheel: FeedWheel(c.a), ++hs.delivered; break;
    case Op::Key:
      if ((c.b & 0x200) != 0) {
        const auto ch = static_cast<uint8_t>(c.a);
        // The scan code goes in the high byte and the character in the low one: scan 0x1E with 'a'
        // (0x61) makes 0x1E61.
        uint16_t w = static_cast<uint16_t>(KeyScanForChar(ch) << 8 | ch);
        if (ch == '\n') w = 0x1C0D;
        ++hs.delivered;
        if (!FeedKey(w)) ++hs.dropped;
      } else {
        // The key's own modifiers are joined with those held by "hold", so "hold ctrl on" before
        // "key c" acts like "key ctrl+c". Either Shift flag counts as Shift.
        const int mods = c.b & 7;
        const uint16_t w = BiosKeyWord(static_cast<uint8_t>(c.a), (c.b & 0x100) != 0,
                                       mods | ((hs.flags & 3) ? kKeyShift : 0) |
                                           ((hs.flags & 4) ? kKeyCtrl : 0) |
                                           ((hs.flags & 8) ? kKeyAlt : 0),
                                       (hs.flags & 0x20) != 0, (hs.flags & 0x40) != 0);
        ++hs.delivered;
        // A zero word is not fed and does not count as dropped, though the event was counted as
        // delivered.
        if (w != 0 && !FeedKey(w)) ++hs.dropped;
      }
      break;
    case Op::Shift:
      if (c.b != 0) {
        hs.flags = static_cast<uint8_t>(hs.flags | (1u << c.a));
      } else {
        hs.flags = static_cast<uint8_t>(hs.flags & ~(1u << c.a));
      }
      // The machine gets the complete flag byte, not just the changed bit.
      FeedShift(hs.flags);
      ++hs.delivered;
      break;
    case Op::Shot:
      VideoPresentNow();
      if (!WriteScreenshot(c.s)) std::fprintf(stderr, "kelmo: cannot write %s\n", c.s.c_str());
      break;
    case Op::Quit:
      // This stops the loop in RunDue, so commands after a quit do not run, and keeps the end of
      // the script from feeding a second one.
      hs.quitSent = true;
      WriteEventCount();
      FeedQuit();
      break;
    case Op::Wait:
    case Op::At: break;
  }
}

// Runs the commands whose time has come. With "wait 30", "key a", "at 100", "key b" from time 0, a
// pump to 20 raises scriptTime to 30 and stops at the first key; a pump to 40 runs it, raises
// scriptTime to 100 and stops again.
void RunDue() {
  while (hs.pc < hs.cmds.size() && !hs.quitSent) {
    const Cmd& c = hs.cmds[hs.pc];
    if (c.op == Op::Wait) {
      // Waits add to the script's own time, not to the clock, so a late pump does not delay later
      // commands.
      hs.scriptTime += c.a;
    } else if (c.op == Op::At) {
      // "at" counts from the script's start and can only move the time forward; a moment already
      // passed changes nothing.
      if (hs.base + c.a > hs.scriptTime) hs.scriptTime = hs.base + c.a;
    } else {
      // Returning without advancing pc makes the next pump try this command again, while waits
      // already passed are not added twice.
      if (hs.scriptTime > hs.now) return;
      Execute(c);
    }
    ++hs.pc;
  }
  // A script that runs out quits by itself, but only after a trailing wait has elapsed. Without a
  // script the host feeds no quit.
  if (hs.hasScript && !hs.quitSent && hs.pc >= hs.cmds.size() && hs.scriptTime <= hs.now) {
    hs.quitSent = true;
    WriteEventCount();
    FeedQuit();
  }
}

bool HOpen(int, int, const char*) {
  Init();
  return true;
}
void HClose() { WriteEventCount(); }
void HSetTitle(const char*) {}
void HPresent(const uint8_t* fb, int w, int h, const uint32_t* rgb) {
  if (hs.onPresent) hs.onPresent(fb, w, h, rgb);
}
void HPump(int waitMs) {
  Init();
  // Time moves by at least 1 ms, even for a wait of zero, so a loop that polls without waiting
  // still reaches the next command.
  hs.now += waitMs > 1 ? waitMs : 1;
  RunDue();
}
int64_t HLocalMs() {
  Init();
  return hs.startLocalMs + hs.now;
}

}  // namespace

const Host kHeadlessHost = {"headless", HOpen, HClose, HSetTitle, HPresent, HPump, HLocalMs};

// Puts back the initial state but keeps the present hook. The next use runs Init again, which
// rereads the clock and script settings.
void HeadlessReset() {
  HeadlessPresentHook keep = std::move(hs.onPresent);
  hs = HeadlessState{};
  hs.onPresent = std::move(keep);
}

void HeadlessOnPresent(HeadlessPresentHook hook) { hs.onPresent = std::move(hook); }

void HeadlessSetScript(const std::string& text) {
  // Must come first: a later first Init could replace these commands with those of KELMO_SCRIPT.
  Init();
  hs.cmds = Parse(text);
  // Withdraws a quit that the previous script may have fed, so that it does not end the new one.
  MachineCancelQuit();
  hs.pc = 0;
  hs.hasScript = true;
  hs.quitSent = false;
  // The new script counts from the present moment: set at 500, its "at 100" falls at 600. Held
  // flags and event counts carry over.
  hs.base = hs.scriptTime = hs.now;
}

int64_t HeadlessNowMs() {
  Init();
  return hs.now;
}
