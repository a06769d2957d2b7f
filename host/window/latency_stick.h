// A stick that moves by itself, for measuring the joystick's latency
// (KEX_LATENCY_STICK=FILE, a developer's switch like KEX_LATENCY_LOG): an
// SDL virtual joystick whose first axis a thread of its own swings between
// two deflections at random moments, 150 to 400 ms apart, from 6 s after
// the window opens; each move's moment (monotonic ns, taken just before
// the axis is set) and value go to FILE, one line a move: move_ns value.
#pragma once

// Attaches the stick and starts its thread when KEX_LATENCY_STICK names a
// file (after SDL's joystick subsystem is up, before a joystick is opened,
// so that it is the one found); 0 when it is off.
int latency_stick_start(void);
// Stops the thread and closes FILE (before SDL_Quit).
void latency_stick_stop(void);
