// The model's invariant check of the long random sessions: ModelInvariantsHold finds each kind of
// broken model, and the shell's CheckModelInvariants ends the program with 201 naming the breach
// on the console and in the log.
#include <cmath>

#include "shell/shell.h"
#include "tests/board/board_fixture.h"

namespace {

using InvariantCheck = BoardTest;

TEST_F(InvariantCheck, InvariantCheckFindsEachKindOfBrokenModel) {
  auto sound = [] {
    bd = BoardState{};
    EmptyModel();
    SetPads({{1, 1, kPadRound}, {2, 2, kPadPoint1}, {3, 3, kPadPoint0}});
    SetTracks({{0, 1, kTrackSide0}, {1, 2, kTrackSide1}});
    AddDetail({0, 1, 2}, "U1");
  };
  sound();
  std::string why;
  EXPECT_TRUE(ModelInvariantsHold(&why)) << why;
  EXPECT_NO_THROW(CheckModelInvariants());
  // A full pad list and a detail of 40 pads are still sound.
  bd.pin[0].p = kPadEnd;
  for (int i = 0; i < MaxPin; ++i) ASSERT_TRUE(AddPin(TOncePin{0, 0, kPadRound}));
  for (int j = 0; j < MaxPinD; ++j) bd.det[0].pin[j] = static_cast<uint16_t>(j);
  bd.det[0].pin[MaxPinD] = NoPin;
  EXPECT_TRUE(ModelInvariantsHold(nullptr));

  struct Broken {
    const char* what;
    void (*spoil)();
  } const broken[] = {
      {"no pad end",
       [] {
         for (long i = 0; i <= MaxPin; ++i) bd.pin[i].p = kPadRound;
       }},
      {"no track end",
       [] {
         for (long i = 0; i <= MaxLines; ++i) bd.lines[i].p = kTrackSide0;
       }},
      {"no detail end",
       [] {
         for (long i = 0; i <= MaxDet; ++i) bd.det[i].pin[0] = 0;
       }},
      {"infinite x", [] { bd.pin[2].x = INFINITY; }},
      {"NaN y", [] { bd.pin[0].y = NAN; }},
      {"state bit 1", [] { bd.PinSt[1] = 3; }},
      {"state bit 7 behind the list", [] { bd.PinSt[MaxPin] = 0x80; }},
      {"track to the pad end", [] { bd.lines[1].p2 = 3; }},
      {"detail pad behind the list", [] { bd.det[0].pin[2] = 7; }},
      {"detail without terminator",
       [] {
         for (uint16_t& e : bd.det[0].pin) e = 1;
       }},
      {"comment length 43", [] { bd.det[0].rem.len = 43; }},
  };
  for (const Broken& b : broken) {
    SCOPED_TRACE(b.what);
    sound();
    b.spoil();
    why.clear();
    EXPECT_FALSE(ModelInvariantsHold(&why));
    EXPECT_FALSE(why.empty());
    testing::internal::CaptureStdout();
    EXPECT_EQ(HaltCode(CheckModelInvariants), 201);
    EXPECT_NE(testing::internal::GetCapturedStdout().find(Utf8(why)), std::string::npos);
    EXPECT_NE(Slurp("Quarlin.log").find(Utf8(why)), std::string::npos);
    std::filesystem::remove("Quarlin.log");
  }
  // Values outside the defined sets are no breach: files may hold them.
  sound();
  bd.pin[0].p = OddKind(200);
  bd.lines[0].p = OddCode(1);
  EXPECT_TRUE(ModelInvariantsHold(nullptr));
}

}  // namespace
