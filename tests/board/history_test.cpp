// The undo history on the model: a long run of steps of every size walked back and forth on a
// full scheme, the redo steps dropped by a new change, a scheme changed behind the history's
// back, and the unsaved-work test.
#include <functional>
#include <string>
#include <vector>

#include "board_fixture.h"

namespace {

using History = BoardTest;

// A full scheme: 1200 pads, 999 tracks, 200 details of 5 pads with comments.
void FullScheme() {
  bd.pin[0].p = kPadEnd;
  for (int i = 0; i < MaxPin; ++i)
    ASSERT_TRUE(AddPin(TOncePin{2.5f * (i % 40), 2.5f * (i / 40),
                                static_cast<uint8_t>(kPadRound + i % kPadKindCount)}));  // every kind
  bd.lines[0].p = kTrackEnd;
  for (int i = 0; i < MaxLines; ++i)
    ASSERT_TRUE(
        AddLine(TOnceLines{static_cast<uint16_t>(i), static_cast<uint16_t>(i + 1), kTrackSide0}));
  for (int d = 0; d < MaxDet; ++d) {
    const auto b = static_cast<uint16_t>(5 * d);
    AddDetail({b, static_cast<uint16_t>(b + 1), static_cast<uint16_t>(b + 2),
            static_cast<uint16_t>(b + 3), static_cast<uint16_t>(b + 4)},
           "D" + std::to_string(d));
  }
}

std::string Key() {
  const std::vector<uint8_t> img = SchemeImage(bd);
  return std::string(img.begin(), img.end()) + std::to_string(bd.SelectPin) +
         std::string(bd.PinSt.data(), bd.PinSt.data() + TPinSt::size);
}

TEST_F(History, ThousandsOfStepsOnAFullSchemeGoBackAndForthExactly) {
  FullScheme();
  HistoryClear();
  // Steps small and large in turn: one pad moved, the whole group mirrored, a track deleted,
  // a comment, the selection and a pad kind together.
  const std::function<void(int)> kinds[] = {
      [](int i) { MovePin(static_cast<uint16_t>(i % MaxPin), 1.25f * i, 0.5f); },
      [](int i) {
        for (int k = 0; k < MaxPin; ++k) SetGroupFlag(static_cast<uint16_t>(k), (k + i) % 3 == 0);
        Mirror(false);
      },
      [](int) { DelLine(0); },
      [](int i) { SetDetRem(static_cast<uint16_t>(i % MaxDet), TStr::of("step " + std::to_string(i))); },
      [](int i) {
        SetSelectPin(static_cast<uint16_t>(i % MaxPin));
        SetPinKind(static_cast<uint16_t>((i * 7) % MaxPin), static_cast<uint8_t>(1 + i % 8));
      },
  };
  constexpr int kSteps = 1200;
  std::vector<std::string> before, after;  // of each step: the state at its mark and at its commit
  for (int i = 0; i < kSteps; ++i) {
    HistoryMark();
    const std::string at = Key();
    const std::vector<uint8_t> scheme = SchemeImage(bd);
    kinds[i % 5](i);
    const bool changed = SchemeImage(bd) != scheme;
    ASSERT_EQ(HistoryCommit("s" + std::to_string(i)), changed) << i;
    if (changed) before.push_back(at), after.push_back(Key());
  }
  const size_t n = UndoSteps();
  ASSERT_EQ(n, before.size());
  ASSERT_GE(n, 1000u);
  std::string what;
  for (size_t k = n; k > 0; --k) {
    ASSERT_TRUE(Undo(what));
    ASSERT_EQ(Key(), before[k - 1]) << "undo of step " << k - 1;
  }
  EXPECT_FALSE(Undo(what));
  for (size_t k = 0; k < n; ++k) {
    ASSERT_TRUE(Redo(what));
    ASSERT_EQ(Key(), after[k]) << "redo of step " << k;
  }
  EXPECT_FALSE(Redo(what));
  EXPECT_LE(HistoryBytes(), kHistoryBytes);
}

TEST_F(History, ANewStepDropsTheRedoStepsAndSelectionAloneIsNone) {
  SetPads({{0, 0, kPadRound}, {10, 0, kPadRound}});
  HistoryClear();
  HistoryMark();
  SetSelectPin(1);
  SetGroupFlag(0, true);
  EXPECT_FALSE(HistoryCommit("selection"));
  HistoryMark();
  MovePin(1, 5, 5);
  ASSERT_TRUE(HistoryCommit("move"));
  HistoryMark();
  SetPinKind(0, 3);
  ASSERT_TRUE(HistoryCommit("kind"));
  std::string what;
  ASSERT_TRUE(Undo(what));
  EXPECT_EQ(what, "kind");
  HistoryMark();
  AddPin(TOncePin{20, 0, kPadRound});
  ASSERT_TRUE(HistoryCommit("pad"));
  EXPECT_EQ(RedoSteps(), 0u);
  EXPECT_FALSE(Redo(what));
  ASSERT_TRUE(Undo(what));
  ASSERT_TRUE(Undo(what));
  EXPECT_EQ(what, "move");
  EXPECT_EQ(bd.pin[1].x, 10.0f);
  EXPECT_EQ(bd.pin[0].p, kPadRound);
  EXPECT_EQ(PinCount(), 2);
  EXPECT_EQ(bd.SelectPin, 1);  // the selection as it was before the move
  EXPECT_EQ(bd.PinSt[0], 1);
}

// Two or more steps undone, then a new change: every undone step is dropped, and undoing from
// there walks back through the new step and then every older one, each to its own state.
TEST_F(History, ANewChangeAfterSeveralUndosKeepsEveryOlderStep) {
  for (const int undone : {2, 3}) {
    SCOPED_TRACE(std::to_string(undone) + " steps undone");
    SetPads({{0, 0, kPadRound}});
    HistoryClear();
    std::vector<std::string> states{Key()};  // before step 0, 1, ...
    for (int i = 1; i <= 4; ++i) {
      HistoryMark();
      ASSERT_TRUE(AddPin(TOncePin{10.0f * i, 0, kPadRound}));
      ASSERT_TRUE(HistoryCommit("pad " + std::to_string(i)));
      states.push_back(Key());
    }
    std::string what;
    for (int k = 0; k < undone; ++k) ASSERT_TRUE(Undo(what));
    ASSERT_EQ(Key(), states[4 - undone]);
    HistoryMark();
    MovePin(0, 5, 5);
    ASSERT_TRUE(HistoryCommit("move"));
    EXPECT_EQ(RedoSteps(), 0u);
    EXPECT_EQ(UndoSteps(), static_cast<size_t>(4 - undone + 1));
    ASSERT_TRUE(Undo(what));
    EXPECT_EQ(what, "move");
    EXPECT_EQ(Key(), states[4 - undone]);
    for (int k = 4 - undone; k > 0; --k) {
      ASSERT_TRUE(Undo(what)) << k;
      EXPECT_EQ(what, "pad " + std::to_string(k));
      EXPECT_EQ(Key(), states[k - 1]) << k;
    }
    EXPECT_FALSE(Undo(what));
  }
}

TEST_F(History, UnsavedWorkAndAChangeBehindTheHistorysBack) {
  SetPads({{0, 0, kPadRound}});
  HistoryClear();
  EXPECT_FALSE(SchemeUnsaved());
  HistoryMark();
  MovePin(0, 1, 1);
  HistoryCommit("move");
  EXPECT_TRUE(SchemeUnsaved());
  HistorySaved();
  EXPECT_FALSE(SchemeUnsaved());
  std::string what;
  ASSERT_TRUE(Undo(what));
  EXPECT_TRUE(SchemeUnsaved());
  ASSERT_TRUE(Redo(what));
  EXPECT_FALSE(SchemeUnsaved());
  // A change that no step recorded: the steps no longer fit the scheme and are given up.
  MovePin(0, 7, 7);
  EXPECT_FALSE(Undo(what));
  EXPECT_EQ(bd.pin[0].x, 7.0f);
  EXPECT_EQ(UndoSteps() + RedoSteps(), 0u);
  EXPECT_TRUE(SchemeUnsaved());
}

}  // namespace
