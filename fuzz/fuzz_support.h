// What the fuzz targets share: the input written as one of the program's
// files in the current directory (a scratch directory of the fuzzer's).
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>

static inline void write_file(const char* name, const uint8_t* data, size_t size) {
    FILE* f = fopen(name, "wb");
    if (!f) return;
    fwrite(data, 1, size, f);
    fclose(f);
}
