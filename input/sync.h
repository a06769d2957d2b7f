// Per-frame sampling of the selected input device and the frame pacing.
#pragma once

// The system's sync is in this namespace so that it never takes the place
// of the C library's sync (which <unistd.h> declares): callers write
// input::sync().
namespace input {

// Reads the joystick (iiface 1) into joy, ajoy, ejoy, rudder and thrust, or
// the transmitter (iiface 2); then, unless a retrace was already seen or the
// transmitter paces the frame, waits for the vertical retrace.
void sync(void);

}  // namespace input
