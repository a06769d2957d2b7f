// The recorder: writes what the PC received as script tokens, each group
// of events behind the "@T" of the emulated time at which it arrived.
#include "host/script/record.h"

#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <string>

#include "host/fail.h"
#include "host/format.h"
#include "host/output.h"
#include "host/script/tokens.h"
#include "pc/clock.h"
#include "pc/host.h"
#include "pc/keyboard.h"

namespace {

OUTPUT out = {};
uint64_t stamped_ns = UINT64_MAX;   // time of the group being written
int host_axes[4];
int host_axes_known = 0;
int header_line = 0;   // the header's line is the last written: a token starts a new one
// The same text kept in memory too (record_keep), with or without a file.
int keeping = 0;
std::string kept;
long long put_count = 0;

int recording(void) { return out.file || keeping; }

void put(const char* format, ...) __attribute__((format(printf, 1, 2)));
void put(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string text = format_string_v(format, args);
    va_end(args);
    if (text.empty()) return;
    put_count += text.size();
    if (keeping) kept += text;
    if (out.file) output_printf(&out, "%s", text.c_str());
}

void stamp_at(uint64_t ns) {
    if (ns == stamped_ns) return;
    stamped_ns = ns;
    // Each group on a line of its own; the count of what was written tells
    // the first (a pipe has no position to ask).
    put("%s@%" PRIu64 ".%09" PRIu64, put_count > 0 ? "\n" : "", ns / 1000000000, ns % 1000000000);
    header_line = 0;
}

void stamp(void) { stamp_at(pc_ns); }

void write_stick(const char* prefix, const char* name, int value) {
    char text[40];
    token_axis_text(value, text, sizeof text);
    stamp();
    put(" %s%s=%s", prefix, name, text);
    if (out.file) output_flush(&out);
}

}  // namespace

int record_open(const char* path, const char* header) {
    if (output_open(&out, path) != 0) return 1;
    stamped_ns = UINT64_MAX;
    host_axes_known = 0;
    header_line = 0;
    // Its line break comes with the first group (or token).
    if (header && header[0]) {
        header_line = 1;
        put("# kex%s", header);
        output_flush(&out);
    }
    return 0;
}

void record_keep(void) { keeping = 1; }

void record_kept_header(const char* header) {
    if (!keeping || out.file || !header || !header[0] || put_count > 0) return;
    header_line = 1;
    put("# kex%s", header);
}

const std::string& record_kept(void) { return kept; }

void record_close(void) {
    if (!recording()) return;
    // A run stopped by a signal ends at the program's first look for a key
    // after its last telemetry row, or where the signal was seen when there
    // was none (and at its last event, if later): the replay winds down at
    // that look, having written the rows the cut run wrote. (The signal may
    // be seen after a frame's look and before its row, or in the crash pause
    // after it, which the replay would then end early and log.) A run
    // already winding down has its end stamped.
    if (pc_stop_signal && !pc_closing) {
        uint64_t end = key_looked_ns != UINT64_MAX ? key_looked_ns : pc_ns;
        if (stamped_ns == UINT64_MAX || end > stamped_ns) stamp_at(end);
    }
    put("\n");
    keeping = 0;   // complete
    if (!out.file) return;
    if (output_close(&out) != 0) fail_at_exit("could not write the recording", out.path.c_str());
}

void record_discard(void) { output_discard(&out); }

void record_token(const char* token) {
    if (!recording()) return;
    put("%s%s", header_line ? "\n" : put_count > 0 ? " " : "", token);
    header_line = 0;
    if (out.file) output_flush(&out);
}

void record_key(int key) {
    if (!recording()) return;
    char name[16];
    if (token_key_name(key, name, sizeof name) != 0) return;
    stamp();
    put(" %s", name);
    if (out.file) output_flush(&out);
}

void record_joy(int axis, int value) {
    if (!recording()) return;
    write_stick("joy:", token_axis_name(axis), value);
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
