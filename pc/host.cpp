// The PC's side of its host interface: the attached host, the outside
// events, and the start of the wind-down.
#include "pc/host.h"

#include <time.h>

#include <cstddef>
#include <cstring>

#include "pc/now.h"
#include "pc/speaker_flush.h"
#include "pc/vga_dirty.h"
#include "pc/state.h"

namespace {

void detached_idle(uint64_t) {}
void detached_wait_input(void) {}
// The real clock since first asked: the BIOS ticks follow it under
// --no-vsync.
uint64_t detached_wall_ns(void) {
    static timespec start;
    static int started = 0;
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    if (!started) start = now, started = 1;
    return (uint64_t)(now.tv_sec - start.tv_sec) * 1000000000u + (uint64_t)now.tv_nsec -
           (uint64_t)start.tv_nsec;
}
int detached_joystick(int axes[4]) {
    for (int i = 0; i < 4; i++) axes[i] = 0;
    return 0;
}
void detached_close(void) {}

}  // namespace

PC_HOST pc_host_detached = {
    "detached", 1, detached_idle, detached_wait_input, detached_wall_ns, detached_joystick,
    detached_close, nullptr,
};
PC_HOST* pc_host = &pc_host_detached;
PC_EVENTS pc_events = {};
int pc_closing = 0;
volatile std::sig_atomic_t pc_stop_signal = 0;

PC_STATUS pc_status = {};

void pc_picture_moment(int moment) {
    if (pc_host->picture) pc_host->picture(moment);
}

namespace {

// The record in three parts: what comes before the polygons (the objects'
// count among it), the polygons in use, and what follows the table.
const size_t STATUS_HEAD = offsetof(PC_STATUS, objects) + offsetof(PC_OBJECTS, poly);
const size_t STATUS_TAIL = offsetof(PC_STATUS, task);
static_assert(STATUS_TAIL == offsetof(PC_STATUS, objects) + sizeof(PC_OBJECTS), "the table ends the objects");

size_t polys_used(const PC_STATUS* s) {
    int n = s->objects.count;
    return n <= 0 ? 0 : (size_t)(n < PC_OBJECT_POLYS ? n : PC_OBJECT_POLYS);
}

int status_differs(const PC_STATUS* a, const PC_STATUS* b) {
    const char* p = (const char*)a;
    const char* q = (const char*)b;
    // Equal heads hold equal counts.
    return memcmp(p, q, STATUS_HEAD) != 0 ||
           memcmp(a->objects.poly, b->objects.poly, polys_used(a) * sizeof a->objects.poly[0]) != 0 ||
           memcmp(p + STATUS_TAIL, q + STATUS_TAIL, sizeof(PC_STATUS) - STATUS_TAIL) != 0;
}

}  // namespace

void pc_status_clear(PC_STATUS* status) {
    char* p = (char*)status;
    memset(p, 0, STATUS_HEAD);
    memset(p + STATUS_TAIL, 0, sizeof(PC_STATUS) - STATUS_TAIL);
}

void pc_status_set(const PC_STATUS* status) {
    if (status_differs(&pc_status, status)) {
        // The host mixes the variometer's tone by the status: what the
        // speaker played until now goes out with the status it was played
        // under.
        if (pc_events.sound && (pc_status.vario || status->vario)) speaker_flush(pc_ns);
        char* to = (char*)&pc_status;
        const char* from = (const char*)status;
        memcpy(to, from, STATUS_HEAD);
        memcpy(pc_status.objects.poly, status->objects.poly, polys_used(status) * sizeof status->objects.poly[0]);
        memcpy(to + STATUS_TAIL, from + STATUS_TAIL, sizeof(PC_STATUS) - STATUS_TAIL);
        vga_dirty = 1;
    }
    // The program hands the record over when the frame's state is final:
    // the picture and the record it goes with are whole.
    pc_picture_moment(PC_BETWEEN_PICTURES);
}

int pc_events_pending(void) { return pc_events.pending ? pc_events.pending() : 0; }

uint64_t pc_events_next_due_ns(void) {
    return pc_events.next_due_ns ? pc_events.next_due_ns() : UINT64_MAX;
}

void pc_request_close(void) {
    if (pc_closing) return;
    pc_closing = 1;
    if (pc_events.closing) pc_events.closing();
    PC_HOST* host = pc_host;   // the window goes at once; waits take no time
    pc_host = &pc_host_detached;
    host->close();
    pc_due_ns = pc_ns;   // the slow path sets the closing deadline
}

// What a flight changes here, for the states the replay keeps (pc/state.h).
PC_STATE(pc_status);
