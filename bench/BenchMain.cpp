// The one entry point of circuiteer_bench: Google Benchmark's own, so the binary takes its
// usual flags (--benchmark_filter, --benchmark_format=json, --benchmark_min_time ...).
#include <benchmark/benchmark.h>

BENCHMARK_MAIN();
