// A long random session of the real program on the headless host: pointer moves and clicks of
// both buttons anywhere, drags, rubber bands, Shift moves, every command key and others, comment
// entries with random text, zoom and scroll far in and out, saves and now and then a print. Never
// Esc, and never the pointer over Exit. The program checks the model's invariants after every
// cycle (KELMO_CHECK_INVARIANTS); the test watches its memory while it runs, and at the end the
// program must have ended normally with a saved scheme that loads and holds the invariants.
//
// The script comes from a seeded generator, and the headless host's virtual clock makes the run
// deterministic. KELMO_SESSION_EVENTS sets the number of input events (default 5000),
// KELMO_SESSION_SEED the seed.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "board/board.h"
#include "tests/shell/shell_test_util.h"

using namespace shelltest;

namespace {

// Whether the cursor box (17 x 17 from the hot spot) would come within `margin` of the area.
bool Near(Area a, int x, int y, int margin) {
  const ScreenBox b = Box(a);
  return x >= b.x1 - 16 - margin && y >= b.y1 - 16 - margin && y <= b.y2 + margin;
}
// The pointer never goes where the cursor box would touch Exit.
bool NearExit(int x, int y) { return Near(kAreaExit, x, y, 6); }
// Buttons are not pressed over Print: prints come only as events of their own.
bool NearPrint(int x, int y) { return Near(kAreaPrint, x, y, 4); }

struct Generator {
  std::mt19937 rng;
  std::ostringstream out;             // the segment being written
  std::vector<std::string> segments;  // finished ones
  bool prints = true;
  long events = 0;  // input events: moves, presses, releases, keys, typed characters, Shift
  long printed = 0, entries = 0, saves = 0;
  long vtime = 0;  // virtual milliseconds of the script

  explicit Generator(uint32_t seed) : rng(seed) {}
  int Uni(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); }
  bool Chance(double p) { return std::bernoulli_distribution(p)(rng); }

  void Wait(int ms) {
    out << "wait " << ms << "\n";
    vtime += ms;
  }
  void Move(int x, int y) {
    out << "move " << x << " " << y << "\n";
    ++events;
  }
  // A pointer position: in the work area, on the button column, on the bottom rows, or anywhere.
  void Pos(int& x, int& y, bool forPress) {
    for (;;) {
      const int where = Uni(0, 9);
      if (where < 5) {
        x = Uni(x1work, kWorkX2), y = Uni(y1work, kWorkY2);
      } else if (where < 7) {
        x = Uni(880, kMaxX), y = Uni(0, kMaxY);
      } else if (where < 8) {
        x = Uni(0, 320), y = Uni(660, kMaxY);
      } else {
        x = Uni(0, kMaxX), y = Uni(0, kMaxY);
      }
      if (!NearExit(x, y) && !(forPress && NearPrint(x, y))) return;
    }
  }
  void MoveSomewhere(bool forPress) {
    int x, y;
    Pos(x, y, forPress);
    Move(x, y);
  }
  const char* Button() { return Chance(0.55) ? "left" : "right"; }
  void Click(const char* b, int lo = 10, int hi = 120) {
    const int hold = Uni(lo, hi);
    out << "click " << b << " " << hold << "\n";
    events += 2;
    vtime += hold;
  }
  void Key(const std::string& name) {
    out << "key " << name << "\n";
    ++events;
  }
  void Text(const std::string& utf8, long chars) {
    out << "text " << utf8 << "\n";
    events += chars;
    vtime += 10 * chars;
  }

  std::string RandomText(long& chars) {
    static const std::vector<std::string> pool = {"a", "Z", "7", " ", "-", "#", ".", "(", "R",
                                                  "k", "Ж", "ы", "Ё", "№", "щ", "Ъ", "р", "D"};
    chars = Uni(1, 50);
    std::string s;
    for (long i = 0; i < chars; ++i)
      s += pool[static_cast<size_t>(Uni(0, static_cast<int>(pool.size()) - 1))];
    return s;
  }

  void Event() {
    const int r = Uni(0, 999);
    if (r < 250) {  // a move
      MoveSomewhere(false);
    } else if (r < 400) {  // a click of either button
      MoveSomewhere(true);
      Wait(Uni(0, 60));
      Click(Button());
    } else if (r < 470) {  // a drag (pad drag) or a rubber band
      const char* b = Button();
      MoveSomewhere(true);
      out << "down " << b << "\n";
      ++events;
      for (int k = Uni(1, 4); k > 0; --k) {  // a held button acts where the pointer goes
        Wait(Uni(10, 80));
        MoveSomewhere(true);
      }
      Wait(Uni(10, 80));
      out << "up " << b << "\n";
      ++events;
    } else if (r < 500) {  // a Shift move of the group
      out << "hold " << (Chance(0.5) ? "lshift" : "rshift") << " on\n";
      ++events;
      for (int k = Uni(1, 5); k > 0; --k) {
        Wait(Uni(20, 100));
        x_ = std::clamp(x_ + Uni(-60, 60), 41, 872);
        y_ = std::clamp(y_ + Uni(-60, 60), 41, 616);
        Move(x_, y_);
      }
      Wait(Uni(20, 100));
      out << "hold lshift off\nhold rshift off\n";
      events += 2;
    } else if (r < 800) {  // a key: the command keys, Enter, others (never Esc)
      static const std::vector<std::string> commands = {
          "p", "1", "2", "3", "4", "5", "6", "7", "8", "Space", "l", "d", "r", "m", "s", "Del"};
      static const std::vector<std::string> others = {
          "Enter", "Backspace", "Tab",  "Left", "Right", "Up",  "Down",   "Home",
          "End",   "PgUp",      "PgDn", "Ins",  "F1",    "F10", "KP5",    "a",
          "z",     "S",         "P",    "0",    "9",     "/",   "KPEnter"};
      const int k = Uni(0, 99);
      if (k < 70) {
        const std::string& c =
            commands[static_cast<size_t>(Uni(0, static_cast<int>(commands.size()) - 1))];
        if (c == "s") ++saves;
        Key(c);
      } else if (k < 82) {
        Key("Enter");
      } else {
        Key(others[static_cast<size_t>(Uni(0, static_cast<int>(others.size()) - 1))]);
      }
    } else if (r < 830) {  // a comment entry on a detail button
      Move(Uni(913, 1022), Uni(294, 633));
      Wait(Uni(30, 80));
      Click("right");
      Wait(Uni(30, 80));
      long chars = 0;
      const std::string text = RandomText(chars);  // sets chars before Text counts them
      Text(text, chars);
      if (Chance(0.85)) Key("Enter");
      ++entries;
    } else if (r < 880) {  // zoom in or out several steps
      const char* b = Button();
      Move(Uni(913, 1013), Uni(140, 160));
      for (int k = Uni(1, 9); k > 0; --k) {
        Wait(Uni(20, 80));
        Click(b);
      }
    } else if (r < 930) {  // scroll: a few clicks or a long press on a scroll bar
      const int bar = Uni(0, 3);
      int x = 0, y = 0;
      if (bar == 0) x = Uni(11, 31), y = Uni(40, 617);
      if (bar == 1) x = Uni(882, 895), y = Uni(80, 617);
      if (bar == 2) x = Uni(40, 873), y = Uni(11, 31);
      if (bar == 3) x = Uni(40, 873), y = Uni(626, 646);
      Move(x, y);
      const char* b = Button();
      for (int k = Uni(1, 10); k > 0; --k) {
        Wait(Uni(10, 60));
        Click(b, 20, 600);
      }
    } else if (r < 960) {  // the grid, detail filling, the detail list, mirror, kinds, sides
      static const Area column[] = {kAreaSave,     kAreaDetFill,     kAreaGridCoarse,
                                    kAreaGridFine, kAreaDetListBack, kAreaDetListForward};
      if (Chance(0.5)) {
        const ScreenBox b = Box(column[Uni(0, 5)]);
        Move(Uni(b.x1, b.x2), Centre(b).y);
      } else {  // the two rows of kind and side buttons
        const ScreenBox top = Box(kAreaKindRound), bottom = Box(kAreaKindSquare);
        Move(Uni(top.x1, Box(kAreaKindRoundLarge).x2),
             Chance(0.5) ? Uni(top.y1, top.y2) : Uni(bottom.y1, bottom.y2));
      }
      Wait(Uni(20, 60));
      Click(Button());
    } else if (r < 961 && prints && Chance(0.2)) {  // now and then a print
      Print();
    } else {
      Wait(Uni(100, 2000));  // a pause
    }
    Wait(Uni(0, 80));
  }

  // Ends any modal loop that may be running (the comment entry with Enter, a drag or a rubber
  // band with the buttons up in the work area, a group move with Shift up), then saves.
  void SettleAndSave() {
    out << "hold lshift off\nhold rshift off\nup left\nup right\n";
    events += 4;
    Key("Enter");
    Wait(200);
    Move(400, 300);
    Wait(300);
    Key("s");
    ++saves;
    Wait(1000);
  }
  void EndSegment() {
    out << "quit\n";
    segments.push_back(out.str());
    out.str("");
    out << "wait 500\n";
  }
  // A print ends a segment (the scheme is saved first, and the next segment starts from the
  // saved files), so that every segment's end checks the files. A board that has grown too
  // large to print is refused with a message and the program goes on.
  void Print() {
    SettleAndSave();
    Move(950, 120);
    Wait(50);
    Click("left");
    Wait(2000);
    ++printed;
    EndSegment();
  }
  void Finish() {
    SettleAndSave();
    EndSegment();
  }

  int x_ = 400, y_ = 300;
};

long RssKb(pid_t pid) {
  const std::string s = ReadFile("/proc/" + std::to_string(pid) + "/status");
  const size_t at = s.find("VmRSS:");
  return at == std::string::npos ? -1 : std::atol(s.c_str() + at + 6);
}

// Loads the scheme `name` in `dir` with the board's loader; "" when it loads and holds the
// invariants.
std::string LoadSaved(const fs::path& dir, const std::string& name) {
  const InDir in(dir);
  bd = BoardState{};
  SetName(name);
  const LoadedScheme got = LoadScheme(name);
  if (!got.found) return "no pad file";
  if (got.fault)
    return "the saved scheme does not load: code " + std::to_string(got.fault.code) + " " +
           Utf8(got.fault.text);
  if (got.oldDetLayout) return "the detail file is not in the current layout";
  static_cast<Scheme&>(bd) = got.scheme;
  std::string why;
  return ModelInvariantsHold(&why) ? "" : "saved scheme broken: " + Utf8(why);
}

TEST(RandomSession, ThousandsOfRandomEventsKeepTheModelWholeAndTheMemoryFlat) {
  ASSERT_TRUE(fs::exists(KelmoBinary()));
  const char* ev = std::getenv("KELMO_SESSION_EVENTS");
  const char* sd = std::getenv("KELMO_SESSION_SEED");
  const char* pr = std::getenv("KELMO_SESSION_PRINTS");
  const long want = ev != nullptr ? std::max(1L, std::atol(ev)) : 5000;
  const uint32_t seed = sd != nullptr ? static_cast<uint32_t>(std::atol(sd)) : 1122;
  Generator g(seed);
  g.prints = pr == nullptr || std::string(pr) != "0";
  g.out << "wait 500\n";
  if (g.prints) g.Print();  // the example as it is: a board that prints
  while (g.events < want) g.Event();
  g.Finish();

  const fs::path dir = ScratchDir("session");
  CopyDemo(dir);
  std::string asan = std::getenv("ASAN_OPTIONS") != nullptr ? std::getenv("ASAN_OPTIONS") : "";
  asan += std::string(asan.empty() ? "" : ":") + "quarantine_size_mb=16";  // a flat heap under ASan
  const auto start = std::chrono::steady_clock::now();
  const auto limit = std::chrono::seconds(300 + want / 20);
  int tooLarge = 0;
  long rssFirst = -1, rssEarly = 0, rssLate = 0;
  size_t samples = 0;
  long delivered = 0, dropped = 0;  // input events the host fed to the program, keys lost of them
  for (size_t seg = 0; seg < g.segments.size(); ++seg) {
    SCOPED_TRACE("segment " + std::to_string(seg));
    fs::remove(dir / "lp.prn");
    // Each segment's script stays in the scratch directory, which a failure keeps.
    const fs::path script = dir / ("script-" + std::to_string(seg) + ".txt");
    WriteFile(script, g.segments[seg]);
    const pid_t pid = Spawn(dir, KelmoBinary(), {"demo"},
                            {{"KELMO_HOST", "headless"},
                             {"KELMO_SCRIPT", script.string()},
                             {"KELMO_CHECK_INVARIANTS", "1"},
                             {"KELMO_EVENT_COUNT", (dir / "events.txt").string()},
                             {"ASAN_OPTIONS", asan},
                             {"DISPLAY", ""},
                             {"WAYLAND_DISPLAY", ""}},
                            dir / "stdout.txt");
    ASSERT_NE(pid, 0);
    // Resident memory, sampled while it runs.
    std::vector<long> rss;
    int status = 0;
    for (;;) {
      const pid_t w = ::waitpid(pid, &status, WNOHANG);
      if (w == pid) break;
      if (std::chrono::steady_clock::now() - start > limit) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
        FAIL() << "the session did not end in time";
      }
      if (const long kb = RssKb(pid); kb > 0) rss.push_back(kb);
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    const std::string out = ReadFile(dir / "stdout.txt");
    ASSERT_TRUE(WIFEXITED(status)) << "killed by signal " << WTERMSIG(status) << "\n" << out;
    const int code = WEXITSTATUS(status);
    EXPECT_EQ(code, 0) << out;
    EXPECT_NE(out.find("Quarlin: Shutdown. Message: Your program correct halted"),
              std::string::npos)
        << out;
    ASSERT_EQ(LoadSaved(dir, "demo"), "");
    {
      std::istringstream counts(ReadFile(dir / "events.txt"));
      long d = -1, k = 0;
      counts >> d >> k;
      ASSERT_GE(d, 0) << "no count of the input events delivered";
      delivered += d;
      dropped += k;
    }
    fs::remove(dir / "events.txt");

    // Memory: after the first fifth of a run the resident size stays where it was.
    if (rss.size() >= 10) {
      const auto warm = rss.begin() + static_cast<long>(rss.size() / 5);
      const auto half = warm + (rss.end() - warm) / 2;
      const long early = *std::max_element(warm, half), late = *std::max_element(half, rss.end());
      EXPECT_LE(late, early + 8 * 1024)
          << "resident memory grew from " << early << " kB to " << late << " kB";
      if (rssFirst < 0) rssFirst = *warm;
      rssEarly = std::max(rssEarly, early);
      rssLate = std::max(rssLate, late);
      samples += rss.size();
    }
  }
  const double secs =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  ASSERT_EQ(LoadSaved(dir, "demo"), "");
  // Every input event of the scripts reached the program: none skipped, none left undelivered.
  // (Keys typed faster than the program reads them may overflow the keyboard buffer, as on the
  // machine it was written for: counted, not an error.)
  EXPECT_EQ(delivered, g.events);
  // Prints refused because the board had grown beyond what a print job can hold.
  const std::string log = ReadFile(dir / "Quarlin.log");
  for (size_t at = log.find("Печать невозможна"); at != std::string::npos;
       at = log.find("Печать невозможна", at + 1))
    ++tooLarge;
  std::printf(
      "session: %ld input events (seed %u, %ld delivered, %ld keys lost to a full buffer) in "
      "%zu runs, %ld s of virtual time, %.1f s real; "
      "%ld comment entries, %ld prints (%d of a board too large to print), %ld saves; "
      "saved scheme: %d pads, %d tracks, %d details\n",
      g.events, seed, delivered, dropped, g.segments.size(), g.vtime / 1000, secs, g.entries, g.printed, tooLarge,
      g.saves, PinCount(), LineCount(), DetCount());
  if (samples > 0)
    std::printf(
        "resident memory: %ld kB after warm-up, %ld kB max in the first halves, %ld kB max "
        "in the second halves (%zu samples)\n",
        rssFirst, rssEarly, rssLate, samples);
  if (!HasFailure()) fs::remove_all(dir);
}

}  // namespace
