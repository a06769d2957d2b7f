// Power-on from the command line: the host options, the data directory, the
// key script, the recording, the radio source and the host.
#pragma once
#include <cstddef>

#include "host/output.h"
#include "host/radio.h"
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

// The --log output: pc_boot opens it once every option is checked, the
// program writes its rows, and the end of the run completes it.
extern OUTPUT host_log;

// What the command line asks for, before anything is acted on.
struct BOOT_ARGS {
    PC_OPTIONS options;
    const char* keys_file;   // --keys-file FILE
    RADIO_SIM sim;           // the simulated transmitter's shape
    int sim_options;         // a --radio-* option was given
    int help;                // --help: show the usage text, nothing else
    int vga_general;         // --vga-general: every video byte through the general path
};
// Reads and removes the host options from argv (the program's own stay in
// order) into args. 0, or PC_EXIT_USAGE with the message in message
// (without "kex: "); it exits nowhere.
int boot_parse_options(int* argc, char** argv, BOOT_ARGS* args, char* message, size_t size);

// Opens a window host; nullptr when there is no display.
typedef PC_HOST* (*PC_WINDOW_OPENER)(int scale, int fullscreen);

// Powers the PC on: reads and removes the host options from argv, changes to
// the data directory (without --data, where no .par or .dat file is, the
// data the program was built with), checks the outputs, opens them and the
// host: headless with --headless, else the window that open_window gives
// (nullptr: this build has no window host). Exits with a message on a bad
// option (status 2) or an output that cannot be opened (1); nothing is
// written before every option has been checked. SIGINT and SIGTERM end the
// run at the next slow path with status 3, the log and recording complete.
void pc_boot(int* argc, char** argv, PC_WINDOW_OPENER open_window);

// Connects the PC's outside events to the key script and the recording
// (pc_boot does this; tests that script the PC call it themselves).
void host_events_install(void);

// Something the run was asked to do failed (a screenshot or log that could
// not be written): the message goes to standard error at once, and the run,
// however it ends, exits with PC_EXIT_FAILED.
void pc_fail_at_exit(const char* what, const char* path);
