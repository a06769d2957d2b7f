// The window's replay player (host/script/replay.h).
#include "host/script/replay.h"

#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/run.h"
#include "pc/host.h"
#include "host/output.h"
#include "host/script/pace.h"
#include "host/script/record.h"
#include "host/script/script.h"
#include "host/sound/sound.h"
#include "host/picture/strip.h"
#include "pc/clock.h"
#include "pc/keyboard.h"

// Keeps the player's state in one global, which replay_key changes and replay_holds and
// replay_note read. A restart crosses into a new process image: replay_restart writes time, pause
// and speed to an environment variable and runs the program again, and replay_setup reads them
// back there. replay_setup must have run first, since it keeps the command line and directory that
// the restart uses.
REPLAY replay = {0, 0, PACE_REAL, UINT64_MAX, 0, 0, 0};

namespace {

std::vector<std::string> words;   // the command line, for a restart
std::string started_in;
const char* const AT_VARIABLE = "KEX_REPLAY_AT";

}  // namespace

void replay_setup(int on, const std::vector<char*>& command_line) {
    words.clear();
    for (char* w : command_line)
        if (w) words.push_back(w);
    char cwd[4096];
    started_in = getcwd(cwd, sizeof cwd) ? cwd : "";
    // The end time comes from the script, which must be loaded by now, else it is 0 and no seek
    // forwards is taken.
    replay = REPLAY{on, 0, PACE_REAL, UINT64_MAX, 0, script_last_due_ns(), 0};
    strip_sticks = on;   // the player shows the sticks in the strip
    const char* at = getenv(AT_VARIABLE);
    if (!at) return;
    unsigned long long ns = 0, began = 0;
    int paused = 0, speed = PACE_REAL;
    // All four fields must parse and the speed must be in range, else the player starts at
    // power-on.
    if (on && sscanf(at, "%llu %d %d %llu", &ns, &paused, &speed, &began) == 4 && speed >= 1 && speed <= 32) {
        replay.seek_ns = ns;
        replay.seek_began_ns = began;   // the restart's own time counts
        replay.paused = paused != 0;
        replay.speed = speed;
    }
    // Removed once read, so that it serves this start alone and no child process inherits it.
    unsetenv(AT_VARIABLE);
}

REPLAY_ACTION replay_key(int key, uint64_t now_ns, uint64_t* restart_ns) {
    const int ext = KEY_EXTENDED;
    if (key == 27) return REPLAY_LEAVE;
    if (key == ' ') {
        // The flip needs exactly 0 or 1, which is why replay_setup reduces the value handed over.
        replay.paused ^= 1;
    } else if (key == '.') {
        // One frame: run to the next retrace's picture, and hold again.
        if (replay.paused && !replay.ended && replay.seek_ns == UINT64_MAX)
            replay.seek_ns = pc_retrace_start(pc_retrace_index(now_ns) + 1), replay.seek_began_ns = replay_monotonic_ns();
    } else if (key == (ext | SCAN_UP)) {
        // From real time, doubling and halving stay on 1, 2, 4, 8, 16 and 32, the rates
        // pace_rate_text can name.
        if (replay.speed < 32) replay.speed *= 2;
    } else if (key == (ext | SCAN_DOWN)) {
        if (replay.speed > 1) replay.speed /= 2;
    } else if (key == (ext | SCAN_RIGHT)) {
        // To the next 5-second mark: seeks land on the same frames however
        // the keys were timed.
        uint64_t from = replay.seek_ns != UINT64_MAX ? replay.seek_ns : now_ns;
        // From 7 s this gives 10 s, and from exactly 10 s it gives 15 s.
        uint64_t to = (from / REPLAY_SEEK_NS + 1) * REPLAY_SEEK_NS;
        if (!replay.ended && to <= replay.end_ns) replay.seek_ns = to, replay.seek_began_ns = replay_monotonic_ns();
    } else if (key == (ext | SCAN_LEFT) || key == (ext | SCAN_HOME)) {
        // Back to the 5-second mark before the last second (Left), or to
        // power-on: the program starts again from power-on.
        uint64_t from = replay.seek_ns != UINT64_MAX ? replay.seek_ns : now_ns;
        // At 11.5 s Left goes to 10 s, but at 10.4 s to 5 s, so that pressing it again soon after
        // a mark gets past that mark. Below one second the unsigned time stops at 0.
        uint64_t back = from > 1000000000 ? from - 1000000000 : 0;
        *restart_ns = key == (ext | SCAN_HOME) ? 0 : back / REPLAY_SEEK_NS * REPLAY_SEEK_NS;
        return REPLAY_RESTART;
    }
    return REPLAY_NONE;
}

int replay_holds(void) {
    // A seek outranks the pause, so a single frame can run while paused stays set, and the hold
    // returns once seek_ns is cleared.
    if (!replay.on || replay.seek_ns != UINT64_MAX) return 0;
    return replay.paused || replay.ended;
}

void replay_restart(uint64_t at_ns) {
    // Taken first, so that the seek's measured time includes the shutdown; the monotonic clock
    // runs on across the exec.
    uint64_t began = replay_monotonic_ns();
    record_discard();
    output_discard(&run_log);
    sound_discard();
    PC_HOST* host = pc_host;
    // Swapped before the close, so that whatever goes through pc_host from here on does not reach
    // a host being closed.
    pc_host = &pc_host_detached;
    host->close();
    char at[64];
    snprintf(at, sizeof at, "%" PRIu64 " %d %d %" PRIu64, at_ns, replay.paused, replay.speed, began);
    setenv(AT_VARIABLE, at, 1);
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(&w[0]);
    argv.push_back(nullptr);
    // exec throws away unwritten stdio buffers.
    fflush(nullptr);
    // The directory comes first, so that relative paths in the arguments mean what they did at the
    // first start. execv returns only on failure, and the comma makes that count as true.
    if (started_in.empty() || chdir(started_in.c_str()) != 0 || (execv("/proc/self/exe", argv.data()), 1)) {
        fprintf(stderr, "kex: the replay cannot start again from power-on: %s\n", strerror(errno));
        _exit(PC_EXIT_FAILED);
    }
}

uint64_t replay_monotonic_ns(void) {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (uint64_t)t.tv_sec * 1000000000 + (uint64_t)t.tv_nsec;
}

std::string replay_clock(uint64_t ns, int decimals) {
    // Cut, not rounded: 62.59 s is 625 tenths and reads "1:02.5".
    uint64_t tenths = ns / 100000000;
    char text[32];
    if (decimals)
        snprintf(text, sizeof text, "%" PRIu64 ":%02" PRIu64 ".%" PRIu64, tenths / 600, tenths / 10 % 60, tenths % 10);
    else
        snprintf(text, sizeof text, "%" PRIu64 ":%02" PRIu64, tenths / 600, tenths / 10 % 60);
    return text;
}

void replay_note(uint64_t now_ns, char* out, size_t size) {
    // The first state that holds is shown, so one frame stepped from a pause reads " seeking"
    // until it is reached.
    const char* state = replay.ended ? " end" : replay.seek_ns != UINT64_MAX ? " seeking" : replay.paused ? " paused" : "";
    snprintf(out, size, "Replay %s/%s x%s%s", replay_clock(now_ns, 1).c_str(), replay_clock(replay.end_ns, 0).c_str(),
             pace_rate_text(replay.speed), state);
}
