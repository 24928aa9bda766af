#pragma once
// Scaffolding shared by the test programs and the benchmarks: pads, tracks and details written
// with their kinds and codes by name and put into the board's model through its own list
// operations. A scheme that does not fit the arrays ends with run-time error 201, which a test
// reports as a failure and a benchmark as its end.
#include <cstdint>
#include <string>
#include <vector>

#include "board/board.h"
#include "platform/runtime.h"

namespace kit {

struct Pad {
  float x, y;
  PadKind kind;
};
struct Track {
  uint16_t a, b;  // pad numbers
  TrackCode code;
};
struct Detail {
  std::vector<uint16_t> pins;
  std::string rem;  // code page 866
};

// A kind or code outside the defined sets, as a file may hold one.
constexpr PadKind OddKind(uint8_t v) { return static_cast<PadKind>(v); }
constexpr TrackCode OddCode(uint8_t v) { return static_cast<TrackCode>(v); }

// Appends a pad and answers its number.
inline uint16_t AddPad(const Pad& p) {
  const auto n = static_cast<uint16_t>(PinCount());
  if (!AddPin(TOncePin{p.x, p.y, p.kind})) Halt(rtRangeCheck);
  return n;
}
inline void AddTrack(const Track& t) {
  if (!AddLine(TOnceLines{t.a, t.b, t.code})) Halt(rtRangeCheck);
}
// The pad list (track list) becomes exactly `pads` (`tracks`).
inline void SetPads(const std::vector<Pad>& pads) {
  bd.pin[0].p = kPadEnd;
  for (const Pad& p : pads) AddPad(p);
}
inline void SetTracks(const std::vector<Track>& tracks) {
  bd.lines[0].p = kTrackEnd;
  for (const Track& t : tracks) AddTrack(t);
}
// Appends a detail listing `pins` with the comment `rem`; the entries behind its end mark hold
// `fill` (the files carry whatever was there).
inline void AddDetail(const std::vector<uint16_t>& pins, const std::string& rem = "",
                      uint16_t fill = NoPin) {
  const int k = DetCount();
  TOnceDet& d = bd.det[k];
  for (int j = 0; j <= MaxPinD; ++j) d.pin[j] = fill;
  int j = 0;
  for (uint16_t p : pins) d.pin[j++] = p;
  if (j <= MaxPinD) d.pin[j] = NoPin;
  d.rem = TStr::of(rem);
  bd.det[k + 1].pin[0] = NoPin;
}

}  // namespace kit
