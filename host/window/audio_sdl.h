// The window host's audio (host/window/audio_sdl.cpp, SDL): the speaker's sound
// played in step with emulated time, and the sound card's capture as a
// radio source.
#pragma once
#include <cstddef>
#include <cstdint>

// Opens the output after the window: without a device the window runs
// silent and says so once.
void audio_open(void);
// Hands the sound rendered up to the PC's time to the device (each idle).
void audio_pump(void);

// --radio audio[:DEVICE]: puts the sound card's capture (the default device,
// or the one named) on LPT1 as the radio line. 0, or -1 with a message.
int audio_capture_attach(const char* device, char* why, size_t size);
// Takes what the capture holds without waiting (each idle), so that a
// program not reading the line lets nothing pile up.
void audio_capture_pump(void);
