// Editing sessions of the real program on the headless host: pads, tracks, details, comments and
// group operations done with the pointer and the keys, judged by the files the program saves and
// by a screenshot. Every board position follows from the screen position: x = TopX + (MouseX -
// 40) / 10 snapped to the 1.25 mm grid, with the origin at (0, 0) on a scheme without pads.
#include <gtest/gtest.h>

#include <string>

#include "platform/runtime.h"
#include "tests/shell/edit_session_util.h"

using namespace edittest;

namespace {

const Pt kKind1 = Centre(kAreaKindRound), kKind3 = Centre(kAreaKindSquare),
         kKind2 = Centre(kAreaSide0), kKind4 = Centre(kAreaSide1),
         kKind5 = Centre(kAreaKindRoundLarge), kKind6 = Centre(kAreaKindSquareLarge),
         kSide1 = Centre(kAreaSide1), kMir = Centre(kAreaMirror);
const Pt kDet0 = DetButton(0), kDet1 = DetButton(1);  // buttons of details 0 and 1
constexpr Pt kEmpty{500, 400};                   // no pad near it, all session long
constexpr Pt kOutside{950, 450};                 // outside the work area

class EditSession : public ::testing::Test {
 protected:
  fs::path dir;
  void SetUp() override {
    ASSERT_TRUE(fs::exists(KelmoBinary()));
    dir = ScratchDir("edit");
  }
  void TearDown() override {
    if (!HasFailure()) fs::remove_all(dir);
  }
};

TEST_F(EditSession, PadsTracksDetailsCommentsAndGroupsOnANewScheme) {
  std::string s = "wait 400\n";
  // Pads 0..3 by left clicks and "p"; on the empty board the first is a through-hole pad and the
  // others repeat the kind of the selected pad 0. A fifth pad is made and deleted with "p".
  s += Click(At(10, 10)) + Key(At(20, 10), "p") + Click(At(20, 20)) + Key(At(10, 20), "p");
  s += Key(At(30, 10), "p") + Key(At(30, 10), "p");
  // Pad 3 dragged to (12.5, 22.5) is the selected pad.
  s += Drag(At(10, 20), At(12.5, 22.5), "left");
  // A new pad (40, 10) dragged and deleted by the right button: the selected number now names
  // the end of the pad list, so the kind button and Del do nothing, and a right click on pad 0
  // makes no track but selects pad 0, where the chain then starts.
  s += Click(At(40, 10)) + Move(At(40, 10)) + "down left\nwait 150\n" + Move(At(42.5, 12.5)) +
       "down right\nwait 150\nup right\nup left\nwait 250\n";
  s += Click(kKind3) + Key(At(20, 20), "Del") + Right(At(10, 10));
  // A chain by right clicks from pad 0: tracks 0-1 and 1-2, pad 2 selected; a right click on the
  // selected pad does nothing. "l" on pad 1 turns track 1-2 to side 1, then to a connection; "l"
  // on the selected pad itself makes the track 2-2.
  s += Right(At(20, 10)) + Right(At(20, 20)) + Right(At(20, 20));
  s += Key(At(20, 10), "l") + Key(At(20, 10), "l") + Key(At(20, 20), "l");
  // Track 2-3 made and deleted again by Del on pad 2; Del on the selected pad deletes nothing.
  s += Right(At(12.5, 22.5)) + Key(At(20, 20), "Del") + Key(At(20, 20), "Space") +
       Key(At(20, 20), "Del");
  // The rubber band around pads 0 and 1 and "d": detail 0. A band dragged from its bottom-right
  // corner around pad 2 and "d": detail 1, deleted by "d" over its button.
  s += Drag({100, 100}, {260, 200}, "right") + Key({260, 200}, "d");
  s += Drag({300, 300}, {200, 220}, "right") + Key({200, 220}, "d") + Key(kDet1, "d");
  // The comment of detail 0 by a right click on its button; a second entry is cancelled by Esc,
  // which neither keeps its text nor ends the program.
  s += Right(kDet0) + "text Резистор R7\nwait 100\nkey Enter\nwait 250\n";
  s += Right(kDet0) + "text xyz\nwait 100\nkey Esc\nwait 250\n";
  // A left click on the button of detail 0 selects pads 0 and 1 (instead of pad 2).
  s += Click(kDet0) + "shot comment.png\n";
  // Shift held: the group follows the pointer by (+2.5, +2.5) and (+2.5, 0): (15, 12.5), (25, 12.5).
  s += Move(kEmpty) + "hold lshift on\nwait 200\n" + Move({525, 425}) + "wait 200\n" +
       Move({550, 425}) + "wait 200\nhold lshift off\nwait 250\n";
  // "m" mirrors the group: (25, 12.5), (15, 12.5); "r" turns it: (15, 12.5), (15, 22.5).
  s += Key(kEmpty, "m") + Key(kEmpty, "r");
  // Mir mirrors all pads about x = 16.25: 17.5, 17.5, 12.5 and 20.
  s += Click(kMir);
  // Kinds: "4" on pad 3 and "7" on pad 2; the kind buttons on the selected pads 0 and 1.
  s += Key(At(20, 22.5), "4") + Key(At(12.5, 20), "7");
  s += Key(At(17.5, 12.5), "Space") + Click(kKind6) + Key(At(17.5, 22.5), "Space") + Click(kKind5);
  // Pad 2 selected; pad 0 (in detail 0) dragged out of the work area and the right button
  // pressed: it stays where it was and is not deleted, but it is the selected pad, so the right
  // click on pad 3 (a side-1 point) makes the side-1 track 0-3 and selects pad 3.
  s += Key(At(12.5, 20), "Space") + Move(At(17.5, 12.5)) + "down left\nwait 150\n" +
       Move(kOutside) + "down right\nwait 150\nup right\nup left\nwait 250\n";
  s += Right(At(20, 22.5));
  // New pads repeat the selected kind 4; with side 1 hidden the side-1 point becomes a side-0 one.
  s += Key(At(30, 30), "p") + Right(kSide1) + Key(At(35, 30), "p") + Right(kSide1);
  s += Key(kEmpty, "s") + "key Esc\nwait 500\nshot late.png\n";

  const RunResult r = RunScript(dir, {"board"}, s);
  ASSERT_FALSE(r.timedOut);
  EXPECT_EQ(r.code, 0) << r.out;
  EXPECT_FALSE(fs::exists(dir / "late.png")) << "the program went on after Esc";

  ExpectScheme(
      dir / "board",
      {{17.5f, 12.5f, kPadSquareLarge},
       {17.5f, 22.5f, kPadRoundLarge},
       {12.5f, 20, kPadFill0},
       {20, 22.5f, kPadPoint1},
       {30, 30, kPadPoint1},
       {35, 30, kPadPoint0}},
      {{0, 1, kTrackSide0}, {1, 2, kTrackNeutral}, {2, 2, kTrackSide0}, {0, 3, kTrackSide1}},
      {{{0, 1}, Cp866("Резистор R7")}});

  // The comment shows in the message strip while the cursor is over the detail's button.
  const Image img = ReadPng(dir / "comment.png");
  ASSERT_TRUE(img.ok());
  EXPECT_EQ(TextDiff(img, 20, 657, "\xFF" "1" + Cp866("Резистор R7"), M), "");
  // Pads 0 and 1, the group, carry the yellow cross (its tips show around a round pad); pad 2,
  // the selected pad, the red one.
  auto marks = [&](double x, double y, int colour) {
    return img.count(Px(x) - 10, Px(y) - 10, Px(x) + 10, Px(y) + 10, colour);
  };
  EXPECT_GE(marks(10, 10, M - 4), 4);
  EXPECT_GE(marks(20, 10, M - 4), 4);
  EXPECT_EQ(marks(20, 20, M - 4), 0);
  EXPECT_GE(marks(20, 20, M - 2), 4);
}

}  // namespace
