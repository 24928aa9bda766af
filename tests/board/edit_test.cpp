// Pad search, group selection and the editing operations on the model.
#include "board_fixture.h"

namespace {

using Edit = BoardTest;

struct SearchCase {
  PadKind kind;
  bool f, s;
  bool caught;
};

TEST_F(Edit, FindNearPinHonoursTheShownSides) {
  const SearchCase cases[] = {
      {kPadRound, true, false, true},        {kPadSquare, false, true, true},
      {kPadRoundLarge, false, false, false}, {kPadPoint0, true, false, true},
      {kPadPoint0, false, true, false},      {kPadFill0, false, true, false},
      {kPadPoint1, false, true, true},       {kPadPoint1, true, false, false},
      {kPadFill1, true, false, false},       {kPadFill1, true, true, true},
      {kPadSquareLarge, true, true, true},
  };
  for (const SearchCase& c : cases) {
    SetPads({{10, 10, c.kind}});
    EXPECT_EQ(FindNearPin(10, 10, c.f, c.s) == 0, c.caught)
        << "kind " << int(c.kind) << " sides " << c.f << c.s;
  }
}

TEST_F(Edit, FindNearPinTakesTheFirstPadWithinTheRadius) {
  SetPads({{1.25f, 0, kPadRound},
           {10, 10, kPadRound},
           {10.6f, 10, kPadRound},
           {10.65f, 10, kPadRound}});
  EXPECT_EQ(FindNearPin(10.65f, 10, true, true), 1);  // pads 2 and 3 are nearer, pad 1 comes first
  EXPECT_EQ(FindNearPin(10.75f, 10, true, true), 2);  // 0.75 mm from pad 1: outside
  // A pad off the 2.5 mm grid is 1.25 mm from every grid point.
  EXPECT_EQ(FindNearPin(0, 0, true, true), NoPin);
  EXPECT_EQ(FindNearPin(2.5, 0, true, true), NoPin);
  EXPECT_EQ(FindNearPin(1.25, 0, true, true), 0);
}

TEST_F(Edit, SelectionKeepsTheOtherStateBits) {
  SetPads({{0, 0, kPadRound}, {1, 0, kPadRound}, {2, 0, kPadRound}, {3, 0, kPadRound}});
  AddDetail({1, 3});
  bd.PinSt[0] = 0x81;
  bd.PinSt[1] = 0x40;
  SelectGroupFromDet(0);
  EXPECT_EQ(bd.PinSt[0], 0x80);
  EXPECT_EQ(bd.PinSt[1], 0x41);
  EXPECT_EQ(bd.PinSt[2], 0x00);
  EXPECT_EQ(bd.PinSt[3], 0x01);
  SetGroupFlag(1, false);
  SetGroupFlag(0, true);
  EXPECT_EQ(bd.PinSt[1], 0x40);
  EXPECT_EQ(bd.PinSt[0], 0x81);
  ClearGroupSelection();
  EXPECT_EQ(bd.PinSt[0], 0x80);
  EXPECT_EQ(bd.PinSt[3], 0x00);
}

TEST_F(Edit, NewDetailListsTheSelectedPadsInPadOrder) {
  SetPads({{0, 0, kPadRound},
           {1, 0, kPadRound},
           {2, 0, kPadRound},
           {3, 0, kPadRound},
           {4, 0, kPadRound},
           {5, 0, kPadRound},
           {6, 0, kPadRound},
           {7, 0, kPadRound}});
  AddDetail({2}, "C1");
  EXPECT_FALSE(MakeDetFromSelection());  // nothing selected
  EXPECT_EQ(DetCount(), 1);
  for (uint16_t n : {7, 2, 5}) SetGroupFlag(n, true);
  bd.det[1].rem = TStr::of("stale");
  ASSERT_TRUE(MakeDetFromSelection());
  ASSERT_EQ(DetCount(), 2);
  EXPECT_EQ(bd.det[1].pin[0], 2);
  EXPECT_EQ(bd.det[1].pin[1], 5);
  EXPECT_EQ(bd.det[1].pin[2], 7);
  EXPECT_EQ(bd.det[1].pin[3], NoPin);
  EXPECT_EQ(bd.det[1].rem.len, 0);
  EXPECT_EQ(bd.PinSt[7] & 1, 1);  // the selection stays
}

TEST_F(Edit, CreateLineAddsChainsAndCyclesTheCode) {
  SetPads({{0, 0, kPadRound}, {5, 0, kPadSquare}, {10, 0, kPadPoint1}, {15, 0, kPadPoint0}});
  bd.SelectPin = 0;
  bd.NearPin = 1;
  CreateLine();
  ASSERT_EQ(LineCount(), 1);
  EXPECT_EQ(bd.lines[0].p, kTrackSide0);
  EXPECT_EQ(bd.SelectPin, 1);
  bd.NearPin = 0;  // the same two pads, the other way round
  for (uint8_t want : {kTrackSide1, kTrackNeutral, kTrackSide0, kTrackSide1}) {
    CreateLine();
    EXPECT_EQ(bd.lines[0].p, want);
  }
  EXPECT_EQ(LineCount(), 1);
  EXPECT_EQ(bd.SelectPin, 1);
  bd.NearPin = 2;  // a side-1 point: a side-1 track, then on from there
  CreateLine();
  bd.NearPin = 3;
  CreateLine();
  ASSERT_EQ(LineCount(), 3);
  EXPECT_EQ(bd.lines[1].p1, 1);
  EXPECT_EQ(bd.lines[1].p2, 2);
  EXPECT_EQ(bd.lines[1].p, kTrackSide1);
  EXPECT_EQ(bd.lines[2].p1, 2);
  EXPECT_EQ(bd.lines[2].p2, 3);
  EXPECT_EQ(bd.lines[2].p, kTrackSide1);
  EXPECT_EQ(bd.SelectPin, 3);
}

TEST_F(Edit, OperationsOnASelectedSlotWithoutPadDoNothing) {
  SetPads({{0, 0, kPadRound}, {5, 0, kPadRound}});
  SetTracks({{0, 1, kTrackSide0}});
  bd.SelectPin = 2;  // the sentinel slot
  bd.NearPin = 1;
  CreateLine();  // no track from it; the chain starts at the pad reached
  EXPECT_EQ(bd.SelectPin, 1);
  DelLinesBetween(2, 1);
  SetPinKind(2, 3);
  SetPinKind(0, 0);
  MovePin(2, 7, 7);
  EXPECT_EQ(LineCount(), 1);
  EXPECT_EQ(bd.lines[1].p, kTrackEnd);
  EXPECT_EQ(bd.pin[2].p, kPadEnd);
  EXPECT_EQ(bd.pin[0].p, kPadRound);
  EXPECT_EQ(PinCount(), 2);
  // With NearPin naming no pad nothing happens at all.
  bd.SelectPin = 0;
  bd.NearPin = 2;
  CreateLine();
  EXPECT_EQ(bd.SelectPin, 0);
  EXPECT_EQ(LineCount(), 1);
}

struct PinCase {
  PadKind selKind;  // kPadEnd: the selected index names no pad
  bool f, s;
  PadKind newKind;  // kPadEnd: nothing added
};

TEST_F(Edit, CreatePinCopiesTheSelectedKindOntoAShownSide) {
  const PinCase cases[] = {
      {kPadEnd, true, true, kPadRound},      {kPadSquare, false, true, kPadSquare},
      {kPadPoint0, false, true, kPadPoint1}, {kPadFill0, false, true, kPadFill1},
      {kPadFill1, true, false, kPadFill0},   {kPadPoint1, true, false, kPadPoint0},
      {kPadPoint1, true, true, kPadPoint1},  {kPadPoint0, false, false, kPadEnd},
  };
  for (const PinCase& c : cases) {
    bd.pin[0].p = kPadEnd;
    if (c.selKind != kPadEnd) SetPads({{0, 0, c.selKind}});
    bd.SelectPin = 0;
    const int before = PinCount();
    CreatePin(2.5f, 3.75f, c.f, c.s);
    if (c.newKind == kPadEnd) {
      EXPECT_EQ(PinCount(), before);
      continue;
    }
    ASSERT_EQ(PinCount(), before + 1) << c.selKind;
    const TOncePin& p = bd.pin[before];
    EXPECT_EQ(p.p, c.newKind) << "selected kind " << c.selKind << " sides " << c.f << c.s;
    EXPECT_EQ(p.x, 2.5f);
    EXPECT_EQ(p.y, 3.75f);
    EXPECT_EQ(bd.PinSt[before], 0);
    EXPECT_EQ(bd.SelectPin, 0);
  }
}

TEST_F(Edit, MoveSelectionSnapsEachPadHalfToEven) {
  SetPads({{1.25f, 1.25f, kPadRound}, {0.3f, 3.75f, kPadRound}, {1.25f, 0, kPadRound}});
  SetGroupFlag(0, true);
  SetGroupFlag(1, true);
  MoveSelection(2.5, 0, 2.5f);
  EXPECT_EQ(bd.pin[0].x, 5.0f);  // 3.75 lies halfway: to the even multiple
  EXPECT_EQ(bd.pin[0].y, 0.0f);  // 1.25 likewise, down to 0
  EXPECT_EQ(bd.pin[1].x, 2.5f);
  EXPECT_EQ(bd.pin[1].y, 5.0f);
  EXPECT_EQ(bd.pin[2].x, 1.25f);  // not selected
  MoveSelection(-1.25, 1.25, 1.25f);
  EXPECT_EQ(bd.pin[0].x, 3.75f);
  EXPECT_EQ(bd.pin[0].y, 1.25f);
}

TEST_F(Edit, MirrorAboutTheBoxCentre) {
  SetPads({{0, 1, kPadRound}, {2.5f, 2, kPadPoint0}, {10, 3, kPadPoint1}, {20, 4, kPadRound}});
  for (uint16_t n : {0, 1, 2}) SetGroupFlag(n, true);
  Mirror(false);
  EXPECT_EQ(bd.pin[0].x, 10.0f);
  EXPECT_EQ(bd.pin[1].x, 7.5f);
  EXPECT_EQ(bd.pin[2].x, 0.0f);
  EXPECT_EQ(bd.pin[3].x, 20.0f);
  EXPECT_EQ(bd.pin[1].y, 2.0f);
  EXPECT_EQ(bd.pin[1].p, kPadPoint0);
  Mirror(true);  // box 0..20 of all pads
  EXPECT_EQ(bd.pin[0].x, 10.0f);
  EXPECT_EQ(bd.pin[1].x, 12.5f);
  EXPECT_EQ(bd.pin[3].x, 0.0f);
  ClearGroupSelection();
  Mirror(false);
  EXPECT_EQ(bd.pin[1].x, 12.5f);
}

TEST_F(Edit, RotateTurnsTheSelectionAboutItsBoxCorner) {
  SetPads({{0, 0, kPadRound}, {10, 0, kPadRound}, {10, 5, kPadRound}, {50, 50, kPadRound}});
  for (uint16_t n : {0, 1, 2}) SetGroupFlag(n, true);
  Rotate();
  const float want[3][2] = {{0, 10}, {0, 0}, {5, 0}};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(bd.pin[i].x, want[i][0]) << i;
    EXPECT_EQ(bd.pin[i].y, want[i][1]) << i;
  }
  EXPECT_EQ(bd.pin[3].x, 50.0f);
  // A quarter turn of the result keeps the corner; two turns are a half turn of the original.
  SetPads({{0, 0, kPadRound}, {10, 0, kPadRound}, {10, 5, kPadRound}});
  for (uint16_t n : {0, 1, 2}) SetGroupFlag(n, true);
  Rotate();
  Rotate();
  const float half[3][2] = {{10, 5}, {0, 5}, {0, 0}};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(bd.pin[i].x, half[i][0]) << i;
    EXPECT_EQ(bd.pin[i].y, half[i][1]) << i;
  }
  // Pads on one vertical line have a box without width: they stay, as Mirror leaves them.
  SetPads({{5, 0, kPadRound}, {5, 10, kPadRound}});
  SetGroupFlag(0, true);
  SetGroupFlag(1, true);
  Rotate();
  EXPECT_EQ(bd.pin[1].x, 5.0f);
  EXPECT_EQ(bd.pin[1].y, 10.0f);
}

// A mirror or turn whose results would leave the range of a Single is refused: every pad stays
// as it was (no infinity stored) and the scheme counts as unchanged.
TEST_F(Edit, MirrorAndRotateBeyondTheRangeOfASingleAreRefused) {
  // The differences of a turn can leave the range when the box is wider or higher than it; the
  // mirror's only near its ends, where its centre doubled is rounded to a Single.
  const float big = 3e38f, top = std::numeric_limits<float>::max();
  struct Case {
    const char* what;
    std::vector<kit::Pad> pads;
    bool (*op)();
  } const cases[] = {
      {"mirror: -top and 1e31 swap to -top - 1e31", {{-top, 0, kPadRound}, {1e31f, 5, kPadRound}},
       [] { return Mirror(true); }},
      {"mirror of the selection", {{-top, 0, kPadRound}, {1e31f, 5, kPadRound}},
       [] { return Mirror(false); }},
      {"turn: x2 - x", {{-big, 0, kPadRound}, {big, 0, kPadRound}}, Rotate},
      {"turn: y - y1", {{0, -big, kPadRound}, {1, big, kPadRound}}, Rotate},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    bd = BoardState{};
    EmptyModel();
    SetPads(c.pads);
    for (uint16_t n = 0; n < PinCount(); ++n) SetGroupFlag(n, true);
    const Scheme before = CurrentScheme();
    const uint64_t rev = SchemeRevision();
    EXPECT_FALSE(c.op());
    EXPECT_TRUE(CurrentScheme() == before);
    EXPECT_EQ(SchemeRevision(), rev);
  }
  // Near the limit, within it, both still act.
  bd = BoardState{};
  EmptyModel();
  SetPads({{-big, 0, kPadRound}, {big, 0, kPadRound}});
  EXPECT_TRUE(Mirror(true));
  EXPECT_EQ(bd.pin[0].x, big);
  SetPads({{0, 0, kPadRound}, {big, 1, kPadRound}});
  SetGroupFlag(0, true);
  SetGroupFlag(1, true);
  EXPECT_TRUE(Rotate());
  EXPECT_EQ(bd.pin[0].y, big);
}

TEST_F(Edit, DelLinesBetweenRemovesBothDirectionsOnly) {
  SetPads({{0, 0, kPadRound}, {5, 0, kPadRound}, {10, 0, kPadRound}});
  SetTracks({{0, 1, kTrackSide0}, {1, 2, kTrackSide0}, {1, 0, kTrackSide1}, {0, 2, kTrackNeutral}});
  DelLinesBetween(0, 1);
  ASSERT_EQ(LineCount(), 2);
  EXPECT_EQ(bd.lines[0].p1, 1);
  EXPECT_EQ(bd.lines[0].p2, 2);
  EXPECT_EQ(bd.lines[1].p, kTrackNeutral);
}

}  // namespace
