// The registry of the run's mutable state (pc/state.h).
#include "pc/state.h"

#include <cstring>

void (*pc_state_hook)(void) = nullptr;
uint64_t pc_state_flight = 0;

namespace {

// Filled at static initialisation, before main: a plain table, zero before
// any constructor runs, so the order in which files register does not
// matter.
enum { MAX_ENTRIES = 512 };
struct ENTRY {
    void* at;
    size_t size;
    const char* file;
    const char* name;
};
ENTRY entries[MAX_ENTRIES];
int count;
size_t total;

}  // namespace

int pc_state_add(void* at, size_t size, const char* file, const char* name) {
    if (count >= MAX_ENTRIES) __builtin_trap();   // the table is too small: a build fault
    const char* slash = strrchr(file, '/');
    entries[count] = ENTRY{at, size, slash ? slash + 1 : file, name};
    total += size;
    return count++;
}

int pc_state_count(void) { return count; }
const char* pc_state_file(int i) { return i >= 0 && i < count ? entries[i].file : ""; }
const char* pc_state_name(int i) { return i >= 0 && i < count ? entries[i].name : ""; }
size_t pc_state_size(void) { return total; }

void pc_state_save(uint8_t* out) {
    for (int i = 0; i < count; i++) {
        memcpy(out, entries[i].at, entries[i].size);
        out += entries[i].size;
    }
}

void pc_state_restore(const uint8_t* in) {
    for (int i = 0; i < count; i++) {
        memcpy(entries[i].at, in, entries[i].size);
        in += entries[i].size;
    }
}

void pc_state_point(void) {
    if (pc_state_hook) pc_state_hook();
}

void pc_state_flight_begins(void) { pc_state_flight++; }
