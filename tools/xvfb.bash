# Sourced by the scripts that run kex in a window under Xvfb. Sourcing makes
# a scratch directory $work, removed at exit after kex (kexpid, if set) and
# then the X server are stopped, in that order, so kex never outlives its
# display. start_xvfb starts an X server on a free display and sets DISPLAY
# and xvfb (its pid); it returns 1 if the server does not come up. The
# screen is XVFB_SCREEN (default 1024x768x24).
#
# need_tools TOOL...: a test whose tools are missing ends here. Under CI (the
# CI variable set) that is a failure, status 1; elsewhere status 77, which
# ctest shows as skipped (SKIP_RETURN_CODE), never as passed.
need_tools() {
    local missing=()
    for tool in "$@"; do command -v "$tool" >/dev/null || missing+=("$tool"); done
    [ ${#missing[@]} = 0 ] && return 0
    if [ -n "${CI:-}" ]; then
        echo "FAIL: not installed: ${missing[*]} (tools/setup.sh installs them)"
        exit 1
    fi
    echo "SKIP: not installed: ${missing[*]}"
    exit 77
}

# window_test TOOL...: a window test's start: Xvfb and the tools it needs
# besides (a missing one skips the test, or fails it under CI), then the
# server started.
window_test() {
    need_tools Xvfb "$@"
    start_xvfb || { echo "FAIL: Xvfb did not start"; cat "$work/xvfb.log"; exit 1; }
}

xvfb=""
kexpid=""
work=$(mktemp -d)
# The user's own settings file (~/.config/kestrix/kex.conf) stays out of
# the window runs: an empty configuration home of the test's own.
export XDG_CONFIG_HOME="$work/config"

start_xvfb() {
    # Xvfb picks a free display number itself and tells it on fd 3.
    # -noreset: an X server whose last client leaves starts itself over, and
    # refuses connections meanwhile; every probe below (xwd, xdotool) is such
    # a client, so kex could meet a server in the middle of its reset.
    Xvfb -displayfd 3 -screen 0 "${XVFB_SCREEN:-1024x768x24}" -nolisten tcp -noreset 3>"$work/display" \
        2>"$work/xvfb.log" &
    xvfb=$!
    for _ in $(seq 100); do
        [ -s "$work/display" ] && break
        sleep 0.1
    done
    [ -s "$work/display" ] || return 1
    export DISPLAY=":$(head -n1 "$work/display")"
    # Up once a client can read its screen.
    command -v xwd >/dev/null || return 0
    for _ in $(seq 100); do
        xwd -root -silent >/dev/null 2>&1 && return 0
        kill -0 "$xvfb" 2>/dev/null || return 1
        sleep 0.1
    done
    return 1
}

# wait_for_exit PID SECONDS: returns 0 once PID has ended, 1 if it still
# runs after SECONDS.
wait_for_exit() {
    for _ in $(seq $(($2 * 10))); do
        kill -0 "$1" 2>/dev/null || return 0
        sleep 0.1
    done
    ! kill -0 "$1" 2>/dev/null
}

# find_window TITLE ERRFILE: waits (20 s at most) for kex's (kexpid) window
# named TITLE (a regular expression), sets window to its id and gives it the
# focus (type_key's keys go there), or the test fails, showing ERRFILE.
find_window() {
    window=""
    for _ in $(seq 200); do
        window=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n1 || true)
        if [ -n "$window" ]; then
            xdotool windowfocus --sync "$window" 2>/dev/null || xdotool windowfocus "$window"
            return 0
        fi
        kill -0 "$kexpid" 2>/dev/null || break
        sleep 0.1
    done
    echo "FAIL: no window named $1 appeared"
    cat "$2"
    exit 1
}

# type_key KEY...: types the keys through XTEST into the focused window (no
# --window: a program that closes on a key's press cannot fail its release).
type_key() { xdotool key --delay 0 "$@"; }

# log_rows LOG: the frames a telemetry log (--log) holds so far.
log_rows() { local n; n=$(wc -l <"$1"); echo $((n > 0 ? n - 1 : 0)); }
# wait_log_rows LOG N ERRFILE: until LOG holds N frames (60 s at most), or
# the test fails, showing ERRFILE.
wait_log_rows() {
    for _ in $(seq 600); do
        [ "$(log_rows "$1")" -ge "$2" ] && return 0
        kill -0 "$kexpid" 2>/dev/null || break
        sleep 0.1
    done
    echo "FAIL: the log holds $(log_rows "$1") frames, not $2"
    cat "$3"
    exit 1
}

# wait_lines FILE PATTERN N: until FILE (kex's standard error) holds N lines
# matching the grep PATTERN (90 s at most), or the test fails, showing FILE.
wait_lines() {
    for _ in $(seq 900); do
        [ "$(grep -c "$2" "$1" || true)" -ge "$3" ] && return 0
        kill -0 "$kexpid" 2>/dev/null || break
        sleep 0.1
    done
    echo "FAIL: kex did not tell \"$2\" $3 times"
    cat "$1"
    exit 1
}

# expect_exit STATUS SECONDS WHAT ERRFILE: kex (kexpid) ends within SECONDS
# with STATUS, or the test fails, saying WHAT it waited for and showing
# ERRFILE.
expect_exit() {
    if ! wait_for_exit "$kexpid" "$2"; then
        echo "FAIL: kex did not end $3 within $2 s"
        cat "$4"
        exit 1
    fi
    local status=0
    wait "$kexpid" || status=$?
    kexpid=""
    [ "$status" = "$1" ] || { echo "FAIL: kex ended $3 with status $status, not $1"; cat "$4"; exit 1; }
}

stop_x_clients() {
    if [ -n "$kexpid" ]; then
        kill "$kexpid" 2>/dev/null || true
        wait "$kexpid" 2>/dev/null || true
    fi
    if [ -n "$xvfb" ]; then kill "$xvfb" 2>/dev/null || true; fi
    # What is left ends too: a FIFO's reader whose writer never opened it
    # (kex failed to start) would block the wait below for ever.
    local left
    left=$(jobs -p)
    if [ -n "$left" ]; then kill $left 2>/dev/null || true; fi
    wait 2>/dev/null || true
}

trap 'stop_x_clients; rm -rf "$work"' EXIT
