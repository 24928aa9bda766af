// An editing session in a real window: an X server of its own (Xvfb), the SDL host, pointer and
// keys from xdotool. Two pads placed by left clicks, joined by a right click, saved with "s".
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
};

TEST_F(EditX11, TwoPadsJoinedByARightClickAreSaved) {
  SpawnKelmo("pair");
  ASSERT_NE(kelmo, 0);
  std::string id;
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
  int wx = 0, wy = 0;
  ASSERT_NE(geo.find("X="), std::string::npos) << geo;
  std::sscanf(geo.c_str() + geo.find("X="), "X=%d", &wx);
  std::sscanf(geo.c_str() + geo.find("Y="), "Y=%d", &wy);

  // Each click is held over two cycles of the loop and followed by time for its redraw.
  auto click = [&](Pt p, int button) {
    return "xdotool mousemove " + std::to_string(wx + p.x) + " " + std::to_string(wy + p.y) +
           " sleep 0.2 mousedown " + std::to_string(button) + " sleep 0.15 mouseup " +
           std::to_string(button) + " sleep 0.3";
  };
  ASSERT_TRUE(Run(click(At(10, 10), 1)));   // pad 0, the selected pad of an empty board
  ASSERT_TRUE(Run(click(At(20, 10), 1)));   // pad 1
  ASSERT_TRUE(Run(click(At(20, 10), 3)));   // track 0-1 on side 0
  ASSERT_TRUE(Run("xdotool windowfocus " + id + " sleep 0.2 key s sleep 0.4 key Escape"));
  const int code = WaitExit(kelmo, 20);
  kelmo = 0;
  EXPECT_EQ(code, 0) << ReadFile(dir / "stdout.txt");
  ExpectScheme(dir / "pair", {{10, 10, kPadRound}, {20, 10, kPadRound}}, {{0, 1, kTrackSide0}}, {});
}

}  // namespace
