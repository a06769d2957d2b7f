// WAV files: the speaker's output written as 16-bit mono PCM, and PCM files
// read back (for the radio source that plays a recorded pulse train).
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

// Writing, as the run's other outputs (host/output.h): to a regular file
// through a temporary file beside it, which wav_close renames onto it once
// complete, so an existing file of that name is replaced whole or not at
// all; a device or FIFO in place, as a stream whose header claims the
// longest length the format holds.
int wav_open(const char* path, int rate);      // 0, or -1 with errno
int wav_write(const int16_t* samples, int count);
int wav_close(void);                           // 0, or -1: nothing replaced
void wav_discard(void);                        // gives the file up: nothing replaced

// Reading: 8-, 16- or 32-bit PCM (or 32-bit float), any channel count (the
// first is kept), as values -1..1. Returns 0, or -1 with a reason in why.
struct WAV_SAMPLES {
    int rate;
    std::vector<float> samples;
};
int wav_read(const char* path, WAV_SAMPLES* out, char* why, size_t size);
