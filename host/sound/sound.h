// Where the speaker's sound goes: the window's audio output (unless muted)
// and the --wav file. Headless and without --wav it goes nowhere.
#pragma once
#include <cstdint>

// Opens the --wav file (0, or -1 with errno) and connects the speaker.
int sound_open_wav(const char* path);
// A player for the speaker's samples (the window's audio, which sets it in
// audio_open); called from pc_events.sound as the samples come; null: none.
void sound_set_player(void (*play)(const int16_t* samples, int count));
// Mute: the player is given silence in place of the tone.
extern int sound_muted;
// The window's pace is not real time (slow motion, a replay's speed, a
// seek): the player hears silence, as muted; the WAV file is as ever.
extern int sound_hushed;
void sound_toggle_mute(void);
// Renders what the speaker played up to now, and at the end of the run
// completes the WAV file (a failure is reported and fails the run).
void sound_flush(void);
void sound_close(void);
// The run ends before it began: the WAV file is given up, nothing replaced.
void sound_discard(void);
