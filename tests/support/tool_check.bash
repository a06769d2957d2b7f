# Sourced by the shell tests of the content tools: a scratch directory
# $work (removed at exit) and `refuse WHAT DESCRIPTION`, which fails the
# test unless the tool ($tool, writing $out_name) refuses the description
# with a message.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

refuse() {
    printf '%s\n' "$2" >"$work/bad.txt"
    if python3 "$tool" "$work/bad.txt" "$work/$out_name" 2>"$work/err"; then
        echo "FAIL: accepted $1"; exit 1
    fi
    [ -s "$work/err" ] || { echo "FAIL: no message for $1"; exit 1; }
}
