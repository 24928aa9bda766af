// The editing commands in process, on a small scheme: the Esc that ends a modal part (pad drag,
// rubber band, group move) is used up there and the editor goes on; the rubber band's corners and edges; track deletion in both
// directions and only by the editing-block keys; the rubber band without a mouse.
#include <functional>
#include <string>
#include <vector>

#include "tests/shell/edit_session_util.h"
#include "tests/shell/shell_fixture.h"

using namespace edittest;

namespace {

// Pad 0 at (12.5, 12.5) puts the origin at (10, 10), the pads' margin before it, so board (x, y) is at screen (40 + 10 (x - 10), ...).
// Pads 1..4 at (20, 20), (30, 20), (20, 30) (a side-0 point) and (30, 30); tracks 1-2, 2-1, 2-4;
// detail 0 lists pads 1 and 2.
constexpr Pt kP1{140, 140}, kP2{240, 140}, kP3{140, 240}, kP4{240, 240};
const Pt kDet0 = DetButton(0), kSide0 = Centre(kAreaSide0);
constexpr Pt kOutside{950, 450};  // outside the work area
constexpr Pt kFree{190, 290};     // a board point with no pad near it

void SmallScheme() {
  WriteScheme("t",
              {{12.5f, 12.5f, kPadRound},
               {20, 20, kPadRound},
               {30, 20, kPadRound},
               {20, 30, kPadPoint0},
               {30, 30, kPadRound}},
              {{1, 2, kTrackSide0}, {2, 1, kTrackSide1}, {2, 4, kTrackSide0}}, {{{1, 2}, "A"}});
}

std::vector<int> Selected() {
  std::vector<int> v;
  for (int i = 0; i < PinCount(); ++i)
    if (bd.PinSt[i] & 1) v.push_back(i);
  return v;
}

struct EditCase {
  const char* name;
  std::string script;  // "key Esc" is added unless `endsItself`
  std::function<void()> check;
  bool endsItself = false;
};
void PrintTo(const EditCase& c, std::ostream* os) { *os << c.name; }

const EditCase kCases[] = {
    // An Esc that ends a modal part is used up there: the editor goes on, and the "p" after it
    // still makes its pad.
    {"EscDuringAPadDragCancelsTheMoveOnly",
     Move(kP1) + "down left\nwait 150\n" + Move({190, 190}) + "key Esc\nwait 200\nup left\n" +
         "wait 200\n" + Key(kFree, "p"),
     [] {
       EXPECT_EQ(bd.pin[1].x, 20.0f);
       EXPECT_EQ(bd.pin[1].y, 20.0f);
       EXPECT_EQ(bd.SelectPin, 0);
       EXPECT_EQ(PinCount(), 6);
     }},
    {"EscDuringTheRubberBandKeepsTheSelectionOnly",
     Click(kDet0) + Move({100, 100}) + "down right\nwait 150\n" + Move({300, 300}) +
         "key Esc\nwait 200\nup right\nwait 200\n" + Key(kFree, "p"),
     [] {
       EXPECT_EQ(Selected(), (std::vector<int>{1, 2}));
       EXPECT_TRUE(ql.MouseCursor == nullptr || ql.MouseCursor == StandartMouseCursor);
       EXPECT_EQ(PinCount(), 6);
     }},
    {"EscEndingTheBandOfDOutsideTheWorkAreaStillMakesTheDetail",
     Drag({100, 200}, {300, 300}, "right") + Key(kOutside, "d") + "wait 200\nkey Esc\nwait 200\n" +
         Key(kFree, "p"),
     [] {
       ASSERT_EQ(DetCount(), 2);
       EXPECT_EQ(bd.det[1].pin[0], 3);
       EXPECT_EQ(bd.det[1].pin[1], 4);
       EXPECT_EQ(bd.det[1].pin[2], NoPin);
       EXPECT_EQ(bd.det[1].rem.len, 0);
       EXPECT_EQ(PinCount(), 6);
     }},
    // Shift pressed with the cursor outside the work area: the move starts where the cursor comes
    // in, and positions outside it move nothing (the move goes on from where it left).
    {"GroupMoveWaitsForTheWorkAreaAndSkipsWhatIsOutside",
     Click(kDet0) + Move(kOutside) + "hold lshift on\nwait 100\n" + Move({400, 400}) +
         Move({425, 400}) + Move(kOutside) + "wait 50\n" + Move({425, 425}) +
         "wait 50\nhold lshift off\nwait 200\n",
     [] {
       EXPECT_EQ(bd.pin[1].x, 22.5f);
       EXPECT_EQ(bd.pin[1].y, 22.5f);
       EXPECT_EQ(bd.pin[2].x, 32.5f);
       EXPECT_EQ(bd.pin[2].y, 22.5f);
       EXPECT_EQ(bd.pin[3].x, 20.0f);
       EXPECT_EQ(bd.pin[3].y, 30.0f);
     }},
    {"RightClickWithoutDragClearsTheSelection", Click(kDet0) + Right({190, 190}),
     [] { EXPECT_TRUE(Selected().empty()); }},
    // From the bottom-left corner; the right edge runs through the centres of pads 2 and 4; pad 3
    // is on the hidden side 0.
    {"RubberBandAnyCornerHiddenSideNotOnTheEdge",
     Right(kSide0) + Drag({130, 250}, {240, 130}, "right"),
     [] {
       EXPECT_EQ(Selected(), (std::vector<int>{1, 3}));
     }},
    {"DelDeletesTheTracksOfBothDirections", Key(kP1, "Space") + Key(kP2, "Del"),
     [] {
       ASSERT_EQ(LineCount(), 1);
       EXPECT_EQ(bd.lines[0].p1, 2);
       EXPECT_EQ(bd.lines[0].p2, 4);
     }},
    // "р" has the same character byte as the cursor-block keys, but it is a letter.
    {"CyrillicErDeletesNoTrack", Key(kP1, "Space") + Move(kP2) + "text р\nwait 250\n",
     [] { EXPECT_EQ(LineCount(), 3); }},
};

class EditTest : public ShellFixture, public ::testing::WithParamInterface<EditCase> {};

TEST_P(EditTest, Runs) {
  const EditCase& c = GetParam();
  SmallScheme();
  const std::string script =
      "wait 300\n" + c.script + (c.endsItself ? "wait 500\n" : "wait 100\nkey Esc\n");
  EXPECT_TRUE(RunEditor(script)) << "the loop did not end by itself";
  c.check();
}

INSTANTIATE_TEST_SUITE_P(Shell, EditTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<EditCase>& i) { return i.param.name; });

using EditEscTest = ShellFixture;

// The group move polls the keyboard itself: an Esc that is the last key it read must not reach the
// main loop's end test. Which poll reads a key depends on when it arrives, so the release of Shift
// follows the Esc after several gaps; the cases where the move did read it (nothing is left in
// the buffer) are judged.
TEST_F(EditEscTest, AnEscTheGroupMoveReadLastIsUsedUp) {
  SmallScheme();
  Load();
  StartLayout();
  int judged = 0;
  for (int gap = 0; gap <= 8; ++gap) {
    HeadlessSetScript("move 400 400\nhold lshift on\nwait 30\nkey Esc\nwait " +
                      std::to_string(gap) + "\nhold lshift off\nwait 100000\n");
    while (!ShiftHeld()) KeyIn();
    MoveGroup();
    const uint16_t last = ql.KeyInResult;
    KeyIn();
    if (ql.KeyInResult == 0x011B) continue;  // the move ended before the Esc came
    ++judged;
    EXPECT_EQ(last, 0) << "gap " << gap;
  }
  EXPECT_GT(judged, 0);
}

using EditNoMouseTest = ShellFixture;

TEST_F(EditNoMouseTest, DMakesItsDetailWithoutWaitingForEsc) {
  // Without a mouse driver no button ever reads as released; the band must not wait for one, or
  // the "s" behind the "d" would be swallowed and only an Esc, ending the program, would end it.
  SetMousePresent(false);
  MouseStartup();
  ASSERT_EQ(ql.ButtonMouse, 0xFFFF);
  EXPECT_TRUE(RunEditor("wait 300\nkey d\nwait 300\nkey s\nwait 300\nkey Esc\n"));
  EXPECT_TRUE(std::filesystem::exists("t.pin"));
}

}  // namespace
