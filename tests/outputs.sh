#!/usr/bin/env bash
# What the run writes (--screenshot, --log, --record) never destroys or
# truncates a file the user had, and what it keeps is whole: each case runs
# kex and checks its status and every file it touched.
# Usage: outputs.sh KEX_BINARY SOURCE_DIR
set -euo pipefail
. "$(dirname "$0")/shell.bash"
data="$src/tests/baseline/data"
cd "$work"
keep_going
# Runs kex; $status holds its exit status, err.txt what it said.
run() {
    status=0
    "$kex" --headless "$@" >out.txt 2>err.txt || status=$?
}
expect_status() {
    [ "$status" = "$1" ] || { fail "$2: status $status, not $1"; cat err.txt; }
}
no_temporaries() {
    ! ls -a "${1:-.}" | grep -q '\.kex-' || fail "$2: a temporary file was left behind"
}

# A device is written in place and never removed, even when writing fails.
if mknod full c 1 7 2>/dev/null; then
    run --data "$data" --keys "1 +120" --screenshot "$work/full"
    expect_status 1 "a screenshot to a full device"
    [ -c full ] || fail "the device node is gone"
    rm -f full
fi
run --data "$data" --keys "1 +120" --screenshot /dev/full
expect_status 1 "a screenshot to /dev/full"
[ -c /dev/full ] || fail "/dev/full is gone"

# A regular file that cannot be written in full stays as it was.
echo "old picture" >old.png
status=0
(trap '' XFSZ; ulimit -f 1; "$kex" --headless --data "$data" --keys "1 +120" --screenshot old.png) \
    >out.txt 2>err.txt || status=$?
expect_status 1 "a screenshot beyond the file size limit"
[ "$(cat old.png)" = "old picture" ] || fail "a failed screenshot changed the old file"
no_temporaries . "a failed screenshot"

# A recording to a FIFO has a line per group and replays.
mkfifo pipe
cat pipe >piped.keys &
reader=$!
run --data "$data" --keys "1 9 +220 Down*3 +60 q Esc" --record "$work/pipe"
wait $reader
expect_status 0 "a recording to a FIFO"
[ "$(wc -l <piped.keys)" = 3 ] || { fail "the piped recording is not three lines"; cat piped.keys; }
run --data "$data" --keys-file piped.keys --screenshot replay.png
expect_status 0 "the piped recording replayed"
run --data "$data" --keys "1 9 +220 Down*3 +60 q Esc" --screenshot direct.png
cmp -s replay.png direct.png || fail "the piped recording does not replay the run"
[ -p pipe ] || fail "the FIFO is gone"

# Waits until kex ($1) has written $2 bytes or more into an output not yet in
# place (an unnamed file, or a temporary one beside its target).
wait_written() {
    for _ in $(seq 600); do
        for fd in /proc/"$1"/fd/*; do
            case "$(readlink "$fd" 2>/dev/null)" in
            "$work"/*"(deleted)" | "$work"/*.kex-*)
                [ "$(stat -L -c %s "$fd" 2>/dev/null || echo 0)" -ge "$2" ] && return 0 ;;
            esac
        done
        kill -0 "$1" 2>/dev/null || return 1
        sleep 0.05
    done
    return 1
}

# A signal mid-flight (SIGHUP is a closed terminal): whole log rows, a
# recording that replays, the old screenshot untouched, status 3, nothing
# left behind.
# (SIGHUP ignored from the start, as nohup leaves it, stays ignored: it is
# made the default here, and tried ignored below.)
for sig in INT TERM HUP; do
    echo "old picture" >kept.png
    status=0
    env --default-signal=HUP "$kex" --headless --data "$data" --keys "1 9 +1000000" --record cut.keys --log cut.csv \
        --screenshot kept.png >out.txt 2>err.txt &
    pid=$!
    wait_written $pid 20000 || fail "SIG$sig: the flight logged nothing"
    kill -$sig $pid
    wait $pid || status=$?
    expect_status 3 "a run stopped by SIG$sig"
    [ "$(cat kept.png)" = "old picture" ] || fail "SIG$sig wrote a screenshot over the old one"
    [ -s cut.csv ] || fail "SIG$sig left no log"
    columns=$(head -n1 cut.csv | tr ',' '\n' | wc -l)
    awk -F, -v n="$columns" 'NF != n { bad = 1 } END { exit bad }' cut.csv ||
        fail "the log stopped by SIG$sig has a row cut short"
    [ "$(tail -c1 cut.csv | od -An -c | tr -d ' ')" = '\n' ] || fail "SIG$sig: the log does not end its last row"
    [ "$(head -n1 cut.keys)" = "@0.001000000 1 9" ] || { fail "the recording stopped by SIG$sig"; cat cut.keys; }
    run --data "$data" --keys-file cut.keys
    expect_status 0 "the recording stopped by SIG$sig replayed"
    no_temporaries . "SIG$sig"
    rm -f cut.keys cut.csv
done
env --ignore-signal=HUP "$kex" --headless --data "$data" --keys "1 9 +20000 q Esc" --log nohup.csv \
    >out.txt 2>err.txt &
pid=$!
wait_written $pid 20000 && kill -HUP $pid
status=0
wait $pid || status=$?
expect_status 0 "SIGHUP under nohup"
head -n1 nohup.csv | grep -q '^frame,' || fail "SIGHUP under nohup: no log"
# SIGKILL cannot be handled: where the file system has unnamed files, the
# outputs being written leave nothing behind (elsewhere a temporary file).
if python3 -c 'import os; os.close(os.open(".", os.O_TMPFILE | os.O_WRONLY, 0o600))' 2>/dev/null; then
    "$kex" --headless --data "$data" --keys "1 9 +1000000" --record cut.keys --log cut.csv >out.txt 2>err.txt &
    pid=$!
    wait_written $pid 20000 || fail "SIGKILL: the flight logged nothing"
    kill -KILL $pid
    wait $pid || true
    no_temporaries . "SIGKILL"
    [ ! -e cut.csv ] && [ ! -e cut.keys ] || fail "SIGKILL left an output in place"
else
    echo "note: no unnamed files (O_TMPFILE) here, so SIGKILL is not tried"
fi

# Nothing is written before every option and the data directory are checked.
for bad in "--data /nonexistent" "--scale 9" "--keys Bogus" "--radio sim --radio-frame 62.5"; do
    echo "old keys" >r.keys
    echo "old log" >l.csv
    # shellcheck disable=SC2086
    run --record r.keys --log l.csv $bad
    expect_status 2 "$bad"
    [ "$(cat r.keys)" = "old keys" ] && [ "$(cat l.csv)" = "old log" ] || fail "$bad changed an old file"
done
no_temporaries . "refused options"

# Two outputs on one file, by name, through a link, or not there yet.
echo "old" >x
ln x hard
ln -s x soft
mkdir sub
for pair in "--log x --screenshot x" "--log x --record hard" "--screenshot soft --record x" \
            "--log new.txt --record sub/../new.txt"; do
    # shellcheck disable=SC2086
    run --data "$data" --keys "1 +30" $pair
    expect_status 2 "$pair"
    grep -q "one file cannot be written twice" err.txt || fail "$pair: no reason given"
done
[ "$(cat x)" = "old" ] && [ ! -e new.txt ] || fail "two outputs on one file wrote it"
# A link to a name not there yet names that name: two outputs on it are one
# file, and one output makes the file where the link points, keeping the link.
ln -s later.txt dangling
run --data "$data" --keys "1 +30" --log later.txt --screenshot dangling
expect_status 2 "--log later.txt --screenshot dangling"
grep -q "one file cannot be written twice" err.txt || fail "a dangling link: no reason given"
run --data "$data" --keys "1 +30" --screenshot dangling
expect_status 0 "--screenshot through a dangling link"
[ -L dangling ] && [ -f later.txt ] && [ "$(head -c 4 later.txt | tail -c 3)" = "PNG" ] ||
    fail "a screenshot through a dangling link replaced the link"

# An output on a file that the program reads from its data directory.
cp -r "$data" mydata
ln -s mydata/bipe.par alias.par
ln -s mydata/radio.cfg config
ln -s mydata/later.par later-par
for target in mydata/BIPE.PAR mydata/backgnd.dat mydata/Radio.Cfg mydata/intro.RAW \
              mydata/other.dat mydata/new.par config later-par; do
    run --data mydata --keys "1 +30" --log "$target"
    expect_status 2 "--log $target"
    grep -q "reads this file" err.txt || fail "--log $target: no reason given"
done
cmp -s mydata/bipe.par "$data/bipe.par" && cmp -s mydata/radio.cfg "$data/radio.cfg" ||
    fail "an output on a data file changed it"
run --data mydata --keys "1 +30" --log mydata/flight.csv
expect_status 0 "--log beside the data"

# Relative outputs when the current directory is gone are refused.
mkdir gone
status=0
(cd gone && rmdir ../gone && "$kex" --headless --data "$data" --keys "1 +30" --log rel.csv) \
    >out.txt 2>err.txt || status=$?
expect_status 2 "a relative --log without a current directory"
grep -q "absolute path" err.txt || fail "a relative output without a current directory: no reason"

# A log that cannot be opened stops the run before the flight: no screenshot.
run --data "$data" --keys "1 +120" --log /nonexistent/l.csv --screenshot none.png
expect_status 1 "an unopenable log"
[ ! -e none.png ] || fail "an unopenable log still wrote a screenshot"

# Files written in place keep their permissions.
echo "old" >mode.csv
chmod 640 mode.csv
run --data "$data" --keys "1 +30" --log mode.csv
expect_status 0 "a log over an old one"
[ "$(stat -c %a mode.csv)" = 640 ] || fail "the log lost the old file's permissions"
head -n1 mode.csv | grep -q '^frame,' || fail "the log over the old one is not a log"

# No output may name a file the run reads: the key script, the settings
# file, by name or through a link.
echo "1 9 +60 q Esc" >script.keys
echo "scale = 2" >my.conf
ln -s script.keys script-link
for case in "--keys-file script.keys --log script.keys" \
            "--keys-file script.keys --screenshot script-link" \
            "--config my.conf --keys 1 --record my.conf" \
            "--config my.conf --keys 1 --wav ./my.conf"; do
    # shellcheck disable=SC2086
    run --data "$data" $case
    expect_status 2 "$case"
    grep -q "read from this file" err.txt || fail "$case: no reason given"
done
[ "$(cat script.keys)" = "1 9 +60 q Esc" ] && [ "$(cat my.conf)" = "scale = 2" ] ||
    fail "an output over an input changed it"
no_temporaries . "outputs over inputs"

# /dev/null keeps nothing: two outputs on it are no file written twice.
run --data "$data" --keys "1 9 +60 q Esc" --log /dev/null --screenshot /dev/null --record /dev/null
expect_status 0 "every output on /dev/null"

# The program's own descriptors are written where they stand: standard
# output appended to keeps what it held and then holds only the output's
# lines (the screen text goes to standard error); another descriptor alike.
run --data "$data" --keys "1 9 +60 q Esc" --log flight.csv
expect_status 0 "the log to a file"
for name in /dev/stdout /proc/self/fd/1 /dev/fd/1; do
    echo "earlier line" >all.csv
    status=0
    "$kex" --headless --data "$data" --keys "1 9 +60 q Esc" --log $name >>all.csv 2>err.txt || status=$?
    expect_status 0 "--log $name"
    { echo "earlier line"; cat flight.csv; } | cmp -s - all.csv ||
        fail "--log $name >> all.csv: not the old line and the log alone"
    grep -q "Thank you for flying" err.txt || fail "--log $name: the screen text is not on standard error"
done
echo "earlier line" >fd3.keys
status=0
"$kex" --headless --data "$data" --keys "1 9 +60 q Esc" --record /dev/fd/3 3>>fd3.keys >out.txt 2>err.txt ||
    status=$?
expect_status 0 "--record /dev/fd/3"
[ "$(head -n2 fd3.keys)" = "earlier line
@0.001000000 1 9" ] || { fail "--record /dev/fd/3 3>> fd3.keys"; cat fd3.keys; }
grep -q "Thank you for flying" out.txt || fail "--record /dev/fd/3: the screen text left standard output"
run --data "$data" --keys "1 +30" --log /dev/fd/9
expect_status 2 "--log /dev/fd/9, not open"
grep -q "not open" err.txt || fail "--log /dev/fd/9: no reason given"
no_temporaries . "own descriptors"

# FIFOs. With no reader the run waits, and a signal ends the wait: status 3,
# nothing it opened kept.
echo "old keys" >r.keys
status=0
"$kex" --headless --data "$data" --keys "1 9 +60 q Esc" --record r.keys --log "$work/pipe" >out.txt 2>err.txt &
pid=$!
for _ in $(seq 600); do grep -q "waiting for a reader" err.txt && break; sleep 0.05; done
grep -q "waiting for a reader" err.txt || fail "a FIFO without a reader: no word of the wait"
kill -INT $pid
wait $pid || status=$?
expect_status 3 "a signal while waiting for a FIFO's reader"
[ "$(cat r.keys)" = "old keys" ] || fail "a run stopped before it began replaced the recording"
# A reader that stops reading: a signal still ends the run, status 3, the
# recording beside it whole.
exec 7<>pipe   # a reader that never reads
status=0
"$kex" --headless --data "$data" --keys "1 9 +1000000" --record stall.keys --log "$work/pipe" >out.txt 2>err.txt &
pid=$!
for _ in $(seq 600); do   # headless, kex sleeps only while an output waits
    [ "$(awk '{ print $3 }' /proc/$pid/stat 2>/dev/null)" = S ] && break
    sleep 0.05
done
kill -TERM $pid
wait $pid || status=$?
exec 7<&-
expect_status 3 "a signal while the FIFO's reader does not read"
[ "$(head -n1 stall.keys)" = "@0.001000000 1 9" ] || { fail "the recording beside a stalled FIFO"; cat stall.keys; }
# A reader that closes early: status 1 with a clear word, not SIGPIPE; the
# recording beside it replays.
head -c 1000 pipe >/dev/null &
run --data "$data" --keys "1 9 +220 Down*3 +60 q Esc" --record early.keys --log "$work/pipe"
expect_status 1 "a FIFO's reader that closes early"
grep -q "its reader closed it" err.txt || fail "a FIFO's reader that closes early: no reason given"
run --data "$data" --keys-file early.keys --screenshot early.png
cmp -s early.png direct.png || fail "the recording beside a closed FIFO does not replay the run"
[ -p pipe ] || fail "the FIFO is gone"
no_temporaries . "FIFOs"

[ $failures = 0 ] || exit 1
echo "PASS: outputs keep old files, stay whole and replay"
