// Per-frame sampling of the selected input device and the frame pacing.
#pragma once

// The system's sync is in this namespace so that it never takes the place
// of the C library's sync (which <unistd.h> declares): callers write
// input::sync().
namespace input {

// Reads the joystick (iiface 1) into joy, ajoy, ejoy, rudder and thrust, or
// the transmitter (iiface 2); then, unless a retrace was already seen or the
// transmitter paced the frame, waits for the vertical retrace. A game port
// that no longer answers selects the keyboard; a transmitter whose frames
// cannot be measured for half a second centres the sticks and closes the
// throttle (radio_lost).
void sync(void);

// The length in loop counts of the next active period on the transmitter
// line (status, invert). With flag 0 it is tested against nominal: outside
// nominal/4 .. 4 x nominal it sets jitter and reads as nominal. Each call
// waits at most RADIO_WAIT_NS; -1 when the period could not be measured.
int count_high(int flag);
enum : unsigned long long { RADIO_WAIT_NS = 50000000ull, RADIO_FAILSAFE_NS = 500000000ull };

// The game port read once without starting its one-shots: 1 when both stick
// axes read 0, as a joystick's do once their one-shots have ended.
int game_port_answers(void);

// A new flight: the failsafe's half second starts now, and nothing is lost.
void radio_restart(void);
// After a pause: the failsafe's half second starts again now (its clock
// does not run while the flight stands still).
void radio_resume(void);
// The failsafe holds the sticks now: the transmitter is selected and no
// frame has been measured for half a second.
int signal_lost_now(void);
// Waits for the vertical retrace without sampling anything.
void wait_retrace(void);

}  // namespace input
