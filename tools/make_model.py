#!/usr/bin/env python3
"""Builds an aircraft model file (.dat) from a readable description.

Usage: make_model.py DESCRIPTION OUTPUT.dat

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
import math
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


class Model:
    def __init__(self):
        self.title = ""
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


def hundredths(v):
    return str(int(round(v / SCALE)))


def write_dat(model, path):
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
    with open(path, "w") as f:
        f.write("\n".join(out) + "\n")


def main(argv):
    if len(argv) != 3:
        sys.stderr.write("usage: make_model.py DESCRIPTION OUTPUT.dat\n")
        return 2
    try:
        model = read_description(argv[1])
        check(model)
    except (ModelError, OSError) as e:
        sys.stderr.write("make_model: %s\n" % e)
        return 1
    write_dat(model, argv[2])
    print("%s: %d points, %d polygons (%d shadows)" % (
        argv[2], len(model.points), len(model.polys),
        sum(1 for p in model.polys if p[0] == 1)))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
