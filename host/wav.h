// WAV files: the speaker's output written as 16-bit mono PCM, and PCM files
// read back (for the radio source that plays a recorded pulse train).
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

// Writing. The samples go to a temporary file beside `path`, which
// wav_close renames onto it once the file is complete, so an existing file
// of that name is replaced whole or not at all.
int wav_open(const char* path, int rate);      // 0, or -1 with errno
int wav_write(const int16_t* samples, int count);
int wav_close(void);                           // 0, or -1: nothing replaced

// Reading: 8-, 16- or 32-bit PCM (or 32-bit float), any channel count (the
// first is kept), as values -1..1. Returns 0, or -1 with a reason in why.
struct WAV_SAMPLES {
    int rate;
    std::vector<float> samples;
};
int wav_read(const char* path, WAV_SAMPLES* out, char* why, size_t size);
