#!/usr/bin/env bash
# A run stopped by a signal (SIGINT, SIGTERM) in flight:
# its recording, replayed headless, logs exactly what the cut run logged,
# and it ends with the time up to which the cut run flew, not at its last key.
# Usage: record_cut.sh KEX_BINARY SOURCE_DIR
set -euo pipefail
. "$(dirname "$0")/shell.bash"
data="$src/tests/baseline/data"
pid=""
on_exit='[ -z "$pid" ] || kill "$pid" 2>/dev/null'
cd "$work"
keep_going

# SIGNAL | script (its last wait is far beyond the signal) | log rows to wait for
cases="INT  | 1 9 +100 Up joy:ax=0.2 +40 joy:ax=0 +1000000 | 400
TERM | 1 9 +100 Up +1000000                             | 400
INT  | 1 5 +100 c z +1000000                            | 200"
while IFS='|' read -r signal script rows; do
    signal=$(echo $signal)
    rows=$(echo $rows)
    name="SIG$signal after \"$(echo $script)\""
    rm -f cut.* log.fifo
    # The log goes through a FIFO, written in place row by row, so its rows
    # can be counted while the run goes on.
    mkfifo log.fifo
    : >cut.csv   # there before the count below reads it
    cat log.fifo >cut.csv &
    reader=$!
    # shellcheck disable=SC2086
    "$kex" --headless --data "$data" --keys "$script" --record cut.keys --log log.fifo \
        >out.txt 2>err.txt &
    pid=$!
    while [ "$(wc -l <cut.csv)" -le "$rows" ] && kill -0 $pid 2>/dev/null; do sleep 0.05; done
    kill -"$signal" $pid
    status=0
    wait $pid || status=$?
    pid=""
    wait $reader
    [ $status = 3 ] || { fail "$name: status $status, not 3"; cat err.txt; continue; }
    last=$(tail -n1 cut.keys)
    [[ $last =~ ^@[0-9]+\.[0-9]{9}$ ]] || fail "$name: the recording does not end with a time alone: $last"
    status=0
    "$kex" --headless --data "$data" --keys-file cut.keys --log replay.csv >out.txt 2>err.txt ||
        status=$?
    [ $status = 0 ] || { fail "$name: the replay ended with status $status"; cat err.txt; continue; }
    if ! cmp -s cut.csv replay.csv; then
        fail "$name: $(($(wc -l <cut.csv) - 1)) rows logged, $(($(wc -l <replay.csv) - 1)) replayed"
        diff cut.csv replay.csv | head -4 || true
    fi
done <<<"$cases"

[ $failures = 0 ] || exit 1
echo "PASS: recordings cut by SIGINT and SIGTERM replay the cut run's log"
