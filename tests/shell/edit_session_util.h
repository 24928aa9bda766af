#pragma once
// Helpers of the editing sessions: script lines for the pointer and the keys, the screen position
// of a board point, and the saved scheme files turned into text that holds every meaningful byte
// of every record (the sentinel's other fields and the bytes behind a terminator or a comment's
// length mean nothing and are left out).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tests/shell/shell_test_util.h"

namespace edittest {

using namespace shelltest;

// Screen pixel of a board coordinate in the opening view of a scheme without pads: origin (0, 0),
// 10 pixels a millimetre, the work rectangle starting at (40, 40).
constexpr int Px(double mm) { return x1work + static_cast<int>(mm * 10); }

inline Pt At(double xmm, double ymm) { return {Px(xmm), Px(ymm)}; }

inline std::string Move(Pt p) {
  return "move " + std::to_string(p.x) + " " + std::to_string(p.y) + "\nwait 50\n";
}
inline std::string Click(Pt p, const char* button = "left") {
  return Move(p) + "click " + button + " 100\nwait 250\n";
}
inline std::string Right(Pt p) { return Click(p, "right"); }
inline std::string Key(Pt p, const char* name) { return Move(p) + "key " + name + "\nwait 250\n"; }
// Press `button` at `from`, move to `to`, release; the press lasts long enough for the cycle to
// dispatch it before the pointer moves.
inline std::string Drag(Pt from, Pt to, const char* button) {
  return Move(from) + "down " + button + "\nwait 150\n" + Move(to) + "wait 100\nup " + button +
         "\nwait 250\n";
}

inline std::string Num(float v) {
  char b[32];
  std::snprintf(b, sizeof b, "%.9g", static_cast<double>(v));  // exact for a Single
  return b;
}

template <class T>
T Get(const std::string& s, size_t o) {
  T v;
  std::memcpy(&v, &s[o], sizeof(T));
  return v;
}

// The pad file as text: one line per pad, "x y kind". A missing sentinel or bytes behind it are
// reported as a line of their own.
inline std::string PadText(const std::string& f) {
  std::string t;
  size_t o = 0;
  for (; o + 9 <= f.size(); o += 9) {
    if (f[o + 8] == 0) break;
    t += Num(Get<float>(f, o)) + " " + Num(Get<float>(f, o + 4)) + " " +
         std::to_string(static_cast<uint8_t>(f[o + 8])) + "\n";
  }
  if (o + 9 > f.size()) return t + "no end record\n";
  if (o + 9 != f.size()) t += "bytes behind the end record\n";
  return t;
}

// The track file as text: "p1-p2 code".
inline std::string TrackText(const std::string& f) {
  std::string t;
  size_t o = 0;
  for (; o + 5 <= f.size(); o += 5) {
    if (f[o + 4] == 0) break;
    t += std::to_string(Get<uint16_t>(f, o)) + "-" + std::to_string(Get<uint16_t>(f, o + 2)) + " " +
         std::to_string(static_cast<uint8_t>(f[o + 4])) + "\n";
  }
  if (o + 5 > f.size()) return t + "no end record\n";
  if (o + 5 != f.size()) t += "bytes behind the end record\n";
  return t;
}

// The detail file as text: the pad list, then the comment in brackets (code page 866).
inline std::string DetailText(const std::string& f) {
  std::string t;
  size_t o = 0;
  for (; o + 125 <= f.size(); o += 125) {
    if (Get<uint16_t>(f, o) == 0xFFFF) break;
    std::string line;
    int j = 0;
    for (; j <= 40 && Get<uint16_t>(f, o + 2 * j) != 0xFFFF; ++j)
      line += std::to_string(Get<uint16_t>(f, o + 2 * j)) + " ";
    if (j > 40) line += "(no terminator) ";
    const auto len = static_cast<uint8_t>(f[o + 82]);
    t += line + "[" + f.substr(o + 83, len > 42 ? 42 : len) + "]\n";
  }
  if (o + 125 > f.size()) return t + "no end record\n";
  if (o + 125 != f.size()) t += "bytes behind the end record\n";
  return t;
}

// The same text for records given by the test, made through the file layout.
inline void ExpectScheme(const fs::path& base, const std::vector<Pad>& pads,
                         const std::vector<Track>& tracks, const std::vector<Detail>& dets) {
  const fs::path want = base.string() + "-expected";
  WriteScheme(want, pads, tracks, dets);
  auto rd = [](const fs::path& b, const char* ext) { return ReadFile(b.string() + ext); };
  EXPECT_EQ(PadText(rd(base, ".pin")), PadText(rd(want, ".pin"))) << "pads";
  EXPECT_EQ(TrackText(rd(base, ".lin")), TrackText(rd(want, ".lin"))) << "tracks";
  EXPECT_EQ(DetailText(rd(base, ".det")), DetailText(rd(want, ".det"))) << "details";
}

}  // namespace edittest
