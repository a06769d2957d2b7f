// What the pilot is told. The landing rule (program/driver.cpp, touchdown)
// lands a contact at speed <= stall + 0.4 with xform[2][2] >= 0.9; the
// texts give the measured value and this aircraft's limit for each part of
// the rule that failed.
#include "program/pilot.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "flight/real.h"
#include "input/sync.h"
#include "pc/host.h"
#include "pc/pc.h"
#include "program/driver.h"
#include "state/kex.h"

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

double landing_speed_limit(void) { return stall + 0.4; }
double landing_tilt_limit(void) { return acos(0.9) * 180.0 / PI; }

double tilt_degrees(void) {
    double up = xform[2][2] > 1.0 ? 1.0 : (xform[2][2] < -1.0 ? -1.0 : xform[2][2]);
    return acos(up) * 180.0 / PI;
}

int crash_reason(void) {
    if (!std::isfinite(speed) || !std::isfinite(position.z) || !std::isfinite(xform[2][2]))
        return CRASH_STATE;
    int fast = !(speed <= landing_speed_limit());
    int tilted = !(xform[2][2] >= 0.9);
    if (fast && tilted) return CRASH_FAST_TILTED;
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
    snprintf(out, size, "Landed: speed %.2f (limit %.2f), tilt %.0f deg (limit %.1f)", contact_speed,
             landing_speed_limit(), contact_tilt, landing_tilt_limit());
}

void crash_text(char* out, size_t size, int reason) {
    switch (reason) {
    case CRASH_FAST:
        snprintf(out, size, "Crashed: speed %.2f over the landing limit %.2f", speed, landing_speed_limit());
        break;
    case CRASH_TILTED:
        snprintf(out, size, "Crashed: tilted %.0f deg (limit %.1f)", tilt_degrees(), landing_tilt_limit());
        break;
    case CRASH_FAST_TILTED:
        snprintf(out, size, "Crashed: speed %.2f over the limit %.2f, tilted %.0f deg (limit %.1f)", speed,
                 landing_speed_limit(), tilt_degrees(), landing_tilt_limit());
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

void pilot_new_flight(void) {
    flight_log = FLIGHT_LOG{};
    event[0] = 0;
    event_waits = 0;
    airborne = 0;
    restarts_seen = restart_count;
    paused = 0;
}

static double pilot_distance(void) {
    // The chasing camera is no pilot: then the distance is from where the
    // pilot stands at the start.
    double x = position.x, y = position.y, z = position.z;
    if (!chase_mode) x -= view_position.x, y -= view_position.y, z -= view_position.z;
    return sqrt(x * x + y * y + z * z);
}

static void keep_greatest(double* kept, double value) {
    if (std::isfinite(value) && value > *kept) *kept = value;
}

void pilot_frame(int contact, unsigned long long from_ns) {
    unsigned long long now = pc_time_ns();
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
    if (restart_count != restarts_seen) {
        restarts_seen = restart_count;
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
    pilot_status();
}

void pilot_status(void) {
    PC_STATUS s;
    memset(&s, 0, sizeof s);
    s.in_flight = 1;
    s.paused = paused;
    s.strip_flip = strip_flip;
    s.throttle = power != 0 ? thrust / power + 1.0 : 1.0;
    s.speed = speed;
    s.height = position.z + 10.0;
    s.distance = pilot_distance();
    s.device = iiface;
    s.signal_lost = input::signal_lost_now();
    s.zoom = zoom;
    s.autozoom = autozoom;
    snprintf(s.event, sizeof s.event, "%s", event);
    s.crashes = session_log.crashes;
    pc_status_set(&s);
}

void pilot_flight_over(void) {
    PC_STATUS s;
    memset(&s, 0, sizeof s);
    s.strip_flip = strip_flip;
    pc_status_set(&s);
}

static void print_log_line(const char* name, const FLIGHT_LOG* log) {
    int minutes = (int)(log->seconds / 60.0);
    double seconds = log->seconds - 60.0 * minutes;
    dos_printf("\n%-12s %4d:%04.1f %9d %8d %8.1f %9.1f %6.2f", name, minutes, seconds, log->landings,
               log->crashes, log->height, log->distance, log->top_speed);
}

static void print_reasons(const FLIGHT_LOG* log) {
    static const char* names[CRASH_REASONS] = {"too fast", "tilted", "too fast and tilted",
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
    dos_printf("\n%-12s %9s %9s %8s %8s %9s %6s", "", "Time", "Landings", "Crashes", "Height", "Distance",
               "Speed");
    print_log_line("This flight", &flight_log);
    print_log_line("Session", &session_log);
    dos_printf("\nCrashes this flight: ");
    print_reasons(&flight_log);
    dos_printf("; in the session: ");
    print_reasons(&session_log);
    dos_printf("\n");
    flight_log = FLIGHT_LOG{};
}
