// The states a replay keeps (host/states.h).
#include "host/states.h"

#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "host/run.h"
#include "host/output.h"
#include "pc/clock.h"
#include "pc/state.h"
#include "pc/vga.h"

namespace {

struct KEPT {
    uint64_t flight;         // pc_state_flight when it was kept
    uint64_t ns;             // pc_ns
    long long log_written;   // the log's bytes by then
    std::vector<uint8_t> bytes;
};

const uint64_t NONE = UINT64_MAX;
int on = 0;
uint64_t every_ns = STATES_EVERY_NS;   // doubled each time the kept states are thinned
std::vector<KEPT> kept;   // in the order of their times, one flight's
uint64_t pending = NONE;  // the seek's target, put back at the next point
void (*restored_hook)(void) = nullptr;

// The log's bytes a seek backwards took back, from the log's byte ahead_at
// on: a seek forward to a kept state writes them again, for the run would
// write them as they were.
std::string ahead;
long long ahead_at = -1;

// Whether the log can be brought to a kept state's length: back by taking
// bytes back, forward by the bytes taken back before.
int log_reaches(long long to) {
    if (!run_log.file || to <= run_log.written) return 1;
    return ahead_at >= 0 && ahead_at <= run_log.written && to <= ahead_at + (long long)ahead.size();
}

void log_to(long long to) {
    if (!run_log.file) return;
    long long now = run_log.written;
    if (to <= now) {
        std::string taken;
        if (output_rewind(&run_log, to, &taken) != 0) return;
        if (ahead_at >= 0 && ahead_at <= now && now <= ahead_at + (long long)ahead.size())
            taken += ahead.substr((size_t)(now - ahead_at));
        ahead = std::move(taken);
        ahead_at = to;
        return;
    }
    std::string again = ahead.substr((size_t)(now - ahead_at), (size_t)(to - now));
    output_printf(&run_log, "%.*s", (int)again.size(), again.data());
    ahead.erase(0, (size_t)(to - ahead_at));
    ahead_at = to;
}

struct JUMP {
    uint64_t at_ns, to_ns;
};
std::vector<JUMP> jumps;   // KEX_SEEK_TEST's
size_t next_jump = 0;
uint64_t jump_target = NONE;   // the last jump's, until a pass reaches it
uint64_t jump_began = 0;       // on the monotonic clock

uint64_t monotonic_ns(void) {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (uint64_t)t.tv_sec * 1000000000 + (uint64_t)t.tv_nsec;
}

// The last kept state at or before ns, or -1.
int nearest(uint64_t ns) {
    int best = -1;
    for (size_t i = 0; i < kept.size(); i++)
        if (kept[i].flight == pc_state_flight && kept[i].ns <= ns) best = (int)i;
    return best;
}

void put_back(void) {
    int i = nearest(pending);
    pending = NONE;
    if (i < 0) return;
    pc_state_restore(kept[i].bytes.data());
    log_to(kept[i].log_written);
    vga_changed_all();
    if (restored_hook) restored_hook();
}

void keep(void) {
    output_flush(&run_log);
    KEPT k{pc_state_flight, pc_ns, run_log.written, std::vector<uint8_t>(pc_state_size())};
    pc_state_save(k.bytes.data());
    kept.push_back(std::move(k));
    // A long flight: every second state goes and they are kept half as often,
    // so the memory stays bounded and a seek runs on at most twice as far.
    if (kept.size() > STATES_MOST) {
        size_t n = 1;   // the first stays where it is
        for (size_t i = 2; i < kept.size(); i += 2) kept[n++] = std::move(kept[i]);
        kept.resize(n);
        every_ns *= 2;
    }
}

void point(void) {
    if (pending != NONE) {
        put_back();
        return;
    }
    if (!kept.empty() && kept.back().flight != pc_state_flight) kept.clear(), every_ns = STATES_EVERY_NS;
    if (kept.empty() || pc_ns >= kept.back().ns + every_ns) keep();
    if (jump_target != NONE && pc_ns >= jump_target) {
        fprintf(stderr, "kex: seek reached %.3f s in %.3f ms\n", pc_ns / 1e9, (monotonic_ns() - jump_began) / 1e6);
        jump_target = NONE;
    }
    if (next_jump < jumps.size() && pc_ns >= jumps[next_jump].at_ns) {
        JUMP j = jumps[next_jump++];
        jump_began = monotonic_ns();
        jump_target = j.to_ns;
        if (!states_seek(j.to_ns)) {
            fprintf(stderr, "kex: no state for %.3f s at %.3f s\n", j.to_ns / 1e9, pc_ns / 1e9);
            return;
        }
        uint64_t from = pc_ns;
        int made = pending != NONE;
        if (made) put_back();
        fprintf(stderr, "kex: seek at %.3f s to %.3f s: %s %.3f s\n", from / 1e9, j.to_ns / 1e9,
                made ? "state of" : "on from", pc_ns / 1e9);
    }
}

}  // namespace

int states_start(void (*restored)(void)) {
    const char* radio = run_options.radio;
    if (run_options.record || run_options.wav || (radio && strcmp(radio, "sim") != 0) || run_log.direct) return 0;
    restored_hook = restored;
    kept.clear();
    pending = NONE;
    ahead.clear();
    ahead_at = -1;
    every_ns = STATES_EVERY_NS;
    on = 1;
    pc_state_hook = point;
    return 1;
}

void states_stop(void) {
    kept.clear();
    pending = NONE;
    on = 0;
    pc_state_hook = nullptr;
}

int states_on(void) { return on; }
uint64_t states_kept_ns(size_t i) { return i < kept.size() ? kept[i].ns : NONE; }

int states_seek(uint64_t target_ns) {
    if (!on) return 0;
    int i = nearest(target_ns);
    if (target_ns < pc_ns && i < 0) return 0;
    // Forward, a kept state nearer than where the run is saves running there.
    if (target_ns < pc_ns || (i >= 0 && kept[i].ns > pc_ns && log_reaches(kept[i].log_written))) pending = target_ns;
    return 1;
}

int states_pending(void) { return pending != NONE; }
size_t states_kept(void) { return kept.size(); }
size_t states_bytes_each(void) { return pc_state_size(); }

void states_test_setup(void) {
    if (getenv("KEX_STATE_LIST")) {
        for (int i = 0; i < pc_state_count(); i++) printf("%s %s\n", pc_state_file(i), pc_state_name(i));
        printf("%zu bytes\n", pc_state_size());
        fflush(stdout);
        _exit(0);
    }
    const char* text = getenv("KEX_SEEK_TEST");
    if (!text || !states_start(nullptr)) return;
    double at, to;
    int used = 0;
    while (sscanf(text, " %lf>%lf%n", &at, &to, &used) == 2 && at >= 0 && to >= 0 && at < 1e9 && to < 1e9) {
        jumps.push_back(JUMP{(uint64_t)(at * 1e9 + 0.5), (uint64_t)(to * 1e9 + 0.5)});
        text += used;
    }
}
