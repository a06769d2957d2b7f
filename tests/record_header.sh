#!/usr/bin/env bash
# A recording carries the options that change the flight in its header: a
# replay flies with them whatever the settings file says, a command line
# that contradicts them is refused, and recordings at the defaults have none.
# Usage: record_header.sh KEX_BINARY SOURCE_DIR
set -euo pipefail
. "$(dirname "$0")/shell.bash"
data="$src/tests/baseline/data"
fleet="$src/data"   # with the real model's descriptions
cd "$work"
keep_going
run() {
    status=0
    "$kex" --headless --data "$data" "$@" >out.txt 2>err.txt || status=$?
}
script="1 9 +200 Left*3 +100 z +100 q Esc"

run --keys "$script" --record plain.keys
[ "$(head -c1 plain.keys)" = "@" ] || fail "a recording at the defaults has a header: $(head -n1 plain.keys)"

# From the command line and from a settings file (the command line wins).
printf 'zoom = 3\nradio = sim\nradio-frame = 25\n' >flight.conf
run --keys "$script" --config flight.conf --radio-frame 20 --autozoom --zoom 2 --record flown.keys --log flown.csv
[ $status = 0 ] || { fail "the recorded run: status $status"; cat err.txt; }
expected="# kex --radio sim --radio-frame 20 --zoom 2 --autozoom"
[ "$(head -n1 flown.keys)" = "$expected" ] || fail "the header is \"$(head -n1 flown.keys)\", not \"$expected\""

# The replay flies the same; recorded again, it is the same file.
run --keys-file flown.keys --log replay.csv --record again.keys
[ $status = 0 ] || { fail "the replay: status $status"; cat err.txt; }
cmp -s flown.csv replay.csv || fail "the replay's log differs from the recorded run's"
cmp -s flown.keys again.keys || fail "the replay's recording differs from the recording it replayed"
# Without its header it is another flight: the header is what makes it the same.
tail -n +2 flown.keys >bare.keys
run --keys-file bare.keys --log bare.csv
! cmp -s flown.csv bare.csv || fail "the flight options changed nothing in the log"

# The header overrides a settings file, also for what it leaves out.
printf 'radio = sim\nzoom = 4\nautozoom = yes\nscale = 2\n' >other.conf
run --keys "$script" --zoom 1.5 --record zoomed.keys --log zoomed.csv
run --keys-file zoomed.keys --config other.conf --log zoomed_replay.csv
[ $status = 0 ] || { fail "the replay with a settings file: status $status"; cat err.txt; }
cmp -s zoomed.csv zoomed_replay.csv || fail "a settings file changed the replay of a recording"

# The header is what the settings file applied line by line left standing:
# bad lines, a refused combination and a radio that cannot be opened are
# skipped (and named) and leave their option's text as it was; the later of
# two good lines wins; a flag set to no is not given. A replay with another
# file leaves out its lines for the flight's options, bad ones reported.
printf '%s\n' "radio = sim" "radio-frame = 20" "zoom = 2" "zoom = 99" "autozoom = yes" "autozoom = no" \
    "radio-frame = 1000" "flight = real" "radio = /nonexistent/parport" "scale = 2" "wind = 5/90" \
    "gusts = bogus" "vario = on" >lines.conf
status=0
"$kex" --headless --data "$fleet" --keys "$script" --config lines.conf --record lines.keys --log lines.csv \
    >out.txt 2>err.txt || status=$?
[ $status = 0 ] || { fail "the run with skipped lines: status $status"; cat err.txt; }
for line in 4 7 9 12; do
    grep -q "lines.conf:$line: .*; the line is skipped" err.txt || fail "lines.conf:$line is not reported as skipped"
done
expected="# kex --radio sim --radio-frame 20 --zoom 2 --flight real --wind 5/90"
[ "$(head -n1 lines.keys)" = "$expected" ] || fail "the header is \"$(head -n1 lines.keys)\", not \"$expected\""
printf '%s\n' "radio = sim" "radio-frame = 1000" "zoom = 99" "flight = classic" "autozoom = yes" "scale = 2" \
    "bogus = 1" "wind = 2" "gusts = severe" >replay.conf
status=0
"$kex" --headless --data "$fleet" --keys-file lines.keys --config replay.conf --log lines_replay.csv \
    >out.txt 2>err.txt || status=$?
[ $status = 0 ] || { fail "the replay over another settings file: status $status"; cat err.txt; }
cmp -s lines.csv lines_replay.csv || fail "the replay over another settings file flew another flight"
for line in 3 7; do
    grep -q "replay.conf:$line: .*; the line is skipped" err.txt || fail "replay.conf:$line is not reported in the replay"
done
! grep -q "replay.conf:[1245689]:" err.txt || { fail "a good line is reported in the replay"; cat err.txt; }
status=0
"$kex" --headless --data "$fleet" --keys-file lines.keys --flight classic >out.txt 2>err.txt || status=$?
[ $status = 2 ] && grep -q "flown with --flight real; the command line gives --flight classic" err.txt ||
    { fail "--flight classic over a real recording: status $status"; cat err.txt; }
tail -n +2 lines.keys >lines_bare.keys
"$kex" --headless --data "$fleet" --keys-file lines_bare.keys --radio sim --radio-frame 20 --zoom 2 \
    --wind 5/90 --log lines_classic.csv >/dev/null 2>&1
! cmp -s lines.csv lines_classic.csv || fail "--flight real changed nothing in the log"

# The command line may repeat the header, not contradict it.
while IFS='|' read -r options expect message; do
    # shellcheck disable=SC2086
    run --keys-file flown.keys $options
    if [ "$status" != "$expect" ] || { [ -n "$message" ] && ! grep -q -- "$message" err.txt; }; then
        fail "$options: status $status, not $expect with \"$message\""
        cat err.txt
    fi
done <<'EOF'
--zoom 2.0 --radio sim --autozoom --radio-frame 20.000|0|
--zoom 3|2|the recording was flown with --zoom 2; the command line gives --zoom 3
--radio-frame 25|2|flown with --radio-frame 20; the command line gives --radio-frame 25
--radio-glitch 5|2|flown without --radio-glitch; the command line gives --radio-glitch 5
--radio wav:x.wav|2|flown with --radio sim; the command line gives --radio wav:
EOF

# The air: a value that changes nothing over the header's repeats it (its
# seed is 1 already), one that changes the air contradicts it.
while IFS='|' read -r options expect message; do
    # shellcheck disable=SC2086
    run --keys-file lines.keys --data "$fleet" $options
    if [ "$status" != "$expect" ] || { [ -n "$message" ] && ! grep -q -- "$message" err.txt; }; then
        fail "$options over lines.keys: status $status, not $expect with \"$message\""
        cat err.txt
    fi
done <<'EOF'
--air-seed 1 --wind 5/90.0 --vario off --gusts none|0|
--gusts light|2|flown without --gusts; the command line gives --gusts light
--air-seed 2|2|flown without --air-seed; the command line gives --air-seed 2
--wind 5|2|flown with --wind 5/90; the command line gives --wind 5
EOF

# A header holds only the flight's options, well formed.
while IFS='|' read -r header message; do
    printf '%s\n@0.001000000 1 9 +100 q Esc\n' "$header" >bad.keys
    echo "old log" >kept.csv
    run --keys-file bad.keys --log kept.csv
    if [ $status != 2 ] || ! grep -q -- "$message" err.txt; then
        fail "header \"$header\": status $status, not 2 with \"$message\""
        cat err.txt
    fi
    [ "$(cat kept.csv)" = "old log" ] || fail "header \"$header\": the log was written"
done <<'EOF'
# kex --log x.csv|does not change the flight: --log
# kex --zoom|needs a value: --zoom
# kex --zoom 99|--zoom takes a factor
# kex --bogus|unknown option --bogus
# kex --zoom 'open|a quote left open
# kex 2|what is no option: 2
# kex --radio-frame 20|give --radio sim
EOF

[ $failures = 0 ] || exit 1
echo "PASS: recordings carry the flight's options and replay with them"
