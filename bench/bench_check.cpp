// The data checker on large directories, to show its time grows with its
// input and not with the square of it: a backgnd.dat with a report on each
// record (of 7 lines), and a directory of .par files without their .dat.
// Each run checks a directory made once per size; the report goes to
// /dev/null. The fitted complexity is printed after each family.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "commands/check.h"

namespace {

namespace fs = std::filesystem;

const fs::path source_data = fs::path(KEX_SOURCE_DIR) / "data";

// A fresh directory holding the shipped biplane.
fs::path directory_with_bipe(const char* what, long n) {
    fs::path d = fs::temp_directory_path() / ("kex_bench_check_" + std::string(what) + "_" + std::to_string(n) +
                                              "_" + std::to_string((long)getpid()));
    fs::remove_all(d);
    fs::create_directory(d);
    for (const char* f : {"bipe.par", "bipe.dat"}) fs::copy_file(source_data / f, d / f);
    return d;
}

// Runs the checker on d with standard output sent to /dev/null; the
// directory is removed after the runs.
void run_checks(benchmark::State& state, const fs::path& d) {
    char home[4096];
    if (!getcwd(home, sizeof home)) home[0] = '\0';
    fflush(stdout);
    int kept = dup(STDOUT_FILENO);
    int null = open("/dev/null", O_WRONLY);
    for (auto _ : state) {
        dup2(null, STDOUT_FILENO);
        int status = check_data(d.c_str());
        fflush(stdout);
        dup2(kept, STDOUT_FILENO);
        benchmark::DoNotOptimize(status);
    }
    close(null);
    close(kept);
    if (home[0] && chdir(home) != 0) state.SkipWithError("cannot return to the starting directory");
    fs::remove_all(d);
    state.SetComplexityN(state.range(0));
}

// Records of one span each, every one with a colour that is not a pen.
void BM_CheckSceneryReportPerRecord(benchmark::State& state) {
    long records = state.range(0);
    fs::path d = directory_with_bipe("scenery", records);
    {
        std::ofstream out(d / "backgnd.dat", std::ios::binary);
        for (long k = 0; k < records; k++) out << "700 line\n1 data\n1 vmult\n0 gpix\n10 hmult\n5 color\n10 20\n";
    }
    state.counters["bytes"] = (double)fs::file_size(d / "backgnd.dat");
    run_checks(state, d);
}
BENCHMARK(BM_CheckSceneryReportPerRecord)
    ->RangeMultiplier(4)
    ->Range(1 << 10, 1 << 16)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

// Parameter files (the biplane's) without their models: one report each,
// and a name looked up in the directory for each.
void BM_CheckParsWithoutModels(benchmark::State& state) {
    long pars = state.range(0);
    fs::path d = directory_with_bipe("pars", pars);
    for (long k = 0; k < pars; k++) {
        std::string name = std::to_string(k);  // appended: GCC 12 warns falsely on "p" + a temporary
        name.insert(0, 1, 'p');
        name += ".par";
        fs::copy_file(source_data / "bipe.par", d / name);
    }
    run_checks(state, d);
}
BENCHMARK(BM_CheckParsWithoutModels)
    ->RangeMultiplier(4)
    ->Range(1 << 8, 1 << 14)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

}  // namespace

BENCHMARK_MAIN();
