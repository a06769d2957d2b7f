# Sourced by the shell tests, after `set -euo pipefail`, with the test's
# own arguments (KEX_BINARY SOURCE_DIR) still in $1 and $2. It sets kex and
# src to them as absolute paths (a test may cd), and work to a scratch
# directory that is removed at exit, after the commands in on_exit (a test's
# own clean-up: a child to stop, a directory made read-only) have run;
# background jobs still running then are stopped.
#
# fail WHAT tells "FAIL: WHAT" and ends the test with status 1. After
# keep_going it only counts the failure in $failures, and the test goes on;
# it ends with `[ $failures = 0 ] || exit 1` itself.
kex=$(realpath "$1")
src=$(realpath "$2")
work=$(mktemp -d)
on_exit=""
# Jobs still running at the end end with the test: a FIFO's reader whose
# writer never opened it would otherwise outlive it.
trap 'eval "$on_exit" || true; left=$(jobs -p); [ -z "$left" ] || kill $left 2>/dev/null || true; cd /; rm -rf "$work"' EXIT

fail() { echo "FAIL: $*"; exit 1; }

failures=0
keep_going() {
    fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
}
