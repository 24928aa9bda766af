#pragma once
// Shared fixture of the view tests: a headless machine with the library started (font, palette,
// 1024 x 768 in 256 colours) in a private working directory, an empty scheme, the view state at
// its start values and the work rectangle of the editor's layout.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "board/board.h"
#include "platform/graph.h"
#include "platform/machine.h"
#include "platform/runtime.h"
#include "quarlin/quarlin.h"
#include "tests/common/scheme_build.h"
#include "tests/common/scratch_dir.h"
#include "view/view.h"

namespace vt {

using Screen = std::vector<uint8_t>;

inline uint8_t* Fb() { return VideoMemory(); }
inline uint8_t Px(int x, int y) { return Fb()[y * kVideoW + x]; }
inline Screen Snap() { return Screen(Fb(), Fb() + kVideoW * kVideoH); }
inline void Paint(uint8_t c) { std::memset(Fb(), c, kVideoW * kVideoH); }
inline void Restore(const Screen& s) { std::memcpy(Fb(), s.data(), s.size()); }

// Pixels that differ between two screens outside the block (x1, y1)-(x2, y2).
inline int DiffOutside(const Screen& a, const Screen& b, int x1, int y1, int x2, int y2) {
  int n = 0;
  for (int y = 0; y < kVideoH; ++y)
    for (int x = 0; x < kVideoW; ++x)
      if ((x < x1 || x > x2 || y < y1 || y > y2) && a[y * kVideoW + x] != b[y * kVideoW + x]) ++n;
  return n;
}
inline int Diff(const Screen& a, const Screen& b) { return DiffOutside(a, b, 1, 1, 0, 0); }

using kit::AddDetail;
using kit::OddKind;
using kit::Pad;
using kit::SetPads;
using kit::SetTracks;
using kit::Track;

class ViewScreen : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(scratch_.ok());
    MachineReset();
    MachineStart(&kHeadlessHost);
    ql = QuarlinState{};
    rt.ExitProc = nullptr;
    InitQuarlin();
    rt.ExitProc = nullptr;
    vw = ViewState{};
    bd = BoardState{};
    EmptyModel();
    SetWorkRect(static_cast<uint16_t>(GetMaxX() - 150), static_cast<uint16_t>(GetMaxY() - 150));
    ViewportAll();
    SetLineStyle(SolidLn, 0, NormWidth);
    SetWriteMode(CopyPut);
    M = GetMaxColor();
    W = vw.x2work;
    H = vw.y2work;
  }
  void TearDown() override { CloseGraph(); }
  // The viewport is the whole screen again, clipping on.
  static void ExpectWholeViewport() {
    ViewPortType vp;
    GetViewSettings(vp);
    EXPECT_EQ(vp.x1, 0);
    EXPECT_EQ(vp.y1, 0);
    EXPECT_EQ(vp.x2, GetMaxX());
    EXPECT_EQ(vp.y2, GetMaxY());
    EXPECT_TRUE(vp.Clip);
  }
  // Changed pixels outside the work rectangle with its one-pixel ring and the counter lines.
  int StrayChanges(const Screen& before) const {
    const Screen now = Snap();
    const int ty = GetMaxY() - 90;
    int n = 0;
    for (int y = 0; y < kVideoH; ++y)
      for (int x = 0; x < kVideoW; ++x) {
        const bool work = x >= 39 && x <= W + 1 && y >= 39 && y <= H + 1;
        const bool text = x >= 310 && y >= ty && y < ty + 32 + 16;
        if (!work && !text && now[y * kVideoW + x] != before[y * kVideoW + x]) ++n;
      }
    return n;
  }
  int M = 255, W = 0, H = 0;  // largest colour; right and bottom edge of the work rectangle

 private:
  kit::ScratchDir scratch_{"v", true};  // the working directory while the test runs
};

}  // namespace vt
