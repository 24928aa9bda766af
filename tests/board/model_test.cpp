// The list primitives, the bounding box and the capacity limits.
#include "board_fixture.h"

namespace {

using Model = BoardTest;

// Copies the pad pairs in list order without the track code, so tests that care about the code
// check it separately.
std::vector<std::pair<int, int>> Tracks() {
  std::vector<std::pair<int, int>> v;
  for (int i = 0; i < LineCount(); ++i) v.emplace_back(bd.lines[i].p1, bd.lines[i].p2);
  return v;
}
// Stops at NoPin. The bound lets j reach MaxPinD because a detail with the full number of pads
// keeps its end marker in that last slot.
std::vector<int> DetPins(int d) {
  std::vector<int> v;
  for (int j = 0; j <= MaxPinD && bd.det[d].pin[j] != NoPin; ++j) v.push_back(bd.det[d].pin[j]);
  return v;
}
// Writing the end marker into slot 0 empties the pad list first, so the new pads take numbers 0 to
// 9. Each x equals the original number, which identifies a pad after renumbering. Tracks, details
// and flags are not reset here.
void TenPads() {
  bd.pin[0].p = kPadEnd;
  for (int i = 0; i < 10; ++i) ASSERT_TRUE(AddPin(TOncePin{static_cast<float>(i), 0, kPadRound}));
}

// Pad 3 belongs to neither detail, otherwise the deletion would be refused. Both tracks touching
// it go, and every higher number drops by one: 5-8 becomes 4-7, 2-9 becomes 2-8, and the detail 0,
// 4, 9 becomes 0, 3, 8.
TEST_F(Model, DelPinRemovesItsTracksAndRenumbersTheRest) {
  TenPads();
  SetTracks({{1, 3, kTrackSide0}, {3, 5, kTrackSide1}, {5, 8, kTrackSide0}, {2, 9, kTrackNeutral}});
  AddDetail({0, 4, 9});
  AddDetail({2});
  bd.PinSt[4] = 1;
  DelPin(3);
  EXPECT_EQ(Tracks(), (std::vector<std::pair<int, int>>{{4, 7}, {2, 8}}));
  EXPECT_EQ(bd.lines[0].p, kTrackSide0);
  EXPECT_EQ(bd.lines[1].p, kTrackNeutral);
  EXPECT_EQ(DetPins(0), (std::vector<int>{0, 3, 8}));
  EXPECT_EQ(DetPins(1), (std::vector<int>{2}));
  EXPECT_EQ(PinCount(), 9);
  EXPECT_EQ(bd.pin[3].x, 4.0f);  // the pads behind moved down with their flags
  EXPECT_EQ(bd.PinSt[3], 1);
  EXPECT_EQ(bd.PinSt[4], 0);
}

// The selected pad follows the renumbering, so the next track starts from the pad the user chose;
// deleting the selected pad itself leaves no pad selected.
TEST_F(Model, DelPinKeepsTheSelectedPad) {
  // The rows cover a selection above, below and on the deleted pad, the last pad, and no selection
  // at all, where NoPin must not be lowered like a pad number.
  const struct {
    uint16_t selected, deleted, after;
  } cases[] = {{7, 3, 6}, {2, 3, 2}, {3, 3, NoPin}, {9, 9, NoPin}, {0, 9, 0}, {NoPin, 3, NoPin}};
  for (const auto& c : cases) {
    TenPads();
    SetSelectPin(c.selected);
    // Read before the deletion, while the old number is still valid. NoPin must not index the
    // array, and the -1 used for it is never compared.
    const float x = c.selected < 10 ? bd.pin[c.selected].x : -1;
    DelPin(c.deleted);
    EXPECT_EQ(bd.SelectPin, c.after) << c.selected << " " << c.deleted;
    if (c.after != NoPin) {
      EXPECT_EQ(bd.pin[bd.SelectPin].x, x);
    }
  }
}

// The refusal covers the whole operation: the two tracks ending at pad 3 stay as well, along with
// its selection flag.
TEST_F(Model, DelPinOfADetailPadChangesNoByte) {
  TenPads();
  SetTracks({{1, 3, kTrackSide0}, {3, 5, kTrackSide1}});
  AddDetail({5, 3}, "R1");
  bd.PinSt[3] = 1;
  const BoardState before = bd;
  DelPin(3);
  EXPECT_TRUE(SameSlots(before.pin, bd.pin));
  EXPECT_TRUE(SameSlots(before.PinSt, bd.PinSt));
  EXPECT_TRUE(SameSlots(before.lines, bd.lines));
  EXPECT_TRUE(SameSlots(before.det, bd.det));
}

TEST_F(Model, RemovingTheLastRecordMovesTheSentinel) {
  TenPads();
  SetTracks({{0, 1, kTrackSide0}, {1, 2, kTrackSide1}});
  AddDetail({0});
  AddDetail({1, 2});
  bd.PinSt[1] = 1;
  DelLine(1);
  DelDet(1);
  EXPECT_EQ(LineCount(), 1);
  EXPECT_EQ(bd.lines[1].p, kTrackEnd);
  EXPECT_EQ(DetCount(), 1);
  EXPECT_EQ(bd.det[1].pin[0], NoPin);
  // Deleting a detail removes only the grouping; its pads and their flags stay.
  EXPECT_EQ(PinCount(), 10);
  EXPECT_EQ(bd.PinSt[1], 1);
  DelDet(0);  // a detail in front: the ones behind move down
  EXPECT_EQ(DetCount(), 0);
}

TEST_F(Model, AddPinJoinsUnselectedAndKeepsTheSentinel) {
  SetPads({{1, 1, kPadRound}, {2, 2, kPadRound}});
  bd.PinSt[2] = 0xFF;  // a stale flag in the slot the new pad takes
  bd.pin[3] = TOncePin{9, 9, kPadRoundLarge};
  ASSERT_TRUE(AddPin(TOncePin{3, 3, kPadPoint1}));
  EXPECT_EQ(bd.PinSt[2], 0);
  EXPECT_EQ(bd.pin[3].p, kPadEnd);
  EXPECT_EQ(bd.pin[3].x, 9.0f);  // only the marker of the new sentinel is written
  // A pad of the end kind would act as the list's end marker, so it is refused.
  EXPECT_FALSE(AddPin(TOncePin{4, 4, kPadEnd}));
  EXPECT_TRUE(
      AddLine(TOnceLines{1, 1, kTrackSide0}));  // a track from a pad to itself is the caller's call
  // An identical second track is accepted too: the list primitive does not look for duplicates.
  EXPECT_TRUE(AddLine(TOnceLines{1, 1, kTrackSide0}));
  EXPECT_EQ(LineCount(), 2);
}

TEST_F(Model, MaxMinSearch) {
  float x1, y1, x2, y2;
  // With nothing to measure the box stays inverted, minimum above maximum, which tells an empty
  // result from a real one. The last argument chooses all pads (true) or just the selected ones
  // (false).
  MaxMinSearch(x1, y1, x2, y2, true);  // no pads at all
  EXPECT_EQ(x1, 1.0E10f);
  EXPECT_EQ(y1, 1.0E10f);
  EXPECT_EQ(x2, -1.0E10f);
  EXPECT_EQ(y2, -1.0E10f);
  SetPads({{5, 7, kPadRound}, {-2, 3, kPadPoint0}, {8, -4, kPadPoint1}});
  MaxMinSearch(x1, y1, x2, y2, false);  // nothing selected
  EXPECT_EQ(x1, 1.0E10f);
  EXPECT_EQ(x2, -1.0E10f);
  SetGroupFlag(0, true);
  MaxMinSearch(x1, y1, x2, y2, false);
  EXPECT_EQ(x1, 5.0f);
  EXPECT_EQ(x2, 5.0f);
  EXPECT_EQ(y1, 7.0f);
  EXPECT_EQ(y2, 7.0f);
  // The sides come from different pads: x runs from pad 1 to pad 2, y from pad 2 to pad 0.
  MaxMinSearch(x1, y1, x2, y2, true);
  EXPECT_EQ(x1, -2.0f);
  EXPECT_EQ(y1, -4.0f);
  EXPECT_EQ(x2, 8.0f);
  EXPECT_EQ(y2, 7.0f);
}

TEST_F(Model, AdditionsAreRefusedAtTheLimits) {
  bd.pin[0].p = kPadEnd;
  for (int i = 0; i < MaxPin; ++i)
    ASSERT_TRUE(AddPin(TOncePin{static_cast<float>(i), 0, kPadRound}));
  bd.lines[0].p = kTrackEnd;
  for (int i = 0; i < MaxLines; ++i) ASSERT_TRUE(AddLine(TOnceLines{0, 1, kTrackSide0}));
  for (int i = 0; i < MaxDet; ++i) AddDetail({static_cast<uint16_t>(i)});
  const BoardState full = bd;
  // The selection flags are left out because the steps below set one on purpose.
  auto unchanged = [&] {
    return SameSlots(full.pin, bd.pin) && SameSlots(full.lines, bd.lines) &&
           SameSlots(full.det, bd.det) && full.SelectPin == bd.SelectPin;
  };
  EXPECT_FALSE(AddPin(TOncePin{1, 1, kPadRound}));
  EXPECT_FALSE(AddLine(TOnceLines{0, 2, kTrackSide0}));
  CreatePin(5, 5, true, true);
  bd.SelectPin = 0;
  // All the tracks join pads 0 and 1, so joining 0 to 7 needs a new record. A pair already joined
  // would only have its track changed, which the limit does not stop.
  bd.NearPin = 7;
  CreateLine();
  SetGroupFlag(3, true);
  EXPECT_FALSE(MakeDetFromSelection());  // 200 details already
  EXPECT_TRUE(unchanged());
  EXPECT_EQ(PinCount(), MaxPin);
  EXPECT_EQ(LineCount(), MaxLines);
  EXPECT_EQ(DetCount(), MaxDet);

  // Frees one detail slot, so the next refusal can come only from the number of selected pads.
  DelDet(0);
  for (int i = 0; i <= MaxPinD; ++i) SetGroupFlag(static_cast<uint16_t>(i), true);  // 41 pads
  const int before = DetCount();
  EXPECT_FALSE(MakeDetFromSelection());
  EXPECT_EQ(DetCount(), before);
  // The refused call left the selection in place, so clearing one flag is enough to leave pads 1
  // to 40.
  SetGroupFlag(0, false);  // 40 pads fit
  EXPECT_TRUE(MakeDetFromSelection());
  EXPECT_EQ(DetCount(), MaxDet);
  // Forty pads fill slots 0 to 39 and the end marker takes slot 40.
  EXPECT_EQ(bd.det[MaxDet - 1].pin[MaxPinD], NoPin);
}

}  // namespace

// Every operation that changes pads, tracks or details advances the revision; the selection, the
// name and refused operations leave it; a restored scheme is a change of its own.
TEST(SchemeRevision, AdvancesOnEveryChangeOfTheSchemeOnly) {
  // Each operation relies on the small scheme built in the loop below. Pad 3 is free and can be
  // deleted, while pad 0 belongs to a detail and cannot. Pads 0 and 1 are already joined, so
  // CreateLine changes that track, whereas 0 and 2 get a new one. Restoring an identical scheme
  // still counts as a change.
  struct Op {
    const char* what;
    bool changes;
    void (*run)();
  } const ops[] = {
      {"add pad", true, [] { AddPin(TOncePin{50, 50, kPadRound}); }},
      {"add track", true, [] { AddLine(TOnceLines{0, 2, kTrackSide1}); }},
      {"move pad", true, [] { MovePin(1, 3, 4); }},
      {"pad kind", true, [] { SetPinKind(1, kPadSquare); }},
      {"delete pad", true, [] { DelPin(3); }},
      {"delete track", true, [] { DelLine(0); }},
      {"delete detail", true, [] { DelDet(0); }},
      {"comment", true, [] { SetDetRem(0, TStr::of("R2")); }},
      {"new detail", true, [] { SetGroupFlag(0, true); MakeDetFromSelection(); }},
      {"move selection", true, [] { SetGroupFlag(0, true); MoveSelection(2.5, 0, 1.25f); }},
      {"mirror", true, [] { Mirror(true); }},
      {"rotate", true, [] { SetGroupFlag(0, true); SetGroupFlag(1, true); Rotate(); }},
      {"track cycle", true, [] { SetSelectPin(0); SetNearPin(1); CreateLine(); }},
      {"new track", true, [] { SetSelectPin(0); SetNearPin(2); CreateLine(); }},
      {"new pad", true, [] { CreatePin(7, 7, true, true); }},
      {"tracks between", true, [] { DelLinesBetween(0, 1); }},
      {"empty", true, [] { EmptyModel(); }},
      {"restore", true, [] { RestoreScheme(CurrentScheme()); }},
      {"select", false, [] { SetSelectPin(2); SetNearPin(1); SetGroupFlag(2, true); }},
      {"group", false, [] { SelectGroupFromDet(0); ClearGroupSelection(); }},
      {"name", false, [] { SetName("other"); }},
      {"pad kind end", false, [] { SetPinKind(1, kPadEnd); }},
      {"move no pad", false, [] { MovePin(40, 1, 1); }},
      {"pad of a detail", false, [] { DelPin(0); }},
      {"no selection", false, [] { MoveSelection(2.5, 0, 1.25f); Rotate(); Mirror(false); }},
      {"no detail", false, [] { SetDetRem(7, TStr{}); DelDet(7); MakeDetFromSelection(); }},
      {"search", false, [] { (void)FindNearPin(1, 1, true, true); (void)ModelInvariantsHold(nullptr); }},
  };
  for (const Op& op : ops) {
    SCOPED_TRACE(op.what);
    // These tests run without the fixture, so the board is reset by hand, before every operation,
    // to keep one from affecting the next.
    bd = BoardState{};
    EmptyModel();
    SetPads({{1, 1, kPadRound}, {2, 1, kPadRound}, {2, 3, kPadPoint0}, {9, 9, kPadRound}});
    SetTracks({{0, 1, kTrackSide0}, {1, 2, kTrackSide0}});
    AddDetail({0, 1}, "R1");
    const Scheme before = CurrentScheme();
    // Taken after the setup, which advances the revision itself.
    const uint64_t r = SchemeRevision();
    op.run();
    EXPECT_EQ(SchemeChangedSince(r), op.changes);
    if (!op.changes) {
      // Guards the other direction: an operation that leaves the revision alone must not have
      // altered the scheme either.
      EXPECT_TRUE(CurrentScheme() == before);
    }
  }
}

TEST(SchemeRevision, RestoreBringsBackTheSchemeAsItWas) {
  bd = BoardState{};
  EmptyModel();
  SetPads({{1, 1, kPadRound}, {2, 1, kPadSquare}});
  SetTracks({{0, 1, kTrackSide1}});
  AddDetail({0, 1}, "U1");
  const Scheme saved = CurrentScheme();
  // Set after the copy was taken, so finding it still set at the end shows that restoring leaves
  // the selection alone.
  SetGroupFlag(1, true);
  DelLine(0);
  MovePin(0, 5, 5);
  SetDetRem(0, TStr::of("U2"));
  EXPECT_FALSE(CurrentScheme() == saved);
  const uint64_t r = SchemeRevision();
  RestoreScheme(saved);
  EXPECT_TRUE(CurrentScheme() == saved);
  // The revision moves on instead of returning to its earlier value, so whoever noted a number
  // before the restore sees a change.
  EXPECT_GT(SchemeRevision(), r);
  EXPECT_EQ(bd.PinSt[1], 1);  // the selection is the session's, not the scheme's
}
