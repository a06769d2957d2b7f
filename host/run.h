// The run's options and its telemetry log: pc_boot (host/boot.cpp) sets
// them once every option is checked; the program, the hosts and the end of
// the run read them.
#pragma once
#include <cstddef>

#include "host/output.h"

struct RUN_OPTIONS {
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
extern RUN_OPTIONS run_options;

// The --log output: pc_boot opens it, the program writes its rows, and the
// end of the run (host/finish.cpp) completes it.
extern OUTPUT run_log;
