// The emulated PC's one interface to the outside: the host that shows it and
// paces it (window or headless), and the events that reach it from outside
// the machine (scripted keys and sticks, what is recorded, the end of a run).
// The outside (host/) fills these in; the PC calls nothing else of it.
#pragma once
#include <csignal>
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
    // The program's own timing of its pictures (null: not wanted), told as
    // it happens, at no emulated time: PC_RETRACE_TAKEN, a status read
    // showed the retrace (the program waited for it; what it draws next,
    // until the next moment between pictures, completes the picture for
    // it); PC_BETWEEN_PICTURES, the program is between two pictures (it
    // reads the keyboard, or hands the status record over). Never under
    // --no-vsync for the retrace.
    void (*picture)(int moment);
};
enum { PC_RETRACE_TAKEN = 1, PC_BETWEEN_PICTURES = 2 };
// Tells the attached host a moment of the program's picture timing.
void pc_picture_moment(int moment);
// The host driving the PC. Until one is attached, and after the run has
// begun to wind down, it is `pc_host_detached`: no window, no sleeping, no
// joystick.
extern PC_HOST* pc_host;
extern PC_HOST pc_host_detached;

// Events from outside the machine. Every member may be left null: then
// nothing is scripted and nothing recorded.
struct PC_EVENTS {
    int (*pending)(void);              // scripted groups not yet delivered
    uint64_t (*next_due_ns)(void);     // when the next is due; UINT64_MAX if none
    void (*deliver)(uint64_t now_ns);  // delivers every group due by now_ns
    // The scripted stick: 1 when a script moves it (axes then hold where it
    // is), else 0, and the host's joystick is read.
    int (*joystick)(int axes[4]);
    void (*key_entered)(int key);                 // a key entered the keyboard buffer
    void (*host_joystick)(const int axes[4]);     // what the host's joystick gave
    // What the PC speaker played: 16-bit mono samples at 44,100 Hz, in
    // emulated time, handed on as they are rendered (pc/speaker.h).
    void (*sound)(const int16_t* samples, int count);
    // The run begins to wind down (script used up, window closed): save what
    // is to be saved at the end (the screenshot), before the host goes.
    void (*closing)(void);
};
extern PC_EVENTS pc_events;

// What the program shows beside the picture, handed to the host as a small
// record (the window draws it as a status strip under the screen). Setting
// it costs no emulated time and is the same in every host; the host reads
// pc_status when it draws.
enum { PC_STATUS_TEXT = 72 };
struct PC_STATUS {
    int in_flight;       // 0 outside a flight: nothing to show
    int paused;
    int strip_flip;      // flips the host's choice to show the strip or not
    double throttle;     // throttle step 1..9 (a stick's lies between)
    double speed;        // per step
    double height;       // above the ground
    double distance;     // from the pilot
    int device;          // 0 keyboard, 1 joystick, 2 transmitter
    int signal_lost;     // the transmitter's failsafe holds the sticks
    double zoom;
    int autozoom;
    char event[PC_STATUS_TEXT];  // the last event in words, "" for none
    int crashes;         // crashes in this run so far
};
extern PC_STATUS pc_status;
// Takes the record; when it differs from the last the picture counts as
// changed (vga_dirty), so a window shows it.
void pc_status_set(const PC_STATUS* status);

int pc_events_pending(void);
uint64_t pc_events_next_due_ns(void);

// The run ends as if the window had been closed: `pc_events.closing` runs,
// the host is detached (and closed), and the program winds down on its own
// paths (every key read is ESC, waits take no wall time).
void pc_request_close(void);
extern int pc_closing;

// A signal (SIGINT, SIGTERM, SIGHUP) asked the run to stop: the host's handler sets
// it, and only it; the slow path then ends the run with PC_EXIT_CUT between
// whole frames' work (the log and recording complete, no screenshot).
extern volatile std::sig_atomic_t pc_stop_signal;

// Exit statuses of a run that did not do all it was asked.
enum {
    PC_EXIT_FAILED = 1,   // a file asked for could not be written, nothing to fly
    PC_EXIT_USAGE = 2,    // a bad option
    PC_EXIT_CUT = 3,      // the wind-down overran its grace period, or a signal stopped the run
};
