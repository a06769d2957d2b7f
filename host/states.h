// The states a replay keeps of its run (every few seconds of emulated time,
// at the top of a pass of the flight loop, pc/state.h), so that a seek puts
// back the nearest earlier one and runs on from there instead of flying
// again from power-on. Only in the flight being flown: a state of an
// earlier flight cannot be put back (its callers' frames are gone).
#pragma once
#include <cstddef>
#include <cstdint>

// How often a state is kept, in emulated time, and how many at most: past
// that (about 100 MB, 42 minutes of one flight) every second one goes and
// they are kept half as often.
enum : uint64_t { STATES_EVERY_NS = 10000000000ull };
enum : size_t { STATES_MOST = 256 };

// Starts keeping states when the run allows it, and returns 1; 0 when it
// does not (a recording or WAV being written, a radio source other than
// the simulated transmitter, a log written in place: what they wrote
// cannot be taken back). restored, when set, is called after each state is
// put back (the window shows the whole picture again).
int states_start(void (*restored)(void));
// Stops keeping states and drops those kept.
void states_stop(void);
int states_on(void);
// A seek to target_ns: 1 when it can be made from the kept states (the
// nearest earlier one is put back at the next top of a pass, or, forward,
// the run goes on from where it is when no kept state is nearer), 0 when
// it cannot (backwards before the first kept state of this flight).
int states_seek(uint64_t target_ns);
// A state is waiting to be put back.
int states_pending(void);
// How many are kept, the time of the i-th, and the bytes each costs.
size_t states_kept(void);
uint64_t states_kept_ns(size_t i);
size_t states_bytes_each(void);
// A developer's check (KEX_SEEK_TEST="A>B ...", seconds): at the first top
// of a pass at or after A, a seek to B from the kept states, told on
// standard error; states are kept from the start, headless too. With
// KEX_STATE_LIST set, prints the registered variables ("file name") and
// a state's bytes, and ends the run (status 0).
void states_test_setup(void);
