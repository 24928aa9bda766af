#pragma once
// Shared fixture of the board tests: a fresh model and a private temporary working directory
// (the scheme files and Quarlin.log land there).
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>
#include <vector>

#include "board/board.h"
#include "tests/common/scheme_build.h"
#include "tests/common/scratch_dir.h"

using kit::AddDetail;
using kit::OddCode;
using kit::OddKind;
using kit::SetPads;
using kit::SetTracks;

inline std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}
inline void Spit(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// Raw records, little-endian.
inline std::string W(uint16_t v) { return {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)}; }
inline std::string F(float f) {
  uint32_t u;
  std::memcpy(&u, &f, 4);
  return W(static_cast<uint16_t>(u)) + W(static_cast<uint16_t>(u >> 16));
}
inline std::string PinRec(float x, float y, uint8_t p) { return F(x) + F(y) + static_cast<char>(p); }
inline std::string LineRec(uint16_t a, uint16_t b, uint8_t p) { return W(a) + W(b) + static_cast<char>(p); }
// A detail record of `entries` pad words (41 current, 21 old): `pins`, the terminator when there
// is room, `fill` behind it; then the length and 42 characters.
inline std::string DetRec(std::vector<uint16_t> pins, int entries, const std::string& rem = "",
                          uint16_t fill = NoPin) {
  std::string s;
  const int n = static_cast<int>(pins.size());
  for (int j = 0; j < entries; ++j) s += W(j < n ? pins[j] : j == n ? NoPin : fill);
  s += static_cast<char>(rem.size());
  s += rem + std::string(LenStr - rem.size(), '\0');
  return s;
}

// Field-by-field equality (records have padding bytes that carry nothing).
inline uint32_t Bits(float f) {
  uint32_t u;
  std::memcpy(&u, &f, 4);
  return u;
}
inline bool Same(const TOncePin& a, const TOncePin& b) {
  return Bits(a.x) == Bits(b.x) && Bits(a.y) == Bits(b.y) && a.p == b.p;
}
inline bool Same(const TOnceLines& a, const TOnceLines& b) {
  return a.p1 == b.p1 && a.p2 == b.p2 && a.p == b.p;
}
inline bool Same(const TOnceDet& a, const TOnceDet& b) {
  return std::memcmp(a.pin, b.pin, sizeof a.pin) == 0 && a.rem.len == b.rem.len &&
         std::memcmp(a.rem.ch, b.rem.ch, sizeof a.rem.ch) == 0;
}
inline bool Same(uint8_t a, uint8_t b) { return a == b; }
// Slots 0..last of two arrays (all slots when last < 0).
template <class A>
bool SameSlots(const A& a, const A& b, long last = -1) {
  for (long i = 0; i <= (last < 0 ? A::hi : last); ++i)
    if (!Same(a[i], b[i])) return false;
  return true;
}

// Runs f and gives the code of the run-time error it ends with, -1 when it returns.
template <class Fn>
int HaltCode(Fn f) {
  try {
    f();
  } catch (const RunError& e) {
    return e.code;
  }
  return -1;
}

// What the editor's start-up does with the three files of bd.Name (without its message and ENTER
// wait): the scheme into bd and the origin from its pads, or the fault.
inline FileFault LoadAll(float& topX, float& topY) {
  const LoadedScheme got = LoadScheme(bd.Name.str());
  if (got.fault) return got.fault;
  RestoreScheme(got.scheme);
  if (got.found) {
    topX = SnapOrigin(got.minX);
    topY = SnapOrigin(got.minY);
  }
  return {};
}
inline FileFault LoadAll() {
  float x = 0, y = 0;
  return LoadAll(x, y);
}
// Saves bd under bd.Name; the fault's code (0: saved).
inline int SaveAll() { return SaveScheme(bd.Name.str(), bd).code; }

class BoardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(scratch_.ok());
    bd = BoardState{};
    EmptyModel();
    FileFaultsOff();
    SetName("t");
  }
  void TearDown() override { FileFaultsOff(); }
  // The names in the working directory, sorted.
  std::vector<std::string> Listing() const {
    std::vector<std::string> v;
    for (const auto& e : std::filesystem::directory_iterator(dir_)) v.push_back(e.path().filename());
    std::sort(v.begin(), v.end());
    return v;
  }
  kit::ScratchDir scratch_{"board", true};  // the working directory while the test runs
  const std::filesystem::path dir_ = scratch_.path();
};
