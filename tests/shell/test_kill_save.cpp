// The real program killed (SIGKILL) at random moments while it saves a scheme near the capacity
// of its arrays over and over: after every kill each of the three files must be whole and load,
// and it holds either the scheme of the last save that went through or that of the save under
// way. Every save of the session differs in all three files: a new pad, a new track to it and a
// new comment of detail 0 ("v" and the step number) before each press of "s". After each kill the
// start-up's repair of a cut save runs (as the next start of the editor would), and then the files
// must all come from the same save: a mixed set fails the test. The rounds in which the kill left
// a mixed set before the repair are counted and shown. In every round a second editor is started
// on the same scheme while the first one holds it (and saves on): the second must refuse, naming
// the first, and open nothing (its start-up repair would otherwise cut into the first's saves).
//
// KELMO_KILL_ROUNDS sets the number of kills (default 40).
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "board/board.h"
#include "tests/shell/shell_test_util.h"

using namespace shelltest;

namespace {

constexpr int kBasePads = 1000, kBaseTracks = 800, kBaseDets = 190;
constexpr int kMaxStep = 150;  // steps after which the scheme starts again from its base

// Pad 0 at the origin fixes the opening view at (0, 0); the other base pads lie below the view,
// so that the new pads of the steps have the view to themselves.
void WriteBase(const fs::path& base) {
  constexpr PadKind kKinds[] = {kPadRound,  kPadPoint0,     kPadSquare,
                                kPadPoint1, kPadRoundLarge, kPadSquareLarge};
  constexpr TrackCode kCodes[] = {kTrackSide0, kTrackSide1, kTrackNeutral};
  std::vector<Pad> pads{{0, 0, kPadRound}};
  for (int i = 1; i < kBasePads; ++i)
    pads.push_back(
        {2.5f * static_cast<float>(i % 40), 70 + 2.5f * static_cast<float>(i / 40), kKinds[i % 6]});
  std::vector<Track> tracks;
  for (int i = 0; i < kBaseTracks; ++i)
    tracks.push_back({static_cast<uint16_t>(1 + i), static_cast<uint16_t>(2 + i), kCodes[i % 3]});
  std::vector<Detail> dets{{{1, 2, 3}, "v0"}};
  for (int k = 1; k < kBaseDets; ++k)
    dets.push_back({{static_cast<uint16_t>(2 * k + 1), static_cast<uint16_t>(2 * k + 2)},
                    "D" + std::to_string(k)});
  WriteScheme(base, pads, tracks, dets);
}

// Step g (from 1) puts its pad on grid point g - 1 of a 5 mm raster in the view.
std::string Step(int g) {
  const int col = (g - 1) % 15, row = (g - 1) / 15;
  const int x = x1work + 10 * (5 + 5 * col), y = y1work + 10 * (5 + 5 * row);
  const Pt det0 = DetButton(0);
  return "move " + std::to_string(x) + " " + std::to_string(y) +
         "\nwait 100\nkey p\nwait 150\nkey l\nwait 150\n"
         "move " +
         std::to_string(det0.x) + " " + std::to_string(det0.y) +
         "\nwait 100\nclick right 50\nwait 150\ntext v" + std::to_string(g) +
         "\nwait 50\nkey Enter\nwait 150\nkey s\nwait 150\n";
}

struct Judged {
  std::string fault;                      // "" when the three files are whole and load
  int pads = -1, tracks = -1, step = -1;  // the step each file comes from
};

// Whole: a whole number of records with the end record last and only there.
template <class IsEnd>
std::string Whole(const std::string& bytes, size_t rec, IsEnd isEnd, const char* name) {
  if (bytes.empty() || bytes.size() % rec != 0)
    return std::string(name) + " is cut: " + std::to_string(bytes.size()) + " bytes";
  const size_t n = bytes.size() / rec;
  for (size_t i = 0; i < n; ++i)
    if (isEnd(bytes.data() + i * rec) != (i + 1 == n))
      return std::string(name) + ": end record misplaced at " + std::to_string(i);
  return "";
}

Judged Judge(const fs::path& dir) {
  Judged j;
  const std::string pin = ReadFile(dir / "k.pin"), lin = ReadFile(dir / "k.lin"),
                    det = ReadFile(dir / "k.det");
  j.fault = Whole(
                pin, 9, [](const char* r) { return r[8] == 0; }, "k.pin") +
            Whole(
                lin, 5, [](const char* r) { return r[4] == 0; }, "k.lin") +
            Whole(
                det, 125, [](const char* r) { return r[0] == '\xFF' && r[1] == '\xFF'; }, "k.det");
  if (!j.fault.empty()) return j;
  // And the editor's own loader takes them.
  bd = BoardState{};
  const InDir in(dir);
  SetName("k");
  const LoadedScheme got = LoadScheme("k");
  if (!got.found) return {"k.pin does not open"};
  if (got.fault) return {"the files do not load: code " + std::to_string(got.fault.code)};
  if (got.oldDetLayout) return {"k.det is not read in the current layout"};
  static_cast<Scheme&>(bd) = got.scheme;
  std::string why;
  if (!ModelInvariantsHold(&why)) return {"loaded model broken: " + Utf8(why)};
  j.pads = PinCount() - kBasePads;
  j.tracks = LineCount() - kBaseTracks;
  const std::string rem = bd.det[0].rem.str();
  if (DetCount() != kBaseDets || rem.size() < 2 || rem[0] != 'v') return {"detail 0 is " + rem};
  j.step = std::atoi(rem.c_str() + 1);
  return j;
}

TEST(KillSave, FilesStayWholeWhenTheProgramIsKilledWhileSaving) {
  ASSERT_TRUE(fs::exists(KelmoBinary()));
  const char* env = std::getenv("KELMO_KILL_ROUNDS");
  const int rounds = env != nullptr ? std::max(1, std::atoi(env)) : 40;
  const fs::path dir = ScratchDir("killsave");
  std::mt19937 rng(20261222);
  std::uniform_int_distribution<int> delayMs(15, 400);

  int step = 0, mixed = 0, mixedBefore = 0, killedInSave = 0, saves = 0, resets = 0, finished = 0;
  int finishedByRepair = 0, refused = 0;
  WriteBase(dir / "k");
  WriteFile(dir / "second.txt", "quit\n");
  for (int r = 0; r < rounds; ++r) {
    SCOPED_TRACE("round " + std::to_string(r));
    if (step >= kMaxStep) {
      WriteBase(dir / "k");
      step = 0;
      ++resets;
    }
    std::string script = "wait 300\n";
    for (int g = step + 1; g <= std::min(step + 40, kMaxStep); ++g) script += Step(g);
    script += "quit\n";
    WriteFile(dir / "script.txt", script);
    fs::remove(dir / "Quarlin.log");
    const pid_t pid = Spawn(dir, KelmoBinary(), {"k"},
                            {{"KELMO_HOST", "headless"},
                             {"KELMO_SCRIPT", (dir / "script.txt").string()},
                             {"DISPLAY", ""},
                             {"WAYLAND_DISPLAY", ""}},
                            dir / "stdout.txt");
    ASSERT_NE(pid, 0);
    // The second editor, once the first holds the scheme.
    const std::string holder = "kelmo, pid " + std::to_string(static_cast<long>(pid)) + ",";
    for (int t = 0; t < 5000 && ReadFile(dir / "k.lock").rfind(holder, 0) != 0; ++t)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    int status = 0;
    bool reaped = false;
    if (ReadFile(dir / "k.lock").rfind(holder, 0) == 0) {
      const pid_t second = Spawn(dir, KelmoBinary(), {"k"},
                                 {{"KELMO_HOST", "headless"},
                                  {"KELMO_SCRIPT", (dir / "second.txt").string()},
                                  {"DISPLAY", ""},
                                  {"WAYLAND_DISPLAY", ""}},
                                 dir / "stdout2.txt");
      ASSERT_NE(second, 0);
      bool timedOut = false;
      const int code = WaitExit(second, 60, &timedOut);
      ASSERT_FALSE(timedOut);
      reaped = ::waitpid(pid, &status, WNOHANG) == pid;
      if (!reaped) {  // the first held the scheme all along
        ++refused;
        const std::string out = ReadFile(dir / "stdout2.txt");
        EXPECT_EQ(code, rtAccessDenied) << out;
        EXPECT_NE(out.find("уже открыта другой программой (" + holder), std::string::npos) << out;
      }
    } else {
      ADD_FAILURE() << "the editor did not take its lock: " << ReadFile(dir / "k.lock");
    }
    if (!reaped) {
      // Until the kill, the start-up repair of a program that could not take the lock runs over
      // and over: it must leave every save in progress alone.
      const auto killAt = std::chrono::steady_clock::now() + std::chrono::milliseconds(delayMs(rng));
      while (std::chrono::steady_clock::now() < killAt) {
        const InDir in(dir);
        const SaveRepair busy = RepairInterruptedSave("k");
        ASSERT_FALSE(busy.fault) << busy.fault.code;
        if (::waitpid(pid, &status, WNOHANG) == pid) {
          reaped = true;
          break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(3));
      }
    }
    if (!reaped) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
    }
    if (WIFEXITED(status)) {
      ++finished;  // the script ran out before the kill
      EXPECT_EQ(WEXITSTATUS(status), 0) << ReadFile(dir / "stdout.txt");
    }

    const std::string log = ReadFile(dir / "Quarlin.log");
    EXPECT_EQ(log.find("Схема не записана"), std::string::npos) << "a save failed: " << log;

    // What a save under way leaves: the kill came inside a save.
    auto leftovers = [&dir] {
      int n = 0;
      for (const auto& e : fs::directory_iterator(dir)) {
        const std::string f = e.path().filename().string();
        n += f.find(".tmp~") != std::string::npos || f.find(".save~") != std::string::npos ||
             f.find(".keep~") != std::string::npos;
      }
      return n;
    };
    const bool temps = leftovers() > 0;
    const Judged before = Judge(dir);
    ASSERT_EQ(before.fault, "") << "a scheme file is not whole even before the repair";
    if (before.pads != before.step || before.tracks != before.step) ++mixedBefore;
    // The next start of the editor repairs first.
    SaveRepair fix;
    {
      const InDir in(dir);
      fix = RepairInterruptedSave("k");
    }
    ASSERT_FALSE(fix.fault) << fix.fault.code;
    EXPECT_EQ(leftovers(), 0) << "the repair left files of the cut save";
    EXPECT_EQ(fix.repaired > 0, temps);
    finishedByRepair += fix.toNew;
    const Judged j = Judge(dir);
    ASSERT_EQ(j.fault, "");
    ASSERT_GE(j.step, step) << "a file went back behind the last whole save";
    EXPECT_LE(j.pads, j.step + 1);
    saves += j.step - step;
    const bool isMixed = j.pads != j.step || j.tracks != j.step;
    if (temps || isMixed) ++killedInSave;
    if (isMixed) {
      ++mixed;
      std::printf("round %d: mixed set: pads of step %d, tracks of step %d, details of step %d\n",
                  r, j.pads, j.tracks, j.step);
      WriteBase(dir / "k");
      step = 0;
      ++resets;
    } else {
      step = j.step;
    }
  }
  std::printf(
      "kills: %d (%d after the script had ended), saves completed: %d, kills inside a save: %d, "
      "mixed sets before the repair: %d, saves finished by the repair: %d, mixed sets after it: "
      "%d, restarts from the base scheme: %d, second editors refused: %d\n",
      rounds, finished, saves, killedInSave, mixedBefore, finishedByRepair, mixed, resets, refused);
  EXPECT_EQ(mixed, 0);
  EXPECT_GT(refused, 0) << "no second editor met a first one";
  RecordProperty("mixed_sets", mixed);
  RecordProperty("mixed_sets_before_repair", mixedBefore);
  RecordProperty("kills_inside_save", killedInSave);
  if (!HasFailure()) fs::remove_all(dir);
}

}  // namespace
