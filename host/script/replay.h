// The player around a recording flown in the window (--replay FILE): pause,
// one frame, speed, seek, leave. Keys the window takes while replaying go
// to the player, never to the flight; the machine is held by the window
// host while paused (the program sees nothing of it), run on at full speed
// without pictures to a seek's time, from the nearest earlier kept state
// for a seek backwards (host/states.h), or started again from power-on (the
// program run anew with the same command line) when none is kept, so every
// picture it shows is the one a headless run shows at that time. No
// SDL: the window host (host/window/host_sdl.cpp) drives it.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct REPLAY {
    int on;             // --replay in the window
    int paused;
    int speed;          // in quarters of real time (host/script/pace.h): 1 .. 32
    uint64_t seek_ns;   // run at full speed to this time; UINT64_MAX: none
    int ended;          // the recording is used up: the player holds at its end
    uint64_t end_ns;    // the recording's last time
    uint64_t seek_began_ns;   // when the seek was asked for, on the monotonic clock
};
extern REPLAY replay;

enum { REPLAY_SEEK_NS = 5000000000ull };   // Left and Right
enum REPLAY_ACTION { REPLAY_NONE, REPLAY_LEAVE, REPLAY_RESTART };

// Keeps what a restart needs (the command line, where kex was started);
// with on, the player starts, at the time and in the state a restart
// handed over (KEX_REPLAY_AT in the environment), else at power-on, playing.
void replay_setup(int on, const std::vector<char*>& command_line);
// A key of the window's while replaying (DOS codes: ' ', '.', 27, Up, Down,
// Left, Right, Home as KEY_EXTENDED | scan code) at emulated time now_ns.
// REPLAY_RESTART: a seek backwards to restart_ns, from a kept state or by
// replay_restart.
REPLAY_ACTION replay_key(int key, uint64_t now_ns, uint64_t* restart_ns);
// Whether the machine stands now: paused with nothing to run to, or ended.
int replay_holds(void);
// Runs the program again from power-on with the same command line, to
// at_ns, in the player's state. The outputs begin again with it (nothing
// the run wrote so far is kept); the host is closed first. Returns only
// when the program cannot be started again (then the run fails).
void replay_restart(uint64_t at_ns);
// The strip's text for the player: "Replay 1:02.5 / 2:00.0 x1/2 paused".
void replay_note(uint64_t now_ns, char* out, size_t size);
// The monotonic clock, in ns.
uint64_t replay_monotonic_ns(void);
// "M:SS.s" for a time in ns.
std::string replay_clock(uint64_t ns, int decimals);
