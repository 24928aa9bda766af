// Undo and redo in the editor, in process on the headless host: every kind of step undone by
// Ctrl+Z and redone by Ctrl+Y (or Ctrl+Shift+Z), judged by the whole scheme, the selection and the
// message strip; new changes after an undo, nothing to undo, a save keeping the history.
#include <string>
#include <vector>

#include "tests/shell/edit_session_util.h"
#include "tests/shell/shell_fixture.h"

using namespace edittest;

namespace {

const Pt kDet0 = DetButton(0), kMir = Centre(kAreaMirror), kKind3 = Centre(kAreaKindSquare);
constexpr Pt kEmpty{500, 400};

// Pad 0 at (2.5, 2.5) keeps the view at (0, 0), the pads' margin before it. Pads 1..5; tracks 1-2 (side 0), 2-3 (side 1);
// detail 0 of pads 3 and 4, "R1".
void Fixture() {
  WriteScheme("t", {{2.5f, 2.5f, kPadRound},
               {10, 10, kPadRound},
               {20, 10, kPadRound},
               {20, 20, kPadSquare},
               {10, 20, kPadRound},
               {30, 20, kPadPoint1}},
              {{1, 2, kTrackSide0}, {2, 3, kTrackSide1}}, {{{3, 4}, "R1"}});
}

// What a step must put back: the whole scheme and the selection.
struct State {
  std::vector<uint8_t> scheme, pinSt;
  uint16_t select = 0;
  bool operator==(const State& o) const {
    return scheme == o.scheme && pinSt == o.pinSt && select == o.select;
  }
};

State Now() {
  return {SchemeImage(bd), std::vector<uint8_t>(bd.PinSt.data(), bd.PinSt.data() + TPinSt::size),
          bd.SelectPin};
}

std::string Strip(const std::string& utf8) { return Cp866(utf8); }

struct StepCase {
  const char* name;
  std::string prefix;  // selection only: no step
  std::string step;    // one step
  const char* what;    // its name in the message strip
};

void PrintTo(const StepCase& c, std::ostream* os) { *os << c.name; }

const std::string kGroup = Click(kDet0);  // pads 3 and 4 group-selected

const StepCase kSteps[] = {
    {"NewPadByClick", "", Click(At(40, 40)), "новый вывод"},
    {"NewPadByP", "", Key(At(40, 30), "p"), "новый вывод"},
    {"PadDeletedByP", "", Key(At(30, 20), "p"), "удаление вывода"},
    {"PadDragged", "", Drag(At(10, 10), At(15, 12.5), "left"), "перенос вывода"},
    {"PadDeletedByTheRightButtonWhileDragged", "",
     Move(At(20, 10)) + "down left\nwait 150\n" + Move(At(22.5, 12.5)) +
         "down right\nwait 150\nup right\nup left\nwait 250\n",
     "удаление вывода"},
    {"KindByKey", "", Key(At(10, 10), "5"), "вид вывода"},
    {"KindByButton", Key(At(10, 10), "Space"), Click(kKind3), "вид вывода"},
    {"TrackAdded", Key(At(10, 10), "Space"), Right(At(10, 20)), "новая дорожка"},
    {"TrackCycled", Key(At(10, 10), "Space"), Key(At(20, 10), "l"), "вид дорожки"},
    {"TrackDeleted", Key(At(10, 10), "Space"), Key(At(20, 10), "Del"), "удаление дорожки"},
    {"DetailMade", Drag({100, 100}, {260, 200}, "right"), Key({260, 200}, "d"), "новая деталь"},
    {"DetailDeleted", "", Key(kDet0, "d"), "удаление детали"},
    {"CommentEdited", "", Right(kDet0) + "text C7\nwait 100\nkey Enter\nwait 250\n",
     "комментарий детали"},
    // Two moves of the pointer while Shift is held: one step.
    {"GroupMovedWithShift", kGroup,
     Move(kEmpty) + "hold lshift on\nwait 200\n" + Move({525, 425}) + "wait 200\n" +
         Move({550, 425}) + "wait 200\nhold lshift off\nwait 250\n",
     "сдвиг группы"},
    {"GroupMirrored", kGroup, Key(kEmpty, "m"), "отражение группы"},
    {"GroupRotated", kGroup, Key(kEmpty, "r"), "поворот группы"},
    {"AllMirroredByMir", "", Click(kMir), "отражение всех выводов"},
};

class UndoStep : public ShellFixture, public ::testing::WithParamInterface<StepCase> {
 protected:
  // A fresh editor on the fixture, run through `script`; the state it ends with.
  State Session(const std::string& script) {
    bd = BoardState{};
    vw = ViewState{};
    sh = ShellState{};
    Fixture();
    EXPECT_TRUE(RunEditor("wait 300\n" + script + "wait 100\nkey Esc\n"));
    return Now();
  }
};

TEST_P(UndoStep, IsUndoneAndRedone) {
  const StepCase& c = GetParam();
  const State before = Session(c.prefix);
  const State after = Session(c.prefix + c.step);
  ASSERT_NE(before.scheme, after.scheme) << "the step changed nothing";

  // The undo with the pointer away from the detail buttons, whose hover shows the comment in the
  // message strip.
  const std::string away = Move(kEmpty);
  const State undone = Session(c.prefix + c.step + away + "key ctrl+z\nwait 250\n");
  EXPECT_TRUE(undone == before) << "undo";
  EXPECT_EQ(UndoSteps(), 0u);
  EXPECT_EQ(TextDiff(ScreenImage(), 20, GetMaxY() - 110,
                     "\xFF" "3" + Strip("Отменено: ") + Strip(c.what), M),
            "");

  const State redone =
      Session(c.prefix + c.step + away + "key ctrl+z\nwait 250\nkey ctrl+y\nwait 250\n");
  EXPECT_TRUE(redone == after) << "redo";
  EXPECT_EQ(TextDiff(ScreenImage(), 20, GetMaxY() - 110,
                     "\xFF" "3" + Strip("Повторено: ") + Strip(c.what), M),
            "");

  // Ctrl+Shift+Z redoes as well, also while Shift would start a group move.
  const State shifted = Session(c.prefix + c.step + "key ctrl+z\nwait 250\n" + Move(kEmpty) +
                                "hold lshift on\nwait 100\nkey ctrl+z\nwait 250\nhold lshift off\n"
                                "wait 250\n");
  EXPECT_TRUE(shifted == after) << "redo by Ctrl+Shift+Z";
}

INSTANTIATE_TEST_SUITE_P(Shell, UndoStep, ::testing::ValuesIn(kSteps),
                         [](const ::testing::TestParamInfo<StepCase>& i) { return i.param.name; });

using UndoSession = UndoStep;

TEST_F(UndoSession, StepsAreUndoneInTurnAndANewChangeDropsTheRedoSteps) {
  const State start = Session("");
  const State one = Session(Click(At(40, 40)));
  const State three = Session(Click(At(40, 40)) + Key(At(10, 10), "5") + Click(kMir));
  // Two undone of three: the state after the first.
  const State back = Session(Click(At(40, 40)) + Key(At(10, 10), "5") + Click(kMir) +
                             "key ctrl+z\nwait 250\nkey ctrl+z\nwait 250\n");
  EXPECT_TRUE(back == one);
  EXPECT_EQ(RedoSteps(), 2u);
  EXPECT_FALSE(three == one);
  // A new pad after an undo: nothing left to redo.
  Session(Click(At(40, 40)) + "key ctrl+z\nwait 250\n" + Click(At(40, 30)) +
          "key ctrl+y\nwait 250\n");
  EXPECT_EQ(PinCount(), 7);
  EXPECT_EQ(bd.pin[6].y, 30.0f);
  EXPECT_EQ(TextDiff(ScreenImage(), 20, GetMaxY() - 110, "\xFF" "2" + Strip("Нечего повторять"), M),
            "");
  EXPECT_EQ(RedoSteps(), 0u);
  // Undone to the start, and one more.
  const State none = Session(Click(At(40, 40)) + "key ctrl+z\nwait 250\nkey ctrl+z\nwait 250\n");
  EXPECT_TRUE(none == start);
  EXPECT_EQ(TextDiff(ScreenImage(), 20, GetMaxY() - 110, "\xFF" "2" + Strip("Нечего отменять"), M),
            "");
}

TEST_F(UndoSession, SelectionAloneIsNoStepAndASaveKeepsTheHistory) {
  // Space and the rubber band change only the selection: Ctrl+Z then undoes the pad before them.
  const State start = Session("");
  Session(Click(At(40, 40)) + Key(At(10, 10), "Space") + Drag({100, 100}, {260, 200}, "right") +
          "key s\nwait 250\nkey ctrl+z\nwait 250\n");
  EXPECT_EQ(SchemeImage(bd), start.scheme);
  EXPECT_EQ(bd.SelectPin, 0);  // as before the new pad
  // The saved files hold the new pad: the save kept the step, and its undo is unsaved work.
  EXPECT_NE(PadText(ReadFile("t.pin")).find("\n40 40 1\n"), std::string::npos);
  EXPECT_TRUE(SchemeUnsaved());
}

TEST_F(UndoSession, TheMessageStaysUntilTheNextInput) {
  Session(Click(At(40, 40)) + "key ctrl+z\nwait 250\n" + Move(kEmpty) + "wait 100\n");
  const std::string undone = "\xFF" "3" + Strip("Отменено: новый вывод");
  EXPECT_EQ(TextDiff(ScreenImage(), 20, GetMaxY() - 110, undone, M), "") << "after a move";
  Session(Click(At(40, 40)) + "key ctrl+z\nwait 250\n" + Click(kEmpty) + "wait 100\n");
  EXPECT_NE(TextDiff(ScreenImage(), 20, GetMaxY() - 110, undone, M), "") << "after a click";
}

}  // namespace
