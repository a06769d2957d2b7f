#!/usr/bin/env python3
"""Turns a readable scenery description into backgnd.dat.

Usage: tools/make_scenery.py [DESCRIPTION [OUTPUT]]
       (defaults: tools/scenery/backgnd.txt and data/backgnd.dat;
        OUTPUT "-" writes to standard output)

The description lists features, each a line "feature NAME COLOUR" followed
by its spans, top row first, one line each:

    TOP..BOTTOM  START..END

for panorama rows TOP down to BOTTOM, each with the span of columns START up
to, not including, END. A "#" starts a comment. Consecutive spans of equal
height become one record of the file; the columns are written as small
numbers with a scale and an offset where that is exact.

The tool refuses what the file cannot show: rows outside 0..1279, columns
outside 0..2560, a span that ends before it starts, two spans on one row
(a row holds one span), colours other than 4, 8 and 12, colour 8 on
rows 0..640, where it belongs to the runway and vanishes after the first
picture, and any span on the ground rows 57..639, where the runway falls
from wherever the observer stands and is not drawn on a row with a span.
"""
import math
import re
import sys

ROWS, COLUMNS, HORIZON = 1280, 2560, 640
RUNWAY_ROWS = range(57, 640)  # every row the runway can take, from any standpoint
COLOURS = {4: "dark green", 8: "light green", 12: "white"}


class DescriptionError(Exception):
    pass


def parse(text, name):
    features = []  # (name, colour, [(top, bottom, start, end)])
    for number, raw in enumerate(text.splitlines(), 1):
        line = raw.split("#", 1)[0].strip()
        if not line:
            continue
        where = f"{name}:{number}"
        m = re.fullmatch(r"feature\s+(\S+)\s+(-?\d+)", line)
        if m:
            colour = int(m.group(2))
            if colour not in COLOURS:
                raise DescriptionError(f"{where}: colour {colour} is not one of 4, 8, 12")
            features.append((m.group(1), colour, []))
            continue
        m = re.fullmatch(r"(-?\d+)\s*\.\.\s*(-?\d+)\s+(-?\d+)\s*\.\.\s*(-?\d+)", line)
        if not m:
            raise DescriptionError(f"{where}: expected 'feature NAME COLOUR' or 'TOP..BOTTOM START..END'")
        if not features:
            raise DescriptionError(f"{where}: a span before the first feature")
        top, bottom, start, end = map(int, m.groups())
        fname, colour, spans = features[-1]
        if not (0 <= bottom <= top < ROWS):
            raise DescriptionError(f"{where}: rows {top}..{bottom} must run downwards within 0..{ROWS - 1}")
        if not (0 <= start <= end <= COLUMNS):
            raise DescriptionError(f"{where}: columns {start}..{end} must lie within 0..{COLUMNS}, start first")
        if colour == 8 and bottom <= HORIZON:
            raise DescriptionError(f"{where}: colour 8 on rows 0..{HORIZON} is the runway's and would vanish")
        if bottom <= RUNWAY_ROWS[-1] and top >= RUNWAY_ROWS[0]:
            raise DescriptionError(f"{where}: rows {RUNWAY_ROWS[0]}..{RUNWAY_ROWS[-1]} carry the runway, "
                                   "which a span there would hide")
        if spans and spans[-1][1] <= top:
            raise DescriptionError(f"{where}: spans must be listed top row first, without overlap")
        spans.append((top, bottom, start, end))
    owner = {}
    for fname, colour, spans in features:
        for top, bottom, _, _ in spans:
            for row in range(bottom, top + 1):
                if row in owner:
                    raise DescriptionError(f"row {row} is in both {owner[row]} and {fname}: a row holds one span")
                owner[row] = fname
    return features


def records(features):
    """Yields (name, line, vmult, gpix, hmult, colour, pairs)."""
    for fname, colour, spans in features:
        group = []
        for span in spans + [None]:
            if group and (span is None or span[0] != group[-1][1] - 1
                          or span[0] - span[1] != group[0][0] - group[0][1]):
                columns = [c for s in group for c in s[2:]]
                gpix = min(columns)
                hmult = 0
                for c in columns:
                    hmult = math.gcd(hmult, c - gpix)
                hmult = hmult or 1
                pairs = [((s[2] - gpix) // hmult, (s[3] - gpix) // hmult) for s in group]
                yield fname, group[0][0], group[0][0] - group[0][1] + 1, gpix, hmult, colour, pairs
                group = []
            if span is not None:
                group.append(span)


def write(features):
    out = []
    for fname, line, vmult, gpix, hmult, colour, pairs in records(features):
        last = line - len(pairs) * vmult + 1
        out.append(f"{line:<6} line: {fname}, rows {line}..{last}")
        out.append(f"{len(pairs):<6} data: span pairs")
        out.append(f"{vmult:<6} vmult: rows per pair")
        out.append(f"{gpix:<6} gpix: column offset")
        out.append(f"{hmult:<6} hmult: column scale")
        out.append(f"{colour:<6} color: {COLOURS[colour]}")
        out.extend(f"{a} {b}" for a, b in pairs)
    return "\n".join(out) + "\n"


def main(argv):
    source = argv[1] if len(argv) > 1 else "tools/scenery/backgnd.txt"
    target = argv[2] if len(argv) > 2 else "data/backgnd.dat"
    try:
        with open(source, encoding="utf-8") as f:
            text = write(parse(f.read(), source))
    except (OSError, DescriptionError) as e:
        print(f"make_scenery: {e}", file=sys.stderr)
        return 1
    if target == "-":
        sys.stdout.write(text)
        return 0
    try:
        with open(target, "w", encoding="ascii", newline="\n") as f:
            f.write(text)
    except OSError as e:
        print(f"make_scenery: {e}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
