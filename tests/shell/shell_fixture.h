#pragma once
// The library started on the headless machine, in a scratch directory of its own, with every
// module's state fresh: the ground of the in-process shell tests.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "board/board.h"
#include "platform/graph.h"
#include "platform/machine.h"
#include "platform/runtime.h"
#include "quarlin/quarlin.h"
#include "shell/shell.h"
#include "tests/shell/shell_test_util.h"
#include "view/view.h"

class ShellFixture : public ::testing::Test {
 protected:
  std::filesystem::path dir, home;

  void SetUp() override {
    home = std::filesystem::current_path();
    dir = shelltest::ScratchDir("unit");
    std::filesystem::current_path(dir);
    // The editor's remembered settings live in the scratch directory (none at first).
    ::setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
    ::setenv("XDG_STATE_HOME", (dir / "state").c_str(), 1);  // never the tester's own
    MachineReset();
    MachineStart(&kHeadlessHost);
    ql = QuarlinState{};
    bd = BoardState{};
    vw = ViewState{};
    sh = ShellState{};
    rt.args = {"t"};
    InitQuarlin();
  }
  void TearDown() override {
    CloseGraph();
    rt.ExitProc = nullptr;
    rt.args.clear();
    std::filesystem::current_path(home);
    std::filesystem::remove_all(dir);
  }
  // The work rectangle and the fixed buttons, as the start-up leaves them.
  static void StartLayout() {
    SetWorkRect(ToWord(GetMaxX() - 150), ToWord(GetMaxY() - 150));
    RegisterLayout();
  }
  // Runs the editor on the headless script; true when it returned (an orderly end of the loop),
  // false when the machine ended the program (the host closes the window when the script has
  // run out: a long wait at the end keeps it open meanwhile).
  static bool RunEditor(const std::string& script) {
    HeadlessSetScript(script + "wait 600000\n");
    try {
      KelmoMain();
      return true;
    } catch (const RunError& e) {
      EXPECT_EQ(e.code, 0);
      return false;
    }
  }
};
