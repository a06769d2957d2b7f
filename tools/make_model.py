#!/usr/bin/env python3
"""Builds an aircraft's files from its readable description: the model (.dat)
and, where the description holds them, its flight parameters (.par) and its
physical description for the real flight model (.fdm).

Usage: make_model.py                      every tools/models/NAME.txt into
                                          data/NAME.dat, .par and .fdm
       make_model.py DESCRIPTION OUTPUT.dat   one model; its .par and .fdm
                                          beside OUTPUT.dat when described

The description is a text file, one statement per line; '#' starts a
comment. Numbers may be written as expressions over constants, with
+ - * / ( ), sqrt, sin, cos, radians and pi.

  title TEXT                 first comment of the file
  let NAME EXPR              a constant for later expressions
  point NAME X Y Z           a point on the centre line (or anywhere)
  point+ NAME X Y Z          a point and its mirror image: NAME.r at (X, Y, Z)
                             and NAME.l at (-X, Y, Z)
  poly COLOUR LABEL: P P ... a polygon over the named points, in order around it
  poly+ COLOUR LABEL: P P .. a polygon and its mirror image; a mirrored point
                             is named without .r/.l and takes the side's own
  shadow LABEL: P P ...      a shadow polygon (colour 1), at most 30 points

The flight files (a description holds all of them or none):

  par VALUE NAME: NOTE       one line of the .par file, as written; 21 of them,
                             their names in the loader's order
  kind TEXT                  what the aircraft is, the .fdm's first comment
  fdm KEY NUMBERS  NOTE      one value line of the .fdm, as written (wheel and
                             point lines too): every key once, a wheel at least
  part PART: PREFIX | ...    which polygons are the wing, the tailplane and the
                             fin (PART), by the start of their labels

The builder checks the .fdm against the drawing: the span and the wing area
against the wing's polygons, the tail and fin sizes against theirs, the
surfaces' centres within them, the wingtips at the wing's tips, the wheels on
the ground around the centre of gravity, and the inertias against the mass
and the aircraft's size (no radius of gyration beyond its half-size, each
inertia at most the sum of the other two).

Colours: 0 see-through, 2 and 3 the aircraft's two colours, 1 the shadow
(only through 'shadow'). Body axes: x to the right wing, y to the nose, z up,
in world units; z = 0 is the ground when the aircraft stands on it.

The output lists the points in hundredths with the scale 0.01, and each
polygon with its colour and vertex count on lines of their own, labelled by
comments. The builder refuses a model beyond the loader's limits (200 points,
200 polygons, 30 points per shadow), a point used by no polygon, and a
polygon whose points do not lie in one plane.
"""

import ast
import glob
import math
import os
import sys

MAX_POINTS = 200
MAX_POLYS = 200
SHADOW_MAX = 30
SCALE = 0.01

FUNCTIONS = {"sqrt": math.sqrt, "sin": math.sin, "cos": math.cos, "radians": math.radians}


class ModelError(Exception):
    pass


def evaluate(text, constants):
    """Evaluates a number expression over the constants."""
    def walk(node):
        if isinstance(node, ast.Expression):
            return walk(node.body)
        if isinstance(node, ast.Constant) and isinstance(node.value, (int, float)):
            return float(node.value)
        if isinstance(node, ast.Name):
            if node.id == "pi":
                return math.pi
            if node.id in constants:
                return constants[node.id]
            raise ModelError("unknown name %r" % node.id)
        if isinstance(node, ast.UnaryOp) and isinstance(node.op, (ast.UAdd, ast.USub)):
            v = walk(node.operand)
            return -v if isinstance(node.op, ast.USub) else v
        if isinstance(node, ast.BinOp) and isinstance(node.op, (ast.Add, ast.Sub, ast.Mult, ast.Div)):
            a, b = walk(node.left), walk(node.right)
            if isinstance(node.op, ast.Add):
                return a + b
            if isinstance(node.op, ast.Sub):
                return a - b
            if isinstance(node.op, ast.Mult):
                return a * b
            return a / b
        if (isinstance(node, ast.Call) and isinstance(node.func, ast.Name)
                and node.func.id in FUNCTIONS and len(node.args) == 1 and not node.keywords):
            return FUNCTIONS[node.func.id](walk(node.args[0]))
        raise ModelError("not a number expression: %r" % text)
    try:
        tree = ast.parse(text, mode="eval")
    except SyntaxError:
        raise ModelError("not a number expression: %r" % text)
    return walk(tree)


# The .fdm's values: name, count of numbers, their range (as the reader takes them).
FDM_KEYS = [
    ("mass", 1, 0.01, 1000), ("cg", 3, -100, 100), ("inertia", 3, 1e-6, 1e4),
    ("wing_area", 1, 1e-3, 100), ("span", 1, 0.01, 50), ("chord", 1, 0.005, 20),
    ("wing_at", 2, -100, 100), ("dihedral", 1, -30, 30), ("lift_slope", 1, 0.1, 10),
    ("alpha0", 1, -20, 20), ("cl_max", 1, 0.1, 3), ("cl_min", 1, -3, -0.05),
    ("stall_drop", 1, 0, 50), ("cd0", 1, 0.001, 2), ("induced_k", 1, 0, 2), ("cm0", 1, -1, 1),
    ("tail_area", 1, 0, 100), ("tail_at", 2, -100, 100), ("tail_slope", 1, 0, 10),
    ("tail_incidence", 1, -20, 20), ("downwash", 1, 0, 1), ("fin_area", 1, 0, 100),
    ("fin_at", 2, -100, 100), ("fin_slope", 1, 0, 10), ("aileron", 2, 0, 90),
    ("elevator", 2, 0, 90), ("rudder", 2, 0, 90), ("thrust_static", 1, 0, 1e4),
    ("thrust_zero", 1, 0.1, 500), ("wheel_stiffness", 1, 1, 1e7), ("wheel_damping", 1, 0, 1e6),
    ("roll_friction", 2, 0, 2), ("side_friction", 1, 0, 5), ("landing_sink", 1, 0.01, 50),
    ("landing_tilt", 1, 0, 90),
]
FDM_MAX_WHEELS = 8
FDM_MAX_POINTS = 8
PAR_LINES = 21
PAR_COLOURS = 18           # the line of the two colours, hexadecimal
PARTS = ("wing", "tailplane", "fin")
UNIT = 0.15                # metres a unit
FDM_HEAD = ("# %s: %s Flown by --flight real.\n"
            "# Positions in model units (the .dat's axes: x right wing, y nose, z up,\n"
            "# z = 0 under the wheels; one unit is 0.15 m); everything else SI and degrees.\n")


class Model:
    def __init__(self):
        self.title = ""
        self.kind = ""
        self.par = []             # the .par's lines
        self.fdm = []             # (description line, the .fdm's line)
        self.parts = {}           # part -> label prefixes
        self.constants = {}
        self.points = []          # (name, x, y, z)
        self.index = {}           # name -> position in points
        self.polys = []           # (colour, label, [point names])

    def add_point(self, name, x, y, z):
        if name in self.index:
            raise ModelError("point %s defined twice" % name)
        self.index[name] = len(self.points)
        self.points.append((name, x, y, z))

    def side_name(self, name, side):
        if name in self.index:
            return name
        sided = name + "." + side
        if sided in self.index:
            return sided
        raise ModelError("unknown point %s" % name)

    def add_poly(self, colour, label, names):
        for n in names:
            if n not in self.index:
                raise ModelError("unknown point %s in %s" % (n, label))
        self.polys.append((colour, label, names))


def parse_poly(rest):
    if ":" not in rest:
        raise ModelError("a polygon needs 'LABEL: points'")
    label, names = rest.split(":", 1)
    names = names.split()
    if not names:
        raise ModelError("polygon %s has no points" % label.strip())
    return label.strip(), names


def read_description(path):
    model = Model()
    with open(path) as f:
        for number, raw in enumerate(f, 1):
            line = raw.split("#", 1)[0].strip()
            if not line:
                continue
            try:
                word, _, rest = line.partition(" ")
                rest = rest.strip()
                if word == "title":
                    model.title = rest
                elif word == "let":
                    name, expr = rest.split(None, 1)
                    model.constants[name] = evaluate(expr, model.constants)
                elif word in ("point", "point+"):
                    parts = rest.split()
                    if len(parts) != 4:
                        raise ModelError("a point needs a name and three coordinates")
                    x, y, z = (evaluate(p, model.constants) for p in parts[1:])
                    if word == "point":
                        model.add_point(parts[0], x, y, z)
                    else:
                        model.add_point(parts[0] + ".r", x, y, z)
                        model.add_point(parts[0] + ".l", -x, y, z)
                elif word in ("poly", "poly+"):
                    colour_text, _, rest = rest.partition(" ")
                    colour = int(colour_text)
                    if colour == 1 or colour < 0:
                        raise ModelError("colour %d: use 0, 2, 3 (shadows with 'shadow')" % colour)
                    label, names = parse_poly(rest)
                    if word == "poly":
                        model.add_poly(colour, label, names)
                    else:
                        model.add_poly(colour, label + " right", [model.side_name(n, "r") for n in names])
                        left = [model.side_name(n, "l") for n in names]
                        model.add_poly(colour, label + " left", left[::-1])
                elif word == "shadow":
                    label, names = parse_poly(rest)
                    if len(names) > SHADOW_MAX:
                        raise ModelError("shadow %s has more than %d points" % (label, SHADOW_MAX))
                    model.add_poly(1, "shadow: " + label, names)
                elif word == "par":
                    model.par.append(rest)
                elif word == "kind":
                    model.kind = rest
                elif word == "fdm":
                    model.fdm.append((number, rest))
                elif word == "part":
                    part, _, prefixes = rest.partition(":")
                    part = part.strip()
                    if part not in PARTS:
                        raise ModelError("part %r: use %s" % (part, ", ".join(PARTS)))
                    if part in model.parts:
                        raise ModelError("part %s given twice" % part)
                    model.parts[part] = [t.strip() for t in prefixes.split("|") if t.strip()]
                    if not model.parts[part]:
                        raise ModelError("part %s names no polygons" % part)
                else:
                    raise ModelError("unknown statement %r" % word)
            except (ModelError, ValueError) as e:
                raise ModelError("%s:%d: %s" % (path, number, e))
    return model


def check(model):
    if len(model.points) > MAX_POINTS:
        raise ModelError("%d points, at most %d" % (len(model.points), MAX_POINTS))
    if len(model.polys) > MAX_POLYS:
        raise ModelError("%d polygons, at most %d" % (len(model.polys), MAX_POLYS))
    used = set()
    for colour, label, names in model.polys:
        used.update(names)
        if colour != 1:
            check_flat(model, label, names)
    unused = [p[0] for p in model.points if p[0] not in used]
    if unused:
        raise ModelError("points used by no polygon: " + " ".join(unused))


def check_flat(model, label, names):
    pts = [model.points[model.index[n]][1:] for n in names]
    if len(pts) < 4:
        return
    # Normal from the polygon's widest cross product, then every point's
    # distance from the plane through the first.
    best, normal = 0.0, None
    for i in range(len(pts)):
        for j in range(i + 1, len(pts)):
            a = [pts[i][k] - pts[0][k] for k in range(3)]
            b = [pts[j][k] - pts[0][k] for k in range(3)]
            c = (a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0])
            size = math.sqrt(sum(v * v for v in c))
            if size > best:
                best, normal = size, [v / size for v in c]
    if normal is None:
        return
    for p in pts:
        off = sum((p[k] - pts[0][k]) * normal[k] for k in range(3))
        if abs(off) > 0.01:
            raise ModelError("polygon %s is not flat (a point lies %.3f off its plane)" % (label, off))


def has_flight(model):
    return bool(model.par or model.fdm or model.kind or model.parts)


def read_par(model):
    """Checks the .par lines: 21, each starting with its value."""
    if len(model.par) != PAR_LINES:
        raise ModelError("%d par lines, the .par file holds %d" % (len(model.par), PAR_LINES))
    for n, line in enumerate(model.par, 1):
        words = line.split()
        try:
            if n == PAR_COLOURS:
                colours = [int(w, 16) for w in words[:2]]
                if len(colours) != 2 or not all(0 <= c <= 255 for c in colours):
                    raise ValueError
            else:
                float(words[0])
        except (ValueError, IndexError):
            raise ModelError("par line %d (%s) does not start with %s" % (
                n, line, "two colours (hexadecimal, 0..ff)" if n == PAR_COLOURS else "a number"))


def read_fdm_lines(model):
    """The .fdm's values by key, its wheels and hard points; refuses what the
    simulator's reader would."""
    table = {k[0]: k[1:] for k in FDM_KEYS}
    values, wheels, points = {}, [], []
    for number, line in model.fdm:
        where = "line %d: " % number
        words = line.split()
        key = words[0]
        if key in ("wheel", "point"):
            name = "" if key == "wheel" else (words[1] if len(words) > 1 else "")
            first = 1 if key == "wheel" else 2
            need = 4 if key == "wheel" else 3
            try:
                v = [float(w) for w in words[first:first + need]]
            except ValueError:
                v = []
            if len(v) != need or any(abs(x) > 100 for x in v[:3]) or (key == "wheel" and abs(v[3]) > 90):
                raise ModelError(where + "%s needs %sx y z (units, -100..100)%s" % (
                    key, "a name and " if key == "point" else "", " and a steering angle" if key == "wheel" else ""))
            (wheels if key == "wheel" else points).append((name, v))
            continue
        if key not in table:
            raise ModelError(where + "%s is no value of a flight description" % key)
        if key in values:
            raise ModelError(where + "%s is given twice" % key)
        count, low, high = table[key]
        try:
            v = [float(w) for w in words[1:1 + count]]
        except ValueError:
            v = []
        if len(v) != count or not all(low <= x <= high for x in v):
            raise ModelError(where + "%s takes %d number%s from %g to %g" % (
                key, count, "s" if count > 1 else "", low, high))
        values[key] = v
    missing = [k[0] for k in FDM_KEYS if k[0] not in values]
    if missing:
        raise ModelError("fdm: missing " + " ".join(missing))
    if not wheels:
        raise ModelError("fdm: no wheel: the aircraft would have nothing to stand on")
    if len(wheels) > FDM_MAX_WHEELS or len(points) > FDM_MAX_POINTS:
        raise ModelError("fdm: at most %d wheels and %d hard points" % (FDM_MAX_WHEELS, FDM_MAX_POINTS))
    return values, wheels, points


def part_polys(model, part):
    prefixes = model.parts.get(part)
    if prefixes is None:
        raise ModelError("no 'part %s': say which polygons are the %s" % (part, part))
    polys = [names for colour, label, names in model.polys
             if colour != 1 and any(label.startswith(p) for p in prefixes)]
    if not polys:
        raise ModelError("part %s: no polygon's label starts with %s" % (part, " | ".join(prefixes)))
    return polys


def extent(model, polys):
    """The least and greatest x, y, z over the polygons' points."""
    pts = [model.points[model.index[n]][1:] for names in polys for n in names]
    return [(min(p[k] for p in pts), max(p[k] for p in pts)) for k in range(3)]


def projected_area(model, polys, axes):
    """The polygons' area seen along the remaining axis (units^2), each face
    counted: a wing of two faces counts twice."""
    total = 0.0
    a, b = axes
    for names in polys:
        pts = [model.points[model.index[n]][1:] for n in names]
        twice = sum(pts[i][a] * pts[i - 1][b] - pts[i - 1][a] * pts[i][b] for i in range(len(pts)))
        total += abs(twice) / 2
    return total


def check_ratio(what, value, drawn, low, high):
    """value within [low, high] times what the drawing gives."""
    if not low * drawn <= value <= high * drawn:
        raise ModelError("%s is %g, the drawing gives %.3g (it may be %g to %g times that)" % (
            what, value, drawn, low, high))


def check_within(what, value, low, high, slack=0.25, where="its part"):
    if not low - slack <= value <= high + slack:
        raise ModelError("%s at %g lies outside %s (%.2f .. %.2f)" % (what, value, where, low, high))


def check_flight(model):
    """Checks the flight files' lines and the .fdm against the drawing."""
    read_par(model)
    if not model.kind:
        raise ModelError("no 'kind': say what the aircraft is")
    v, wheels, points = read_fdm_lines(model)
    wing, tail, fin = (part_polys(model, p) for p in PARTS)
    wx, wy, wz = extent(model, wing)
    tx, ty, tz = extent(model, tail)
    fx, fy, fz = extent(model, fin)
    faces = 2   # each surface is drawn as two faces
    # The drawing leaves out what lies inside the fuselage, which the areas
    # count, and the fin's area may count the fuselage's side behind it: an
    # area is 0.9 to 1.3 times the drawn wing's, 0.8 to 2 times the drawn
    # tailplane's and fin's. That still catches a wrong unit or a slipped digit.
    check_ratio("span", v["span"][0], (wx[1] - wx[0]) * UNIT, 0.85, 1.15)
    check_ratio("wing_area", v["wing_area"][0], projected_area(model, wing, (0, 1)) / faces * UNIT ** 2, 0.9, 1.3)
    check_ratio("tail_area", v["tail_area"][0], projected_area(model, tail, (0, 1)) / faces * UNIT ** 2, 0.8, 2)
    fin_faces = sum(projected_area(model, [p], (1, 2)) for p in fin)
    fin_single = max(projected_area(model, [p], (1, 2)) for p in fin)
    # A fin drawn as one polygon is seen from both sides; one of two faces is halved.
    fin_area = (fin_faces if fin_faces <= 1.2 * fin_single else fin_faces / faces) * UNIT ** 2
    check_ratio("fin_area", v["fin_area"][0], fin_area, 0.8, 2)
    if v["chord"][0] > (wy[1] - wy[0]) * UNIT * 1.05:
        raise ModelError("chord %g is longer than the wing is deep (%.3g m)" % (v["chord"][0], (wy[1] - wy[0]) * UNIT))
    check_within("wing_at", v["wing_at"][0], *wy)
    check_within("the wing's height", v["wing_at"][1], *wz)
    check_within("tail_at", v["tail_at"][0], *ty)
    check_within("the tailplane's height", v["tail_at"][1], *tz)
    check_within("fin_at", v["fin_at"][0], *fy)
    check_within("the fin's height", v["fin_at"][1], *fz)
    everything = extent(model, [names for c, l, names in model.polys if c != 1])
    cg = v["cg"]
    for k, axis in enumerate("xyz"):
        check_within("the centre of gravity's " + axis, cg[k], *everything[k], slack=0, where="the aircraft")
    if not ty[1] < cg[1] < v["wing_at"][0] + (wy[1] - wy[0]):
        raise ModelError("the centre of gravity (y %g) is not between the tailplane and the wing's front" % cg[1])
    for name, at in points:
        if name == "wingtip" and not abs(abs(at[0]) - max(-wx[0], wx[1])) <= 0.5:
            raise ModelError("a wingtip at x %g, the wing's tip is at %g" % (at[0], max(-wx[0], wx[1])))
    low = min(w[1][2] for w in wheels)
    if low != 0:
        raise ModelError("the lowest wheel is at z %g: it stands on the ground at z 0" % low)
    ground = [w[1][1] for w in wheels]
    if not min(ground) < cg[1] < max(ground):
        raise ModelError("the wheels (y %g .. %g) do not hold the centre of gravity (y %g)" % (
            min(ground), max(ground), cg[1]))
    mass = v["mass"][0]
    pitch, roll, yaw = v["inertia"]
    for a, b, c, name in ((pitch, roll, yaw, "pitch"), (roll, yaw, pitch, "roll"), (yaw, pitch, roll, "yaw")):
        if a > b + c:
            raise ModelError("the %s inertia %g is more than the other two together" % (name, a))
    half = [(hi - lo) / 2 * UNIT for lo, hi in everything]
    for i, name, sizes in ((pitch, "pitch", (1, 2)), (roll, "roll", (0, 2)), (yaw, "yaw", (0, 1))):
        reach = math.sqrt(sum(half[k] ** 2 for k in sizes))
        if math.sqrt(i / mass) > reach:
            raise ModelError("the %s inertia %g gives a radius of gyration %.3g m, beyond the aircraft's %.3g" % (
                name, i, math.sqrt(i / mass), reach))


def write_file(path, text):
    """Writes text to path through a new file beside it, so a failure leaves
    the old file whole."""
    temporary = path + ".new"
    with open(temporary, "w") as f:
        f.write(text)
    os.replace(temporary, path)


def fdm_text(model, name):
    return FDM_HEAD % (name, model.kind) + "".join(line + "\n" for _, line in model.fdm)


def hundredths(v):
    return str(int(round(v / SCALE)))


def dat_text(model):
    out = []
    title = model.title or "an aircraft"
    out.append("%-8d points: %s" % (len(model.points), title))
    out.append("%-8s scale: the coordinates are in hundredths" % SCALE)
    for name, x, y, z in model.points:
        out.append("%s %s %s" % (hundredths(x), hundredths(y), hundredths(z)))
    out.append("%-8d polygons" % len(model.polys))
    for colour, label, names in model.polys:
        out.append("%-8d %s" % (colour, label))
        out.append("%-8d vertices" % len(names))
        out.append(" ".join(str(model.index[n]) for n in names))
    return "\n".join(out) + "\n"


def build(description, dat):
    """Reads and checks the description, then writes the .dat and, where it
    is described, the .par and .fdm beside it. Nothing is written unless
    everything is sound."""
    model = read_description(description)
    check(model)
    outputs = [(dat, dat_text(model))]
    if has_flight(model):
        try:
            check_flight(model)
        except ModelError as e:
            raise ModelError("%s: %s" % (description, e))
        base = dat[:-4] if dat.endswith(".dat") else dat
        outputs.append((base + ".par", "".join(line + "\n" for line in model.par)))
        outputs.append((base + ".fdm", fdm_text(model, os.path.basename(base))))
    for path, text in outputs:
        write_file(path, text)
    print("%s: %d points, %d polygons (%d shadows)%s" % (
        dat, len(model.points), len(model.polys), sum(1 for p in model.polys if p[0] == 1),
        "; its .par and .fdm" if len(outputs) > 1 else ""))


def main(argv):
    if len(argv) == 1:
        here = os.path.dirname(os.path.abspath(__file__))
        jobs = [(d, os.path.relpath(os.path.join(here, "..", "data", os.path.basename(d)[:-4] + ".dat")))
                for d in sorted(glob.glob(os.path.join(here, "models", "*.txt")))]
    elif len(argv) == 3:
        jobs = [(argv[1], argv[2])]
    else:
        sys.stderr.write("usage: make_model.py [DESCRIPTION OUTPUT.dat]\n")
        return 2
    for description, dat in jobs:
        try:
            build(description, dat)
        except (ModelError, OSError) as e:
            sys.stderr.write("make_model: %s\n" % e)
            return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
