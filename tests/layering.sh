#!/usr/bin/env bash
# The include rules: pc/ (the machine) includes nothing above it; host/
# includes pc/ and nothing of the simulator; the simulator's folders include
# pc/ but never host/ (program/ wires the two together); only the window
# host's files include SDL.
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
found=$(grep -EHn '#include [<"]SDL' $(find "$src" -path "$src/build" -prune -o \( -name '*.cpp' -o -name '*.h' \) -print) | grep -Ev "^$src/(host/([a-z_]+/)?[a-z_]*_sdl|tests/host/([a-z_]+/)?[a-z_]*_sdl_test)\.cpp:" || true)
if [ -n "$found" ]; then
    echo "FAIL: SDL included outside the window host (host/*_sdl.cpp):"
    echo "$found"
    status=1
fi
[ $status -eq 0 ] && echo "layering: ok"
exit $status
