// A transmitter's PPM pulse train from sound samples (a recorded WAV file
// or the sound card's capture): the line level of status bit 6 at each
// emulated time. Levels and polarity adapt to the signal, and each edge is
// placed within its sample by the sample's level, so that the program's
// 1 us loop counts measure the pulses far finer than a sample (22.7 us).
#pragma once
#include <cstddef>
#include <cstdint>

// Starts a signal whose sample 0 lies at emulated time t0_ns.
void radio_pcm_reset(int rate, uint64_t t0_ns);
// Feeds the next samples (-1..1).
void radio_pcm_push(const float* samples, size_t count);
// The level (1 high: a channel's period or the frame gap) at emulated time
// ns, from the samples pushed so far; after the last one the level holds.
int radio_pcm_level(uint64_t ns);
// Emulated time up to which samples have been pushed.
uint64_t radio_pcm_covered_ns(void);
// Moves the signal against emulated time, later by ns (earlier when
// negative): a real-time source whose reader fell behind it catches up, or
// one that lost time (a gap in the capture) is taken up where it is now.
void radio_pcm_shift(int64_t ns);
// Drops what lies before emulated time ns (the level there is kept): a
// long-running source keeps only the recent signal.
void radio_pcm_forget(uint64_t ns);

// Channel 1..8 of the last frame whole by emulated time ns, as a stick
// -32768..32767 (1.5 ms the centre, 0.5 ms either way the ends; the
// channel's separator included), or SWITCH_UNREAD.
int radio_pcm_channel(int channel, uint64_t ns);

// `--radio wav:FILE`: the recorded pulse train on LPT1, its first sample at
// power-on. Returns 0, or -1 with a message in why.
int radio_wav_attach(const char* path, char* why, size_t size);
// `--radio audio[:DEVICE]`: the sound card's capture as the radio line, in
// builds with the window host: main (program/main.cpp) sets it to
// audio_capture_attach (host/window/audio_sdl.cpp) before pc_boot, which
// calls it; null without. Returns 0, or -1 with a message in error.
extern int (*radio_audio_attach)(const char* device, char* error, size_t size);
