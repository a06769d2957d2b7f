// The variometer's tone, mixed by the host into the speaker's samples
// (the window's audio and --wav alike) while the status record asks for
// it: beeps that rise in pitch and come faster the faster the aircraft
// climbs, silence in slight sink, a low steady tone in strong sink.
#pragma once
#include <cstdint>

// The tone's pitch (Hz) and beeps a second for a climb rate (m/s); pitch 0
// is silence, beeps 0 a steady tone.
void vario_tone(double climb_ms, double* pitch_hz, double* beeps_hz);

// Adds the tone to count samples at the speaker's rate when
// pc_status asks for it (in flight, the air shown, the vario on, not
// paused); otherwise leaves them as they are.
void vario_mix(int16_t* samples, int count);
