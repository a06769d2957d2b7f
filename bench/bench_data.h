// The data directory the benchmarks fly: KEX_BENCH_DATA, else the source
// tree's data/ (tools/bench.sh --against gives both trees the same data).
#pragma once

#include <cstdlib>
#include <filesystem>

inline std::filesystem::path bench_data_dir(void) {
    const char* d = getenv("KEX_BENCH_DATA");
    return d && *d ? std::filesystem::path(d) : std::filesystem::path(KEX_SOURCE_DIR) / "data";
}
