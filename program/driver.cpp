// The main driver's steps: launch command, set-up, timing run and
// demonstration, the flight loop with ground contact, and the report.
#include "program/driver.h"

#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "aircraft/front.h"
#include "flight/air.h"
#include "flight/camera.h"
#include "flight/flight.h"
#include "flight/matrix.h"
#include "flight/real.h"
#include "input/keys.h"
#include "input/sync.h"
#include "host/run.h"
#include "pc/pc.h"
#include "state/kex.h"
#include "program/engine_sound.h"
#include "program/judge.h"
#include "program/task_run.h"
#include "program/pilot.h"
#include "program/telemetry.h"
#include "scenery/back.h"
#include "video/graph.h"
#include "pc/state.h"

enum { KEY_ESC = 27 };

static int is_blank(char c) { return c == ' ' || c == '\t'; }

// From p: to the next blank, past the blanks, then a decimal integer (0 if
// none). The numbers are 16-bit ints, clamped to that range.
static long next_number(const char** p) {
    const char* s = *p;
    while (*s && !is_blank(*s)) s++;
    while (is_blank(*s)) s++;
    char* end;
    long value = strtol(s, &end, 10);
    if (value > 32767) value = 32767;
    if (value < -32768) value = -32768;
    *p = s;
    return value;
}

void parse_command(const char* command, char* name) {
    name[0] = 0;
    int after_name = 0;
    rcsticks = 0;
    if (sscanf(command, "kex %255s%n", name, &after_name) != 1) return;
    // The radio part follows the name (a name may itself contain "-t").
    const char* p = strstr(command + after_name, "-t");
    if (!p) return;
    int x = (int)next_number(&p);
    invert = (int)next_number(&p);
    nominal = (int)next_number(&p);
    status = x + 1;
    control = x + 2;
    rcsticks = 2;
    outportb((unsigned)control & 0xFFFF, 4);
}

int name_files(const char* name, char* temp, char* temp2) {
    if (strlen(name) + 4 >= FILE_NAME_SIZE) {
        temp[0] = temp2[0] = 0;
        return 1;
    }
    snprintf(temp, FILE_NAME_SIZE, "%s.dat", name);
    snprintf(temp2, FILE_NAME_SIZE, "%s.par", name);
    return 0;
}

int begin_setup(const char* command, char* name, char* temp, char* temp2) {
    parse_command(command, name);
    dos_printf("%s\n", command);
    int name_fits = name_files(name, temp, temp2) == 0;
    dos_printf("\n%s  %s  %s", command, temp, temp2);
    vmode(0x12);
    return name_fits;
}

int find_dflag(int argc, char** argv) {
    for (int k = 1; k < argc; k++)
        if (argv[k][0] == '-' && argv[k][1] == 'd') return 1;
    return 0;
}

void read_configuration(const char* temp2, char* line) {
    read_radio_cfg();
    read_par(temp2, line);
    derive_rates();
    derive_channels();
    // Every conversion of the transmitter divides by the centre count: one
    // of 0 or less (from the launch command, or the swap's rudder centre)
    // cannot be used, and the flight steers as if no radio were there.
    radio_unusable = rcsticks && nominal <= 0;
    if (radio_unusable) rcsticks = 0;
    store_aircraft_colours();
    setmypal(mypal);
    writemode(3);
    planemask(15);
}

void joystick_test(void) {
    // Read once without starting the one-shots: both stick axes at 0 means
    // a joystick is there.
    if (input::game_port_answers()) {
        iiface = 1;
        nojoy = 0;
        jrudder = 1;
        input::sync();
        jrudder = 0;
        rudder = 0;
        calibrate_joystick();
        input_setup();
    }
    // Without a radio part the transmitter of an earlier flight is gone:
    // sampling it would wait for a signal that is not there. A joystick of
    // an earlier flight that is gone would read as full deflection.
    else if ((!rcsticks && iiface == 2) || iiface == 1) {
        iiface = 0;
        input_setup();
    }
}

static void one_picture(void) {
    findpix();
    findbackline();
    draw_back(backline + 879, pix);
    draw_front();
}

int timing_run(long ticks) {
    int frame_count = 0;
    while ((double)(dos_clock() - ticks) < 54.6) {
        frame_count += 1;
        moveplane();
        one_picture();
    }
    return frame_count;
}

void demonstration(void) {
    int x = 0;  // set once the aircraft has begun to lose height
    double y = 0.0;
    while (!kbhit()) {
        if (x == 0 && position.z < y) x = 1;
        if (x == 1) {
            appendy(xform, -0.031);
            position.z -= 0.2;
        }
        y = position.z;
        if (position.z < -10.0) break;
        appendx(xform, 0.03);
        moveplane();
        one_picture();
    }
}

static double clamp_unit(double v) { return v > 1.0 ? 1.0 : (v < -1.0 ? -1.0 : v); }

// Whether the step left every part of the flight state a finite number.
static int state_is_finite(void) {
    if (!std::isfinite(speed) || !std::isfinite(position.x) || !std::isfinite(position.y) ||
        !std::isfinite(position.z))
        return 0;
    for (int r = 0; r < 3; r++)
        for (int c = 0; c < 3; c++)
            if (!std::isfinite(xform[r][c])) return 0;
    return 1;
}

int touchdown(void) {
    // Values that drive the state to infinity end the flight like a crash,
    // instead of flying on with NaN.
    if (!state_is_finite()) return CRASHED;
    if (!(position.z < -10.0)) return NO_CONTACT;
    if (speed <= stall + 0.4 && xform[2][2] >= 0.9) {
        // Level pitch, then bank (reading the matrix after the first turn).
        position.z = -10.0;
        appendx(xform, -asin(clamp_unit(xform[2][1])));
        appendy(xform, asin(clamp_unit(xform[2][0])));
        return LANDED;
    }
    return CRASHED;
}

char flight_notice[320];

void choose_flight_model(const char* name) {
    static char told[AIRCRAFT_NAME_SIZE];
    real_active = 0;
    flight_notice[0] = 0;
    if (!run_options.flight_real) return;
    char file[AIRCRAFT_NAME_SIZE + 8];
    snprintf(file, sizeof file, "%s.fdm", name);
    FDM d;
    int status = read_fdm(file, &d);
    if (status == 0) {
        real_prepare(&real_aircraft, &d);
        // Full deflection: the stick at its travel end at the default rates.
        real_full_aileron = 64.0 * ajoyspeed;
        real_full_elevator = 64.0 * ejoyspeed;
        real_full_rudder = 64.0 * rjoyspeed;
        real_active = 1;
        return;
    }
    snprintf(flight_notice, sizeof flight_notice, "%s %s: it flies classic", file,
             status == 1 ? "is missing" : "is damaged");
    if (strcmp(told, name) != 0) {  // once for each aircraft in a row
        fprintf(stderr, "kex: %s\n", flight_notice);
        snprintf(told, sizeof told, "%s", name);
    }
}

void crash_wait(void) {
    engine_quiet();
    long ticks = dos_clock();
    while (dos_clock() - ticks < 90) {
        if (!kbhit()) continue;
        int c = getch();
        if (c == 0) {  // a function or cursor key: its scan code is no key of its own
            getch();
            continue;
        }
        c = tolower(c);
        if (c == 'i' || c == KEY_ESC) break;
    }
}

int ground_contact(void) {
    pilot_contact();
    // The real model has its own ground: wheels, hard points, the sink limit.
    int contact = real_active ? real_contact() : touchdown();
    if (contact == CRASHED) {
        pilot_crash(real_active ? CRASH_STRUCK : crash_reason());
        crash_wait();
        init_flight();
    }
    return contact;
}

// Each flight starts with the air the options give; calm builds nothing.
static void air_from_options(void) {
    AIR_SETTINGS a = {};
    a.on = run_options.air;
    a.wind_ms = run_options.wind_ms;
    a.wind_from_deg = run_options.wind_from;
    a.gusts = run_options.gusts;
    a.thermals = run_options.thermals;
    a.seed = run_options.air_seed;
    air_setup(&a);
    air_vario = run_options.vario == 2 ? a.on && a.thermals > 0 : run_options.vario;
    air_thermal_aid = 0;
}

void flight_loop(void) {
    air_from_options();
    telemetry_new_flight();
    input::radio_restart();
    pilot_new_flight();
    if (flight_notice[0]) pilot_tell(flight_notice);
    if (real_active) real_clock_restart();
    zoom = run_options.zoom > 1.0 ? run_options.zoom : 1.0;
    autozoom = run_options.autozoom;
    pc_state_flight_begins();
    // The top of each pass is where a replay keeps and restores states.
    while (pc_state_point(), !keys()) {
        if (paused) {
            // The picture stands; time goes on, nothing steps or is sampled,
            // and the engine is not heard.
            engine_quiet();
            pilot_status();
            int quit = pause_wait();
            input::radio_resume();
            if (real_active) real_clock_restart();
            pilot_status();
            if (quit) break;
            continue;
        }
        uint64_t from_ns = pc_time_ns();
        if (chase_mode) copy_pos_point();
        STEP_INPUTS inputs;
        capture_inputs(&inputs);
        if (real_active) real_flyplane();
        else flyplane();
        int contact = ground_contact();
        engine_sound();
        one_picture();
        // The judge reads the state the step left, and changes nothing.
        judge_step(contact, (double)(pc_time_ns() - from_ns) / 1e9);
        telemetry_frame(&inputs, contact);
        pilot_frame(contact, from_ns);
    }
    engine_quiet();
    paused = 0;
    zoom = 1.0;
    autozoom = 0;
    pilot_flight_over();
}

static void print_matrix(double m[3][3]) {
    for (int r = 0; r < 3; r++) dos_printf("%4.3lf %4.3lf %4.3lf\n", m[r][0], m[r][1], m[r][2]);
}

void print_report(int dflag, int frame_count, const char* err) {
    dos_printf("\nJoystick %s found", nojoy ? "not" : "");
    dos_printf("\nRadio interface %s found", rcsticks ? "" : "not");
    if (radio_unusable)
        dos_printf("\nRadio centre count %d cannot be used: the transmitter was not used", nominal);
    if (jitter) dos_printf("\nRadio signal has jitter, did you shutdown to DOS ?");
    if (radio_lost) dos_printf("\nRadio signal was lost: the sticks were centred and the throttle closed");
    radio_lost = 0;
    if (dflag) {
        dos_printf("\n%d pictures in 3 sec.  Frame rate is  %4.2lf/sec ", frame_count, frames);
        dos_printf("\nspeed is %lf (if rate >= 60 frames/sec)", speed * 60.0);
        dos_printf("\nviewangle is %lf", viewangle);
        dos_printf("\nPosition is X %lf    Y %lf     Z %lf\n", position.x, position.y, position.z);
        dos_printf("Plane XFORM\n");
        print_matrix(xform);
        dos_printf("View XFORM\n");
        print_matrix(view);
        dos_printf("\n%s", err);
        print_summary();
        task_report();
        return;
    }
    dos_printf("\n%s", err);
    for (int k = 0; k < 6 && message[k] && message[k][0]; k++) dos_printf("%s\n", message[k]);
    print_summary();
    task_report();
}

// What a flight changes here, for the states the replay keeps (pc/state.h).
PC_STATE(flight_notice);
