// Power-on from the command line: the host options, the data directory, the
// key script, the recording, the radio source and the host.
#pragma once
#include "pc/host.h"

// The headless host: no window, no sleeping (host/host_headless.cpp).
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
    int video_bytes;          // --video-bytes: print vga_bytes_written at the end
};
extern PC_OPTIONS pc_options;

// Opens a window host; nullptr when there is no display.
typedef PC_HOST* (*PC_WINDOW_OPENER)(int scale, int fullscreen);

// Powers the PC on: reads and removes the host options from argv, changes to
// the data directory, opens the host: headless with --headless, else the
// window that open_window gives (nullptr: this build has no window host).
// Exits with a message on a bad option.
void pc_boot(int* argc, char** argv, PC_WINDOW_OPENER open_window);

// Connects the PC's outside events to the key script and the recording
// (pc_boot does this; tests that script the PC call it themselves).
void host_events_install(void);

// Something the run was asked to do failed (a screenshot or log that could
// not be written): the message goes to standard error at once, and the run,
// however it ends, exits with PC_EXIT_FAILED.
void pc_fail_at_exit(const char* what, const char* path);
