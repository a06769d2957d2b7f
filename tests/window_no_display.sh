#!/usr/bin/env bash
# Without a display someone can see, the window and the stick monitor each
# end at once with status 1 and say so: with no DISPLAY, and with one that
# names a display nobody serves (SDL would otherwise open its window off
# screen and wait there for keys).
# Usage: window_no_display.sh KEX_BINARY SOURCE_DIR
set -euo pipefail
. "$(dirname "$0")/shell.bash"
keep_going

# A display number no X server here listens on.
unserved=99
while [ -e "/tmp/.X11-unix/X$unserved" ] || [ -e "/tmp/.X$unserved-lock" ]; do unserved=$((unserved + 1)); done

# expect NAME MESSAGE DISPLAY ARGS...: status 1 within 60 s, MESSAGE said.
expect() {
    local name=$1 message=$2 display=$3
    shift 3
    local status=0 set_display=(-u DISPLAY)
    [ -z "$display" ] || set_display=("DISPLAY=$display")
    env -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER "${set_display[@]}" \
        timeout 60 "$kex" --no-config --data "$src/data" "$@" >"$work/out" 2>"$work/err" || status=$?
    [ $status = 1 ] || fail "$name: status $status, not 1 (124: it waited)"
    grep -qF "$message" "$work/err" || { fail "$name: it did not say \"$message\""; cat "$work/err"; }
}
for display in "" ":$unserved"; do
    where=${display:-no DISPLAY}
    expect "the window, $where" "kex: no display found. To run without a window, use --headless" \
        "$display" --keys "1 9 +220 q Esc"
    expect "the stick monitor, $where" \
        "kex: no display found for the stick monitor; kex --sticks --headless prints it" "$display" --sticks
done
[ $failures = 0 ] || exit 1
echo "PASS: without a display the window and the stick monitor end with status 1"
