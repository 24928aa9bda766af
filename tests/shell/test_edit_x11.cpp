// Editing sessions in a real window: an X server of its own (Xvfb), the SDL host, pointer and
// keys from xdotool. Two pads placed by left clicks, joined by a right click, saved with "s"; and
// undo and redo from the keyboard.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/shell/x11_session.h"
#include "tests/shell/edit_session_util.h"

using namespace edittest;

using x11test::Capture;

namespace {

class EditX11 : public x11test::X11Test {
 protected:
  EditX11() : X11Test({"Xvfb", "xdotool"}, "edit-x11", 160) {}

  // Starts the program on `scheme` and finds its window: id, and its place on the X screen.
  void Open(const std::string& scheme) {
    SpawnKelmo(scheme);
    ASSERT_NE(kelmo, 0);
    for (int i = 0; i < 100 && id.empty(); ++i) {
      id = Capture("DISPLAY=" + display + " xdotool search --pid " + std::to_string(kelmo) +
                   " 2>/dev/null");
      if (id.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ASSERT_FALSE(id.empty()) << "no window";
    id = id.substr(0, id.find('\n'));
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    const std::string geo =
        Capture("DISPLAY=" + display + " xdotool getwindowgeometry --shell " + id + " 2>/dev/null");
    ASSERT_NE(geo.find("X="), std::string::npos) << geo;
    std::sscanf(geo.c_str() + geo.find("X="), "X=%d", &wx);
    std::sscanf(geo.c_str() + geo.find("Y="), "Y=%d", &wy);
  }
  // Each click is held over two cycles of the loop and followed by time for its redraw.
  std::string Click(Pt p, int button) const {
    return "xdotool mousemove " + std::to_string(wx + p.x) + " " + std::to_string(wy + p.y) +
           " sleep 0.2 mousedown " + std::to_string(button) + " sleep 0.15 mouseup " +
           std::to_string(button) + " sleep 0.3";
  }
  // Keys to the focused window, each followed by time for its cycle.
  std::string Keys(const std::vector<std::string>& keys) const {
    std::string c = "xdotool windowfocus " + id + " sleep 0.2";
    for (const std::string& k : keys) c += " key " + k + " sleep 0.4";
    return c;
  }
  int End() {
    const int code = WaitExit(kelmo, 20);
    kelmo = 0;
    return code;
  }

  std::string id;
  int wx = 0, wy = 0;
};

TEST_F(EditX11, TwoPadsJoinedByARightClickAreSaved) {
  Open("pair");
  ASSERT_TRUE(Run(Click(At(10, 10), 1)));   // pad 0, the selected pad of an empty board
  ASSERT_TRUE(Run(Click(At(20, 10), 1)));   // pad 1
  ASSERT_TRUE(Run(Click(At(20, 10), 3)));   // track 0-1 on side 0
  ASSERT_TRUE(Run(Keys({"s", "Escape"})));
  EXPECT_EQ(End(), 0) << ReadFile(dir / "stdout.txt");
  ExpectScheme(dir / "pair", {{10, 10, kPadRound}, {20, 10, kPadRound}}, {{0, 1, kTrackSide0}}, {});
}

TEST_F(EditX11, UndoAndRedoWithTheRealKeyboard) {
  Open("undo");
  ASSERT_TRUE(Run(Click(At(10, 10), 1)));  // pad 0
  ASSERT_TRUE(Run(Click(At(20, 10), 1)));  // pad 1
  ASSERT_TRUE(Run(Click(At(20, 10), 3)));  // track 0-1
  // The track undone, redone with Ctrl+Shift+Z (Shift held first, as a hand does, starts a group
  // move that the key ends), undone again; pad 1 undone and redone with Ctrl+Y; saved, so that
  // the end leaves no unsaved work and writes no recovery scheme.
  ASSERT_TRUE(Run("xdotool mousemove " + std::to_string(wx + 500) + " " + std::to_string(wy + 400)));
  ASSERT_TRUE(Run(Keys({"ctrl+z"})));
  ASSERT_TRUE(Run("xdotool keydown shift sleep 0.2 key ctrl+z sleep 0.4 keyup shift sleep 0.3"));
  ASSERT_TRUE(Run(Keys({"ctrl+z", "ctrl+z", "ctrl+y", "s", "Escape"})));
  EXPECT_EQ(End(), 0) << ReadFile(dir / "stdout.txt");
  ExpectScheme(dir / "undo", {{10, 10, kPadRound}, {20, 10, kPadRound}}, {}, {});
  EXPECT_FALSE(fs::exists(dir / "undo.recovered.pin"));
}

// Key "f" with the real keyboard: LED3 named (completed with Tab from "LED3"), turned with "r",
// placed by a click, saved.
TEST_F(EditX11, APartIsNamedTurnedAndPlaced) {
  Open("part");
  ASSERT_TRUE(Run("xdotool mousemove " + std::to_string(wx + Px(20)) + " " +
                  std::to_string(wy + Px(20))));
  ASSERT_TRUE(Run(Keys({"f", "L", "E", "D", "3", "Tab", "Return", "r"})));
  ASSERT_TRUE(Run(Click(At(20, 20), 1)));
  ASSERT_TRUE(Run(Keys({"s", "Escape"})));
  EXPECT_EQ(End(), 0) << ReadFile(dir / "stdout.txt");
  ExpectScheme(dir / "part", {{20, 20, kPadSquare}, {20, 22.54f, kPadRound}}, {},
               {{{0, 1}, "D1 LED3"}});
}

}  // namespace
