// The engine's sound on the PC speaker: a tone that rises with the thrust
// and the speed, set once a flight frame; silent during the crash pause and
// outside the flight.
#pragma once

// Sounds the tone for this frame's thrust and speed.
void engine_sound(void);
// Stops it.
void engine_quiet(void);

// The tone's frequency in hertz for a thrust (in throttle steps of `power`)
// and a speed (world units per step).
double engine_hz(double steps, double speed);
