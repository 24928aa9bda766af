#pragma once
// The graphics mode opened on the headless host, and small helpers to look at the screen.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/graph.h"
#include "platform/machine.h"

class GraphTest : public ::testing::Test {
 protected:
  void SetUp() override {
    MachineReset();
    MachineStart(&kHeadlessHost);
    graph = GraphState{};
    int driver = InstallUserDriver("bgi256", nullptr), mode = 4;
    InitGraph(driver, mode, KELMO_DATADIR);
    ASSERT_EQ(GraphResult(), grOk);
  }
  void TearDown() override {
    CloseGraph();
    MachineReset();
  }

 public:
  static uint8_t& Px(int64_t x, int64_t y) { return VideoMemory()[y * kVideoW + x]; }
  static std::vector<uint8_t> Screen() {
    return std::vector<uint8_t>(VideoMemory(), VideoMemory() + kVideoW * kVideoH);
  }
  static void Clear() { std::memset(VideoMemory(), 0, kVideoW * kVideoH); }
  // A screen full of varied colours, so that XOR and copy faults show.
  static void Noise() {
    uint32_t s = 12345;
    for (int i = 0; i < kVideoW * kVideoH; ++i) {
      s = s * 1103515245u + 12345u;
      VideoMemory()[i] = static_cast<uint8_t>(s >> 16);
    }
  }
  static int Count(uint8_t c) {
    int n = 0;
    for (int i = 0; i < kVideoW * kVideoH; ++i) n += VideoMemory()[i] == c;
    return n;
  }
};
