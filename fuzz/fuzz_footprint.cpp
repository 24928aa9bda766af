// The KiCad footprint reader on any input: it must answer (a part or a reason) without a sanitizer
// report, and a part it gives must hold pads of the through-hole kinds at finite positions, pin 1
// at the origin.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "parts/parts.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  parts::Part p;
  parts::KicadOptions opt;
  opt.keepEmpty = size > 0 && (data[0] & 1);
  if (!parts::ReadKicadFootprint(text, opt, p).empty()) return 0;
  if (!opt.keepEmpty && p.pads.empty()) std::abort();
  for (size_t k = 0; k < p.pads.size(); ++k) {
    const parts::PartPad& q = p.pads[k];
    if (!IsThroughHole(q.kind) || !std::isfinite(q.x) || !std::isfinite(q.y)) std::abort();
    if (k == 0 && (q.x != 0 || q.y != 0)) std::abort();
  }
  return 0;
}
