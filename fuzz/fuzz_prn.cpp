// Fuzz target: the print-job reader of prn2png, on any bytes. The tool's source is compiled into
// this target with its entry point renamed, so the reader runs in-process exactly as the tool
// has it. A malformed job is refused with Malformed; a job that is accepted must name raster rows
// that lie inside the job, which the tool then copies into its picture.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

#define main prn2png_main
#include "tools/prn2png.cpp"
#undef main

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<uint8_t> job(data, data + size);
  std::vector<Row> rows;
  try {
    rows = ParseJob(job);
  } catch (const Malformed& m) {
    if (m.offset > job.size()) {
      std::fprintf(stderr, "fuzz_prn: refusal names offset %zu of a %zu-byte job\n", m.offset,
                   job.size());
      __builtin_trap();
    }
    return 0;
  }
  // The picture as the tool builds it (without writing the PNG).
  size_t stride = 0;
  for (const Row& r : rows) {
    if (r.at > job.size() || r.n > job.size() - r.at) {
      std::fprintf(stderr, "fuzz_prn: a row runs out of the job\n");
      __builtin_trap();
    }
    stride = std::max(stride, r.n);
  }
  if (rows.empty() || stride == 0 || rows.size() * stride > (size_t{1} << 22)) return 0;
  std::vector<uint8_t> pixels(rows.size() * stride, 0xFF);
  for (size_t y = 0; y < rows.size(); ++y)
    for (size_t k = 0; k < rows[y].n; ++k)
      pixels[y * stride + k] = static_cast<uint8_t>(~job[rows[y].at + k]);
  return 0;
}
