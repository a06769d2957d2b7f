// What the emulated PC needs from a host backend (window or headless).
#pragma once
#include <cstdint>

struct PC_HOST {
    const char* name;
    int headless;
    // The PC is idle until emulated time `until_ns` (sleep, poll): a window
    // shows the picture if it changed and sleeps until its clock catches up.
    void (*idle)(uint64_t until_ns);
    // getch found no key: wait for host input (a window brings emulated time
    // up to its clock). Never called headless.
    void (*wait_input)(void);
    // Wall-clock nanoseconds since the host started (for --no-vsync).
    uint64_t (*wall_ns)(void);
    // Joystick axes 0..3 as -32768..32767; returns 0 when no joystick.
    int (*joystick)(int axes[4]);
    void (*close)(void);
};
extern PC_HOST* pc_host;
extern PC_HOST host_headless;

// Options the host and the program share (set by pc_boot).
struct PC_OPTIONS {
    int headless;
    const char* keys;         // --keys script text
    const char* screenshot;   // --screenshot FILE
    const char* log;          // --log FILE (per-frame telemetry)
    int scale;                // --scale N (0: fit the desktop)
    int fullscreen;
    int no_vsync;
    const char* data_dir;
    // --joystick-axes: which host joystick axis feeds game-port axis 0..3,
    // and whether its sense is reversed.
    int joy_axis[4];
    int joy_reversed[4];
    int joystick;             // --joystick N: which host joystick; -1 the first found
    const char* record;       // --record FILE: a key script of the run
    const char* radio;        // --radio SOURCE: "sim" or a ppdev device; null none
};
extern PC_OPTIONS pc_options;

// Opens a window host; nullptr when there is no display.
typedef PC_HOST* (*PC_WINDOW_OPENER)(int scale, int fullscreen);

// Powers the PC on: reads and removes the host options from argv, changes to
// the data directory, opens the host: headless with --headless, else the
// window that open_window gives (nullptr: this build has no window host).
// Exits with a message on a bad option.
void pc_boot(int* argc, char** argv, PC_WINDOW_OPENER open_window);

// The run ends as if the window had been closed: the picture is saved
// (--screenshot), the window goes, and the program winds down on its own
// paths (every key read is ESC, waits take no wall time).
void pc_request_close(void);
extern int pc_closing;

// Exit statuses of a run that did not do all it was asked.
enum {
    PC_EXIT_FAILED = 1,   // a file asked for could not be written, nothing to fly
    PC_EXIT_USAGE = 2,    // a bad option
    PC_EXIT_CUT = 3,      // the wind-down overran its grace period
};

// Something the run was asked to do failed (a screenshot or log that could
// not be written): the message goes to standard error at once, and the run,
// however it ends, exits with PC_EXIT_FAILED.
void pc_fail_at_exit(const char* what, const char* path);
