// What the pilot is told. The landing rule (program/driver.cpp, touchdown)
// lands a contact at speed <= stall + 0.4 with xform[2][2] >= 0.9; the
// texts give the measured value and this aircraft's limit for each part of
// the rule that failed. The pilot is told lengths in metres and speeds in
// metres a second (the world's scale, UNIT_M); the flight keeps world units
// and steps.
#include "program/pilot.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "flight/air.h"
#include "flight/flight.h"
#include "flight/matrix.h"
#include "flight/real.h"
#include "host/ghost.h"
#include "input/sync.h"
#include "pc/clock.h"
#include "pc/host.h"
#include "pc/pc.h"
#include "program/contact.h"
#include "scenery/objects.h"
#include "program/judge.h"
#include "state/kex.h"
#include "state/units.h"
#include "pc/state.h"

// Keeps one record for the flight and one for the session, and turns landings, crashes and
// restarts into a single event text that goes to the host with the current state. pilot_contact
// has to run before a landing is levelled, because landed_text reports the speed and tilt noted
// there, while crash_text reads the live state. pilot_frame then brings both records and the event
// up to date; pilot_crash does its own counting and sends the status at once, ahead of the wait.
// print_summary prints both records and empties the flight's, so the session's totals carry on.
FLIGHT_LOG flight_log, session_log;

static const double PI = 3.14159265358979323846;
static const unsigned long long EVENT_NS = 5000000000ull;  // an event shows this long
static const double GROUND_LEVEL = -9.9;                   // above it the aircraft flies

static char event[PC_STATUS_TEXT];
static unsigned long long event_ns = 0;
static int event_waits = 0;   // the event's time starts at the next frame (after a crash's wait)
static int airborne = 0;      // it has left the ground since the last landing or start
static int restarts_seen = 0;
static double contact_speed = 0, contact_tilt = 0;   // as the aircraft reached the ground
// The variometer's climb rate, m/s: the height's change a frame, smoothed
// over about half a second as a vario's lag does; restarted with the flight.
static const double CLIMB_SMOOTHING = 1.0 / 30.0;
static double climb_ms = 0, climb_last_z = 0;
static int climb_known = 0;

double landing_speed_limit(void) { return stall + 0.4; }

double metres(double units) { return units * UNIT_M; }
double metres_per_second(double per_step) { return per_step * 60.0 * UNIT_M; }
double landing_tilt_limit(void) { return acos(0.9) * 180.0 / PI; }

double tilt_degrees(void) {
    // A value even slightly past 1, as rounding can give, would make acos return NaN.
    double up = xform[2][2] > 1.0 ? 1.0 : (xform[2][2] < -1.0 ? -1.0 : xform[2][2]);
    return acos(up) * 180.0 / PI;
}

int crash_reason(void) {
    // Tested first, because a NaN fails both comparisons below and would be reported as too fast
    // and tilted.
    if (!std::isfinite(speed) || !std::isfinite(position.z) || !std::isfinite(xform[2][2]))
        return CRASH_STATE;
    int fast = !(speed <= landing_speed_limit());
    int tilted = !(xform[2][2] >= 0.9);
    if (fast && tilted) return CRASH_FAST_TILTED;
    // A state within both limits also ends here as CRASH_FAST, so the answer means something only
    // once the contact has been judged a crash.
    return tilted ? CRASH_TILTED : CRASH_FAST;
}

void pilot_contact(void) {
    contact_speed = speed;
    contact_tilt = tilt_degrees();
}

void landed_text(char* out, size_t size) {
    if (real_active) {
        snprintf(out, size, "Landed: sink %.1f m/s (limit %.1f), tilt %.0f deg (limit %.0f)",
                 real_aircraft.touch_sink, real_aircraft.d.landing_sink, real_aircraft.touch_tilt,
                 real_aircraft.d.landing_tilt);
        return;
    }
    snprintf(out, size, "Landed: speed %.1f m/s (limit %.1f), tilt %.0f deg (limit %.1f)",
             metres_per_second(contact_speed), metres_per_second(landing_speed_limit()), contact_tilt,
             landing_tilt_limit());
}

void crash_text(char* out, size_t size, int reason) {
    switch (reason) {
    case CRASH_FAST:
        snprintf(out, size, "Crashed: speed %.1f m/s over the landing limit %.1f", metres_per_second(speed),
                 metres_per_second(landing_speed_limit()));
        break;
    case CRASH_TILTED:
        snprintf(out, size, "Crashed: tilted %.0f deg (limit %.1f)", tilt_degrees(), landing_tilt_limit());
        break;
    case CRASH_FAST_TILTED:
        snprintf(out, size, "Crashed: speed %.1f m/s over the limit %.1f, tilted %.0f deg (limit %.1f)",
                 metres_per_second(speed), metres_per_second(landing_speed_limit()), tilt_degrees(),
                 landing_tilt_limit());
        break;
    case CRASH_STRUCK:
        snprintf(out, size, "Crashed: %s", real_aircraft.reason);
        break;
    default:
        snprintf(out, size, "Crashed: the flight left the numbers behind");
        break;
    }
}

static void tell(const char* text) {
    snprintf(event, sizeof event, "%s", text);
    event_ns = pc_time_ns();
    event_waits = 0;
}

void pilot_tell(const char* text) { tell(text); }

// The ghost's flight beside this one: the flights begun, and the retrace of
// this flight's first frame (none yet: UINT64_MAX).
static int flights_begun = 0;
static uint64_t first_frame_retrace = UINT64_MAX;

void pilot_new_flight(void) {
    flights_begun++;
    first_frame_retrace = UINT64_MAX;
    flight_log = FLIGHT_LOG{};
    event[0] = 0;
    event_waits = 0;
    airborne = 0;
    restarts_seen = restart_count;
    paused = 0;
    climb_known = 0;
}

// The climb rate after this frame's step; a put-back aircraft starts again.
static void climb_frame(void) {
    double z = position.z;
    if (!climb_known || !std::isfinite(z) || !std::isfinite(climb_ms)) {
        climb_known = 1;
        climb_ms = 0;
    } else {
        double rate = (z - climb_last_z) * UNIT_M * STEPS_PER_SECOND;
        climb_ms += CLIMB_SMOOTHING * (rate - climb_ms);
    }
    climb_last_z = z;
}

static double pilot_distance(void) {
    // The chasing camera is no pilot: then the distance is from where the
    // pilot stands at the start.
    double x = position.x, y = position.y, z = position.z;
    if (!chase_mode) x -= view_position.x, y -= view_position.y, z -= view_position.z;
    return sqrt(x * x + y * y + z * z);
}

static void keep_greatest(double* kept, double value) {
    // An infinite value, once kept, could never be exceeded and would stay as the maximum.
    if (std::isfinite(value) && value > *kept) *kept = value;
}

void pilot_frame(int contact, unsigned long long from_ns) {
    unsigned long long now = pc_time_ns();
    if (first_frame_retrace == UINT64_MAX) first_frame_retrace = pc_retrace_index(now);
    if (now > from_ns) {
        double seconds = (double)(now - from_ns) / 1e9;
        flight_log.seconds += seconds;
        session_log.seconds += seconds;
    }
    for (FLIGHT_LOG* log : {&flight_log, &session_log}) {
        keep_greatest(&log->height, position.z + 10.0);
        keep_greatest(&log->distance, pilot_distance());
        keep_greatest(&log->top_speed, fabs(speed));
    }
    if (air.on) climb_frame();
    if (restart_count != restarts_seen) {
        restarts_seen = restart_count;
        climb_known = 0;
        airborne = 0;
        tell("Restarted");
    }
    if (contact == LANDED && airborne) {
        char text[PC_STATUS_TEXT];
        landed_text(text, sizeof text);
        tell(text);
        flight_log.landings++;
        session_log.landings++;
        airborne = 0;
    }
    if (position.z > GROUND_LEVEL && contact == NO_CONTACT) airborne = 1;
    // The task's events come after the pilot's own of the frame.
    if (const char* judged = judge_take_event()) tell(judged);
    if (event_waits) {
        event_waits = 0;
        event_ns = now;
    }
    if (event[0] && now - event_ns >= EVENT_NS) event[0] = 0;
    pilot_status();
}

void pilot_crash(int reason) {
    char text[PC_STATUS_TEXT];
    crash_text(text, sizeof text, reason);
    tell(text);
    event_waits = 1;
    for (FLIGHT_LOG* log : {&flight_log, &session_log}) {
        log->crashes++;
        log->crash_reasons[reason]++;
    }
    airborne = 0;
    climb_known = 0;
    pilot_status();
}

static char aircraft_name[PC_STATUS_NAME];

void pilot_aircraft(const char* name) { snprintf(aircraft_name, sizeof aircraft_name, "%s", name); }

// The air as the strip shows it: the climb rate, and the wind at the
// aircraft with the direction it blows from, clockwise from the pilot's
// ahead (+y); and the field's objects.
static void air_status(PC_STATUS* s) {
    s->air_shown = 1;
    s->climb_ms = climb_ms;
    double vx = air_here[0] / MS_TO_UNITS_PER_STEP, vy = air_here[1] / MS_TO_UNITS_PER_STEP;
    s->wind_ms = sqrt(vx * vx + vy * vy);
    double from = s->wind_ms > 0.05 ? atan2(-vx, -vy) * 180.0 / PI : 0.0;
    s->wind_from_deg = from < 0 ? from + 360.0 : from;
    s->vario = air_vario;
}

// The ghost's aircraft where its flight was as many retraces after its start
// as this one is after its own: the live model's polygons (not the
// shadows) at the ghost's place and attitude, in the ghost's own colour.
static const uint32_t GHOST_COLOUR = 0xd8e4f0;
static void task_marks(void);
static void ghost_marks(void) {
    double at[3], turn[3][3];
    if (first_frame_retrace == UINT64_MAX) return;
    uint64_t frames = pc_retrace_index(pc_time_ns()) - first_frame_retrace;
    if (!ghost_pose(flights_begun, frames, at, turn)) return;
    for (int i = 0; i < no_polys; i++) {
        const POLY& p = polys[i];
        if (p.color == 1 || p.no_points < 3 || p.no_points > 6) continue;
        double world[6][3];
        for (int j = 0; j < p.no_points; j++) {
            const POINT& m = points[p.verts[j]];
            double body[3] = {m.x, m.y, m.z};
            xformpoint(turn, body, world[j]);   // as the live aircraft's points are placed
            for (int r = 0; r < 3; r++) world[j][r] += at[r];
        }
        objects_add(world, p.no_points, GHOST_COLOUR);
    }
}

static void field_marks(void) {
    task_marks();
    if (ghost_on()) ghost_marks();
}

// A task's marks on the field, drawn as the windsock is: the circles and
// the spot flat on the ground, the gates' poles and ribbon, the pylons.
static void task_marks(void) {
    const TASK_OBJECT* o = nullptr;
    int n = judge_objects(&o);
    const double line = 0.1 / UNIT_M, pole = 0.08 / UNIT_M, ground = -10.0;
    for (int i = 0; i < n; i++) {
        const TASK_OBJECT& t = o[i];
        if (t.kind == TASK_CIRCLE) {
            field_ring(t.x, t.y, t.r - line / 2, t.r + line / 2, 0xffffff);
        } else if (t.kind == TASK_SPOT_MARK) {
            field_ring(t.x, t.y, 0.0, 0.15 / UNIT_M, 0xffff55);
        } else if (t.kind == TASK_GATE) {
            double ux = cos(t.heading) * t.w / 2, uy = -sin(t.heading) * t.w / 2;
            double a0[3] = {t.x + ux, t.y + uy, ground}, a1[3] = {t.x + ux, t.y + uy, ground + t.h};
            double b0[3] = {t.x - ux, t.y - uy, ground}, b1[3] = {t.x - ux, t.y - uy, ground + t.h};
            field_bar(a0, a1, pole, 0xff5555);
            field_bar(b0, b1, pole, 0xff5555);
            field_bar(a1, b1, line, 0xffff55);
        } else if (t.kind == TASK_PYLON) {
            double p0[3] = {t.x, t.y, ground}, p1[3] = {t.x, t.y, ground + t.h};
            field_bar(p0, p1, pole * 2, 0xff55ff);
        }
    }
}

// -1..1, a value past either end at the end.
static double travel(double value, double full) {
    if (!(full > 0) || !std::isfinite(value)) return 0;
    double v = value / full;
    return v > 1 ? 1 : v < -1 ? -1 : v;
}

// Where the sticks are, as the status record gives them: the joystick's
// counts from its centre against the centre count (its travel runs from 0
// to twice it); the transmitter's against a third of the channel's centre
// count (1.0 to 2.0 ms about 1.5 ms) times its factor; the keyboard's
// trims against 16 nudges. The throttle's steps 1..9 as -1..1.
static void stick_positions(double out[4], double throttle_step) {
    if (iiface == 1) {
        out[0] = travel(swap ? 0 : ajoy, ajoycal);
        out[1] = travel(ejoy, ejoycal);
        out[2] = swap ? travel(rudder, ajoycal) : jrudder ? travel(rudder, rjoycal) : 0;
    } else if (iiface == 2) {
        out[0] = travel(ajoy, nominal / 3.0 * fabs(rav));
        out[1] = travel(ejoy, enominal / 3.0 * fabs(rev));
        out[2] = travel(rudder, rnominal / 3.0 * fabs(rrv));
    } else {
        out[0] = travel(atrim, 16);
        out[1] = travel(etrim, 16);
        out[2] = travel(rtrim, 16);
    }
    out[3] = travel(throttle_step - 5.0, 4.0);
}

void pilot_status(void) {
    PC_STATUS s;
    pc_status_clear(&s);
    s.in_flight = 1;
    s.paused = paused;
    s.strip_flip = strip_flip;
    s.throttle = power != 0 ? thrust / power + 1.0 : 1.0;
    s.speed = metres_per_second(speed);
    s.height = metres(position.z + 10.0);
    s.distance = metres(pilot_distance());
    s.device = iiface;
    s.signal_lost = input::signal_lost_now();
    s.zoom = zoom;
    s.autozoom = autozoom;
    snprintf(s.event, sizeof s.event, "%s", event);
    s.crashes = session_log.crashes;
    snprintf(s.aircraft, sizeof s.aircraft, "%s", aircraft_name);
    stick_positions(s.sticks, s.throttle);

    if (air.on) air_status(&s);
    const TASK_OBJECT* marks = nullptr;
    if (air.on || judge_objects(&marks) > 0 || ghost_on()) field_objects(&s.objects, field_marks);
    judge_status_line(s.task, sizeof s.task);
    pc_status_set(&s);
}

void pilot_flight_over(void) {
    PC_STATUS s;
    pc_status_clear(&s);
    s.strip_flip = strip_flip;
    pc_status_set(&s);
}

static void print_log_line(const char* name, const FLIGHT_LOG* log) {
    int minutes = (int)(log->seconds / 60.0);
    double seconds = log->seconds - 60.0 * minutes;
    dos_printf("\n%-12s %4d:%04.1f %9d %8d %9.1f %11.1f %10.1f", name, minutes, seconds, log->landings,
               log->crashes, metres(log->height), metres(log->distance), metres_per_second(log->top_speed));
}

static void print_reasons(const FLIGHT_LOG* log) {
    static const char* const names[CRASH_REASONS] = {"too fast", "tilted", "too fast and tilted",
                                               "out of bounds", "struck the ground"};
    int any = 0;
    for (int r = 0; r < CRASH_REASONS; r++) {
        if (!log->crash_reasons[r]) continue;
        dos_printf("%s%s %d", any ? ", " : "", names[r], log->crash_reasons[r]);
        any = 1;
    }
    if (!any) dos_printf("none");
}

void print_summary(void) {
    dos_printf("\n%-12s %9s %9s %8s %9s %11s %10s", "", "Time", "Landings", "Crashes", "Height m", "Distance m",
               "Speed m/s");
    print_log_line("This flight", &flight_log);
    print_log_line("Session", &session_log);
    dos_printf("\nCrashes this flight: ");
    print_reasons(&flight_log);
    dos_printf("; in the session: ");
    print_reasons(&session_log);
    dos_printf("\n");
    flight_log = FLIGHT_LOG{};
}

// What a flight changes here, for the states the replay keeps (pc/state.h).
PC_STATE(contact_speed);
PC_STATE(contact_tilt);
PC_STATE(event);
PC_STATE(event_waits);
PC_STATE(event_ns);
PC_STATE(airborne);
PC_STATE(restarts_seen);
PC_STATE(climb_known);
PC_STATE(aircraft_name);
PC_STATE(climb_ms);
PC_STATE(climb_last_z);
PC_STATE(flight_log);
PC_STATE(session_log);
PC_STATE(flights_begun);
PC_STATE(first_frame_retrace);
