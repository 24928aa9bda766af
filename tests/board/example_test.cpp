// The bundled example scheme loads cleanly, shows what it promises and saves back unchanged.
#include <cmath>
#include <set>

#include "board_fixture.h"

namespace {

using Example = BoardTest;

TEST_F(Example, DemoSchemeLoadsAndSavesBackByteForByte) {
  const std::string src = std::string(KELMO_SOURCE_DIR) + "/examples/demo";
  const std::string pin = Slurp(src + ".pin"), lin = Slurp(src + ".lin"), det = Slurp(src + ".det");
  ASSERT_FALSE(pin.empty());
  // The save at the end overwrites its input, so the test works on copies and the bundled files
  // stay as they are.
  Spit("demo.pin", pin);
  Spit("demo.lin", lin);
  Spit("demo.det", det);
  SetName("demo");
  const LoadedScheme got = LoadScheme("demo");
  ASSERT_FALSE(got.fault);
  ASSERT_TRUE(got.found);
  // A scheme in the old detail layout is saved in the current one, with 125-byte records for
  // 85-byte ones, so the byte comparison below could not hold.
  ASSERT_FALSE(got.oldDetLayout);
  static_cast<Scheme&>(bd) = got.scheme;

  std::set<int> kinds, codes;
  for (int i = 0; i < PinCount(); ++i) {
    const TOncePin& p = bd.pin[i];
    kinds.insert(p.p);
    // 1.25 is exact in binary, so a pad on the grid leaves exactly zero: 12.5 gives 0, 12.6 about
    // 0.1.
    EXPECT_EQ(std::fmod(p.x, 1.25f), 0.0f) << i;
    EXPECT_EQ(std::fmod(p.y, 1.25f), 0.0f) << i;
    EXPECT_TRUE(p.x >= 10 && p.x <= 70 && p.y >= 10 && p.y <= 50) << i;
  }
  EXPECT_EQ(kinds, (std::set<int>{kPadRound, kPadPoint0, kPadSquare, kPadPoint1, kPadRoundLarge,
                                  kPadSquareLarge, kPadFill0}));
  bool conflict = false;
  for (int i = 0; i < LineCount(); ++i) {
    const TOnceLines& l = bd.lines[i];
    codes.insert(l.p);
    // One such track is enough, with the kPadPoint0 pad at either end.
    conflict |=
        l.p == kTrackSide1 && (bd.pin[l.p1].p == kPadPoint0 || bd.pin[l.p2].p == kPadPoint0);
  }
  EXPECT_EQ(codes, (std::set<int>{kTrackSide0, kTrackSide1, kTrackNeutral}));
  EXPECT_TRUE(conflict);
  EXPECT_GE(DetCount(), 10);
  bool r1 = false;
  for (int d = 0; d < DetCount(); ++d) {
    EXPECT_GT(bd.det[d].rem.len, 0) << d;
    // Comments are held as code page 866 bytes, so the literal is converted before comparing.
    r1 |= bd.det[d].rem.str() == Cp866("Резистор R1 10 кОм");
  }
  EXPECT_TRUE(r1);

  ASSERT_EQ(SaveAll(), 0);
  EXPECT_EQ(Slurp("demo.pin"), pin);
  EXPECT_EQ(Slurp("demo.lin"), lin);
  EXPECT_EQ(Slurp("demo.det"), det);
}

}  // namespace
