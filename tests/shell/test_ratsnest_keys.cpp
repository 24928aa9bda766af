// The ratsnest in the editor: with NAME.nets beside the scheme the connections still to route are
// drawn as thin blue lines, "u" hides and shows them with the count in the message strip, "n"
// names the netlist net of the pad under the cursor; a new track takes its line away.
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "netlist/netlist.h"
#include "tests/shell/shell_fixture.h"

using namespace shelltest;

namespace {

std::string MoveKey(int x, int y, const char* key) {
  return "move " + std::to_string(x) + " " + std::to_string(y) + "\nwait 100\nkey " + key +
         "\nwait 300\n";
}
// The scheme opens with its origin at 2.5 mm, the pads' margin before the first pad.
int Px(double mm) { return 40 + static_cast<int>(std::lround((mm - 2.5) * 10)); }

class RatsnestKeys : public ShellFixture {
 protected:
  // R1 on pads 0 and 1, R2 on pads 2 and 3; net A (pins 1) routed on side 0, net B (pins 2) not.
  void SetUp() override {
    ShellFixture::SetUp();
    WriteScheme("t",
                {{6.25f, 6.25f, kPadRound},
                 {26.25f, 6.25f, kPadRound},
                 {6.25f, 26.25f, kPadRound},
                 {26.25f, 26.25f, kPadRound}},
                {{0, 2, kTrackSide0}}, {{{0, 1}, "R1 1k"}, {{2, 3}, "R2 1k"}});
    netlist::Netlist n;
    ASSERT_FALSE(netlist::ReadPcb("A R1-1 R2-1\nB R1-2 R2-2\n", n));
    WriteFile("t.nets", netlist::NetsText(n));
  }
};

TEST_F(RatsnestKeys, LinesShownHiddenCountedAndNamed) {
  LastPictures pics;
  const int blue = M;
  const int lx = Px(26.25), y1 = Px(6.25) + 10, y2 = Px(26.25) - 10;
  EXPECT_TRUE(RunEditor("wait 300\n" + MoveKey(500, 380, "Tab") + MoveKey(500, 400, "u") +
                        MoveKey(500, 420, "u") + MoveKey(Px(6.25), Px(6.25), "n") +
                        MoveKey(Px(26.25), Px(6.25), "n") + MoveKey(500, 440, "c") + "key Esc\n"));
  // The line of net B, one pixel wide, from pad 1 to pad 3; none along the routed net A.
  // (One pixel a row within a column either side of the pads' centre, whose 212.5 rounds.)
  EXPECT_EQ(pics.Count(500, 380, lx - 1, y1, lx + 1, y2, blue), y2 - y1 + 1) << "the line of net B";
  EXPECT_EQ(pics.Count(500, 380, lx - 4, y1, lx + 4, y1, blue), 1) << "one pixel wide";
  EXPECT_EQ(pics.Count(500, 380, Px(6.25), y1, Px(6.25), y2, blue), 0) << "net A is routed";
  EXPECT_EQ(pics.Count(500, 400, lx - 1, y1, lx + 1, y2, blue), 0) << "hidden by u";
  EXPECT_EQ(pics.Strip(500, 400, "\xFF" "4" + Cp866("не разведено: ") + "1" +
                                     Cp866(" (связи скрыты)")),
            "");
  EXPECT_EQ(pics.Count(500, 420, lx - 1, y1, lx + 1, y2, blue), y2 - y1 + 1) << "shown again by u";
  EXPECT_EQ(pics.Strip(500, 420, "\xFF" "4" + Cp866("не разведено: ") + "1"), "");
  EXPECT_EQ(pics.Strip(Px(6.25), Px(6.25), "\xFF" "4" + Cp866("Цепь A: площадок: ") + "2" + "."), "");
  EXPECT_EQ(pics.Strip(Px(26.25), Px(6.25), "\xFF" "4" + Cp866("Цепь B: площадок: ") + "1" + "."), "");
  // "c" adds the open net B to the copper's two lone pads, and circles it at pad 1.
  EXPECT_EQ(pics.Strip(500, 440, "\xFF" "2" + Cp866("Проверка: ошибок: ") + "1" +
                                     Cp866(", предупреждений: ") + "2" +
                                     Cp866(". Места обведены красным.")),
            "");
  EXPECT_EQ(pics.At(500, 440, Px(26.25) + 12, Px(6.25)), M - 2) << "the circle at pad 1";
}

TEST_F(RatsnestKeys, ATrackTakesItsLineAwayAndTheSaveKeepsTheNetsFile) {
  LastPictures pics;
  const std::string before = ReadFile("t.nets");
  // Pad 1 selected by space, then "l" to pad 3: the side-0 track that routes net B.
  EXPECT_TRUE(RunEditor("wait 300\n" + MoveKey(Px(26.25), Px(6.25), "space") +
                        MoveKey(Px(26.25), Px(26.25), "l") + MoveKey(500, 400, "u") +
                        MoveKey(500, 420, "s") + "key Esc\n"));
  EXPECT_EQ(pics.Strip(500, 400, "\xFF" "1" + Cp866("не разведено: ") + "0" +
                                     Cp866(" (связи скрыты)")),
            "");
  EXPECT_EQ(ReadFile("t.nets"), before) << "saved with the scheme as it was loaded";
  EXPECT_EQ(LineCount(), 2);
}

TEST_F(RatsnestKeys, ADamagedNetsFileIsToldAndLeftAlone) {
  WriteFile("t.nets", "kelmo-nets 1\nnet A R1\n");
  LastPictures pics;
  EXPECT_TRUE(RunEditor("wait 300\n" + MoveKey(500, 400, "u") + MoveKey(500, 420, "s") + "key Esc\n"));
  EXPECT_EQ(pics.Strip(500, 400, "\xFF" "2" + Cp866("Нет списка цепей схемы (t.nets).")), "");
  EXPECT_EQ(ReadFile("t.nets"), "kelmo-nets 1\nnet A R1\n");
}

}  // namespace
