#pragma once
// What the codes of the scheme mean as copper: the pad kinds and track codes by name, and for each
// kind its shape, copper size, drill and sides, for each track code its side. Plain data in
// millimetres; the renderer, the manufacturing output and the design check all read it here, so
// that no other module keeps its own copy of these facts.
#include <cstdint>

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
constexpr double kDetFrameMargin = 0.2;

// The geometry of a pad kind; kinds outside 1..8 have shape None and no sides.
PadGeometry PadGeometryOf(uint8_t kind);
inline bool IsThroughHole(uint8_t kind) { return PadGeometryOf(kind).drilled; }
inline bool IsSidePoint(uint8_t kind) { return kind == kPadPoint0 || kind == kPadPoint1; }
inline bool IsFillPoint(uint8_t kind) { return kind == kPadFill0 || kind == kPadFill1; }
// The side (0 or 1) of a side point or fill point; -1 for the others.
int PadSide(uint8_t kind);

// The copper side of a track code (0 or 1), -1 for a neutral link or an unknown code.
int TrackSide(uint8_t code);
// A track that ends on a point of the other side (or joins the points of both sides), drawn as a
// conflict.
bool IsSideConflict(uint8_t trackCode, uint8_t kindA, uint8_t kindB);
