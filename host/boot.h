// Power-on from the command line: the host options, the data directory, the
// key script, the recording, the radio source and the host.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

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
    const char* wav;          // --wav FILE: the speaker's sound as a WAV file
    int mute;                 // --mute: the window starts silent (m toggles)
    int sticks;               // --sticks: show the joysticks and the radio, no flight
    const char* settings;     // the settings file, read or not (where --sticks saves)
    double zoom;              // --zoom K: each flight starts at zoom K (0: 1)
    int autozoom;             // --autozoom: each flight starts with autozoom on
    int flight_real;          // --flight real: the rigid-body flight model (0: classic)
    int strip;                // --strip: screenshots show the status strip
    int window_strip;         // the window starts with the strip (settings: strip = no clears it)
    int video_bytes;          // --video-bytes: print vga_bytes_written at the end
    int vga_general;          // --vga-general: every video byte through the general path
    int slow;                 // --slow K: the window's pace in quarters of real time (0: 4)
    const char* replay;       // --replay FILE: a recording played in the window's player
    int instant_replay;       // --instant-replay: every crash's last 10 s again, at half speed
    const char* ghost;        // --ghost FILE: a recording's flight drawn beside the live one
    // The air (off unless one of its options is given).
    int air;                  // an air option was given
    double wind_ms;           // --wind SPEED[/FROM]: m/s above the ground's layer
    double wind_from;         //   and where it blows from, degrees (0 ahead, 90 right)
    int gusts;                // --gusts: 0 none, 1 light, 2 moderate, 3 severe
    double thermals;          // --thermals N: a square kilometre
    unsigned air_seed;        // --air-seed N (default 1)
    int vario;                // --vario: 0 off, 1 on, 2 auto (on with thermals)
    // A task (off unless --task is given): what was asked, the file read, its text.
    const char* task;         // --task NAME|FILE
    const char* task_file;    // the file it names
    const char* task_text;    // its text (task_length bytes)
    size_t task_length;
    const char* scores;       // --scores DIR: the scores store (headless keeps none otherwise)
    const char* score;        // --score RECORDING: replay it headless and print its score
};
extern PC_OPTIONS pc_options;

// The --log output: pc_boot opens it once every option is checked, the
// program writes its rows, and the end of the run completes it.
extern OUTPUT host_log;

// What the command line asks for, before anything is acted on.
enum { BOOT_MAX_OPTIONS = 48 };   // room in the option table
struct BOOT_ARGS {
    PC_OPTIONS options;
    const char* keys_file;   // --keys-file FILE
    RADIO_SIM sim;           // the simulated transmitter's shape
    int sim_options;         // a --radio-* option was given
    int help;                // --help: show the usage text, nothing else
    const char* config;      // --config FILE: the settings file to read
    int no_config;           // --no-config: read none
    // The text each option of the table was last given (a flag's is ""),
    // from the settings file or the command line; null when not given. A
    // recording's header is made from those of the flight's options.
    const char* given[BOOT_MAX_OPTIONS];
    int radio_line;          // the settings file's line that gave options.radio; 0: none did
    int axes_given;          // --joystick-axes, --stick-mode or --channel-order was given
};
// Reads and removes the host options from argv (the program's own stay in
// order) into args. 0, or PC_EXIT_USAGE with the message in message
// (without "kex: "); it exits nowhere.
int boot_parse_options(int* argc, char** argv, BOOT_ARGS* args, char* message, size_t size);
// What args hold before any option: the defaults.
void boot_defaults(BOOT_ARGS* args);
// The same on top of what args holds already (a settings file's options).
int boot_parse_over(int* argc, char** argv, BOOT_ARGS* args, char* message, size_t size);

// A line of the settings file that was skipped, and why.
struct BOOT_SKIPPED {
    int line;
    std::string why;
};
// Applies a settings file's text (host/settings.h) to args, then the
// command line over it (argc, argv as boot_parse_over takes them; argv is
// left as it was), so the command line wins. A line the file may not hold,
// whose value is refused, or that completes a combination of options that
// boot_refused refuses with the command line on top, is skipped and added
// to skipped, and the rest applies; a line already in skipped on entry is
// skipped too. 0, or the command line's usage status with its message.
int boot_apply_settings(const char* text, size_t length, int argc, char* const* argv, BOOT_ARGS* args,
                        std::vector<BOOT_SKIPPED>* skipped, char* message, size_t size);
// 1 with why when the options args hold cannot go together (a simulated
// transmitter's shape for another source, a shape it cannot send, a
// wav: without a name, a recorded pulse train that is also an output);
// else 0. Paths are taken from the current directory.
int boot_refused(const BOOT_ARGS& args, std::string* why);

// 1 when a radio source runs in real time (a parallel port, the sound
// card's capture), so that the window cannot slow it down nor replay it.
int boot_radio_real_time(const char* radio);

// The monitor of the joysticks and the radio (--sticks) that this build
// has: main (program/main.cpp) sets it to sticks_monitor before pc_boot,
// which calls it in place of the program and exits with what it returns;
// headless it prints a table once. Null: none.
extern int (*boot_sticks_monitor)(int headless);

// The program's reader of a task's text (set before pc_boot; null: this
// build flies no tasks). It reads text (length bytes, from file, for the
// messages) as the run's task and puts the chooser's keys for the task's
// aircraft (a key script: "9 3", or "" for any aircraft) into keys. 0, or
// 1 with why ("LINE: message").
extern int (*boot_task_reader)(const char* text, size_t length, const char* file, char* keys, size_t keys_size,
                               char* why, size_t why_size);
// The hash of a task's text, as the program keeps its scores by (set with
// boot_task_reader): --ghost best finds the best flight of this text.
extern uint64_t (*boot_task_hash)(const char* text, size_t length);
// The k-th host option's name without its "--", from 0; null past the last
// (the help test walks them).
const char* boot_option_name(size_t k);

// The data directory when none is given, as power-on finds it: empty for
// the current one; where it holds no .par or .dat file, the data the
// program was built with (empty when there is none).
std::string boot_data_fallback(void);

// 1 when name is one the program opens in its data directory: an aircraft
// or scenery .dat, a .par, radio.cfg or intro.raw, in any case.
int program_reads(const char* name);

// Opens a window host; nullptr when there is no display.
typedef PC_HOST* (*PC_WINDOW_OPENER)(int scale, int fullscreen);

// Powers the PC on: reads and removes the host options from argv, changes to
// the data directory (without --data, where no .par or .dat file is, the
// data the program was built with), checks the outputs, opens them and the
// host: headless with --headless, else the window that open_window gives
// (nullptr: this build has no window host). Exits with a message on a bad
// option (status 2) or an output that cannot be opened (1); nothing is
// written before every option has been checked. SIGINT, SIGTERM and SIGHUP
// end the run at the next slow path (or an output's wait for its reader)
// with status 3, the log and recording complete (SIGHUP not when ignored
// from the start, as under nohup); SIGPIPE is ignored.
void pc_boot(int* argc, char** argv, PC_WINDOW_OPENER open_window);

// Connects the PC's outside events to the key script and the recording
// (pc_boot does this; tests that script the PC call it themselves).
void host_events_install(void);

// Something the run was asked to do failed (a screenshot or log that could
// not be written): the message goes to standard error at once, and the run,
// however it ends, exits with PC_EXIT_FAILED.
void pc_fail_at_exit(const char* what, const char* path);
