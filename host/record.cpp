// The recorder: writes what the PC received as script tokens, each group
// of events behind the "@T" of the emulated time at which it arrived.
#include "host/record.h"

#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <string>

#include "host/boot.h"
#include "host/output.h"
#include "host/script.h"
#include "pc/clock.h"
#include "pc/host.h"

namespace {

OUTPUT out = {};
uint64_t stamped_ns = UINT64_MAX;   // time of the group being written
int host_axes[4];
int host_axes_known = 0;
// The same text kept in memory too (record_keep), with or without a file.
int keeping = 0;
std::string kept;
long long put_count = 0;

int recording(void) { return out.file || keeping; }

void put(const char* format, ...) __attribute__((format(printf, 1, 2)));
void put(const char* format, ...) {
    char text[128];
    va_list args;
    va_start(args, format);
    int n = vsnprintf(text, sizeof text, format, args);
    va_end(args);
    if (n < 0) return;
    if ((size_t)n >= sizeof text) n = sizeof text - 1;
    put_count += n;
    if (keeping) kept.append(text, (size_t)n);
    if (out.file) output_printf(&out, "%s", text);
}

void stamp(void) {
    if (pc_ns == stamped_ns) return;
    stamped_ns = pc_ns;
    // Each group on a line of its own; the count of what was written tells
    // the first (a pipe has no position to ask).
    put("%s@%" PRIu64 ".%09" PRIu64, put_count > 0 ? "\n" : "", pc_ns / 1000000000, pc_ns % 1000000000);
}

void write_stick(const char* prefix, const char* name, int value) {
    char text[40];
    script_axis_text(value, text, sizeof text);
    stamp();
    put(" %s%s=%s", prefix, name, text);
    if (out.file) output_flush(&out);
}

}  // namespace

int record_open(const char* path) {
    if (output_open(&out, path) != 0) return 1;
    stamped_ns = UINT64_MAX;
    host_axes_known = 0;
    return 0;
}

void record_keep(void) { keeping = 1; }

const std::string& record_kept(void) { return kept; }

void record_close(void) {
    if (!recording()) return;
    put("\n");
    keeping = 0;   // complete
    if (!out.file) return;
    if (output_close(&out) != 0) pc_fail_at_exit("could not write the recording", out.path.c_str());
}

void record_discard(void) { output_discard(&out); }

void record_key(int key) {
    if (!recording()) return;
    char name[16];
    if (script_key_name(key, name, sizeof name) != 0) return;
    stamp();
    put(" %s", name);
    if (out.file) output_flush(&out);
}

void record_joy(int axis, int value) {
    if (!recording()) return;
    write_stick("joy:", script_axis_name(axis), value);
}

void record_tx(int channel, int value) {
    if (!recording()) return;
    char name[4];
    snprintf(name, sizeof name, "%d", channel);
    write_stick("tx:", name, value);
}

void record_host_joystick(const int axes[4]) {
    if (!recording()) return;
    for (int k = 0; k < 4; k++)
        if (!host_axes_known || axes[k] != host_axes[k]) {
            host_axes[k] = axes[k];
            record_joy(k, axes[k]);
        }
    host_axes_known = 1;
}

void record_end(void) {
    if (!recording()) return;
    stamp();
}
