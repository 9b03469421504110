// bench/frame-cost runs some benchmarks under callgrind twice and takes the difference of the
// two instruction counts: with QARN_BENCH_ITERATIONS set, such a benchmark runs exactly that
// many iterations instead of timing itself.
#ifndef QARN_BENCH_ITERATIONS_H
#define QARN_BENCH_ITERATIONS_H

#include <benchmark/benchmark.h>

#include <cstdlib>

inline void IterationsFromEnvironment(benchmark::internal::Benchmark* b) {
    if (const char* n = std::getenv("QARN_BENCH_ITERATIONS")) b->Iterations(std::atoll(n));
}

#endif
