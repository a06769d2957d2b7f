#!/usr/bin/env python3
"""Writes the soak run's key script: flights of every aircraft in a data
directory in turn, each chosen at the chooser, flown with random keys,
stick and transmitter moves for a random number of frames, and ended with
q; then the report and the intro pass before the next choice. ESC and q
are never among the random keys, so none can reach the chooser and end
the run early; z, a and h (zoom, autozoom, the strip) are, and now and
then a short pause (p, a key held during it, p).
Usage: soak_keys.py DATA_DIR FRAMES SEED > SCRIPT"""
import glob, os, random, sys

data, frames, seed = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
rng = random.Random(seed)
# The chooser's list: every NAME.par that can be flown, sorted without case.
names = sorted((os.path.basename(p)[:-4] for p in glob.glob(os.path.join(data, "*.par"))), key=str.lower)
names = [n for n in names if len(n) <= 19 and " " not in n][:49]
if not names:
    sys.exit("soak_keys.py: no aircraft in " + data)
flight_keys = ("1 2 3 4 5 6 7 8 9 Left Right Up Down , . f s F1 F2 F3 F4 F5 F6 "
               "k j l r t c Home End PgDn Del i z a h").split()
out = []
planned = 0
flight = 0
while planned < frames:
    index = flight % len(names)
    out.append("9 " * (index // 8) + str(index % 8 + 1))   # pages on, then the number
    out.append("+30")
    length = rng.randint(600, 6000)
    left = length
    while left > 0:
        r = rng.random()
        if r < 0.02:
            # A pause, a key typed during it (it waits for the resume), the
            # resume; kept short, so the flight frames planned are flown. The
            # restart before it ends a crash's wait, which would take the
            # first p and leave the flight paused until the next.
            out.append("i +2 p +%d %s +%d p" % (rng.randint(1, 30), rng.choice(flight_keys), rng.randint(1, 30)))
        elif r < 0.55:
            out.append(rng.choice(flight_keys) + ("*%d" % rng.randint(2, 4) if rng.random() < 0.2 else ""))
        elif r < 0.8:
            out.append("joy:%s=%.3f" % (rng.choice(("ax", "ay", "bx", "by")), rng.uniform(-1, 1)))
        else:
            out.append("tx:%d=%.3f" % (rng.randint(1, 4), rng.uniform(-1, 1)))
        wait = rng.randint(1, 40)
        out.append("+%d" % wait)
        left -= wait
    # The end of the flight; the report (4 s) and the intro (about 1.7 s)
    # pass before the next choice.
    out.append("q +480")
    planned += length
    flight += 1
print(" ".join(out))
