// Keyboard commands during a flight, and the choice of the active rates.
#pragma once

#include "input/setup.h"

// Applies every waiting key in the order typed. Returns 1 at once on ESC
// or 'q' (later keys stay waiting), else 0 when no key is left.
int keys(void);
// p sets paused and stops the reading there, leaving later keys waiting.

// The pause: waits retrace by retrace until p ends it (0) or ESC or 'q'
// ends the flight (1). Every other key waits, in order, for keys() after
// the pause.
int pause_wait(void);

