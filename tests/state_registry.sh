#!/usr/bin/env bash
# Every writable static of the machine and the simulator (the data and bss
# symbols of libkexpc.a and libkexsim.a) is in the registry of what a kept
# state holds (KEX_STATE_LIST), or on the short list below, each with why:
# a static added without its registration would make a seek's restored
# state differ from the run it was kept in.
# Usage: state_registry.sh KEX_BINARY SOURCE_DIR
set -euo pipefail
. "$(dirname "$0")/shell.bash"
build=$(dirname "$kex")
command -v objdump >/dev/null || { echo "SKIP: no objdump"; exit 77; }

# file name: not state, or state no pass of a flight changes (tables of
# constants filled once, like the air's cosines and the windsock's ring).
cat >"$work/unlisted" <<'LIST'
host.cpp pc_host
host.cpp pc_host_detached
host.cpp pc_events
host.cpp pc_stop_signal
host.cpp pc_closing
host.cpp detached_wall_ns()::start
host.cpp detached_wall_ns()::started
clock.cpp pc_no_vsync
ports.cpp pc_port_write_watch
vga.cpp rows_changed
vga.cpp all_rows_changed
air.cpp cos_table
air.cpp cos_table_ready
windsock.cpp windsock(double)::ring_cos
windsock.cpp windsock(double)::ring_sin
windsock.cpp windsock(double)::ring_ready
real.cpp real_step_hook
kex.cpp reader_report
kex.cpp line_of(_IO_FILE*)::mark
kex.cpp line_of(_IO_FILE*)::mark_line
kex.cpp line_of(_IO_FILE*)::opens
kex.cpp line_of(_IO_FILE*)::stream
driver.cpp choose_flight_model(char const*)::told
intro1.cpp intro(int)::command
state.cpp pc_state_hook
state.cpp pc_state_flight
state.cpp entries
state.cpp count
state.cpp total
LIST
# Why: the attached host and its events, the signal's note and the
# wind-down (the host's, never put back); the detached host's clock; the
# option --no-vsync; a test's watch of port writes and of the real model's
# steps; which rows the window has not rendered yet (set all anew after a
# state is put back); the cosine table, a cache the same in every run; the
# data checker's report hook and count and the readers' line marks, used
# only while a file is read, before a flight; the notices told and the
# launch command, set before a flight's first pass; the registry itself.

for lib in "$build/libkexpc.a" "$build/libkexsim.a"; do
    [ -f "$lib" ] || { echo "FAIL: no $lib"; exit 1; }
    objdump -t -C "$lib" | awk '
        /file format/ { file = $1; sub(/\.o:$/, "", file); next }
        / O / {
            section = ""
            for (i = 1; i <= NF; i++) if ($i ~ /^\./) { section = $i; break }
            if (section !~ /^\.(bss|data)(\.rel(\.local)?)?$/) next
            name = $0
            sub(/.*\t[0-9a-f]+ +/, "", name)
            sub(/^\.hidden /, "", name)
            gsub(/\(anonymous namespace\)::/, "", name)
            # What the compiler adds (exception tables, the sanitizer marks) and
            # the registrations themselves.
            if (name ~ /^DW\.ref\./ || name ~ /^__odr_asan/ || name ~ /^pc_state_entry_[0-9]+$/) next
            print file, name
        }'
done | sort -u >"$work/symbols"
[ -s "$work/symbols" ] || { echo "FAIL: no symbols found in the libraries"; exit 1; }
grep -q '^vga.cpp vga$' "$work/symbols" || { echo "FAIL: the listing did not find vga"; exit 1; }

KEX_STATE_LIST=1 "$kex" --headless --no-config 2>/dev/null | grep -v ' bytes$' | sort -u >"$work/registered"
grep -q '^vga.cpp vga$' "$work/registered" || { echo "FAIL: KEX_STATE_LIST did not list vga"; exit 1; }

sort -u "$work/registered" "$work/unlisted" >"$work/known"
missing=$(comm -23 "$work/symbols" "$work/known")
if [ -n "$missing" ]; then
    echo "FAIL: statics neither registered (PC_STATE) nor listed in $0:"
    echo "$missing"
    exit 1
fi
# A listed name that is registered, or gone, is a stale line.
stale=$(comm -12 <(sort -u "$work/unlisted") "$work/registered"; comm -23 <(sort -u "$work/unlisted") "$work/symbols")
if [ -n "$stale" ]; then
    echo "FAIL: stale lines in the list of $0:"
    echo "$stale"
    exit 1
fi
echo "ok: $(wc -l <"$work/symbols") statics, $(wc -l <"$work/registered") registered"
