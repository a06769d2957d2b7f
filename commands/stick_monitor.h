// The stick monitor (kex --sticks): every host joystick's axes and buttons,
// the radio source's channels, and which game-port axis each host axis
// drives under the mapping. This part holds the record, the mapping, the
// text table and the reading of the radio; commands/stick_monitor_sdl.cpp reads the
// joysticks and shows the window.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "host/shaping.h"

enum { STICKS_MAX_AXES = 16, STICKS_MAX_BUTTONS = 32 };

struct STICK_AXIS {
    int value;        // -32768..32767
    int centre;       // the first reading: the stick at rest
    int low, high;    // the travel seen so far
};

struct STICK_DEVICE {
    std::string name;
    std::string guid;           // 32 hexadecimal digits, as a settings section names it
    int axes, buttons;          // as many as shown (at most the maxima)
    STICK_AXIS axis[STICKS_MAX_AXES];
    int button[STICKS_MAX_BUTTONS];
    // Reports while a stick moves: how many in the last whole second
    // of movement (-1: not measured yet), and the second being counted.
    int rate;
    uint64_t counting_from_ms, counted, last_report_ms;
};

struct STICKS_RADIO {
    std::string source;   // "sim", a device; empty: no radio source
    int found;            // a pulse train was read
    int channels;
    double pulse_ms[8];   // each channel's pulse, separator included
    double frame_ms;
};

struct STICKS_VIEW {
    std::vector<STICK_DEVICE> devices;
    int chosen;                  // the joystick that feeds the game port; -1 none
    int map[4], reversed[4];     // --joystick-axes
    int selected;                // the axis the window highlights; -1 none
    STICKS_RADIO radio;
    std::string message;         // the window's last word (saved, failed)
    int calibrating;             // between the calibration's start and its Enter
    int calibrated[4];           // game-port axis 0..3 has ends from the calibration
    int ends[4][3];              // and they are: low, centre, high (raw)
};

// The calibration: from its start each axis's travel is what it is moved
// through; at its end (Enter) each game-port axis's ends are the travel of
// the host axis that drives it and its centre where it rests now.
void sticks_calibration_start(STICKS_VIEW* view);
void sticks_calibration_end(STICKS_VIEW* view);
// The shaping of game-port axis g as the monitor shows it: the settings'
// for the chosen joystick, with the calibration's ends when it made them.
SHAPE_AXIS sticks_shape(const STICKS_VIEW& view, int g);
// What the monitor warns about: an axis that travels less than 60% of its
// range or moves in one half only (once it has been moved), a joystick
// that reports less than 50 times a second while a stick moves.
std::vector<std::string> sticks_warnings(const STICKS_VIEW& view);
// A joystick's report at ms (a change of its axes): counts toward its rate.
void sticks_report(STICK_DEVICE* device, uint64_t ms);
// The curve of game-port axis g as text: the shaped value at stick 0,
// 1/4, 1/2, 3/4 and full.
std::string sticks_curve(const SHAPE_AXIS& a, int set);

// The game-port axes 0..3 by what they steer, and the radio's channels 1..4
// in radio.cfg's default order.
extern const char* const sticks_game_axis_role[4];
extern const char* const sticks_channel_role[4];

// The game-port axis (0..3) that host axis `axis` of the chosen joystick
// drives, or -1.
int sticks_drives(const STICKS_VIEW& view, int axis);
// Host axis `axis` drives game-port axis `game` from now on; an axis that
// drove it before takes this one's old place, so no axis is lost.
void sticks_assign(STICKS_VIEW* view, int game, int axis);
// The mapping as --joystick-axes writes it, e.g. "0,1,-3,2".
std::string sticks_mapping(const STICKS_VIEW& view);
// A new reading of an axis: its value and the travel seen.
void sticks_note(STICK_AXIS* axis, int value, int first);

// The whole view as text, for a terminal.
std::string sticks_table(const STICKS_VIEW& view);

// Reads LPT1's line for about three frames through the PC's ports (as the
// program does: control 4, then the status) and measures the channels of
// the last whole frame, reading for at most limit_ns.
void sticks_read_radio(STICKS_RADIO* radio, uint64_t limit_ns);
// Long enough for two frames of the longest (1 s) and a part.
enum : uint64_t { STICKS_RADIO_READ_NS = 2500000000ull };
