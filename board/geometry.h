#pragma once
// What the codes of the scheme mean as copper: the pad kinds and track codes by name, and for each
// kind its shape, copper size, drill and sides, for each track code its side. Plain data in
// millimetres, all of it inline here (the renderer asks once per pad and track); the renderer,
// the manufacturing output and the design check all read it here, so that no other module keeps
// its own copy of these facts.
#include <cstdint>

// Pad sizes, mm: radius of the round pads (B, large Bk), half the side of the square ones (F,
// large Fk), radius of the drill hole drawn in every through-hole pad (H) and of a side point (S).
constexpr float dmPinB = 0.85f, dmPinBk = 1.1f, dmPinF = 0.8f, dmPinFk = 1.1f, dmPinH = 0.2f,
                dmPinS = 0.2f;
// dmPinH as the drawing arithmetic takes it (exactly 0.2, not the Single nearest to it), and the
// margin by which a detail's frame surrounds the centres of its pads (kDetFrameMargin below).
constexpr long double dmPinHL = 0.2L, dmDetFrame = 0.2L;

// Values of TOncePin::p. 0 ends the pad list.
enum PadKind : uint8_t {
  kPadEnd = 0,
  kPadRound = 1,        // through-hole, round
  kPadPoint0 = 2,       // point on side 0, no hole
  kPadSquare = 3,       // through-hole, square (first pin)
  kPadPoint1 = 4,       // point on side 1, no hole
  kPadRoundLarge = 5,   // through-hole, large round
  kPadSquareLarge = 6,  // through-hole, large square (first pin)
  kPadFill0 = 7,        // fill point on side 0
  kPadFill1 = 8,        // fill point on side 1
};
constexpr int kPadKindCount = 8;  // kinds 1..8

// Values of TOnceLines::p. 0 ends the track list.
enum TrackCode : uint8_t {
  kTrackEnd = 0,
  kTrackSide0 = 2,
  kTrackSide1 = 4,
  kTrackNeutral = 8,  // a wire the user fits: no copper on either side
};

// Side masks.
enum SideMask : uint8_t { kSideNone = 0, kSide0 = 1, kSide1 = 2, kSideBoth = 3 };
inline constexpr SideMask SideBit(int side) { return side == 0 ? kSide0 : kSide1; }

enum class PadShape : uint8_t { None, Round, Square, Point, Fill };

struct PadGeometry {
  PadShape shape = PadShape::None;
  double half = 0;      // radius (round) or half the side (square) of the copper, mm
  bool drilled = false; // a plated hole; its size is the export's choice (small or large)
  bool large = false;   // the large through-hole kinds
  SideMask sides = kSideNone;
};

// A detail's frame: the box of its pads' centres widened by this much on every side, mm.
constexpr double kDetFrameMargin = static_cast<double>(dmDetFrame);

// The geometry of a pad kind; kinds outside 1..8 have shape None and no sides.
constexpr PadGeometry PadGeometryOf(uint8_t kind) {
  switch (kind) {
    case kPadRound: return {PadShape::Round, dmPinB, true, false, kSideBoth};
    case kPadSquare: return {PadShape::Square, dmPinF, true, false, kSideBoth};
    case kPadRoundLarge: return {PadShape::Round, dmPinBk, true, true, kSideBoth};
    case kPadSquareLarge: return {PadShape::Square, dmPinFk, true, true, kSideBoth};
    case kPadPoint0: return {PadShape::Point, dmPinS, false, false, kSide0};
    case kPadPoint1: return {PadShape::Point, dmPinS, false, false, kSide1};
    case kPadFill0: return {PadShape::Fill, 0, false, false, kSide0};
    case kPadFill1: return {PadShape::Fill, 0, false, false, kSide1};
    default: return {};
  }
}

// The largest half size of the copper of any pad kind (the large pads' 1.1 mm), mm.
constexpr double LargestPadHalf() {
  double m = 0;
  for (int k = 1; k <= kPadKindCount; ++k) {
    const double h = PadGeometryOf(static_cast<uint8_t>(k)).half;
    if (h > m) m = h;
  }
  return m;
}

constexpr bool IsThroughHole(uint8_t kind) { return PadGeometryOf(kind).drilled; }
inline bool IsSidePoint(uint8_t kind) { return kind == kPadPoint0 || kind == kPadPoint1; }
inline bool IsFillPoint(uint8_t kind) { return kind == kPadFill0 || kind == kPadFill1; }
// The side (0 or 1) of a side point or fill point; -1 for the others.
constexpr int PadSide(uint8_t kind) {
  switch (kind) {
    case kPadPoint0:
    case kPadFill0: return 0;
    case kPadPoint1:
    case kPadFill1: return 1;
    default: return -1;
  }
}

// The copper side of a track code (0 or 1), -1 for a neutral link or an unknown code.
constexpr int TrackSide(uint8_t code) {
  if (code == kTrackSide0) return 0;
  if (code == kTrackSide1) return 1;
  return -1;
}
// A track that ends on a point of the other side (or joins the points of both sides), drawn as a
// conflict.
constexpr bool IsSideConflict(uint8_t k, uint8_t a, uint8_t b) {
  return (a == kPadPoint0 && b == kPadPoint1) || (a == kPadPoint1 && b == kPadPoint0) ||
         (k == kTrackSide0 && (a == kPadPoint1 || b == kPadPoint1)) ||
         (k == kTrackSide1 && (a == kPadPoint0 || b == kPadPoint0));
}
