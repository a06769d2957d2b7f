// Tasks: something to practise against, read from a plain text file of our
// own (data/tasks/NAME.task). Each line is a word, its values, then the rest
// of the line is a comment, as the .par files keep theirs. Sizes are metres
// and degrees in the file; the reader converts places to world units.
#pragma once

#include <cstddef>
#include <cstdint>

enum {
    TASK_SPOT = 1,       // land and stop as near the spot as you can
    TASK_TOUCH_AND_GO,   // touch-and-goes inside the circles
    TASK_LIMBO,          // under the ribbon between two poles, into the wind
    TASK_DURATION,       // a glide as close to a target time as you can, then a landing
    TASK_CIRCUIT,        // over four markers in turn at a height, then a landing on the runway
    TASK_PATTERN,        // a loop, a roll, a stall turn and an inverted pass, graded
};

enum {
    TASK_CIRCLE = 1,   // a landing circle on the ground: x, y, r; its points
    TASK_SPOT_MARK,    // the spot: x, y (a small mark on the ground)
    TASK_GATE,         // two poles w apart across heading, a ribbon at h
    TASK_PYLON,        // a marker pole h high
};

enum { MANOEUVRE_LOOP = 0, MANOEUVRE_ROLL, MANOEUVRE_STALL_TURN, MANOEUVRE_INVERTED, MANOEUVRES };

enum { TASK_MAX_OBJECTS = 64, TASK_NAME_SIZE = 32, TASK_AIRCRAFT_SIZE = 20 };

// An object on the field, in world units (x right, y ahead, ground z -10).
struct TASK_OBJECT {
    int kind;
    double x, y;       // its centre (a gate's middle)
    double r;          // circle radius
    double h;          // height above the ground (ribbon, pylon)
    double w;          // gate width (between the poles)
    double heading;    // gate: the direction of a pass, radians (0 along +y, pi/2 along +x)
    int points;        // circle points
};

struct TASK {
    char name[TASK_NAME_SIZE];           // the file's stem
    int kind;
    char aircraft[TASK_AIRCRAFT_SIZE];   // "" for any
    double time_s;                       // time limit (0: none)
    // The air it is flown in.
    int air;
    double wind_ms, wind_from_deg;
    int gusts;
    double thermals;
    uint32_t seed;
    // Scoring, data-driven.
    int points;           // limbo: a pass under the ribbon
    double penalty_s;     // limbo: a relaunch after a crash
    double target_s;      // duration: the glide's target time
    double ceiling_m;     // duration: the climb's height before the glide
    double height_m;      // circuit: the height to hold
    double radius_m;      // circuit: how near a marker counts as over it
    double step_m;        // circuit: metres of error a point
    int landing_points;   // circuit: a landing on the runway
    double degrees;       // pattern: degrees of error a point
    double k[MANOEUVRES]; // pattern: K-factors (0: not flown)
    TASK_OBJECT objects[TASK_MAX_OBJECTS];
    int count;
    uint64_t hash;        // of the file's text: a score belongs to this text
};

// The field objects may lie on: within this many metres of the pilot
// sideways, and ahead of the pilot up to this far.
constexpr double TASK_FIELD_M = 300.0;

// Reads a task from its text (length bytes), named file for the reports
// (its stem becomes the name). Every fault goes to reader_report as
// FILE:LINE; the first also into why (why_size bytes, "LINE: message").
// 0 when the task can be flown, 1 when it is refused (t then holds what was
// read and must not be flown).
int task_read(const char* text, size_t length, const char* file, TASK* t, char* why, size_t why_size);

// The task's title for the pilot ("Spot landing").
const char* task_title(int kind);
const char* manoeuvre_name(int m);

// FNV-1a over the text: what a stored score's task text was.
uint64_t task_hash(const char* text, size_t length);
