// Pad search, group selection and the editing operations on the model.
#include "board_fixture.h"

namespace {

using Edit = BoardTest;

struct SearchCase {
  uint8_t kind;
  bool f, s;
  bool caught;
};

TEST_F(Edit, FindNearPinHonoursTheShownSides) {
  const SearchCase cases[] = {
      {1, true, false, true},  {3, false, true, true},  {5, false, false, false},
      {2, true, false, true},  {2, false, true, false}, {7, false, true, false},
      {4, false, true, true},  {4, true, false, false}, {8, true, false, false},
      {8, true, true, true},   {6, true, true, true},
  };
  for (const SearchCase& c : cases) {
    MakePins({{10, 10, c.kind}});
    EXPECT_EQ(FindNearPin(10, 10, c.f, c.s) == 0, c.caught)
        << "kind " << int(c.kind) << " sides " << c.f << c.s;
  }
}

TEST_F(Edit, FindNearPinTakesTheFirstPadWithinTheRadius) {
  MakePins({{1.25f, 0, 1}, {10, 10, 1}, {10.6f, 10, 1}, {10.65f, 10, 1}});
  EXPECT_EQ(FindNearPin(10.65f, 10, true, true), 1);  // pads 2 and 3 are nearer, pad 1 comes first
  EXPECT_EQ(FindNearPin(10.75f, 10, true, true), 2);  // 0.75 mm from pad 1: outside
  // A pad off the 2.5 mm grid is 1.25 mm from every grid point.
  EXPECT_EQ(FindNearPin(0, 0, true, true), NoPin);
  EXPECT_EQ(FindNearPin(2.5, 0, true, true), NoPin);
  EXPECT_EQ(FindNearPin(1.25, 0, true, true), 0);
}

TEST_F(Edit, SelectionKeepsTheOtherStateBits) {
  MakePins({{0, 0, 1}, {1, 0, 1}, {2, 0, 1}, {3, 0, 1}});
  AddDet({1, 3});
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
  MakePins({{0, 0, 1}, {1, 0, 1}, {2, 0, 1}, {3, 0, 1}, {4, 0, 1}, {5, 0, 1}, {6, 0, 1}, {7, 0, 1}});
  AddDet({2}, "C1");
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
  MakePins({{0, 0, 1}, {5, 0, 3}, {10, 0, 4}, {15, 0, 2}});
  bd.SelectPin = 0;
  bd.NearPin = 1;
  CreateLine();
  ASSERT_EQ(LineCount(), 1);
  EXPECT_EQ(bd.lines[0].p, 2);
  EXPECT_EQ(bd.SelectPin, 1);
  bd.NearPin = 0;  // the same two pads, the other way round
  for (uint8_t want : {4, 8, 2, 4}) {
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
  EXPECT_EQ(bd.lines[1].p, 4);
  EXPECT_EQ(bd.lines[2].p1, 2);
  EXPECT_EQ(bd.lines[2].p2, 3);
  EXPECT_EQ(bd.lines[2].p, 4);
  EXPECT_EQ(bd.SelectPin, 3);
}

TEST_F(Edit, OperationsOnASelectedSlotWithoutPadDoNothing) {
  MakePins({{0, 0, 1}, {5, 0, 1}});
  MakeLines({{0, 1, 2}});
  bd.SelectPin = 2;  // the sentinel slot
  bd.NearPin = 1;
  CreateLine();
  DelLinesBetween(bd.SelectPin, 1);
  SetPinKind(2, 3);
  SetPinKind(0, 0);
  MovePin(2, 7, 7);
  EXPECT_EQ(LineCount(), 1);
  EXPECT_EQ(bd.lines[1].p, 0);
  EXPECT_EQ(bd.pin[2].p, 0);
  EXPECT_EQ(bd.pin[0].p, 1);
  EXPECT_EQ(PinCount(), 2);
  EXPECT_EQ(bd.SelectPin, 2);
}

struct PinCase {
  int selKind;  // 0: the selected index names no pad
  bool f, s;
  int newKind;  // 0: nothing added
};

TEST_F(Edit, CreatePinCopiesTheSelectedKindOntoAShownSide) {
  const PinCase cases[] = {
      {0, true, true, 1},  {3, false, true, 3}, {2, false, true, 4}, {7, false, true, 8},
      {8, true, false, 7}, {4, true, false, 2}, {4, true, true, 4},  {2, false, false, 0},
  };
  for (const PinCase& c : cases) {
    bd.pin[0].p = 0;
    if (c.selKind != 0) MakePins({{0, 0, static_cast<uint8_t>(c.selKind)}});
    bd.SelectPin = 0;
    const int before = PinCount();
    CreatePin(2.5f, 3.75f, c.f, c.s);
    if (c.newKind == 0) {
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
  MakePins({{1.25f, 1.25f, 1}, {0.3f, 3.75f, 1}, {1.25f, 0, 1}});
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
  MakePins({{0, 1, 1}, {2.5f, 2, 2}, {10, 3, 4}, {20, 4, 1}});
  for (uint16_t n : {0, 1, 2}) SetGroupFlag(n, true);
  Mirror(false);
  EXPECT_EQ(bd.pin[0].x, 10.0f);
  EXPECT_EQ(bd.pin[1].x, 7.5f);
  EXPECT_EQ(bd.pin[2].x, 0.0f);
  EXPECT_EQ(bd.pin[3].x, 20.0f);
  EXPECT_EQ(bd.pin[1].y, 2.0f);
  EXPECT_EQ(bd.pin[1].p, 2);
  Mirror(true);  // box 0..20 of all pads
  EXPECT_EQ(bd.pin[0].x, 10.0f);
  EXPECT_EQ(bd.pin[1].x, 12.5f);
  EXPECT_EQ(bd.pin[3].x, 0.0f);
  ClearGroupSelection();
  Mirror(false);
  EXPECT_EQ(bd.pin[1].x, 12.5f);
}

TEST_F(Edit, RotateTurnsTheSelectionAboutItsBoxCorner) {
  MakePins({{0, 0, 1}, {10, 0, 1}, {10, 5, 1}, {50, 50, 1}});
  for (uint16_t n : {0, 1, 2}) SetGroupFlag(n, true);
  Rotate();
  const float want[3][2] = {{0, 10}, {0, 0}, {5, 0}};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(bd.pin[i].x, want[i][0]) << i;
    EXPECT_EQ(bd.pin[i].y, want[i][1]) << i;
  }
  EXPECT_EQ(bd.pin[3].x, 50.0f);
  // A quarter turn of the result keeps the corner; two turns are a half turn of the original.
  MakePins({{0, 0, 1}, {10, 0, 1}, {10, 5, 1}});
  for (uint16_t n : {0, 1, 2}) SetGroupFlag(n, true);
  Rotate();
  Rotate();
  const float half[3][2] = {{10, 5}, {0, 5}, {0, 0}};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(bd.pin[i].x, half[i][0]) << i;
    EXPECT_EQ(bd.pin[i].y, half[i][1]) << i;
  }
  // Pads on one vertical line have a box without width: they stay, as Mirror leaves them.
  MakePins({{5, 0, 1}, {5, 10, 1}});
  SetGroupFlag(0, true);
  SetGroupFlag(1, true);
  Rotate();
  EXPECT_EQ(bd.pin[1].x, 5.0f);
  EXPECT_EQ(bd.pin[1].y, 10.0f);
}

TEST_F(Edit, DelLinesBetweenRemovesBothDirectionsOnly) {
  MakePins({{0, 0, 1}, {5, 0, 1}, {10, 0, 1}});
  MakeLines({{0, 1, 2}, {1, 2, 2}, {1, 0, 4}, {0, 2, 8}});
  DelLinesBetween(0, 1);
  ASSERT_EQ(LineCount(), 2);
  EXPECT_EQ(bd.lines[0].p1, 1);
  EXPECT_EQ(bd.lines[0].p2, 2);
  EXPECT_EQ(bd.lines[1].p, 8);
}

}  // namespace
