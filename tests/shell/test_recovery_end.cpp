// The recovery scheme at the end of the editor, by the end's code: written after Esc or Exit
// (0) and after a run-time error while the model is whole; not written from a broken model.
#include <cmath>

#include "board/history.h"
#include "tests/shell/shell_fixture.h"

using namespace shelltest;
namespace fs = std::filesystem;

namespace {

class RecoveryEnd : public ShellFixture {};

TEST_F(RecoveryEnd, ARunTimeErrorWritesItWhileTheModelIsWhole) {
  WriteScheme("t", {{10, 10, kPadRound}, {20, 10, kPadSquare}}, {}, {});
  StartLayout();
  SetName("t");
  Load();
  HistoryClear();
  sh.Editing = true;
  ASSERT_TRUE(AddPin(TOncePin{30, 10, kPadRound}));  // unsaved
  struct Case {
    int code;
    bool broken;
    bool written;
  };
  for (const Case c : {Case{0, false, true}, Case{rtHeapOverflow, false, true}, Case{rtRangeCheck, false, true},
                       Case{rtRangeCheck, true, false}}) {
    for (const char* ext : {".pin", ".lin", ".det"}) fs::remove(std::string("t.recovered") + ext);
    sh.RecoveryImage.clear();
    const TOncePin keep = bd.pin[0];
    if (c.broken) bd.pin[0].x = NAN;  // a pad coordinate that is no number
    EndRecovery(c.code);
    bd.pin[0] = keep;
    EXPECT_EQ(fs::exists("t.recovered.pin"), c.written) << c.code << " " << c.broken;
  }
}

}  // namespace
