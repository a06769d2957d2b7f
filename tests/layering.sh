#!/usr/bin/env bash
# The include rules HACKING.md states, each checked on every file of the
# folder it names:
#   pc/ includes only pc/; video/, state/ and frontend/ only themselves and
#   pc/; input/, aircraft/, scenery/ and flight/ each other, video/, state/
#   and pc/; host/ only host/ and pc/; program/ everything but commands/,
#   which only program/main.cpp includes; commands/ anything.
#   Only host/window/ and the files commands/*_sdl.cpp include SDL (and their
#   tests, which drive SDL's virtual devices); only host/web/host_web.cpp
#   includes Emscripten's headers. Inside host/, host/window/ and host/web/
#   are included by nothing but themselves (main and the commands pick them).
#   The option table (host/options.cpp) opens, changes directory and exits
#   nowhere; input/sync does not include input/keys.h.
# Usage: layering.sh KEX_BINARY SOURCE_DIR
set -euo pipefail
src=$2
status=0
fail() {   # what, the offending lines
    echo "FAIL: $1:"
    echo "$2"
    status=1
}
code_files() {   # folder...: its .cpp and .h files, subfolders too
    local d
    for d in "$@"; do find "$src/$d" \( -name '*.cpp' -o -name '*.h' \) -print; done | sort
}
allow() {   # folder, the top folders its files may include (regex)
    local folder=$1 allowed=$2 found
    found=$(grep -EHn '^\s*#\s*include "[^"/]+/' $(code_files "$folder") |
            grep -Ev "#\s*include \"($allowed)/" || true)
    [ -z "$found" ] || fail "$folder/ includes outside $allowed" "$found"
}
sim="state|flight|aircraft|scenery|video|input|frontend"
allow pc "pc"
allow video "video|pc"
allow state "state|pc"
allow frontend "frontend|pc"
for folder in input aircraft scenery flight; do
    allow "$folder" "input|aircraft|scenery|flight|video|state|pc"
done
allow host "host|pc"
allow program "program|$sim|host|pc|commands"
allow commands "commands|program|$sim|host|pc"

everything=$(find "$src" -path "$src/build" -prune -o \( -name '*.cpp' -o -name '*.h' \) -print | sort)
# commands/ replaces the flight: only main picks one (and their tests and benchmarks).
found=$(grep -EHn '#\s*include "commands/' $everything |
        grep -Ev "^$src/(commands/|program/main\.cpp:|tests/|bench/|fuzz/)" || true)
[ -z "$found" ] || fail "commands/ included outside program/main.cpp" "$found"
# SDL: the window host and the commands' window files.
found=$(grep -EHn '#\s*include [<"]SDL' $everything |
        grep -Ev "^$src/(host/window/[a-z_]*\.(cpp|h)|commands/[a-z_]*_sdl\.cpp|tests/host/window/[a-z_]*_test\.cpp|tests/commands/[a-z_]*_sdl_test\.cpp):" || true)
[ -z "$found" ] || fail "SDL included outside host/window/ and commands/*_sdl.cpp" "$found"
found=$(grep -EHn '#\s*include [<"]emscripten' $everything | grep -Ev "^$src/host/web/host_web\.cpp:" || true)
[ -z "$found" ] || fail "Emscripten included outside host/web/host_web.cpp" "$found"
# Within host/: the window and the web host sit on the rest, never under it.
for sub in window web; do
    found=$(grep -EHn "#\\s*include \"host/$sub/" $(code_files host) | grep -Ev "^$src/host/$sub/" || true)
    [ -z "$found" ] || fail "host/$sub/ included by host/ outside it" "$found"
done
# The option table and its parsers return a status: they open no file,
# change no directory and end nothing.
found=$(grep -EHn '\b(exit|_exit|abort|chdir|fopen|open|opendir)\(' "$src/host/options.cpp" || true)
[ -z "$found" ] || fail "host/options.cpp opens, changes directory or exits" "$found"
# The frame's sampling reaches the keyboard's rates through input/setup.h,
# not the keyboard's commands, which include it.
found=$(grep -EHn '#include "input/keys.h"' "$src/input/sync.cpp" "$src/input/sync.h" || true)
[ -z "$found" ] || fail "input/sync includes input/keys.h (input_setup is in input/setup.h)" "$found"
[ $status -eq 0 ] && echo "layering: ok"
exit $status
