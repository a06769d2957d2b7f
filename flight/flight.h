// The flight model: one step per displayed frame, working on the globals
// of state/kex.h (speed, xform, position) with per-step parameters.
#pragma once

// One step: speed from thrust, drag and gravity; yaw, pitch and roll from
// the sticks, the nudges and gravity; then the move along the nose. Clears
// the keyboard nudges.
void flyplane(void);

// position += speed x the nose (column 1 of xform).
void moveplane(void);

// The aircraft back at its start on the ground, and the first picture.
void init_flight(void);

// The air at the aircraft in the last step, units a step (with an air
// option; flyplane sets it).
extern double air_here[3];
