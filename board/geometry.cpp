// The copper meaning of pad kinds and track codes.
#include "board/geometry.h"

#include "board/board.h"

// Stateless lookups that turn pad kinds and track codes into shape, size, drill and side. An
// unknown code raises no error: it gets the default geometry or side -1, so callers must be ready
// for both.
PadGeometry PadGeometryOf(uint8_t kind) {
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

// Through-hole kinds reach both sides, so they share -1 with unknown kinds.
int PadSide(uint8_t kind) {
  switch (kind) {
    case kPadPoint0:
    case kPadFill0: return 0;
    case kPadPoint1:
    case kPadFill1: return 1;
    default: return -1;
  }
}

int TrackSide(uint8_t code) {
  if (code == kTrackSide0) return 0;
  if (code == kTrackSide1) return 1;
  return -1;
}

// Code 2 between kinds 1 and 4 conflicts; between kinds 2 and 1 it does not. Opposite points
// conflict under every code, even neutral 8.
bool IsSideConflict(uint8_t k, uint8_t a, uint8_t b) {
  return (a == kPadPoint0 && b == kPadPoint1) || (a == kPadPoint1 && b == kPadPoint0) ||
         (k == kTrackSide0 && (a == kPadPoint1 || b == kPadPoint1)) ||
         (k == kTrackSide1 && (a == kPadPoint0 || b == kPadPoint0));
}
