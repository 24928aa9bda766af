// The reader of the parts files on any input: it must answer (parts or a reason) without a
// sanitizer report, quickly, and every part it gives must have pads at finite positions within
// 1000 mm, pin 1 at the origin and square.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "parts/parts.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::vector<parts::Part> out;
  if (!parts::ReadPartsFile(text, parts::Origin::User, "f.parts", out).empty()) {
    if (!out.empty()) std::abort();
    return 0;
  }
  for (const parts::Part& p : out) {
    if (p.pads.empty() || p.prefix.empty()) std::abort();
    if (p.pads[0].x != 0 || p.pads[0].y != 0) std::abort();
    if (p.pads[0].kind != kPadSquare && p.pads[0].kind != kPadSquareLarge) std::abort();
    for (const parts::PartPad& q : p.pads)
      if (!(std::fabs(q.x) <= 2000 && std::fabs(q.y) <= 2000)) std::abort();
  }
  return 0;
}
