// Per-frame telemetry of the flight (host option --log FILE): a CSV with a
// header row and one row per flight frame, written after the frame's
// picture. The columns are documented in the README.
#pragma once

// What the frame's flight step used, taken just before flyplane (the step
// clears the nudges, and a crash clears the throttle).
struct STEP_INPUTS {
    double thrust;
    int ajoy, ejoy, rudder;
    int atrim, etrim, rtrim;
};

void capture_inputs(STEP_INPUTS* inputs);

// Writes the header row when a log is asked for (run_log is open).
void telemetry_start(void);
// Counts a new flight (the flight column).
void telemetry_new_flight(void);
// Writes one row: the inputs the step used, the ground contact of the frame
// (0 none, 1 landed, 2 crashed) and the state after the frame.
void telemetry_frame(const STEP_INPUTS* inputs, int contact);
