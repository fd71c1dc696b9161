/*
 * Times one Readable call per iteration on a ring nothing fills.
 */
#include <benchmark/benchmark.h>

#include "capture/block_ring.h"

static void BM_Placeholder(benchmark::State& state) {
    vx::BlockRing ring(60, -1);
    for (auto _ : state) benchmark::DoNotOptimize(ring.Readable());
}
BENCHMARK(BM_Placeholder);
