#!/usr/bin/env python3
"""Flies a shipped task well, by key script: builds the script a few frames
at a time, replaying what it has so far headless, reading the flight's
state from the log's last row and typing the keys that steer towards the
task's next aim. The keyboard's nudges set the attitude directly (a press
is a fixed angle of bank or pitch), so a wanted bank or pitch is a number
of presses. tests/tasks/TASK-well.keys were written by it.

Usage: task_pilot.py TASK OUT.keys [KEX [DATA]]
TASK is one of spot, touch-and-go, limbo, duration, circuit, pattern. Each
replay is a whole headless run, so a task takes some minutes.
"""
import math
import subprocess
import sys

KEX, DATA = "build/normal/kex", "data"


def run(task, keys):
    p = subprocess.run([KEX, "--headless", "--data", DATA, "--task", task, "--keys", keys, "--log", "/dev/stdout"],
                       capture_output=True, text=True)
    rows = p.stdout.splitlines()
    return rows[0].split(","), rows


def state(hdr, line):
    f = {k: float(x) for k, x in zip(hdr, line.split(","))}
    return {
        "frame": int(f["frame"]), "x": f["position_x"], "y": f["position_y"], "z": f["position_z"],
        "h": (f["position_z"] + 10) * 0.15, "speed": f["speed"], "contact": int(f["contact"]),
        "bank": math.degrees(math.atan2(-f["xform_20"], f["xform_22"])),
        "pitch": math.degrees(math.asin(max(-1, min(1, f["xform_21"])))),
        "heading": math.degrees(math.atan2(f["xform_01"], f["xform_11"])),
        "up": f["xform_22"], "score": f.get("task_score", 0), "over": f.get("task_over", 0),
    }


def wrap(a):
    while a > 180:
        a -= 360
    while a < -180:
        a += 360
    return a


def presses(err, size, cap):
    n = int(round(err / size))
    return max(-cap, min(cap, n))


def fly(task, policy, start, step, frames, press=0.86, cap=6):
    """The script: start, then every step frames the policy's throttle, bank
    and pitch (as presses) and raw keys, until frames or the policy's None."""
    keys = start
    hdr, rows = run(task, keys)
    while True:
        s = state(hdr, rows[-1])
        if s["frame"] >= frames or s["over"]:
            break
        act = policy(s)
        if act is None:
            break
        thr, bank, pitch, raw = act
        parts = []
        if thr is not None:
            parts.append(str(thr))
        if bank is not None:
            n = presses(bank - s["bank"], press, cap)
            if n > 0:
                parts.append("Right*%d" % n if n > 1 else "Right")
            if n < 0:
                parts.append("Left*%d" % -n if n < -1 else "Left")
        if pitch is not None:
            n = presses(pitch - s["pitch"], press, cap)
            if n > 0:
                parts.append("Down*%d" % n if n > 1 else "Down")
            if n < 0:
                parts.append("Up*%d" % -n if n < -1 else "Up")
        if raw:
            parts.append(raw)
        parts.append("+%d" % step)
        keys = keys + " " + " ".join(parts)
        hdr, rows = run(task, keys)
    return keys


def hold(s, hd, ht, thr, kp=3, base=0, pmin=-6, pmax=8, bmax=25):
    """A heading and a height: bank by the heading's error, pitch by the height's."""
    bank = max(-bmax, min(bmax, wrap(hd - s["heading"])))
    pitch = max(pmin, min(pmax, base + (ht - s["h"]) * kp))
    return (thr, bank, pitch, None)


def steer(s, tx, ty):
    return math.degrees(math.atan2(tx - s["x"], ty - s["y"]))


# ---------------------------------------------------------------- the tasks
# Places in world units (0.15 m), heights in metres.

def spot():
    """Out along the runway's axis, a turn to the right, back over the
    spot's line gliding at 4 degrees down; the roll-out ends at the spot."""
    R = 955   # where the turn back begins: sets where the roll-out ends
    ph = {"p": 0}

    def policy(s):
        p = ph["p"]
        if p == 0:
            if s["speed"] > 0.62:
                ph["p"] = 1
            return (9, 0, 0, None)
        if p == 1:
            if s["y"] > R:
                ph["p"] = 2
            return (9 if s["h"] < 8 else 5, 0, max(-5, min(8, (8 - s["h"]) * 2)), None)
        if p == 2:
            if abs(wrap(180 - s["heading"])) < 8 and s["heading"] > 90 or s["heading"] < -170:
                ph["p"] = 3
            return (5, 30, max(-5, min(5, (8 - s["h"]) * 2)), None)
        hd = 180 + max(-30, min(30, s["x"] * 0.5))
        bank = max(-20, min(20, wrap(hd - s["heading"])))
        if s["contact"] == 1 or s["h"] < 0.05:
            return (1, 0, None, None)
        return (1, bank, -4, None)
    return fly("spot", policy, "9 +110", step=10, frames=5200) + " 1 +16000"


def touch_and_go():
    """A racetrack: take off, round to the right, down the circle's line at
    its x on a slope, planted on the ground before the circle, full
    throttle and up again."""
    SLOPE, TX, TY, FD = 0.12, 40, -150, 30   # the slope, the circle's x, where the slope meets 0.3 m, the plant
    ph = {"p": "run"}

    def policy(s):
        p = ph["p"]
        if p == "run":
            if s["speed"] > 0.62:
                ph["p"] = "G"
            return (9, 0, 0, None)
        if p == "G":
            if s["y"] > 200:
                ph["p"] = "B"
            return hold(s, 0, 4, 9)
        if p in ("B", "D"):
            if p == "B" and 150 < abs(s["heading"]):
                ph["p"] = "C"
            if p == "D" and abs(s["heading"]) < 40:
                ph["p"] = "A"
            return (7, 28, max(-6, min(8, (4 - s["h"]) * 3)), None)
        if p == "C":
            if s["y"] < -150:
                ph["p"] = "D"
            return hold(s, 180, 4, 6)
        if p == "A":
            if s["contact"] == 1 or s["h"] < 0.003:
                ph["p"] = "T"
                return (9, 0, 4, None)
            hd = max(-30, min(30, -0.6 * (s["x"] - TX)))
            ht = min(4, max(0, (TY - s["y"]) * 0.15 * SLOPE))
            if s["y"] > 50 - FD:
                return (1, 0, -5, None)
            return hold(s, hd, max(ht, 0.3), 3, base=-2, pmin=-8, pmax=4)
        if s["h"] > 0.3:
            ph["p"] = "G"
        return (9, 0, 4, None)
    return fly("touch-and-go", policy, "9 +110", step=6, frames=7300)


def limbo():
    """A racetrack: under the ribbon at 1.2 m into the wind, round to the
    right at 4 m, back beside the gate, round again."""
    ph = {"p": "run"}

    def policy(s):
        p = ph["p"]
        if p == "run":
            if s["speed"] > 0.7 or s["h"] > 0.02:
                ph["p"] = "A"
            return (9, 0, 0, None)
        if p == "A":
            if s["y"] > 190:
                ph["p"] = "B"
            return hold(s, max(-30, min(30, -0.6 * s["x"])), 1.2, 7, kp=8)
        if p == "B":
            if 150 < abs(s["heading"]):
                ph["p"] = "C"
            return (8, 32, max(-6, min(8, (4 - s["h"]) * 3)), None)
        if p == "C":
            if s["y"] < -10:
                ph["p"] = "D"
            return hold(s, 180, 4, 7)
        if abs(s["heading"]) < 40:
            ph["p"] = "A"
        return (8, 32, max(-6, min(8, (4 - s["h"]) * 3)), None)
    return fly("limbo", policy, "9 +110", step=8, frames=7300)


def duration():
    """A climb under power circling to the left to the ceiling, then the
    glide circling, pitched down when the height left would outlast the
    target, and a landing."""
    PG = -2
    st = {"p": "run", "t0": None}

    def policy(s):
        p = st["p"]
        if p == "run":
            if s["speed"] > 0.35:
                st["p"] = "climb"
            return (9, 0, 0, None)
        if p == "climb":
            if s["h"] >= 30.3:
                st["p"] = "glide"
                st["t0"] = s["frame"]
                return (1, None, PG, None)
            far = math.hypot(s["x"], s["y"] - 150) > 60
            return (9, -12 if far or s["h"] > 3 else 0, 4, None)
        if p == "glide":
            left = 120 - (s["frame"] - st["t0"]) / 60
            if s["h"] < 4 or left < 8:
                st["p"] = "final"
            need = s["h"] / max(left, 1)   # the sink wanted, m/s
            return (1, -18, max(-12, PG - max(0, (need - 0.25)) * 20), None)
        if s["contact"] == 1:
            return None
        return (1, max(-20, min(20, wrap(steer(s, 0, 50) - s["heading"]))), -3, None)
    return fly("duration", policy, "9 +110", step=10, frames=20000) + " 1 +12000"


def circuit():
    """Round to the west of the pilot, then along each leg's line at 12 m,
    turning a little before each marker; out beyond the first, round to the
    right and down onto the runway."""
    LSW, AIM = 90, 170   # where a turn begins before its marker; the final's aim
    P = [(200, 133), (200, 533), (-200, 533), (-200, 133)]
    st = {"p": "run", "leg": 0}

    def line(s, a, b):
        lx, ly = b[0] - a[0], b[1] - a[1]
        L = math.hypot(lx, ly)
        ux, uy = lx / L, ly / L
        rx, ry = s["x"] - a[0], s["y"] - a[1]
        cross = rx * uy - ry * ux   # right of the line
        return math.degrees(math.atan2(ux, uy)) - max(-40, min(40, cross * 0.8)), L - (rx * ux + ry * uy)

    def policy(s):
        p = st["p"]
        if p == "run":
            if s["speed"] > 0.62:
                st["p"] = "climb"
            return (9, 0, 0, None)
        if p == "climb":
            if s["x"] < -100 and s["h"] > 8:
                st["p"] = "fly"
            return hold(s, 0 if s["h"] < 3 else steer(s, -250, 133), 12, 9, bmax=30)
        if p == "fly":
            a, b = P[(st["leg"] + 3) % 4], P[st["leg"] % 4]
            hd, togo = line(s, a, b)
            if togo < LSW and math.hypot(s["x"] - b[0], s["y"] - b[1]) < LSW * 1.5:
                st["leg"] += 1
            if st["leg"] == 5:
                st["p"] = "out"
            return hold(s, hd, 12, 7, kp=4, bmax=40)
        if p == "out":
            if s["x"] > 650:
                st["p"] = "turn"
            return hold(s, line(s, P[3], P[0])[0], 5, 5, bmax=30)
        if p == "turn":
            if abs(wrap(-90 - s["heading"])) < 20:
                st["p"] = "final"
            return (4, 30, max(-6, min(8, (5 - s["h"]) * 3)), None)
        if s["contact"] == 1:
            return None
        hd = -90 + max(-30, min(30, (50 - s["y"]) * 0.6))
        ht = min(5, max(0, (s["x"] - AIM) * 0.15 * 0.08))
        return hold(s, hd, ht, 1, base=-2, pmin=-8, pmax=3, bmax=30)
    return fly("circuit", policy, "9 +110", step=8, frames=12000) + " 1 +12000"


def pattern():
    """A climb, then each figure typed key by key between closed-loop level
    flights: a loop, a roll, half a roll into an inverted pass held by the
    pilot, half a roll out, a stall turn (up, over on the rudder, down, out)."""
    def rep(n, tok):
        return " ".join([tok] * n)
    half = rep(17, "Right*6 +1") + " Right*3"
    stall = rep(13, "Down*4 +1") + " +6 " + rep(25, ".*4 +1") + " +6 " + rep(13, "Down*4 +1")
    seq = ["climb", "lvl", rep(105, "Down*2 +1"), "lvl", rep(35, "Right*6 +1"), "lvl", half, "inv", half, "lvl",
           stall, "lvl", "end"]
    st = {"i": 0, "t": 0}

    def policy(s):
        ph = seq[st["i"]]
        st["t"] += 1

        def nxt():
            st["i"] += 1
            st["t"] = 0
        if ph == "climb":
            if s["h"] > 27:
                nxt()
            if s["speed"] < 0.9 and s["h"] < 0.05:
                return (9, 0, 0, None)
            return (9, 0, 14, None)
        if ph == "lvl":
            if st["t"] > 14 and abs(s["pitch"]) < 2 and abs(s["bank"]) < 2 and s["h"] > 24:
                nxt()
            if s["up"] < 0:
                return (None, None, None, None)
            return (7, 0, max(-10, min(10, (30 - s["h"]) * 1.0)), None)
        if ph == "inv":   # upside down, Down lowers the nose
            if st["t"] > 22:
                nxt()
            n = presses(-(2 - s["pitch"]), 1.72, 4)
            k = "Down*%d" % n if n > 0 else ("Up*%d" % -n if n < 0 else "")
            b = presses(wrap(180 - s["bank"]), 1.72, 4)
            k += " Right*%d" % b if b > 0 else (" Left*%d" % -b if b < 0 else "")
            return (None, None, None, k)
        if ph == "end":
            return None
        nxt()
        return (None, None, None, ph)
    return fly("pattern", policy, "9 +110", step=8, frames=7000, press=1.72) + " +60 q"


TASKS = {"spot": spot, "touch-and-go": touch_and_go, "limbo": limbo, "duration": duration, "circuit": circuit,
         "pattern": pattern}

if __name__ == "__main__":
    if len(sys.argv) < 3 or sys.argv[1] not in TASKS:
        sys.exit(__doc__)
    if len(sys.argv) > 3:
        KEX = sys.argv[3]
    if len(sys.argv) > 4:
        DATA = sys.argv[4]
    keys = TASKS[sys.argv[1]]()
    with open(sys.argv[2], "w") as f:
        f.write(keys + "\n")
