// The intro screen: how long it takes to show in the PC's own time (which a
// window keeps pace with), and what it costs the host. The picture is
// painted pixel by pixel through the adapter, as the graphics library does.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "frontend/intro1.h"
#include "pc/clock.h"
#include "pc/keyboard.h"

namespace {

// A scratch data directory with an aircraft and, if asked, a full picture.
std::string make_dir(bool picture) {
    char pattern[] = "/tmp/kex_bench_XXXXXX";
    if (!mkdtemp(pattern)) abort();
    std::string dir = pattern;
    if (FILE* f = fopen((dir + "/bipe.par").c_str(), "w")) fclose(f);
    if (picture)
        if (FILE* f = fopen((dir + "/intro.raw").c_str(), "wb")) {
            for (int i = 0; i < 99840; i++) fputc((i * 37) & 0xFF, f);
            fclose(f);
        }
    return dir;
}

void run_intro(benchmark::State& state, bool picture) {
    std::string dir = make_dir(picture);
    char old[4096];
    if (!getcwd(old, sizeof old) || chdir(dir.c_str()) != 0) abort();
    uint64_t emulated = 0;
    for (auto _ : state) {
        key_push('1');   // the choice, waiting when the chooser asks
        uint64_t start = pc_ns;
        benchmark::DoNotOptimize(intro(1));
        emulated = pc_ns - start;
    }
    // From the initgraph to the text screen after the choice.
    state.counters["emulated_ms"] = (double)emulated / 1e6;
    if (chdir(old) != 0) abort();
    std::string rm = "rm -rf '" + dir + "'";
    if (system(rm.c_str()) != 0) abort();
}

void BM_IntroScreen(benchmark::State& state) { run_intro(state, true); }
BENCHMARK(BM_IntroScreen)->Unit(benchmark::kMillisecond);

void BM_IntroScreenWithoutPicture(benchmark::State& state) { run_intro(state, false); }
BENCHMARK(BM_IntroScreenWithoutPicture)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
