// The choice of the active rates, on its own so that the frame's sampling
// (input/sync.cpp) can select the keyboard without including the keyboard's
// commands; defined with them in input/keys.cpp.
#pragma once

// Makes the rate set of iiface the active one: 0 keyboard (all rates 0),
// 1 joystick, 2 radio; any other value leaves the rates as they are.
void input_setup(void);
