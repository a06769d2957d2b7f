// The BIOS keyboard buffer and the kbhit/getch services on top of it.
#include "pc/keyboard.h"

#include <cstdint>

#include "pc/clock.h"
#include "pc/host.h"
#include "pc/pc.h"
#include "pc/state.h"

namespace {

enum { CAPACITY = 64 };   // keys, whatever their byte count

int ring[CAPACITY];
int head = 0;             // oldest key
int count = 0;            // keys in the ring
int half_read = 0;        // the oldest key is extended and its 0 was returned

int key_bytes(int key) { return (key & KEY_EXTENDED) ? 2 : 1; }

}  // namespace

uint64_t key_looked_ns = UINT64_MAX;

void key_look_mark(void) { key_looked_ns = UINT64_MAX; }

uint64_t key_taken = 0;

void key_push(int key) {
    bool plain = key > 0 && key <= 0xFF;
    bool extended = (key & ~0xFF) == KEY_EXTENDED && (key & 0xFF) != 0;
    if ((!plain && !extended) || count == CAPACITY) return;
    ring[(head + count) % CAPACITY] = key;
    count++;
    if (pc_events.key_entered) pc_events.key_entered(key);
}

int key_pending(void) {
    int bytes = -half_read;
    for (int i = 0; i < count; i++) bytes += key_bytes(ring[(head + i) % CAPACITY]);
    return bytes;
}

int key_pop_byte(void) {
    if (count == 0) return -1;
    int key = ring[head];
    if ((key & KEY_EXTENDED) && !half_read) {
        half_read = 1;
        return 0;
    }
    half_read = 0;
    head = (head + 1) % CAPACITY;
    count--;
    key_taken++;
    return key & 0xFF;
}

void key_clear(void) {
    head = count = half_read = 0;
}

int kbhit(void) {
    if (key_looked_ns == UINT64_MAX) key_looked_ns = pc_ns;
    pc_spend(COST_BIOS_NS);
    pc_picture_moment(PC_BETWEEN_PICTURES);
    if (pc_closing || count > 0) return 1;
    // Headless, nobody else can type: once the script is used up, the run
    // ends as if the window had been closed.
    if (pc_host->headless && !pc_events_pending()) {
        pc_request_close();
        return 1;
    }
    return 0;
}

int getch(void) {
    if (key_looked_ns == UINT64_MAX) key_looked_ns = pc_ns;
    pc_spend(COST_BIOS_NS);
    pc_picture_moment(PC_BETWEEN_PICTURES);
    for (;;) {
        if (pc_closing) return 27;
        if (count > 0) return key_pop_byte();
        if (pc_host->headless) {
            // Nothing happens until the script's next group is due.
            if (!pc_events_pending()) {
                pc_request_close();
                continue;
            }
            uint64_t due = pc_events_next_due_ns();
            if (due > pc_ns) pc_spend(due - pc_ns);
            else pc_slow_path();
        } else {
            pc_host->wait_input();
            pc_spend(0);   // deliver what the host's clock made due
        }
    }
}

// What a flight changes here, for the states the replay keeps (pc/state.h).
PC_STATE(count);
PC_STATE(head);
PC_STATE(ring);
PC_STATE(half_read);
PC_STATE(key_looked_ns);
PC_STATE(key_taken);
