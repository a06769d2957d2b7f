// The recorder: writes what the PC received as script tokens, each group
// of events behind the "@T" of the emulated time at which it arrived.
#include "host/record.h"

#include <cinttypes>
#include <cstdio>

#include "host/boot.h"
#include "host/script.h"
#include "pc/clock.h"
#include "pc/host.h"

namespace {

FILE* file = nullptr;
const char* file_path = nullptr;
uint64_t stamped_ns = UINT64_MAX;   // time of the group being written
int host_axes[4];
int host_axes_known = 0;

void stamp(void) {
    if (pc_ns == stamped_ns) return;
    stamped_ns = pc_ns;
    fprintf(file, "%s@%" PRIu64 ".%09" PRIu64, ftell(file) > 0 ? "\n" : "", pc_ns / 1000000000,
            pc_ns % 1000000000);
}

void write_stick(const char* prefix, const char* name, int value) {
    char text[40];
    script_axis_text(value, text, sizeof text);
    stamp();
    fprintf(file, " %s%s=%s", prefix, name, text);
}

}  // namespace

int record_open(const char* path) {
    file = fopen(path, "w");
    if (!file) return 1;
    file_path = path;
    stamped_ns = UINT64_MAX;
    host_axes_known = 0;
    return 0;
}

void record_close(void) {
    if (!file) return;
    fputc('\n', file);
    int failed = ferror(file);
    if (fclose(file) != 0) failed = 1;
    file = nullptr;
    if (failed) pc_fail_at_exit("could not write the recording", file_path);
}

void record_key(int key) {
    if (!file) return;
    char name[16];
    if (script_key_name(key, name, sizeof name) != 0) return;
    stamp();
    fprintf(file, " %s", name);
}

void record_joy(int axis, int value) {
    if (!file) return;
    write_stick("joy:", script_axis_name(axis), value);
}

void record_tx(int channel, int value) {
    if (!file) return;
    char name[4];
    snprintf(name, sizeof name, "%d", channel);
    write_stick("tx:", name, value);
}

void record_host_joystick(const int axes[4]) {
    if (!file) return;
    for (int k = 0; k < 4; k++)
        if (!host_axes_known || axes[k] != host_axes[k]) {
            host_axes[k] = axes[k];
            record_joy(k, axes[k]);
        }
    host_axes_known = 1;
}

void record_end(void) {
    if (!file) return;
    stamp();
}
