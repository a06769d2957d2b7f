# Sourced by the scripts that run kex in a window under Xvfb.
# start_xvfb WORKDIR: starts an X server on a free display, sets DISPLAY and
# xvfb (its pid); returns 1 if it does not come up. stop_x_clients kills
# kexpid (if set) and then the server, in that order, so kex never outlives
# its display.
xvfb=""
kexpid=""

start_xvfb() {
    local work=$1
    # Xvfb picks a free display number itself and tells it on fd 3.
    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
    xvfb=$!
    for _ in $(seq 100); do
        [ -s "$work/display" ] && break
        sleep 0.1
    done
    [ -s "$work/display" ] || return 1
    export DISPLAY=":$(head -n1 "$work/display")"
}

stop_x_clients() {
    if [ -n "$kexpid" ]; then
        kill "$kexpid" 2>/dev/null || true
        wait "$kexpid" 2>/dev/null || true
    fi
    if [ -n "$xvfb" ]; then kill "$xvfb" 2>/dev/null || true; fi
    wait 2>/dev/null || true
}
