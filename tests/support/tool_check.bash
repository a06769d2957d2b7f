# Sourced by the shell tests of the content tools, after tests/shell.bash
# (for $work and fail): `refuse WHAT DESCRIPTION`, which fails the test
# unless the tool ($tool, writing $out_name) refuses the description with a
# message.
refuse() {
    printf '%s\n' "$2" >"$work/bad.txt"
    if python3 "$tool" "$work/bad.txt" "$work/$out_name" 2>"$work/err"; then
        fail "accepted $1"
    fi
    [ -s "$work/err" ] || fail "no message for $1"
}
