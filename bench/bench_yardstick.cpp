// The yardstick: fixed work that touches nothing of the program (a
// pseudo-random array of 4,096 numbers copied and sorted), so that host
// times measured in the same run can be quoted as multiples of it and mean
// the same on a loaded or a slower machine.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

void BM_Yardstick(benchmark::State& state) {
    std::vector<uint32_t> numbers(4096), work;
    uint32_t x = 2463534242u;
    for (uint32_t& n : numbers) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        n = x;
    }
    for (auto _ : state) {
        work = numbers;
        std::sort(work.begin(), work.end());
        benchmark::DoNotOptimize(work.data());
    }
}
BENCHMARK(BM_Yardstick)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
