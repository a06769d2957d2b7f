#!/usr/bin/env bash
# The include rules: pc/ (the machine) includes nothing above it; host/
# includes pc/ and nothing of the simulator; the simulator's folders include
# pc/ but never host/ (program/ wires the two together); only the window
# host's files include SDL; the option table (host/options.cpp) opens, changes
# directory and exits nowhere; input/sync does not include input/keys.h.
# Usage: layering.sh KEX_BINARY SOURCE_DIR
set -euo pipefail
src=$2
status=0
check() {   # folder, forbidden include prefixes (regex)
    local folder=$1 pattern=$2 found
    found=$(grep -EHn "#include \"($pattern)/" "$src/$folder"/*.cpp "$src/$folder"/*.h 2>/dev/null || true)
    if [ -n "$found" ]; then
        echo "FAIL: $folder/ includes what it must not:"
        echo "$found"
        status=1
    fi
}
sim="program|state|flight|aircraft|scenery|video|input|frontend"
check pc "host|$sim"
check host "$sim"
for folder in state flight aircraft scenery video input frontend; do
    check "$folder" "host|program"
done
# SDL belongs to the window host's files alone (host/*_sdl.cpp), and to
# their tests (tests/host/*_sdl_test.cpp), which drive SDL's virtual devices.
found=$(grep -EHn '#include [<"]SDL' $(find "$src" -path "$src/build" -prune -o \( -name '*.cpp' -o -name '*.h' \) -print) | grep -Ev "^$src/(host/[a-z_]*_sdl|tests/host/[a-z_]*_sdl_test)\.cpp:" || true)
if [ -n "$found" ]; then
    echo "FAIL: SDL included outside the window host (host/*_sdl.cpp):"
    echo "$found"
    status=1
fi
# The option table and its parsers return a status: they open no file,
# change no directory and end nothing.
found=$(grep -EHn '\b(exit|_exit|abort|chdir|fopen|open|opendir)\(' "$src/host/options.cpp" || true)
if [ -n "$found" ]; then
    echo "FAIL: host/options.cpp opens, changes directory or exits:"
    echo "$found"
    status=1
fi
# The frame's sampling reaches the keyboard's rates through input/setup.h,
# not the keyboard's commands, which include it.
found=$(grep -EHn '#include "input/keys.h"' "$src/input/sync.cpp" "$src/input/sync.h" || true)
if [ -n "$found" ]; then
    echo "FAIL: input/sync includes input/keys.h (input_setup is in input/setup.h):"
    echo "$found"
    status=1
fi
[ $status -eq 0 ] && echo "layering: ok"
exit $status
