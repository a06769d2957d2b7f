// Per-frame sampling of the selected input device and the frame pacing.
#pragma once

// Reads the joystick (iiface 1) into joy, ajoy, ejoy, rudder and thrust, or
// the transmitter (iiface 2); then, unless a retrace was already seen or the
// transmitter paces the frame, waits for the vertical retrace.
//
// POSIX has a sync of its own, which C++ library headers bring in through
// <unistd.h>; declaring ours the same way (C linkage, no exceptions) lets
// the two declarations meet in one file, and the program's definition takes
// the place of the C library's.
extern "C" void sync(void) noexcept;
