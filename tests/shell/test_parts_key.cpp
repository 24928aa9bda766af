// Key "f" on the headless host: a part named (typed, or completed with Tab), following the cursor
// as an outline that "r" turns, placed by a left click as one undo step; Esc and the right button
// cancel; an unknown name and a part of too many pins change nothing.
#include <cstdlib>
#include <fstream>
#include <string>

#include "tests/shell/edit_session_util.h"
#include "tests/shell/shell_fixture.h"

using namespace edittest;

namespace {

class PartsKey : public ShellFixture {
 protected:
  void SetUp() override {
    ShellFixture::SetUp();
    // The user's parts: one of more pins than a detail holds.
    std::filesystem::create_directories(dir / "data/kelmo/parts");
    std::ofstream(dir / "data/kelmo/parts/big.parts") << "part BIG41\nprefix U\nrow 41 0 0 2.54 0\n";
    setenv("XDG_DATA_HOME", (dir / "data").c_str(), 1);
    setenv("KELMO_FOOTPRINTS", "", 1);
  }
  void TearDown() override {
    unsetenv("XDG_DATA_HOME");
    ShellFixture::TearDown();
  }
  // The editor on a scheme of one pad at the origin (which keeps the view at 0, 0).
  void Session(const std::string& script) {
    bd = BoardState{};
    vw = ViewState{};
    sh = ShellState{};
    WriteScheme("t", {{0, 0, kPadRound}}, {}, {});
    EXPECT_TRUE(RunEditor("wait 300\n" + script + "wait 100\nkey Esc\n"));
  }
  static std::string Name(const std::string& typed) {
    return "key f\nwait 250\ntext " + typed + "\nkey Enter\nwait 250\n";
  }
  // Pixels of the outline colour in a square of `r` pixels about a board point.
  static int Lit(const Image& img, double x, double y, int r = 12) {
    return img.count(Px(x) - r, Px(y) - r, Px(x) + r, Px(y) + r, M);
  }
};

TEST_F(PartsKey, TheOutlineFollowsTurnsAndIsPlacedAsOneStep) {
  Session(Move(At(20, 20)) + "shot before.png\n" + Name("DIP8") + Move(At(20, 20)) +
          "wait 100\nshot follow.png\nkey r\nwait 100\n" + Move(At(20, 20)) +
          "wait 100\nshot turned.png\n" + Click(At(20, 20)) + "shot placed.png\n");
  const Image before = ReadPng("before.png"), follow = ReadPng("follow.png"),
              turned = ReadPng("turned.png");
  ASSERT_TRUE(before.ok() && follow.ok() && turned.ok());
  // Pin 5 at (27.62, 27.62) while it follows; after the turn pin 4 lies left of pin 1, at
  // (12.38, 20), and pin 5 at (12.38, 27.62).
  EXPECT_EQ(Lit(before, 27.62, 27.62), 0);
  EXPECT_GT(Lit(follow, 27.62, 27.62), 10);
  EXPECT_GT(Lit(follow, 20, 27.62), 10);  // pin 4
  EXPECT_EQ(Lit(turned, 27.62, 27.62), 0);
  EXPECT_GT(Lit(turned, 12.38, 20), 10);
  EXPECT_GT(Lit(turned, 12.38, 27.62), 10);

  ASSERT_EQ(PinCount(), 9);
  EXPECT_EQ(bd.pin[1].x, 20.0f);
  EXPECT_EQ(bd.pin[1].y, 20.0f);
  EXPECT_EQ(bd.pin[1].p, kPadSquare);
  EXPECT_EQ(bd.pin[4].x, static_cast<float>(20 - 7.62));  // pin 4, turned
  EXPECT_EQ(bd.pin[4].y, 20.0f);
  EXPECT_EQ(bd.pin[8].y, static_cast<float>(20 + 7.62));  // pin 8 below pin 1 after the turn
  ASSERT_EQ(DetCount(), 1);
  EXPECT_EQ(bd.det[0].rem.str(), "U1 DIP8");
  EXPECT_EQ(bd.det[0].pin[7], 8);
  EXPECT_EQ(UndoSteps(), 1u);
  // One undo takes the whole part away.
  Session(Name("DIP8") + Click(At(20, 20)) + Move({500, 400}) + "key ctrl+z\nwait 250\n");
  EXPECT_EQ(PinCount(), 1);
  EXPECT_EQ(DetCount(), 0);
  EXPECT_EQ(TextDiff(ScreenImage(), 20, GetMaxY() - 110,
                     "\xFF" "3" + Cp866("Отменено: новая деталь"), M),
            "");
}

TEST_F(PartsKey, TabCompletesAndTheNextReferenceIsTaken) {
  // "tac" + Tab is TACT6; then "TERM1x1" + Tab stays (six names), "0" makes it TERM1x10.
  Session(Name("tac\nkey Tab\nwait 100") + Click(At(10, 10)) +
          "key f\nwait 250\ntext TERM1x1\nkey Tab\nwait 100\nshot tab.png\ntext 0\nkey Enter\nwait 250\n" +
          Click(At(30, 10)) + Name("TACT6") + Click(At(10, 30)));
  ASSERT_EQ(DetCount(), 3);
  EXPECT_EQ(bd.det[0].rem.str(), "SW1 TACT6");
  EXPECT_EQ(bd.det[1].rem.str(), "J1 TERM1x10");
  EXPECT_EQ(bd.det[2].rem.str(), "SW2 TACT6");
  EXPECT_EQ(bd.pin[4].p, kPadRoundLarge);
  EXPECT_EQ(bd.pin[4].x, 16.5f);
  EXPECT_EQ(bd.pin[4].y, 14.5f);
  // The count and the first names after the completed text.
  const Image tab = ReadPng("tab.png");
  // (The entry's cursor stands under the space after the name.)
  const std::string line = "\xFF" "3" + Cp866("Деталь: ") + "\xFF" "1" "TERM1x1";
  EXPECT_EQ(TextDiff(tab, 20, GetMaxY() - 110, line, M), "");
  EXPECT_EQ(TextDiff(tab, 20 + 8 * 16, GetMaxY() - 110,
                     "\xFF" "5" "(6: TERM1x10 TERM1x10-5.08 TERM1x11 TERM1x11-5.08 ...)", M),
            "");
}

TEST_F(PartsKey, CancelsAndRefusalsChangeNothing) {
  struct Case {
    const char* what;
    std::string script;
    const char* message;  // "" when none is checked
  };
  const Case cases[] = {
      {"Esc while it follows", Name("DIP8") + Move(At(20, 20)) + "key Esc\nwait 250\n", ""},
      {"the right button", Name("DIP8") + Click(At(20, 20), "right"), ""},
      {"Esc in the entry", "key f\nwait 250\ntext DIP8\nkey Esc\nwait 250\n", ""},
      {"an unknown name", Name("NOPE12"), "Нет такой детали: NOPE12"},
      {"41 pins", Name("BIG41"), "Деталь BIG41: 41 выводов, в детали их не больше 40"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Session(c.script + Move({500, 400}));
    EXPECT_EQ(PinCount(), 1);
    EXPECT_EQ(DetCount(), 0);
    EXPECT_EQ(UndoSteps(), 0u);
    if (*c.message) {
      EXPECT_EQ(TextDiff(ScreenImage(), 20, GetMaxY() - 110, "\xFF" "2" + Cp866(c.message), M), "");
    }
  }
}

}  // namespace
