#!/usr/bin/env bash
# What the run writes (--screenshot, --log, --record) never destroys or
# truncates a file the user had, and what it keeps is whole: each case runs
# kex and checks its status and every file it touched.
# Usage: outputs.sh KEX_BINARY SOURCE_DIR
set -euo pipefail
kex=$1
src=$2
data="$src/tests/baseline/data"
work=$(mktemp -d)
trap 'cd /; rm -rf "$work"' EXIT
cd "$work"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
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

# SIGINT mid-flight: whole log rows, a recording that replays, the old
# screenshot untouched, status 3.
echo "old picture" >kept.png
status=0
"$kex" --headless --data "$data" --keys "1 9 +1000000" --record cut.keys --log cut.csv \
    --screenshot kept.png >out.txt 2>err.txt &
pid=$!
for _ in $(seq 100); do   # until the flight has logged rows
    [ -n "$(find . -maxdepth 1 -name '.cut.csv.kex-*' -size +20k)" ] && break
    sleep 0.05
done
kill -INT $pid
wait $pid || status=$?
expect_status 3 "a run stopped by SIGINT"
[ "$(cat kept.png)" = "old picture" ] || fail "SIGINT wrote a screenshot over the old one"
[ -s cut.csv ] || fail "SIGINT left no log"
columns=$(head -n1 cut.csv | tr ',' '\n' | wc -l)
awk -F, -v n="$columns" 'NF != n { bad = 1 } END { exit bad }' cut.csv ||
    fail "the log stopped by SIGINT has a row cut short"
[ "$(tail -c1 cut.csv | od -An -c | tr -d ' ')" = '\n' ] || fail "the log does not end its last row"
[ "$(head -n1 cut.keys)" = "@0.001000000 1 9" ] || { fail "the recording stopped by SIGINT"; cat cut.keys; }
run --data "$data" --keys-file cut.keys
expect_status 0 "the recording stopped by SIGINT replayed"
no_temporaries . "SIGINT"
# SIGTERM likewise.
"$kex" --headless --data "$data" --keys "1 9 +1000000" --record term.keys >out.txt 2>err.txt &
pid=$!
sleep 0.5
kill -TERM $pid
status=0
wait $pid || status=$?
expect_status 3 "a run stopped by SIGTERM"
[ -s term.keys ] || fail "SIGTERM left no recording"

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

# An output on a file that the program reads from its data directory.
cp -r "$data" mydata
ln -s mydata/bipe.par alias.par
ln -s mydata/radio.cfg config
for target in mydata/BIPE.PAR mydata/backgnd.dat mydata/Radio.Cfg mydata/intro.RAW \
              mydata/other.dat mydata/new.par config; do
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

[ $failures = 0 ] || exit 1
echo "PASS: outputs keep old files, stay whole and replay"
