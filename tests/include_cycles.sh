#!/usr/bin/env bash
# No circle of includes between the code's files: a file is its .cpp and
# its .h together, and it depends on every header either includes. Each
# group of files that reach one another is printed with one circle through
# it; the check fails on any such group.
# Usage: include_cycles.sh KEX_BINARY SOURCE_DIR
set -euo pipefail
exec python3 - "$2" <<'PY'
import os, re, sys

src = sys.argv[1]
FOLDERS = ["pc", "video", "state", "frontend", "input", "aircraft", "scenery", "flight", "program", "host", "commands"]
deps = {}
for top in FOLDERS:
    for dirpath, _, names in os.walk(os.path.join(src, top)):
        for name in names:
            if not name.endswith((".cpp", ".h")):
                continue
            path = os.path.relpath(os.path.join(dirpath, name), src)
            unit = path.rsplit(".", 1)[0]
            edges = deps.setdefault(unit, set())
            with open(os.path.join(src, path), errors="replace") as f:
                for line in f:
                    m = re.match(r'\s*#\s*include\s+"([^"]+)\.h"', line)
                    if m and m.group(1) != unit:
                        edges.add(m.group(1))

# Groups that reach one another (Tarjan's strongly connected components).
index, low, stack, on_stack, groups = {}, {}, [], set(), []
def visit(v):
    index[v] = low[v] = len(index)
    stack.append(v); on_stack.add(v)
    for w in sorted(deps.get(v, ())):
        if w not in deps:
            continue
        if w not in index:
            visit(w); low[v] = min(low[v], low[w])
        elif w in on_stack:
            low[v] = min(low[v], index[w])
    if low[v] == index[v]:
        group = set()
        while True:
            w = stack.pop(); on_stack.discard(w); group.add(w)
            if w == v:
                break
        if len(group) > 1:
            groups.append(group)
sys.setrecursionlimit(10000)
for v in sorted(deps):
    if v not in index:
        visit(v)

def circle(group):   # one circle through the group's first file
    start = min(group)
    came = {start: None}
    queue = [start]
    while queue:
        v = queue.pop(0)
        for w in sorted(deps[v] & group):
            if w == start:
                path = [v]
                while came[path[-1]] is not None:
                    path.append(came[path[-1]])
                return [start] + path[::-1][1:] + [start] if len(path) > 1 else [start, v, start]
            if w not in came:
                came[w] = v; queue.append(w)
    return [start]

status = 0
for group in sorted(groups, key=min):
    print("FAIL: include circle: %s" % " -> ".join(circle(group)))
    status = 1
print("include cycles: %s" % ("ok" if status == 0 else "a circle"))
sys.exit(status)
PY
