// The one entry point of the benchmark program; the benchmarks live in the other bench/ files.
#include <benchmark/benchmark.h>

BENCHMARK_MAIN();
