// A ghost to fly against (--ghost FILE): a recording flown headless first,
// in a child run of kex with its log, whose aircraft's place and attitude
// each frame the program then draws beside the live flight as an object
// (program/pilot.cpp). The live flight is not changed by it: the ghost is
// drawn over the picture, never into the emulated screen, and its log,
// recording and text are as without it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct GHOST_ROW {
    uint64_t retrace;
    int flight;
    double position[3];
    double xform[3][3];
};

// The rows of a telemetry log (the columns retrace, flight, position_* and
// xform_*): 0, or -1 with why.
int ghost_read(const char* log_path, std::vector<GHOST_ROW>* rows, std::string* why);
// Flies the recording headless (this program, the data directory it runs
// in) and keeps its log's rows: 0, or -1 with why.
int ghost_fly(const char* recording, std::string* why);
// Where the ghost is in its flight `flight` (1, 2, ...), `frames` retraces
// after that flight's first row: 1 with its place and attitude, 0 when it
// has no row there (not flown so far, or over).
int ghost_pose(int flight, uint64_t frames, double position[3], double xform[3][3]);
// The ghost has rows (a --ghost run).
int ghost_on(void);
// The rows kept, for tests.
void ghost_set(const std::vector<GHOST_ROW>& rows);
