// Fuzz target: the three record files of a scheme, loaded as the editor loads them.
//
// Input: one flag byte (bit 0: no pad file, bit 1: no track file, bit 2: no detail file), the
// lengths of the pad file and of the track file (16 bits each, little-endian, cut to what is
// there), then the pad file, the track file and, with the rest of the input, the detail file.
//
// A load may end the program with a run-time error; that is a RunError here. A load that comes
// through must leave a model that holds its invariants, and that model must come back unchanged
// through a save and a second load.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "board/board.h"

namespace {

BoardState first;  // the model of the first load (kept out of the stack: it is large)
std::string base;  // the scheme's path without extension, in a private directory

void Put(const char* ext, bool missing, const uint8_t* data, size_t n) {
  const std::string path = base + ext;
  const char* name = path.c_str();
  ::unlink(name);
  if (missing) return;
  const int fd = ::open(name, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) std::abort();
  size_t done = 0;
  while (done < n) {
    const ssize_t w = ::write(fd, data + done, n - done);
    if (w <= 0) std::abort();
    done += static_cast<size_t>(w);
  }
  ::close(fd);
}

// Loads the scheme "f" as the start-up does (the old layout after a failed current one). false
// when the load ends the program.
bool Load() {
  bd = BoardState{};
  SetName(base);
  const LoadedScheme got = LoadScheme(base);
  if (got.fault) return false;
  (void)SnapOrigin(got.minX);
  (void)SnapOrigin(got.minY);
  static_cast<Scheme&>(bd) = got.scheme;
  return true;
}

bool SameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

void Check(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "fuzz_scheme: %s\n", what);
  __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // A private directory for the files, in memory when there is /dev/shm. (The working directory
  // stays: the fuzzer's paths may be relative. A rejected file's log line lands there in
  // Quarlin.log, which each run removes.)
  char tmpl[] = "/dev/shm/kelmo-fuzz-XXXXXX";
  char tmpl2[] = "/tmp/kelmo-fuzz-XXXXXX";
  const char* dir = ::mkdtemp(tmpl);
  if (dir == nullptr) dir = ::mkdtemp(tmpl2);
  if (dir == nullptr) std::abort();
  base = std::string(dir) + "/f";  // 26 characters: the name is not cut
  // The loader's messages go to standard output; keep the fuzzer's own output readable.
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

  if (!Load()) return 0;
  std::string why;
  Check(ModelInvariantsHold(&why), "a loaded scheme breaks the model's invariants");

  first = bd;
  Check(!SaveScheme(base, bd), "saving a loaded scheme failed");
  Check(Load(), "a saved scheme does not load");
  const BoardState& a = first;
  const int n = PinCount(), m = LineCount(), k = DetCount();
  Check(a.pin[n].p == kPadEnd && a.lines[m].p == kTrackEnd && a.det[k].pin[0] == NoPin,
        "a list changed its length through a save");
  for (int j = 0; j < n; ++j)
    Check(a.pin[j].p == bd.pin[j].p && SameBits(a.pin[j].x, bd.pin[j].x) &&
              SameBits(a.pin[j].y, bd.pin[j].y),
          "a pad changed through a save");
  for (int j = 0; j < m; ++j)
    Check(a.lines[j].p == bd.lines[j].p && a.lines[j].p1 == bd.lines[j].p1 &&
              a.lines[j].p2 == bd.lines[j].p2,
          "a track changed through a save");
  for (int j = 0; j < k; ++j)
    Check(std::memcmp(a.det[j].pin, bd.det[j].pin, sizeof a.det[j].pin) == 0 &&
              a.det[j].rem.len == bd.det[j].rem.len &&
              std::memcmp(a.det[j].rem.ch, bd.det[j].rem.ch, LenStr) == 0,
          "a detail changed through a save");
  return 0;
}
