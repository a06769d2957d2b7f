// The emulated PC's one interface to the outside: the host that shows it and
// paces it (window or headless), and the events that reach it from outside
// the machine (scripted keys and sticks, what is recorded, the end of a run).
// The outside (host/) fills these in; the PC calls nothing else of it.
#pragma once
#include <csignal>
#include <cstdint>

// A host's members are set by its opener (host_window_open, the web host's,
// or the headless host_headless) and called by the PC only, as each says.
struct PC_HOST {
    const char* name;
    int headless;
    // The PC is idle until emulated time `until_ns` (sleep, poll): a window
    // shows the picture if it changed and sleeps until its clock catches up.
    // Called by pc_slow_path (pc/clock.cpp) when emulated time passes pc_due_ns.
    void (*idle)(uint64_t until_ns);
    // getch found no key: wait for host input (a window brings emulated time
    // up to its clock). Called by the keyboard's reads (pc/keyboard.cpp);
    // never headless.
    void (*wait_input)(void);
    // Wall-clock nanoseconds since the host started (for --no-vsync; called
    // by the clock, pc/clock.cpp).
    uint64_t (*wall_ns)(void);
    // Joystick axes 0..3 as -32768..32767; returns 0 when no joystick.
    // Called by pc_joystick (pc/sticks.cpp) when no script moves the stick.
    int (*joystick)(int axes[4]);
    // Called once when the host is detached (pc/host.cpp, at the wind-down;
    // host/finish.cpp at the end of a run).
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
// nothing is scripted and nothing recorded. pc_events_install
// (host/boot.cpp) sets them to the key script's (host/script/script.cpp), the
// recording's (host/script/record.cpp) and the end of the run's (host/finish.cpp);
// the PC calls them as each says.
struct PC_EVENTS {
    // Called through pc_events_pending and pc_events_next_due_ns
    // (pc/host.cpp), by the clock's slow path and the web host.
    int (*pending)(void);              // scripted groups not yet delivered
    uint64_t (*next_due_ns)(void);     // when the next is due; UINT64_MAX if none
    void (*deliver)(uint64_t now_ns);  // delivers every group due by now_ns (pc_slow_path)
    // The scripted stick: 1 when a script moves it (axes then hold where it
    // is), else 0, and the host's joystick is read (pc_joystick, pc/sticks.cpp).
    int (*joystick)(int axes[4]);
    void (*key_entered)(int key);                 // a key entered the keyboard buffer (pc/keyboard.cpp)
    void (*host_joystick)(const int axes[4]);     // what the host's joystick gave (pc_joystick)
    // What the PC speaker played: 16-bit mono samples at 44,100 Hz, in
    // emulated time, handed on as they are rendered (speaker_flush,
    // pc/speaker.cpp).
    void (*sound)(const int16_t* samples, int count);
    // The run begins to wind down (script used up, window closed): save what
    // is to be saved at the end (the screenshot), before the host goes.
    // Called once by pc_request_close (pc/host.cpp).
    void (*closing)(void);
};
extern PC_EVENTS pc_events;

// Objects other than the aircraft (the windsock, the thermals' marks),
// projected by the program as the aircraft is and drawn by the host over
// the emulated picture: filled polygons in screen pixels (zoom included),
// far to near, each with its distance from the observer; a pixel where the
// aircraft layer is set stays the aircraft's when the aircraft is nearer.
enum { PC_OBJECT_POLYS = 128, PC_OBJECT_VERTS = 8 };
struct PC_OBJECT_POLY {
    uint32_t colour;     // 0xRRGGBB
    float distance;      // from the observer, world units
    int count;           // vertices, 3..PC_OBJECT_VERTS
    float col[PC_OBJECT_VERTS], row[PC_OBJECT_VERTS];
};
struct PC_OBJECTS {
    int count;                 // polygons; 0: nothing is drawn
    float aircraft_distance;   // the aircraft's from the observer
    PC_OBJECT_POLY poly[PC_OBJECT_POLYS];   // only the first count are the record's
};

// What the program shows beside the picture, handed to the host as a small
// record (the window draws it as a status strip under the screen). Setting
// it costs no emulated time and is the same in every host; the host reads
// pc_status when it draws.
enum { PC_STATUS_TEXT = 72, PC_STATUS_NAME = 32 };
struct PC_STATUS {
    int in_flight;       // 0 outside a flight: nothing to show
    int paused;
    int strip_flip;      // flips the host's choice to show the strip or not
    double throttle;     // throttle step 1..9 (a stick's lies between)
    double speed;        // metres a second
    double height;       // above the ground, metres
    double distance;     // from the pilot, metres
    int device;          // 0 keyboard, 1 joystick, 2 transmitter
    int signal_lost;     // the transmitter's failsafe holds the sticks
    double zoom;
    int autozoom;
    char event[PC_STATUS_TEXT];  // the last event in words, "" for none
    char aircraft[PC_STATUS_NAME];   // the aircraft flown, as chosen (the host's shaping follows it)
    // The air as the pilot reads it (shown only while air_shown is set).
    int air_shown;
    double climb_ms;        // the aircraft's rate of climb, m/s
    double wind_ms;         // the wind at the aircraft, m/s
    double wind_from_deg;   // where it blows from, clockwise from the pilot's ahead
    int vario;              // the variometer's tone is on
    PC_OBJECTS objects;
    char task[PC_STATUS_TEXT];   // the task: name, time left, score; "" for none
    int crashes;         // crashes in this run so far
    // The sticks: aileron, elevator, rudder, throttle, each -1..1 of its
    // calibrated travel (the keyboard's: the trims' nudges, 16 to the end).
    double sticks[4];
};
extern PC_STATUS pc_status;
// Takes the record; when it differs from the last the picture counts as
// changed (vga_dirty), so a window shows it. Only its used part is
// compared and copied: the polygons past objects.count are not the
// record's (the table is most of its size and mostly empty).
void pc_status_set(const PC_STATUS* status);
// Clears a record but for the polygons past objects.count (all of them:
// the count is 0), as pc_status_set compares it.
void pc_status_clear(PC_STATUS* status);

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
