// Fuzz target: the exporters on a scheme as the tools read it. The input is that of fuzz_scheme
// (a flag byte, the lengths of the pad and track files, then the three files); the flag byte's
// bits 3 to 7 choose the options (file names, attribute form, top side, view from the bottom,
// joined fills). A scheme the loader takes goes through every kelmo-export subcommand's work: the
// Gerber set with its zip (in memory), the design check with both reports, and the artwork as
// SVG. Each must end with its files or a refusal, never a crash or a sanitizer report, within
// the fuzzer's time and memory limits (-timeout, -rss_limit_mb: scripts/fuzz-short).
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "art/art.h"
#include "board/board.h"
#include "cam/cam.h"
#include "drc/drc.h"

namespace {

std::string base;  // the scheme's path without extension, in a private directory

void Put(const char* ext, bool missing, const uint8_t* data, size_t n) {
  const std::string path = base + ext;
  ::unlink(path.c_str());
  if (missing) return;
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) std::abort();
  size_t done = 0;
  while (done < n) {
    const ssize_t w = ::write(fd, data + done, n - done);
    if (w <= 0) std::abort();
    done += static_cast<size_t>(w);
  }
  ::close(fd);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  char tmpl[] = "/dev/shm/kelmo-fuzz-XXXXXX";
  char tmpl2[] = "/tmp/kelmo-fuzz-XXXXXX";
  const char* dir = ::mkdtemp(tmpl);
  if (dir == nullptr) dir = ::mkdtemp(tmpl2);
  if (dir == nullptr) std::abort();
  base = std::string(dir) + "/f";
  const int null = ::open("/dev/null", O_WRONLY);
  if (null >= 0) ::dup2(null, 1);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 5) return 0;
  const uint8_t flags = data[0];
  size_t nPin = static_cast<size_t>(data[1] | data[2] << 8);
  size_t nLin = static_cast<size_t>(data[3] | data[4] << 8);
  data += 5;
  size -= 5;
  if (nPin > size) nPin = size;
  if (nLin > size - nPin) nLin = size - nPin;
  Put(".pin", flags & 1, data, nPin);
  Put(".lin", flags & 2, data + nPin, nLin);
  Put(".det", flags & 4, data + nPin + nLin, size - nPin - nLin);
  ::unlink("Quarlin.log");

  static Scheme s;  // large: kept out of the stack
  try {
    if (!LoadSchemeFiles(base, s).empty()) return 0;
  } catch (const RunError&) {
    return 0;
  }
  CamOptions o;
  o.names = static_cast<CamNames>((flags >> 3) % 3);
  o.x2 = static_cast<CamX2>((flags >> 5) % 3);
  o.top = (flags >> 5) & 1;
  o.viewFromBottom = (flags >> 6) & 1;
  o.fillJoined = (flags >> 7) & 1;
  o.zip = true;
  o.padNets = drc::PadNetNames(s);

  const CamGeometry g = BuildCamGeometry(s, o);
  const std::vector<std::string> files = CamFileContents(g, o, "f", &s);
  if (g.fault.empty() && files.size() != 10) __builtin_trap();  // the set and its zip

  const drc::Result r = drc::CheckScheme(s, o, drc::LimitsOf(*FindCamProfile("home"), o));
  if (r.fault.empty()) {
    (void)drc::TextReport(s, r);
    (void)drc::JsonReport(s, r, "f", drc::Limits{});
  } else if (g.fault.empty()) {
    __builtin_trap();  // the check refuses exactly what the export refuses
  }

  ArtOptions a;
  a.cam = o;
  a.date = 0;
  (void)WriteSchemeArtwork(s, a, base + ".svg");
  return 0;
}
