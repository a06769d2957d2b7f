// Telemetry rows. Reals are printed with %.17g so that they read back
// exactly. The log is a host file, not one of the program's own: the host
// opens it (run_log) once the options are checked and completes it at exit.
#include "program/telemetry.h"

#include <cstdio>

#include "host/run.h"
#include "host/output.h"
#include "pc/host.h"

#include "flight/flight.h"
#include "program/judge.h"
#include "pc/clock.h"
#include "pc/keyboard.h"
#include "state/kex.h"
#include "pc/state.h"

static long frame = 0;
static int flight = 0;

void capture_inputs(STEP_INPUTS* inputs) {
    inputs->thrust = thrust;
    inputs->ajoy = ajoy;
    inputs->ejoy = ejoy;
    inputs->rudder = rudder;
    inputs->atrim = atrim;
    inputs->etrim = etrim;
    inputs->rtrim = rtrim;
}

void telemetry_start(void) {
    output_printf(&run_log,
            "frame,flight,retrace,contact,position_x,position_y,position_z,speed,thrust,"
            "xform_00,xform_01,xform_02,xform_10,xform_11,xform_12,xform_20,xform_21,xform_22,"
            "view_position_x,view_position_y,view_position_z,pix,backline,viewangle,row_offset,"
            "ajoy,ejoy,rudder,atrim,etrim,rtrim,iiface,chase_mode%s%s\n",
            run_options.air ? ",air_x,air_y,air_z,airspeed,restarts" : "",
            task_on ? ",task_score,task_left,task_over" : "");
    output_flush(&run_log);
}

void telemetry_new_flight(void) { flight++; }

void telemetry_frame(const STEP_INPUTS* in, int contact) {
    key_look_mark();   // where a recording cut after this row may end
    OUTPUT* log = &run_log;
    if (!log->file) return;
    output_printf(log, "%ld,%d,%llu,%d,%.17g,%.17g,%.17g,%.17g,%.17g", frame, flight,
                  (unsigned long long)pc_retrace_index(pc_ns), contact, position.x, position.y,
                  position.z, speed, in->thrust);
    for (int r = 0; r < 3; r++)
        for (int c = 0; c < 3; c++) output_printf(log, ",%.17g", xform[r][c]);
    output_printf(log, ",%.17g,%.17g,%.17g,%d,%d,%.17g,%d", view_position.x, view_position.y,
                  view_position.z, pix, backline, viewangle, row_offset);
    output_printf(log, ",%d,%d,%d,%d,%d,%d,%d,%d", in->ajoy, in->ejoy, in->rudder, in->atrim,
                  in->etrim, in->rtrim, iiface, chase_mode);
    if (run_options.air)   // the air at the aircraft, the airspeed, and the restarts so far
        output_printf(log, ",%.17g,%.17g,%.17g,%.17g,%d", air_here[0], air_here[1], air_here[2], speed,
                      restart_count);
    if (task_on) output_printf(log, ",%.17g,%.17g,%d", judge.score, judge_time_left(), judge.over);
    output_printf(log, "\n");
    output_flush(log);
    frame++;
}

// What a flight changes here, for the states the replay keeps (pc/state.h).
PC_STATE(flight);
PC_STATE(frame);
