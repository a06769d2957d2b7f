// The ghost's flight (host/ghost.h).
#include "host/ghost.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

// Flies a recording in a headless child run and answers where its aircraft was at a given frame.
// ghost_fly has the child write a temporary log, ghost_read parses that into rows, and ghost_pose
// looks a row up by flight and by retraces since the flight's first row. The rows are shared
// state: until ghost_fly or ghost_set has filled them, ghost_on says no and ghost_pose finds
// nothing.
std::vector<GHOST_ROW> rows;   // in the order of the log: flights, retraces rising

// Splits at every comma, without quoting, and keeps empty cells: "a,,b" gives three. Dropping '\r'
// lets the last column's name match in a log with CRLF line ends.
std::vector<std::string> cells(const std::string& line) {
    std::vector<std::string> out(1);
    for (char c : line) {
        if (c == ',') out.emplace_back();
        else if (c != '\r') out.back() += c;
    }
    return out;
}

// The whole cell must be used up, so "12x" is refused. errno is cleared first because strtod
// leaves it alone on success, and an old ERANGE would refuse a good number.
int number(const std::string& cell, double* v) {
    if (cell.empty()) return -1;
    char* end;
    errno = 0;
    *v = strtod(cell.c_str(), &end);
    return *end == '\0' && errno != ERANGE ? 0 : -1;
}

// The first row of each flight, and where it is in rows.
size_t flight_start(int flight) {
    for (size_t k = 0; k < rows.size(); k++)
        if (rows[k].flight == flight) return k;
    // The size stands for "no such flight"; ghost_pose tests for it before reading a row.
    return rows.size();
}

}  // namespace

int ghost_read(const char* log_path, std::vector<GHOST_ROW>* out, std::string* why) {
    out->clear();
    FILE* f = fopen(log_path, "rb");
    if (!f) return *why = std::string(log_path) + ": " + strerror(errno), -1;
    const char* names[] = {"retrace",  "flight",   "position_x", "position_y", "position_z", "xform_00", "xform_01",
                           "xform_02", "xform_10", "xform_11",   "xform_12",   "xform_20",   "xform_21", "xform_22"};
    const int n = (int)std::size(names);
    int column[14];
    std::string line;
    long number_of_line = 0;
    int c;
    while (true) {
        line.clear();
        while ((c = fgetc(f)) != EOF && c != '\n') line += (char)c;
        // A last line without a newline is still parsed. A blank line inside the log is not
        // skipped: its single empty cell fails as a number.
        if (c == EOF && line.empty()) break;
        number_of_line++;
        std::vector<std::string> cell = cells(line);
        if (number_of_line == 1) {
            // Columns are found by name, so their order is free and other columns may stand
            // between them.
            for (int k = 0; k < n; k++) {
                auto at = std::find(cell.begin(), cell.end(), names[k]);
                if (at == cell.end()) {
                    fclose(f);
                    return *why = std::string(log_path) + ": not a telemetry log: no column " + names[k], -1;
                }
                column[k] = (int)(at - cell.begin());
            }
            continue;
        }
        double v[14];
        for (int k = 0; k < n; k++)
            if (column[k] >= (int)cell.size() || number(cell[column[k]], &v[k]) != 0) {
                fclose(f);
                return *why = std::string(log_path) + ":" + std::to_string(number_of_line) + ": \"" + names[k] +
                              "\" is not a number",
                       -1;
            }
        GHOST_ROW r;
        r.retrace = (uint64_t)v[0];
        r.flight = (int)v[1];
        for (int k = 0; k < 3; k++) r.position[k] = v[2 + k];
        // v follows the order of names, the matrix row by row from index 5: k = 5 puts v[10],
        // xform_12, into xform[1][2].
        for (int k = 0; k < 9; k++) r.xform[k / 3][k % 3] = v[5 + k];
        out->push_back(r);
    }
    fclose(f);
    return 0;
}

int ghost_fly(const char* recording, std::string* why) {
    char cwd[4096];
    if (!getcwd(cwd, sizeof cwd)) return *why = "the data directory cannot be found", -1;
    const char* dir = getenv("TMPDIR");
    std::string log = std::string(dir && *dir ? dir : "/tmp") + "/kex-ghost-XXXXXX";
    // mkstemp fills in the X's in place, so log holds the real name from here on. The child opens
    // the file by that name, so this descriptor is not needed.
    int fd = mkstemp(&log[0]);
    if (fd < 0) return *why = std::string("no file for the ghost's log: ") + strerror(errno), -1;
    close(fd);
    fflush(nullptr);
    pid_t child = fork();
    if (child == 0) {
        // Headless, with the recording's own options: what the settings
        // file or this run's developer switches say does not reach it.
        unsetenv("KEX_SEEK_TEST");
        unsetenv("KEX_REPLAY_AT");
        int null = open("/dev/null", O_RDWR);
        if (null >= 0) dup2(null, 0), dup2(null, 1), dup2(null, 2);
        const char* argv[] = {"kex", "--headless", "--no-config", "--data", cwd, "--keys-file", recording,
                              "--log", log.c_str(), nullptr};
        execv("/proc/self/exe", (char* const*)argv);
        // Reached only when execv fails. _exit skips the exit handlers inherited from the parent,
        // which would otherwise finish the parent's outputs from the child; 127 sends the parent
        // into its failure branch.
        _exit(127);
    }
    int status = 0;
    // Only a normal exit with status 0 counts; a child killed by a signal is reported as status
    // -1.
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        unlink(log.c_str());
        *why = std::string(recording) + ": its headless flight failed (status " +
               std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1) + "): try kex --headless --keys-file " +
               recording;
        return -1;
    }
    int got = ghost_read(log.c_str(), &rows, why);
    unlink(log.c_str());
    return got;
}

int ghost_pose(int flight, uint64_t frames, double position[3], double xform[3][3]) {
    size_t k = flight_start(flight);
    if (k >= rows.size()) return 0;
    uint64_t want = rows[k].retrace + frames;
    // The row of that retrace in the flight (rows rise by retrace within it).
    size_t lo = k, hi = k;
    while (hi < rows.size() && rows[hi].flight == flight) hi++;
    // The search stays within one flight's rows. With a first retrace of 500 and frames 20 it
    // wants exactly 520: if that row is missing the answer is 0, not a neighbouring row, and
    // position and xform stay untouched.
    auto at = std::lower_bound(rows.begin() + (long)lo, rows.begin() + (long)hi, want,
                               [](const GHOST_ROW& r, uint64_t t) { return r.retrace < t; });
    if (at == rows.begin() + (long)hi || at->retrace != want) return 0;
    memcpy(position, at->position, sizeof at->position);
    memcpy(xform, at->xform, sizeof at->xform);
    return 1;
}

int ghost_on(void) { return !rows.empty(); }
// Each flight's rows must stand together with retraces rising, since ghost_pose searches them by
// halving.
void ghost_set(const std::vector<GHOST_ROW>& r) { rows = r; }
