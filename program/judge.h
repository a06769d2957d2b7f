// The judge of the task being flown. It reads the flight state after each
// step and changes nothing in the flight: a task's flight flies exactly as
// the same keys do without it. Every detection is a small piece fed one
// frame at a time (JUDGE_FRAME), so that it can be tested on made-up tracks.
#pragma once

#include <cstddef>

#include "pc/host.h"
#include "program/task.h"

// The run's task (task_on 0: none; then nothing here does anything).
extern TASK task;
extern int task_on;

// Reads the task text as task_read does; on success it is the run's task.
int task_load(const char* text, size_t length, const char* file, char* why, size_t why_size);

// What the judge reads of one step: the state after it.
struct JUDGE_FRAME {
    double x, y, z;        // position (units; the ground at -10)
    double nose[3], wing[3], up[3];   // the attitude's columns
    double throttle;       // 1..9
    int contact;           // NO_CONTACT, LANDED, CRASHED
    int restarted;         // a restart by key (i) since the last frame
    double seconds;        // emulated time the frame took
};

// Where the ground tracker stands; the events of one frame.
enum { TRACK_TOUCHDOWN = 1, TRACK_AIRBORNE = 2, TRACK_STOPPED = 4, TRACK_CRASH = 8 };
struct GROUND {
    int airborne;      // up since the start, the last stop or restart
    int rolling;       // touched down, not yet stopped nor up again
    double touch_x, touch_y;   // where it touched down
    double last_x, last_y;
    int have_last;
};
// One frame: TRACK_TOUCHDOWN (a landing contact after flying),
// TRACK_AIRBORNE (above -9.9 again before stopping: a bounce, or a
// touch-and-go), TRACK_STOPPED (under 0.01 units a step after a
// touchdown), TRACK_CRASH.
int ground_track(GROUND* g, const JUDGE_FRAME* f);

// The points of the smallest circle holding (x, y), -1 outside all; its
// radius in metres into *metres.
int circle_points(const TASK* t, double x, double y, double* metres);

// Limbo: 1 when the step from (x0, y0) to (x1, y1) crosses the gate's line
// between the poles in its heading's direction, at height z1 (units above
// the ground) under the ribbon; 2 over it (or beside it: 0).
int gate_pass(const TASK_OBJECT* gate, double x0, double y0, double x1, double y1, double height);

// A grade from 10: a point off for each `degrees` of error, at least 0.
int grade(double error_degrees, double degrees);

// The judge's own state for a flight.
struct JUDGE {
    int active;        // this flight is judged
    int over;          // the task has ended
    double elapsed;    // flying time so far, s
    double penalty_s;
    double score;
    int count;         // touch-and-goes, passes, legs
    GROUND g;
    char event[PC_STATUS_TEXT];
    int event_new;
    char result[8][96];   // the report's lines
    int lines;
    // duration
    int climbed, gliding;
    double glide_s;
    // circuit
    int next_pylon, legs;
    double leg_sq, leg_n, leg_dev;
    // pattern: each manoeuvre graded once
    int graded[MANOEUVRES];
    double prev_nose[3], prev_wing[3];
    int have_prev;
    double loop_acc, loop_zmin, loop_zmax, loop_smin, loop_smax, loop_heading, level_s;
    int loop_tracking;
    double roll_acc, roll_heading, roll_level_s;
    double inv_s, inv_heading, inv_err;
    int st_phase;
    double st_heading, st_up, st_down, st_pitch;
    double heading_level;   // the heading while last level and upright
};
extern JUDGE judge;

// A flight begins with the aircraft named (it is judged when the task is
// for it or for any).
void judge_new_flight(const char* aircraft);
// One frame's state, as judge_step reads it from the flight's globals.
void judge_frame(const JUDGE_FRAME* f);
// After each step, the contact it made and the time it took.
void judge_step(int contact, double seconds);
// The judge's latest event, once (null when none is new).
const char* judge_take_event(void);
// The strip's task line: "Spot landing  1:45 left  Score 25"; "" without a task.
void judge_status_line(char* out, size_t size);
// The time left, s (the limit less the flying time and penalties).
double judge_time_left(void);
// The report's result lines, and the best so far (best < 0: none kept).
void judge_report(double best);

// The objects of the run's task for the drawing of the field: their count,
// and the table in *objects (world units). 0 without a task.
int judge_objects(const TASK_OBJECT** objects);
