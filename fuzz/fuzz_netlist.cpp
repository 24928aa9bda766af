// Fuzz targets of the netlist readers, one per format (KELMO_FUZZ_READER: 0 KiCad, 1 tEDAx, 2 the
// gEDA/PCB netlist, 3 NAME.nets): the input is the file's text. A fault must name a line within
// the text and leave the output as it was; a netlist read must be normalised and come back
// unchanged through NAME.nets.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "netlist/netlist.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  using namespace netlist;
  Netlist out;
  out.comps.push_back({"X1", "v", "f"});
  const Netlist before = out;
  ReadFault f;
  switch (KELMO_FUZZ_READER) {
    case 0: f = ReadKiCad(text, out); break;
    case 1: f = ReadTedax(text, out); break;
    case 2: f = ReadPcb(text, out); break;
    default: f = ReadNetsText(text, out); break;
  }
  if (f) {
    Check(out == before);
    Check(f.line >= 0 && f.line <= 1 + static_cast<long>(std::count(text.begin(), text.end(), '\n')));
    return 0;
  }
  Netlist again = out;
  Check(!Normalise(again) && again == out);
  Netlist back;
  Check(!ReadNetsText(NetsText(out), back) && back == out);
  return 0;
}
