// The recovery scheme NAME.recovered with the real program on the headless host: written after
// 30 s without input, so that a kill loses nothing of it and the next start announces it; written
// at the end with unsaved changes and named on the console after the shutdown line; opened like
// any scheme; removed by a save; not written without changes.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <string>
#include <thread>

#include "platform/runtime.h"
#include "tests/shell/edit_session_util.h"

using namespace edittest;

namespace {

class Recovery : public ::testing::Test {
 protected:
  fs::path dir;
  void SetUp() override {
    ASSERT_TRUE(fs::exists(KelmoBinary()));
    dir = ScratchDir("recovery");
    // Pad 0 at (2.5, 2.5) keeps the view at (0, 0), the pads' margin before it.
    WriteScheme(dir / "k", {{2.5f, 2.5f, kPadRound}, {10, 10, kPadRound}}, {}, {});
  }
  void TearDown() override {
    if (!HasFailure()) fs::remove_all(dir);
  }
  bool Exists(const std::string& f) const { return fs::exists(dir / f); }
  std::string Pads(const std::string& base) const { return PadText(ReadFile(dir / (base + ".pin"))); }
};

const std::string kStrip = "wait 300\n";

TEST_F(Recovery, AKillAfterAnIdleSpellLosesNothingAndTheNextStartSaysSo) {
  const std::string original = ReadFile(dir / "k.pin");
  WriteFile(dir / "script.txt", kStrip + Click(At(20, 20)) + "wait 31000\n" + "wait 600000\n");
  const pid_t pid = Spawn(dir, KelmoBinary(), {"k"},
                          {{"KELMO_HOST", "headless"}, {"KELMO_SCRIPT", (dir / "script.txt").string()},
                           {"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}},
                          dir / "stdout.txt");
  ASSERT_NE(pid, 0);
  bool written = false;
  for (int i = 0; i < 600 && !written; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    written = Exists("k.recovered.pin") && Exists("k.recovered.lin") && Exists("k.recovered.det");
  }
  kill(pid, SIGKILL);
  WaitExit(pid, 10);
  ASSERT_TRUE(written) << "no recovery scheme after 30 s without input";
  EXPECT_EQ(ReadFile(dir / "k.pin"), original) << "the scheme itself stays as it was saved";
  EXPECT_EQ(Pads("k.recovered"), "2.5 2.5 1\n10 10 1\n20 20 1\n");

  // The next start names it in the message strip until the first input.
  const RunResult r = RunScript(dir, {"k"}, kStrip + "shot start.png\n" + Move({500, 400}) +
                                                "shot moved.png\nkey Tab\nwait 250\n" +
                                                "shot keyed.png\nkey Esc\n");
  EXPECT_EQ(r.code, 0) << r.out;
  const std::string message = "\xFF" "4" + Cp866("Есть несохранённая работа: схема k.recovered");
  EXPECT_EQ(TextDiff(ReadPng(dir / "start.png"), 20, 768 - 1 - 110, message, M), "");
  EXPECT_EQ(TextDiff(ReadPng(dir / "moved.png"), 20, 768 - 1 - 110, message, M), "");
  EXPECT_NE(TextDiff(ReadPng(dir / "keyed.png"), 20, 768 - 1 - 110, message, M), "");

  // It is a scheme like any other.
  const RunResult open = RunScript(dir, {"k.recovered"}, kStrip + "key s\nwait 250\nkey Esc\n");
  EXPECT_EQ(open.code, 0) << open.out;
  EXPECT_EQ(Pads("k.recovered"), "2.5 2.5 1\n10 10 1\n20 20 1\n");
}

TEST_F(Recovery, TheEndWritesItAfterTheShutdownLineNamesItAndASaveRemovesIt) {
  // Esc with a new pad: written, and named after the shutdown line.
  RunResult r = RunScript(dir, {"k"}, kStrip + Click(At(20, 20)) + "key Esc\n");
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(Pads("k.recovered"), "2.5 2.5 1\n10 10 1\n20 20 1\n");
  const size_t shutdown = r.out.find("Quarlin: Shutdown.");
  const size_t named = r.out.find("Несохранённые изменения записаны в схему k.recovered");
  ASSERT_NE(shutdown, std::string::npos) << r.out;
  ASSERT_NE(named, std::string::npos) << r.out;
  EXPECT_LT(shutdown, named);

  // The window closed (the end of the script) after an undone change: nothing unsaved, nothing
  // written or named, and the old recovery scheme stays.
  fs::remove(dir / "k.recovered.pin");
  r = RunScript(dir, {"k"}, kStrip + Click(At(30, 30)) + Move({500, 400}) + "key ctrl+z\nwait 250\n");
  EXPECT_EQ(r.code, 0);
  EXPECT_FALSE(Exists("k.recovered.pin"));
  EXPECT_EQ(r.out.find("k.recovered"), std::string::npos) << r.out;

  // Closed with a change: written as well.
  r = RunScript(dir, {"k"}, kStrip + Click(At(30, 30)));
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(Pads("k.recovered"), "2.5 2.5 1\n10 10 1\n30 30 1\n");
  EXPECT_NE(r.out.find("k.recovered"), std::string::npos) << r.out;

  // A save removes it; a change undone after the save is unsaved work again.
  r = RunScript(dir, {"k"}, kStrip + Click(At(30, 20)) + "key s\nwait 250\n");
  EXPECT_EQ(r.code, 0);
  for (const char* ext : {".pin", ".lin", ".det"})
    EXPECT_FALSE(Exists(std::string("k.recovered") + ext)) << ext;
  EXPECT_EQ(r.out.find("k.recovered"), std::string::npos) << r.out;
  EXPECT_EQ(Pads("k"), "2.5 2.5 1\n10 10 1\n30 20 1\n");
}

}  // namespace
