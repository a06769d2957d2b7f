// Telemetry rows. Reals are printed with %.17g so that they read back
// exactly. The log is a host file, not one of the program's own, so it is
// opened by its host path rather than through the PC's file names.
#include "program/telemetry.h"

#include <cstdio>
#include <cstdlib>

#include "host/boot.h"
#include "pc/host.h"

#include "pc/clock.h"
#include "state/kex.h"

static FILE* log_file = nullptr;
static const char* log_path = nullptr;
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

int telemetry_open(const char* path) {
    if (!path) return 0;
    log_file = fopen(path, "w");
    if (!log_file) return 1;
    log_path = path;
    // However the run ends, the log is closed and a failed write reported.
    static int registered = 0;
    if (!registered) atexit(telemetry_close);
    registered = 1;
    fprintf(log_file,
            "frame,flight,retrace,contact,position_x,position_y,position_z,speed,thrust,"
            "xform_00,xform_01,xform_02,xform_10,xform_11,xform_12,xform_20,xform_21,xform_22,"
            "view_position_x,view_position_y,view_position_z,pix,backline,viewangle,row_offset,"
            "ajoy,ejoy,rudder,atrim,etrim,rtrim,iiface,chase_mode\n");
    return 0;
}

void telemetry_new_flight(void) { flight++; }

void telemetry_frame(const STEP_INPUTS* in, int contact) {
    if (!log_file) return;
    fprintf(log_file, "%ld,%d,%llu,%d,%.17g,%.17g,%.17g,%.17g,%.17g", frame, flight,
            (unsigned long long)pc_retrace_index(pc_ns), contact,
            position.x, position.y, position.z, speed, in->thrust);
    for (int r = 0; r < 3; r++)
        for (int c = 0; c < 3; c++) fprintf(log_file, ",%.17g", xform[r][c]);
    fprintf(log_file, ",%.17g,%.17g,%.17g,%d,%d,%.17g,%d", view_position.x, view_position.y,
            view_position.z, pix, backline, viewangle, row_offset);
    fprintf(log_file, ",%d,%d,%d,%d,%d,%d,%d,%d\n", in->ajoy, in->ejoy, in->rudder, in->atrim,
            in->etrim, in->rtrim, iiface, chase_mode);
    frame++;
}

void telemetry_close(void) {
    if (!log_file) return;
    int failed = ferror(log_file);
    if (fclose(log_file) != 0) failed = 1;
    log_file = nullptr;
    if (failed) pc_fail_at_exit("could not write the log", log_path);
}
