#pragma once
// Inside cam/: rounding to whole units (of the files, of the fill geometry, of the IPC records),
// without a call to std::llround for each of the many coordinates.
#include <cmath>

namespace cam_round {

// v rounded to the nearest whole number, halves away from zero: std::llround's result for
// |v| < 2^52 (the truncation and the fraction are exact there); beyond, the bound +-4e18, and 0
// for NaN (no number a board holds comes near: only a point far off it, which is refused).
inline long long HalfAway(double v) {
  constexpr double kExact = 4503599627370496.0, kBound = 4e18;  // 2^52
  if (!(std::fabs(v) < kExact)) {
    if (v >= kBound) return static_cast<long long>(kBound);
    if (v <= -kBound) return -static_cast<long long>(kBound);
    return v == v ? static_cast<long long>(v) : 0;
  }
  long long i = static_cast<long long>(v);      // towards zero
  const double f = v - static_cast<double>(i);  // exact
  if (f >= 0.5) ++i;
  else if (f <= -0.5) --i;
  return i;
}

}  // namespace cam_round
