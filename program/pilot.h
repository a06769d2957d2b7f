// What the pilot is told: the flight's events in words, the status record
// the host draws as the strip under the picture, and the summary of the
// flight and of the session after the report.
#pragma once

#include <cstddef>

// Why the landing rule called a contact a crash.
// CRASH_STRUCK: the real model's ground (a hard point, the sink or tilt limit).
enum { CRASH_FAST = 0, CRASH_TILTED, CRASH_FAST_TILTED, CRASH_STATE, CRASH_STRUCK, CRASH_REASONS };

// The reason for the state at a crash (call before anything resets it).
int crash_reason(void);
// The landing limits of this aircraft: speed (per step) and tilt in degrees.
double landing_speed_limit(void);
double landing_tilt_limit(void);
// World units in metres, a speed per step in metres a second: what the
// pilot is told (the strip, the texts, the summary).
double metres(double units);
double metres_per_second(double per_step);
// The aircraft's tilt from upright, in degrees.
double tilt_degrees(void);

// Notes the speed and tilt as the step reaches the ground, before touchdown
// levels a landing (ground_contact calls it first).
void pilot_contact(void);
// The event texts: a landing from what pilot_contact noted, a crash from
// the state (nothing has changed it yet).
void landed_text(char* out, size_t size);
void crash_text(char* out, size_t size, int reason);

// A flight's record, and the session's (every flight since the start).
struct FLIGHT_LOG {
    double seconds;  // flying time, pauses left out
    int landings;
    int crashes;
    int crash_reasons[CRASH_REASONS];
    double height;    // greatest height above the ground, units
    double distance;  // greatest distance from the pilot, units
    double top_speed; // per step
};
extern FLIGHT_LOG flight_log, session_log;

// A new flight: its record and the event start empty.
void pilot_new_flight(void);
// After the frame's picture: the maxima, the flying time since the last
// call (from_ns: when the frame's flying began), a landing or a restart as
// an event, and the status record.
void pilot_frame(int contact, unsigned long long from_ns);
// An event of the driver's own (shown as a landing's is).
void pilot_tell(const char* text);
// A crash, before its wait: counted, told, and shown during the wait.
void pilot_crash(int reason);
// The aircraft flown, named in the status record.
void pilot_aircraft(const char* name);
// Hands the status record to the host.
void pilot_status(void);
// The flight is over: the record says so (the strip goes).
void pilot_flight_over(void);

// The summary lines: the flight just ended and the session; then the
// flight's record starts empty (a report without a flight shows zeros).
void print_summary(void);
