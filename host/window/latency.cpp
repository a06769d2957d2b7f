// The input latency's stamps, kept per source until the present after use.
#include "host/window/latency.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>

namespace {

FILE* log_file;
const char* const names[LATENCY_SOURCES] = {"key", "joystick"};
// Per source: the oldest event not yet used, and one used, awaiting its present.
uint64_t event_ns[LATENCY_SOURCES], used_event_ns[LATENCY_SOURCES], used_ns[LATENCY_SOURCES];

}  // namespace

int latency_open(void) {
    const char* path = getenv("KEX_LATENCY_LOG");
    log_file = path ? fopen(path, "w") : nullptr;
    if (log_file) fprintf(log_file, "source event_ns used_ns present_ns\n");
    return log_file != nullptr;
}

void latency_close(void) {
    if (log_file) fclose(log_file);
    log_file = nullptr;
}

void latency_event(int source, uint64_t now_ns) {
    if (log_file && !event_ns[source]) event_ns[source] = now_ns;
}

void latency_used(int source, uint64_t now_ns) {
    if (!log_file || !event_ns[source] || used_ns[source]) return;
    used_event_ns[source] = event_ns[source];
    used_ns[source] = now_ns;
    event_ns[source] = 0;
}

void latency_present(uint64_t now_ns) {
    if (!log_file) return;
    for (int s = 0; s < LATENCY_SOURCES; s++) {
        if (!used_ns[s]) continue;
        fprintf(log_file, "%s %" PRIu64 " %" PRIu64 " %" PRIu64 "\n", names[s], used_event_ns[s], used_ns[s], now_ns);
        used_ns[s] = 0;
    }
    fflush(log_file);
}
