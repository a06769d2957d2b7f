// A transmitter's PPM pulse train from sound samples (a recorded WAV file
// or the sound card's capture): the line level of status bit 6 at each
// emulated time. Levels and polarity adapt to the signal, and each edge is
// placed within its sample by the sample's level, so that the program's
// 1 us loop counts measure the pulses far finer than a sample (22.7 us).
#pragma once
#include <cstddef>
#include <cstdint>

// Starts a signal whose sample 0 lies at emulated time t0_ns.
void pcm_line_reset(int rate, uint64_t t0_ns);
// Feeds the next samples (-1..1).
void pcm_line_push(const float* samples, size_t count);
// The level (1 high: a channel's period or the frame gap) at emulated time
// ns, from the samples pushed so far; after the last one the level holds.
int pcm_line_level(uint64_t ns);
// Emulated time up to which samples have been pushed.
uint64_t pcm_line_covered_ns(void);
// Moves the signal against emulated time, later by ns (earlier when
// negative): a real-time source whose reader fell behind it catches up, or
// one that lost time (a gap in the capture) is taken up where it is now.
void pcm_line_shift(int64_t ns);
// Drops what lies before emulated time ns (the level there is kept): a
// long-running source keeps only the recent signal.
void pcm_line_forget(uint64_t ns);

// Channel 1..8 of the last frame whole by emulated time ns, as a stick
// -32768..32767 (1.5 ms the centre, 0.5 ms either way the ends; the
// channel's separator included), or SWITCH_UNREAD.
int pcm_line_channel(int channel, uint64_t ns);

// `--radio wav:FILE`: the recorded pulse train on LPT1, its first sample at
// power-on. Returns 0, or -1 with a message in why.
int radio_wav_attach(const char* path, char* why, size_t size);
