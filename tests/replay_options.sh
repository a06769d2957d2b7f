#!/usr/bin/env bash
# What slow motion and the replay refuse (status 2, with the reason), and
# that headless runs take --slow and --replay and fly as without them.
# Usage: replay_options.sh KEX_BINARY SOURCE_DIR
set -euo pipefail
. "$(dirname "$0")/shell.bash"
data="$src/tests/baseline/data"
"$kex" --headless --data "$data" --keys "1 9 +200 q Esc" --record "$work/flight.keys" --log "$work/plain.csv" >/dev/null
keep_going
# expected status | reason in the message | options
while IFS='|' read -r status reason options; do
    status=$(echo $status)
    got=0
    # shellcheck disable=SC2086
    eval "\"$kex\" --headless --no-config --data \"$data\" $options" >/dev/null 2>"$work/err" || got=$?
    if [ "$got" != "$status" ] || ! grep -q -- "$(echo $reason)" "$work/err"; then
        fail "$options: status $got, not $status with \"$(echo $reason)\""; cat "$work/err"
    fi
done <<CASES
2 | cannot slow a radio that runs in real time | --slow 1/2 --radio /dev/parport0 --keys q
2 | cannot slow a radio that runs in real time | --slow 1/4 --radio audio --keys q
2 | --slow takes 1/4, 1/2 or 1 | --slow 3 --keys q
2 | cannot replay a radio that runs in real time | --replay $work/flight.keys --radio /dev/parport0
2 | it writes none | --replay $work/flight.keys --record $work/again.keys
2 | give no --keys | --replay $work/flight.keys --keys q
2 | no --no-vsync | --replay $work/flight.keys --no-vsync
CASES
# Links: one made here replays the same; hostile ones are refused with a
# clear message.
link=$(cd "$data" && "$kex" --link "$work/flight.keys" https://example.org/kex/index.html)
"$kex" --headless --data "$data" --replay "$link" --log "$work/link.csv" >/dev/null
cmp -s "$work/plain.csv" "$work/link.csv" || fail "the link's replay differs"
payload=${link#*#replay=}
payload=${payload%%&*}
long=$(python3 -c 'print("A" * 70000)')
bad_script=$(python3 -c 'import zlib,base64;c=zlib.compressobj(9,zlib.DEFLATED,-15);print(base64.urlsafe_b64encode(c.compress(b"1 9 +x")+c.flush()).decode().rstrip("="))')
while IFS='|' read -r reason url; do
    got=0
    "$kex" --headless --no-config --data "$data" --replay "$(eval echo "$url")" >/dev/null 2>"$work/err" || got=$?
    if [ "$got" != 2 ] || ! grep -q -- "$(echo $reason)" "$work/err"; then
        fail "a link ($reason): status $got"; cat "$work/err"
    fi
done <<'CASES'
the link is truncated                    |index.html#replay=${payload:0:20}
is not base64url                         |index.html#replay=${payload:0:10}*${payload:10}
longer than 65536 characters             |index.html#replay=$long
bad token in the key script              |index.html#replay=$bad_script
holds no recording                       |index.html#replay
flown on other data                      |${link%%&data=*}\&data=0123456789abcdef
CASES
printf 'x' >"$work/big.keys"; python3 -c 'import sys; sys.stdout.write("".join("@%d.5 Left\n" % t for t in range(60000)))' >"$work/big.keys"
got=0
(cd "$data" && "$kex" --link "$work/big.keys") >/dev/null 2>"$work/err" || got=$?
[ "$got" = 1 ] && grep -q 'more than the 65536' "$work/err" || { fail "a long recording's link: status $got"; cat "$work/err"; }

# Headless, slow motion changes nothing and --replay is the recording's script.
"$kex" --headless --data "$data" --slow 1/4 --replay "$work/flight.keys" --log "$work/slow.csv" >/dev/null
cmp -s "$work/plain.csv" "$work/slow.csv" || fail "--slow or --replay changed a headless run"
[ $failures = 0 ] || exit 1
echo "PASS: slow motion and the replay refuse what they cannot do"
