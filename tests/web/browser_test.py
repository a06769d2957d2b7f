#!/usr/bin/env python3
"""The web page in a real browser: chromium's headless shell, driven through
the DevTools protocol over --remote-debugging-pipe, loads build/web from a
local HTTP server.

- Test mode: at each stop the canvas equals, pixel for pixel, the headless
  host's screenshot of the same script cut there (the intro screen, then three
  moments of a flight; three of a longer flight of another aircraft), and
  the page's telemetry equals the headless host's within a relative 1e-9
  (1e-6 for the real flight model, whose many steps a frame go through the
  libraries' trigonometry).
- A gamepad (navigator.getGamepads replaced through the protocol) steers: the
  flight equals the headless flight whose script moves the stick the same way,
  and differs from the one that does not; its recording replays headless.
- The page's stick settings (local storage) shape a gamepad as the desktop's
  settings file shapes a joystick (a mode preset, dead band, expo, rate: a
  table of stick positions against the curve), and a button mapped to
  restart restarts the flight as the key i does.
- Touch sticks (Input.dispatchTouchEvent on an emulated touch screen): two
  fingers at once, shaped by the page's expo, recorded, replayed headless.
- A task by name: the strip as headless shows it; its best score kept in
  local storage for the next run.
- The sound: the page's audio is given the samples --wav writes, the
  variometer's tone mixed in.
- Keys typed on the page (Input.dispatchKeyEvent) fly a flight whose
  recording replays headless the same.
- A flight's link, the page's own and one made by kex --link: it holds the
  recording and the data hash, and replays to the headless pictures and log;
  hostile links are refused with a clear message.
- The replay's player in the page: paused and seeked forward and back, it
  shows the picture and log of a headless run of the recording cut at the
  seek's time; '.' and the speed; a recording picked with "Replay a
  recording..." replays as headless.
- What a page cannot do (a parallel port) is refused with its message.
- Normal mode: the page flies paced by its own clock and draws pictures at its
  animation frames; with --fps SECONDS it reports the pictures per second.

Usage: browser_test.py KEX_BINARY SOURCE_DIR [--fps SECONDS]
Prints 'N passed, N failed' at the end; exit status 1 when a check failed.
       browser_test.py --picture FILE SOURCE_DIR
writes a picture of the whole page in flight (for docs/web.md).
       browser_test.py --touch-picture FILE SOURCE_DIR
the same on a touch screen, the touch sticks held.
       browser_test.py --fps-only SECONDS SOURCE_DIR
only measures normal mode's pictures per second (bench/web_fps.sh).
       browser_test.py --latency-only MOVES SOURCE_DIR
only measures the gamepad's latency by the host's stamps (bench/web_latency.sh).
"""
import base64
import functools
import http.server
import json
import os
import shutil
import subprocess
import sys
import tempfile
import threading
import time
import urllib.parse
import zlib

CHROMIUM = ["chromium-headless-shell", "chromium"]


def find_browser():
    for name in CHROMIUM:
        path = shutil.which(name)
        if path:
            return path
    return None


# --- PNG (8-bit RGB, as the headless host writes it) -----------------------

def read_png_rgb(path):
    data = open(path, "rb").read()
    assert data[:8] == b"\x89PNG\r\n\x1a\n", path
    pos, idat, w = 8, b"", 0
    while pos < len(data):
        n = int.from_bytes(data[pos:pos + 4], "big")
        kind = data[pos + 4:pos + 8]
        body = data[pos + 8:pos + 8 + n]
        if kind == b"IHDR":
            w, h = int.from_bytes(body[0:4], "big"), int.from_bytes(body[4:8], "big")
            assert body[8] == 8 and body[9] == 2 and body[12] == 0, "8-bit RGB, not interlaced"
        elif kind == b"IDAT":
            idat += body
        pos += 12 + n
    raw = zlib.decompress(idat)
    stride = 3 * w
    out = bytearray(stride * h)
    prev = bytearray(stride)
    for y in range(h):
        f = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        if f == 1:
            for i in range(3, stride):
                line[i] = (line[i] + line[i - 3]) & 255
        elif f == 2:
            for i in range(stride):
                line[i] = (line[i] + prev[i]) & 255
        elif f == 3:
            for i in range(stride):
                left = line[i - 3] if i >= 3 else 0
                line[i] = (line[i] + ((left + prev[i]) >> 1)) & 255
        elif f == 4:
            for i in range(stride):
                a = line[i - 3] if i >= 3 else 0
                b = prev[i]
                c = prev[i - 3] if i >= 3 else 0
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        out[y * stride:(y + 1) * stride] = line
        prev = line
    return w, h, bytes(out)


# --- The DevTools protocol over a pipe --------------------------------------

class Browser:
    def __init__(self, binary, profile):
        to_browser_r, self.to_browser = os.pipe()
        self.from_browser, from_browser_w = os.pipe()

        def fds():   # the browser reads commands on fd 3 and answers on fd 4
            os.dup2(to_browser_r, 3)   # inheritable, unlike the pipes themselves
            os.dup2(from_browser_w, 4)

        args = [binary, "--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                "--disable-background-networking", "--disable-component-update", "--disable-sync",
                "--user-data-dir=" + profile, "--remote-debugging-pipe", "--window-size=1400,1100",
                "about:blank"]
        if os.geteuid() == 0:
            args.insert(1, "--no-sandbox")   # chromium refuses root otherwise
        self.process = subprocess.Popen(args, preexec_fn=fds, close_fds=False,
                                        stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                        stderr=subprocess.DEVNULL)
        os.close(to_browser_r)
        os.close(from_browser_w)
        self.buffer = b""
        self.next_id = 0
        self.session = None

    def _read_message(self, deadline):
        while b"\0" not in self.buffer:
            if time.time() > deadline:
                raise TimeoutError("the browser did not answer")
            chunk = os.read(self.from_browser, 1 << 20)
            if not chunk:
                raise RuntimeError("the browser closed the pipe")
            self.buffer += chunk
        message, self.buffer = self.buffer.split(b"\0", 1)
        return json.loads(message)

    def call(self, method, params=None, session=True, timeout=60):
        self.next_id += 1
        message = {"id": self.next_id, "method": method, "params": params or {}}
        if session and self.session:
            message["sessionId"] = self.session
        os.write(self.to_browser, json.dumps(message).encode() + b"\0")
        deadline = time.time() + timeout
        while True:
            reply = self._read_message(deadline)
            if reply.get("id") == self.next_id:
                if "error" in reply:
                    raise RuntimeError(f"{method}: {reply['error']}")
                return reply.get("result", {})

    def open_page(self, url, before_load=None, touch=False):
        if self.session:
            self.call("Target.closeTarget", {"targetId": self.target}, session=False)
            self.session = None
        self.target = self.call("Target.createTarget", {"url": "about:blank"}, session=False)["targetId"]
        self.session = self.call("Target.attachToTarget", {"targetId": self.target, "flatten": True},
                                 session=False)["sessionId"]
        self.call("Page.enable")
        if touch:   # a touch screen of five points
            self.call("Emulation.setTouchEmulationEnabled", {"enabled": True, "maxTouchPoints": 5})
        if before_load:
            self.call("Page.addScriptToEvaluateOnNewDocument", {"source": before_load})
        self.call("Page.navigate", {"url": url})

    def eval(self, expression):
        result = self.call("Runtime.evaluate", {"expression": expression, "returnByValue": True})
        if "exceptionDetails" in result:
            return None
        return result["result"].get("value")

    def wait_for(self, expression, timeout, what):
        deadline = time.time() + timeout
        while time.time() < deadline:
            value = self.eval(expression)
            if value:
                return value
            time.sleep(0.02)
        raise TimeoutError(f"waited {timeout} s for {what} ({expression})")

    def close(self):
        try:
            self.call("Browser.close", session=False, timeout=5)
        except Exception:
            pass
        try:
            self.process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()


class Files(http.server.SimpleHTTPRequestHandler):
    extensions_map = dict(http.server.SimpleHTTPRequestHandler.extensions_map,
                          **{".wasm": "application/wasm", ".js": "text/javascript"})

    def log_message(self, *args):
        pass


def serve(directory):
    handler = functools.partial(Files, directory=directory)
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


# --- Scripts and their headless references ----------------------------------

def cut(tokens, stop):
    """The script's tokens up to the retrace `stop`: everything before the
    first +N that goes past it."""
    retrace, kept = 0, []
    for t in tokens:
        if t.startswith("+") and len(t) > 1:
            if retrace + int(t[1:]) > stop:
                break
            retrace += int(t[1:])
        kept.append(t)
    return " ".join(kept)


def headless(kex, data, script, work, name, log=False, extra=()):
    shot = os.path.join(work, name + ".png")
    args = [kex, "--headless", "--data", data, "--keys", script, "--screenshot", shot, *extra]
    if log:
        args += ["--log", os.path.join(work, name + ".csv")]
    subprocess.run(args, check=True, stdout=subprocess.DEVNULL, timeout=120)
    return shot


def wav_samples(path):
    """The sample bytes of a WAV file's data chunk."""
    data = open(path, "rb").read()
    pos = 12
    while pos + 8 <= len(data):
        n = int.from_bytes(data[pos + 4:pos + 8], "little")
        if data[pos:pos + 4] == b"data":
            return data[pos + 8:pos + 8 + n]
        pos += 8 + n + (n & 1)
    return b""


def replay_headless(kex, data, work, name, recording):
    """The telemetry of a page's recording replayed by the headless host."""
    with open(os.path.join(work, name + ".keys"), "w") as f:
        f.write(recording)
    log = os.path.join(work, name + "_replay.csv")
    subprocess.run([kex, "--headless", "--data", data, "--keys-file", os.path.join(work, name + ".keys"),
                    "--log", log], check=True, stdout=subprocess.DEVNULL, timeout=120)
    return open(log).read()


def compare_csv(native_text, web_text, last_retrace=None, tolerance=1e-9, floor=0.0):
    """(rows, rows that differ, largest relative difference, why not equal
    within `tolerance` or None); rows written after `last_retrace` are left out.
    A difference is relative to the larger value, or to `floor` if that is
    larger (round-off about zero, 1e-17 in a unit matrix, has no scale)."""
    a, b = native_text.strip().split("\n"), web_text.strip().split("\n")
    if last_retrace is not None:
        at = a[0].split(",").index("retrace")
        a = a[:1] + [r for r in a[1:] if int(r.split(",")[at]) <= last_retrace]
        b = b[:1] + [r for r in b[1:] if int(r.split(",")[at]) <= last_retrace]
    if a[0] != b[0]:
        return 0, 0, 0.0, "the headers differ"
    if len(a) != len(b):
        return len(a) - 1, 0, 0.0, f"{len(a) - 1} native rows, {len(b) - 1} web rows"
    columns = a[0].split(",")
    differing, largest = 0, 0.0
    for row, (x, y) in enumerate(zip(a[1:], b[1:]), 1):
        if x == y:
            continue
        differing += 1
        for name, u, v in zip(columns, x.split(","), y.split(",")):
            if u == v:
                continue
            fu, fv = float(u), float(v)
            rel = abs(fu - fv) / max(abs(fu), abs(fv), floor)
            largest = max(largest, rel)
            if rel > tolerance:
                return len(a) - 1, differing, largest, f"row {row} {name}: native {u}, web {v}"
    return len(a) - 1, differing, largest, None


class Checks:
    def __init__(self):
        self.passed = self.failed = 0

    def check(self, ok, what):
        if ok:
            self.passed += 1
            print(f"ok: {what}")
        else:
            self.failed += 1
            print(f"FAIL: {what}")


def canvas_equals(browser, png_path):
    w, h, rgb = read_png_rgb(png_path)
    got = browser.eval("kex.pixels()")
    pixels = base64.b64decode(got["rgb"])
    if (got["w"], got["h"]) != (w, h):
        return False, f"canvas {got['w']}x{got['h']}, screenshot {w}x{h}"
    wrong = sum(1 for i in range(0, len(rgb), 3) if pixels[i:i + 3] != rgb[i:i + 3]) if pixels != rgb else 0
    return wrong == 0, f"{wrong} of {w * h} pixels differ" if wrong else f"{w}x{h} equal"


def canvas_top_equals(browser, png_path):
    """The canvas's picture above the status strip against a screenshot
    without one (the player's strip shows its own time and sticks)."""
    w, h, rgb = read_png_rgb(png_path)
    got = browser.eval("kex.pixels()")
    pixels = base64.b64decode(got["rgb"])
    if got["w"] != w or got["h"] < h:
        return False, f"canvas {got['w']}x{got['h']}, screenshot {w}x{h}"
    top = pixels[:len(rgb)]
    wrong = sum(1 for i in range(0, len(rgb), 3) if top[i:i + 3] != rgb[i:i + 3]) if top != rgb else 0
    return wrong == 0, f"{wrong} of {w * h} pixels differ" if wrong else f"{w}x{h} equal"


KEYS = {" ": ("Space", 32, " "), ".": ("Period", 190, "."), "Home": ("Home", 36, ""), "Escape": ("Escape", 27, ""),
        "ArrowLeft": ("ArrowLeft", 37, ""), "ArrowUp": ("ArrowUp", 38, ""), "ArrowRight": ("ArrowRight", 39, ""),
        "ArrowDown": ("ArrowDown", 40, "")}


def press(browser, key):
    code, vk, text = KEYS[key]
    for kind in ("keyDown", "keyUp"):
        browser.call("Input.dispatchKeyEvent", {"type": kind, "key": key, "code": code, "text": text,
                                                "windowsVirtualKeyCode": vk})


def cut_recording(path, at):
    """A recording's lines up to emulated second `at`, then @at: a headless
    run of it ends at the first look for a key from then on."""
    out = []
    for line in open(path):
        if line.startswith("@") and float(line.split()[0][1:]) > at:
            break
        out.append(line)
    return "".join(out) + "@%d\n" % at


def run_stops(browser, base, tokens, stops, refs, checks, label, log_name, hook, on_stop=None, record=None,
              extra=None, touch=False):
    params = {"test": 1, "keys": " ".join(tokens), "stops": ",".join(map(str, stops)), "log": log_name}
    params.update(extra or {})
    if record:
        params["record"] = record
    query = urllib.parse.urlencode(params)
    browser.open_page(base + "?" + query, before_load=hook, touch=touch)
    for k, stop in enumerate(stops):
        browser.wait_for(f"kex.stop === {k}", 60, f"stop {k} (retrace {stop})")
        ok, detail = canvas_equals(browser, refs[k])
        checks.check(ok, f"{label}: at retrace {stop} the canvas equals the headless screenshot ({detail})")
        if on_stop:
            on_stop(k)
        browser.eval("kex.resume()")
    status = browser.wait_for("kex.exit !== null && String(kex.exit)", 60, "the program's end")
    checks.check(status == "0", f"{label}: the program ended with status {status}")
    return browser.eval(f"kex.file({json.dumps(log_name)})") or ""


# A gamepad the test holds: the page's navigator.getGamepads gives it.
PAD_HOOK = """
window.testPad = {id: "test pad", index: 0, connected: true, mapping: "", timestamp: 0,
                  axes: [0, 0, 0, 0], buttons: []};
navigator.getGamepads = function () { return [window.testPad, null, null, null]; };
"""
# No gamepad at all, whatever the machine has.
NO_PAD_HOOK = "navigator.getGamepads = function () { return [null, null, null, null]; };"


def page_picture(path, source, touch=False):
    """The page at 1100 x 620, in test mode stopped in a climbing turn; with
    touch, on a touch screen of 900 x 560 with a finger on each stick."""
    with tempfile.TemporaryDirectory(prefix="kex-web-") as work:
        server = serve(os.path.join(source, "build", "web"))
        browser = Browser(find_browser(), os.path.join(work, "profile"))
        try:
            base = f"http://127.0.0.1:{server.server_address[1]}/index.html"
            query = urllib.parse.urlencode({"test": 1, "keys": "1 9 +250 Down*6 +40 c +60 Right*4 +20",
                                            "stops": 370})
            browser.open_page(base + "?" + query, before_load=NO_PAD_HOOK, touch=touch)
            browser.call("Emulation.setDeviceMetricsOverride",
                         {"width": 900 if touch else 1100, "height": 560 if touch else 620, "deviceScaleFactor": 1,
                          "mobile": False})
            browser.wait_for("kex.stop === 0", 60, "the stop")
            if touch:
                points = []
                for k, (side, dx, dy) in enumerate((("left", 0.3, -0.6), ("right", 0.5, -0.3))):
                    x, y, travel = browser.eval(
                        f"(r => [r.left + r.width / 2, r.top + r.height / 2, r.width / 2 - 25])("
                        f"document.getElementById('stick-{side}').getBoundingClientRect())")
                    points.append({"x": x, "y": y, "id": k + 1, "to": (x + dx * travel, y + dy * travel)})
                browser.call("Input.dispatchTouchEvent", {"type": "touchStart", "touchPoints": [
                    {"x": p["x"], "y": p["y"], "id": p["id"]} for p in points]})
                browser.call("Input.dispatchTouchEvent", {"type": "touchMove", "touchPoints": [
                    {"x": p["to"][0], "y": p["to"][1], "id": p["id"]} for p in points]})
            # The status line a pilot sees, not the test mode's.
            browser.eval("document.getElementById('status').textContent = "
                         "'Running. Click the picture if keys do not reach it.'")
            # The page has laid out the scaled canvas once two animation
            # frames have passed since the status line changed.
            browser.call("Runtime.evaluate", {"expression": "new Promise(r => requestAnimationFrame("
                                              "() => requestAnimationFrame(() => r(1))))",
                                              "awaitPromise": True})
            shot = browser.call("Page.captureScreenshot", {"format": "png"})
            with open(path, "wb") as f:
                f.write(base64.b64decode(shot["data"]))
        finally:
            browser.close()
            server.shutdown()
    return 0


def measure_fps(browser, seconds):
    """Over `seconds` of a flight in normal mode: the frames of the PC the
    page showed per second of its animation frames, how many of them had
    nothing new drawn, and the browser's own animation frames per second."""
    browser.eval("kex.pictures.length = 0; window.fpsRafs = []; window.fpsStart = [kex.retrace, kex.unchanged];"
                 "(function f(t) { fpsRafs.push(t); requestAnimationFrame(f); })()")
    time.sleep(seconds + 0.2)
    rate = browser.eval(f"kex.rate({seconds})")
    unchanged, retraces = browser.eval("[kex.unchanged - fpsStart[1], kex.retrace - fpsStart[0]]")
    frames = browser.eval(f"fpsRafs.filter(x => x > fpsRafs[fpsRafs.length - 1] - {seconds * 1000}).length")
    return (f"normal mode: {rate:.1f} pictures per second over {seconds:g} s of animation frames "
            f"({unchanged} of them the same picture again, the PC having drawn nothing new); "
            f"the browser's animation frames {frames / seconds:.1f} per second; "
            f"{retraces:.0f} emulated retraces in {seconds + 0.2:g} s")


def fps_only(source, seconds):
    """Normal mode alone: a flight in a turn, measured."""
    with tempfile.TemporaryDirectory(prefix="kex-web-") as work:
        server = serve(os.path.join(source, "build", "web"))
        browser = Browser(find_browser(), os.path.join(work, "profile"))
        try:
            base = f"http://127.0.0.1:{server.server_address[1]}/index.html"
            keys = "1 9 +150 c +30 Right*2 +20 Down"
            browser.open_page(base + "?" + urllib.parse.urlencode({"keys": keys}), before_load=NO_PAD_HOOK)
            browser.wait_for("kex.retrace > 220", 60, "the flight in normal mode")
            print(measure_fps(browser, seconds))
        finally:
            browser.close()
            server.shutdown()
    return 0


def latency_only(source, moves):
    """The gamepad's latency in normal mode by the host's stamps (latency=1):
    `moves` times at random moments the test's pad moves its stick, stamped
    with the page's clock as a pad's data is; from that to the sample the
    program used, and on to the page's drawing of the picture of it."""
    import random
    with tempfile.TemporaryDirectory(prefix="kex-web-") as work:
        server = serve(os.path.join(source, "build", "web"))
        browser = Browser(find_browser(), os.path.join(work, "profile"))
        try:
            base = f"http://127.0.0.1:{server.server_address[1]}/index.html"
            browser.open_page(base + "?" + urllib.parse.urlencode({"keys": "1 5 +150 c", "latency": 1}),
                              before_load=PAD_HOOK)
            browser.wait_for("kex.retrace > 300", 60, "the flight in normal mode")
            for k in range(moves):
                time.sleep(random.uniform(0.2, 0.5))
                browser.eval(f"testPad.axes = [{0.3 if k % 2 else -0.3}, 0, 0, 0]; testPad.timestamp = performance.now()")
            time.sleep(0.5)
            browser.eval("document.getElementById('end').click()")
            browser.wait_for("kex.exit !== null", 60, "the end of the run")
            rows = [line.split() for line in (browser.eval("kex.file('latency.txt')") or "").splitlines()[1:]]
        finally:
            browser.close()
            server.shutdown()
    stamps = [(int(e), int(u), int(p)) for name, e, u, p in rows if name == "joystick"]
    for what, values in (("event to present", [p - e for e, u, p in stamps]),
                         ("event to its frame", [u - e for e, u, p in stamps]),
                         ("frame to present", [p - u for e, u, p in stamps])):
        v = sorted(x / 1e6 for x in values)
        if not v:
            print(f"web gamepad {what}: no events")
            continue
        at = lambda q: v[min(len(v) - 1, int(q * len(v)))]
        print(f"web gamepad {what}: median {at(0.5):.2f} ms, 95th {at(0.95):.2f} ms, max {v[-1]:.2f} ms "
              f"({len(v)} of {moves} moves)")
    return 0


def main():
    if len(sys.argv) == 4 and sys.argv[1] == "--latency-only":
        return latency_only(os.path.abspath(sys.argv[3]), int(sys.argv[2]))
    if len(sys.argv) == 4 and sys.argv[1] in ("--picture", "--touch-picture"):
        return page_picture(sys.argv[2], os.path.abspath(sys.argv[3]), sys.argv[1] == "--touch-picture")
    if len(sys.argv) == 4 and sys.argv[1] == "--fps-only":
        return fps_only(os.path.abspath(sys.argv[3]), float(sys.argv[2]))
    if len(sys.argv) < 3:
        print(__doc__)
        return 2
    kex, source = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    fps_seconds = float(sys.argv[sys.argv.index("--fps") + 1]) if "--fps" in sys.argv else 0
    data, web = os.path.join(source, "data"), os.path.join(source, "build", "web")
    browser_binary = find_browser()
    checks = Checks()
    with tempfile.TemporaryDirectory(prefix="kex-web-") as work:
        server = serve(web)
        base = f"http://127.0.0.1:{server.server_address[1]}/index.html"
        browser = Browser(browser_binary, os.path.join(work, "profile"))
        try:
            # The intro screen, then the flight: full throttle, pull up, the
            # chase view, a bank.
            tokens = "+150 1 9 +150 Down*3 +100 c +60 Right Right +60".split()
            stops = [0, 300, 400, 520]
            refs = [headless(kex, data, cut(tokens, s), work, f"stop{k}") for k, s in enumerate(stops)]
            headless(kex, data, " ".join(tokens), work, "full", log=True)
            pictures = [read_png_rgb(r)[2] for r in refs]
            checks.check(len(set(pictures)) == len(pictures),
                         "test mode: the headless screenshots at the stops (intro, then flight) all differ")
            web_csv = run_stops(browser, base, tokens, stops, refs, checks, "test mode", "flight.csv", NO_PAD_HOOK)
            native_csv = open(os.path.join(work, "full.csv")).read()
            rows, differing, largest, why = compare_csv(native_csv, web_csv)
            checks.check(why is None and rows > 300,
                         f"telemetry: {rows} rows, {differing} differ in their last bits, largest relative "
                         f"difference {largest:.3g}" + (f": {why}" if why else ""))

            # Another aircraft on a longer flight, stopped now and then: the
            # pictures and the telemetry stay the native ones.
            tokens = "3 9 +300 Down*2 Right +700 c +900 Left*3 Up +600 5 +500".split()
            stops = [1000, 2000, 3000]
            refs = [headless(kex, data, cut(tokens, s), work, f"long{k}") for k, s in enumerate(stops)]
            headless(kex, data, " ".join(tokens), work, "long", log=True)
            web_csv = run_stops(browser, base, tokens, stops, refs, checks, "long flight", "long.csv", NO_PAD_HOOK)
            rows, differing, largest, why = compare_csv(open(os.path.join(work, "long.csv")).read(), web_csv)
            checks.check(why is None and rows > 2800,
                         f"long flight telemetry: {rows} rows, {differing} differ in their last bits, largest "
                         f"relative difference {largest:.3g}" + (f": {why}" if why else ""))
            # The real flight model (flight=real): a short, calm flight, a
            # take-off and climb. Its physics runs many steps a frame
            # through sin, cos and sqrt, whose last bit may differ between the
            # browser's and the desktop's libraries, so the telemetry is
            # compared within a relative 1e-6 (a spin would amplify such a
            # bit); and it is not the classic flight.
            calm = "+150 1 9 +300 Down +200".split()
            calm_refs = [headless(kex, data, cut(calm, 0), work, "real0", extra=["--flight", "real"])]
            headless(kex, data, " ".join(calm), work, "real", log=True, extra=["--flight", "real"])
            headless(kex, data, " ".join(calm), work, "real_classic", log=True)
            web_csv = run_stops(browser, base, calm, [0], calm_refs, checks, "real mode", "real.csv", NO_PAD_HOOK,
                                extra={"flight": "real"})
            real_csv = open(os.path.join(work, "real.csv")).read()
            rows, differing, largest, why = compare_csv(real_csv, web_csv, tolerance=1e-6, floor=1.0)
            checks.check(why is None and rows > 450,
                         f"real mode telemetry: {rows} rows, {differing} differ in their last bits, largest "
                         f"relative difference {largest:.3g} (within 1e-6, at least of 1)" + (f": {why}" if why else ""))
            checks.check(compare_csv(open(os.path.join(work, "real_classic.csv")).read(), web_csv)[3] is not None,
                         "real mode: the page's flight is not the classic one")

            # The model's zoom, autozoom and the status strip: the page's
            # model-zoom, autozoom and strip are the options of those names.
            zoomed = "+150 1 9 +220 Down*3 +60 z +30".split()
            zoom_stops = [400, 460]
            zoom_options = ["--zoom", "2", "--autozoom", "--strip"]
            zoom_refs = [headless(kex, data, cut(zoomed, s), work, f"zoom{k}", extra=zoom_options)
                         for k, s in enumerate(zoom_stops)]
            run_stops(browser, base, zoomed, zoom_stops, zoom_refs, checks, "zoom and strip", "zoom.csv",
                      NO_PAD_HOOK, extra={"model-zoom": "2", "autozoom": "1", "strip": "1"})

            # The gamepad: centred at the start (the flight calibrates it),
            # then pushed right at retrace 320; the same as the script's stick.
            pad = "+150 1 9 +170 +100".split()
            moved = "+150 1 9 +170 joy:ax=0.6 +100".split()
            pad_stops = [320, 420]
            still = headless(kex, data, " ".join(pad) + " joy:ax=0", work, "pad_still")
            pad_refs = [headless(kex, data, cut(moved, s), work, f"pad{k}") for k, s in enumerate(pad_stops)]
            headless(kex, data, " ".join(moved), work, "pad_full", log=True)
            checks.check(read_png_rgb(still)[2] != read_png_rgb(pad_refs[1])[2],
                         "gamepad: the headless stick's move changes the flight")

            def push(k):
                if k == 0:
                    browser.eval("window.testPad.axes = [0.6, 0, 0, 0]")

            pad_csv = run_stops(browser, base, pad, pad_stops, pad_refs, checks, "gamepad", "pad.csv", PAD_HOOK, push,
                                record="pad.keys")
            recording = browser.eval("kex.file('pad.keys')") or ""
            links = browser.eval("[...document.querySelectorAll('#downloads a')].map(a => a.download + ' ' + "
                                 "a.textContent).join(', ')") or ""
            checks.check("pad.keys download pad.keys" in links and "pad.csv download pad.csv" in links,
                         f"gamepad: the page offers the recording and the log for download ({links})")
            rows, differing, largest, why = compare_csv(replay_headless(kex, data, work, "pad", recording), pad_csv,
                                                        pad_stops[-1])
            checks.check("joy:ax=0.6" in recording and why is None and rows > 100,
                         f"gamepad: the page's recording (download) replays headless as the page flew, {rows} rows"
                         + (f": {why}" if why else ""))
            # Up to the end of the script: then the run winds down, and a
            # host's gamepad is no longer read while a scripted stick is.
            rows, differing, largest, why = compare_csv(open(os.path.join(work, "pad_full.csv")).read(), pad_csv,
                                                        pad_stops[-1])
            checks.check(why is None and rows > 100,
                         f"gamepad telemetry: {rows} rows as the scripted stick's, {differing} differ in their "
                         f"last bits, largest relative difference {largest:.3g}" + (f": {why}" if why else ""))

            # The page's stick settings shape the gamepad as the desktop's
            # settings file shapes a joystick: half a stick right through
            # expo 0.5 reaches the port as (1 - e) x + e x^3, and the flight
            # is the one a headless script with that stick value flies.
            shaped_hook = PAD_HOOK + ('localStorage.setItem("kex.touch", JSON.stringify('
                                      '{mode: 2, expo: 0.5, rate: 1, dead: 0, pad: "", buttons: {}}));')
            want = 0.5 * 0.5 + 0.5 * 0.5 ** 3
            bent = f"+150 1 9 +170 joy:ax={want} +100".split()
            bent_refs = [headless(kex, data, cut(bent, s), work, f"bent{k}") for k, s in enumerate(pad_stops)]

            def push_half(k):
                if k == 0:
                    browser.eval("window.testPad.axes = [0.5, 0, 0, 0]")

            bent_csv = run_stops(browser, base, pad, pad_stops, bent_refs, checks, "shaped gamepad", "bent.csv",
                                 shaped_hook, push_half, record="bent.keys")
            bent_keys = browser.eval("kex.file('bent.keys')") or ""
            sampled = [float(t.split("=")[1]) for t in bent_keys.split() if t.startswith("joy:ax=")]
            rows, differing, largest, why = compare_csv(replay_headless(kex, data, work, "bent", bent_keys), bent_csv,
                                                        pad_stops[-1])
            checks.check(sampled and abs(sampled[-1] - want) < 1e-4 and why is None and rows > 100,
                         f"shaped gamepad: half a stick through expo 0.5 reaches the port as {sampled[-1:]} "
                         f"({want} wanted); the recording replays headless, {rows} rows" + (f": {why}" if why else ""))

            # A table through the page's settings: mode 2 maps the pad's right
            # X and Y to aileron and elevator, left X and Y to rudder and
            # throttle; dead band 0.1, expo 0.5 and rate 0.5 shape all but
            # the throttle as the desktop's curve does (the ends at the rate,
            # a stick inside the dead band at the centre).
            table_hook = PAD_HOOK + ('localStorage.setItem("kex.touch", JSON.stringify('
                                     '{mode: 2, expo: 0.5, rate: 0.5, dead: 0.1, pad: "mode 2", buttons: {}}));')

            def curve(x, e=0.5, r=0.5, d=0.1):
                m = abs(x)
                m = 0 if m <= d else (m - d) / (1 - d)
                return (1 if x >= 0 else -1) * ((1 - e) * m + e * m ** 3) * r

            table = [[0.5, -1, -1, 0.05], [1, -0.8, 0.5, -0.5]]   # left X, left Y, right X, right Y at each stop
            wanted = {"joy:ax": [0] + [curve(t[2]) for t in table], "joy:ay": [0] + [curve(t[3]) for t in table],
                      "joy:bx": [0] + [curve(t[0]) for t in table], "joy:by": [0] + [t[1] for t in table]}

            def set_axes(k):
                if k < len(table):
                    browser.eval(f"window.testPad.axes = {json.dumps(table[k])}")

            # (The full throttle's 9 again at each stop keeps the script going
            # to the next: a stop with no group before it comes at once.)
            table_keys = "+150 1 9 +150 Down*2 +150 9 +20 9 +20 9".split()
            table_stops = [450, 470, 490]
            table_refs = [headless(kex, data, "+150 1 9 joy:ax=0 +150 Down*2 +150 9", work, "table0")]
            params = {"test": 1, "keys": " ".join(table_keys), "stops": ",".join(map(str, table_stops)),
                      "log": "table.csv", "record": "table.keys"}
            browser.open_page(base + "?" + urllib.parse.urlencode(params), before_load=table_hook)
            for k, stop in enumerate(table_stops):
                browser.wait_for(f"kex.stop === {k}", 60, f"the table's stop {k}")
                if k == 0:
                    ok, detail = canvas_equals(browser, table_refs[0])
                    checks.check(ok, f"shaping table: before the sticks move the pad at rest flies as headless ({detail})")
                set_axes(k)
                browser.eval("kex.resume()")
            browser.wait_for("kex.exit !== null", 60, "the table's end")
            table_rec = browser.eval("kex.file('table.keys')") or ""
            got = {}
            for token in table_rec.split():
                if token.startswith("joy:"):
                    name, value = token.split("=")
                    if not got.get(name) or got[name][-1] != float(value):
                        got.setdefault(name, []).append(float(value))
            want_runs = {n: [v for i, v in enumerate(vs) if i == 0 or vs[i - 1] != v] for n, vs in wanted.items()}
            table_ok = all(len(got.get(n, [])) == len(vs) and all(abs(a - b) < 1e-4 for a, b in zip(got[n], vs))
                           for n, vs in want_runs.items())
            rows, differing, largest, why = compare_csv(replay_headless(kex, data, work, "table", table_rec),
                                                        browser.eval("kex.file('table.csv')") or "", table_stops[-1])
            checks.check(table_ok and why is None,
                         f"shaping table: the port's values {got} are the curve's {want_runs}; the recording replays "
                         f"headless, {rows} rows" + (f": {why}" if why else ""))

            # A gamepad button mapped to restart restarts the flight as the
            # key i does: pressed at retrace 400 (seen at the next retrace's
            # look), released at 420, the pad at rest otherwise (which flies
            # as the keyboard does); the log equals the headless run with i
            # typed there, and the recording keeps the typed i (and tells a
            # replay not to read switches).
            button_hook = PAD_HOOK + ('window.testPad.buttons = [{pressed: false, value: 0}, {pressed: false, value: 0}];'
                                      'localStorage.setItem("kex.touch", JSON.stringify('
                                      '{mode: 2, expo: 0, rate: 1, dead: 0, pad: "", buttons: {restart: 1}}));')
            flown = "+150 1 9 +250 +20 +80".split()
            restarted = "+150 1 9 joy:ax=0 +250 +1 i +19 +80".split()
            button_stops = [400, 420]
            button_refs = [headless(kex, data, cut(restarted, s), work, f"button{k}") for k, s in enumerate(button_stops)]
            headless(kex, data, " ".join(restarted), work, "button_full", log=True)
            headless(kex, data, " ".join(restarted).replace(" i", ""), work, "button_none", log=True)
            checks.check(open(os.path.join(work, "button_full.csv")).read()
                         != open(os.path.join(work, "button_none.csv")).read(),
                         "restart button: the headless i at retrace 401 changes the flight")

            def press_button(k):
                browser.eval(f"window.testPad.buttons[1] = {{pressed: {'true' if k == 0 else 'false'}, value: {1 - k}}}")

            button_csv = run_stops(browser, base, flown, button_stops, button_refs, checks, "restart button",
                                   "button.csv", button_hook, press_button, record="button.keys")
            button_keys = browser.eval("kex.file('button.keys')") or ""
            rows, differing, largest, why = compare_csv(open(os.path.join(work, "button_full.csv")).read(), button_csv,
                                                        button_stops[-1])
            replayed = compare_csv(replay_headless(kex, data, work, "button", button_keys), button_csv)[3]
            checks.check(why is None and rows > 100 and " i" in button_keys and "switches:off" in button_keys
                         and replayed is None,
                         f"restart button: the flight restarts as with i typed at retrace 401, {rows} rows; the "
                         f"recording keeps the i and replays headless the same" + (f": {why or replayed}"
                                                                                  if why or replayed else ""))

            # The sound: a climb in thermals with the variometer on. The page
            # is given every sample the headless host writes with --wav, the
            # speaker's with the variometer's tone mixed in (which a run with
            # the variometer off lacks).
            climb = "+150 1 9 +150 Down*2 +200".split()
            air = ["--thermals", "4", "--vario"]
            vario_refs = [headless(kex, data, " ".join(climb), work, "vario", extra=air + ["on", "--wav",
                                                                                          os.path.join(work, "on.wav")])]
            headless(kex, data, " ".join(climb), work, "quiet", extra=air + ["off", "--wav", os.path.join(work, "off.wav")])
            run_stops(browser, base, climb, [500], vario_refs, checks, "variometer", "vario.csv", NO_PAD_HOOK,
                      extra={"thermals": "4", "vario": "on"})
            heard = base64.b64decode(browser.eval("kex.samples()") or "")
            on, off = wav_samples(os.path.join(work, "on.wav")), wav_samples(os.path.join(work, "off.wav"))
            checks.check(len(heard) > 44100 and heard == on and on != off,
                         f"variometer: the page's audio is given the {len(heard) // 2} samples --wav writes, the "
                         f"variometer's tone mixed in ({sum(a != b for a, b in zip(on[::2], off[::2]))} of "
                         f"{len(on) // 2} differ from the variometer off)")

            # A shipped task by name: the strip shows it as headless does.
            # Then in normal mode a flight of it ends in a crash, whose score
            # the page keeps in local storage and hands to the next run.
            task_keys = "+150 9 +150 Down*3 +60 Up*9 +150".split()
            task_stops = [300, 450]
            task_refs = [headless(kex, data, cut(task_keys, s), work, f"task{k}", extra=["--task", "spot", "--strip"])
                         for k, s in enumerate(task_stops)]
            run_stops(browser, base, task_keys, task_stops, task_refs, checks, "task", "task.csv", NO_PAD_HOOK,
                      extra={"task": "spot", "strip": "1"})
            browser.open_page(base + "?" + urllib.parse.urlencode({"task": "spot", "keys": " ".join(task_keys)}),
                              before_load=NO_PAD_HOOK)
            browser.wait_for(f"kex.frame() > 530", 60, "the task's crash")
            browser.eval("document.getElementById('end').click()")
            status = browser.wait_for("kex.exit !== null && String(kex.exit)", 60, "the task's end")
            index = browser.eval("localStorage.getItem('kex.scores/scores')") or ""
            kept = browser.eval("Object.keys(localStorage).filter(k => k.startsWith('kex.scores/')).sort()") or []
            checks.check(status == "0" and index.startswith("spot cadet 0 ") and len(kept) == 2,
                         f"task: the page keeps the best score in local storage, with its flight ({kept}: {index.strip()})")
            browser.open_page(base + "?task=spot", before_load=NO_PAD_HOOK)
            browser.wait_for("kex.frame() > 10", 60, "the task's second run")
            again = browser.eval("Module.FS.readFile('/scores/scores', {encoding: 'utf8'})")
            browser.eval("document.getElementById('end').click()")
            browser.wait_for("kex.exit !== null", 60, "the second run's end")
            checks.check(again == index, "task: the next run of the page has the kept scores")

            # Touch sticks on a touch screen (mode 2, expo 0.5 from the page's
            # settings in local storage): two fingers at once, the right stick
            # half way right (aileron), the left half way right and fully up
            # (rudder, throttle); let go, the throttle keeps its place and
            # the rest springs back. The sticks reach the port shaped by the
            # desktop's curve, and the page's recording replays headless.
            touch_hook = NO_PAD_HOOK + ('localStorage.setItem("kex.touch", JSON.stringify('
                                        '{mode: 2, expo: 0.5, rate: 1, dead: 0}));')
            centres = {}

            def fingers(k):
                if k == 0:
                    for side in ("left", "right"):
                        centres[side] = browser.eval(
                            f"(r => [r.left + r.width / 2, r.top + r.height / 2, r.width / 2 - 25])("
                            f"document.getElementById('stick-{side}').getBoundingClientRect())")
                    (lx, ly, travel), (rx, ry, _) = centres["left"], centres["right"]
                    browser.call("Input.dispatchTouchEvent", {"type": "touchStart", "touchPoints": [
                        {"x": lx, "y": ly, "id": 1}, {"x": rx, "y": ry, "id": 2}]})
                    browser.call("Input.dispatchTouchEvent", {"type": "touchMove", "touchPoints": [
                        {"x": lx + travel / 2, "y": ly - travel * 1.5, "id": 1}, {"x": rx + travel / 2, "y": ry, "id": 2}]})
                    browser.call("Input.dispatchTouchEvent", {"type": "touchMove", "touchPoints": [
                        {"x": lx + travel / 2, "y": ly - travel, "id": 1}, {"x": rx + travel / 2, "y": ry, "id": 2}]})
                    # Moves reach the page at its next animation frame.
                    browser.wait_for("kex.touch.raw.join() === '0.5,-1,0.5,0'", 10, "the fingers' moves")
                elif k == 1:
                    browser.call("Input.dispatchTouchEvent", {"type": "touchEnd", "touchPoints": []})
                    browser.wait_for("kex.touch.raw.join() === '0,-1,0,0'", 10, "the fingers let go")
                else:   # still flying
                    centres["settled"] = browser.eval(
                        "[document.body.classList.contains('touch'), getComputedStyle(document.body).touchAction, "
                        "window.scrollX, window.scrollY, visualViewport.scale]")

            want = 0.5 * 0.5 + 0.5 * 0.5 ** 3   # (1 - e) x + e x^3
            shaped = f"+150 1 9 +150 Down*2 +150 joy:ax={want} joy:bx={want} joy:by=-1 +30 joy:ax=0 joy:bx=0 +30".split()
            touch_stops = [450, 480, 510]
            touch_refs = [headless(kex, data, cut(shaped, s), work, f"touch{k}") for k, s in enumerate(touch_stops)]
            touch_csv = run_stops(browser, base, "+150 1 9 +150 Down*2 +150 +30 +30".split(), touch_stops, touch_refs, checks,
                                  "touch", "touch.csv",
                                  touch_hook, fingers, record="touch.keys", touch=True)
            touch_keys = browser.eval("kex.file('touch.keys')") or ""
            settled = centres.get("settled")
            checks.check(settled == [True, "none", 0, 0, 1],
                         f"touch: the sticks show, and the page neither scrolled nor zoomed under the fingers "
                         f"(sticks shown, touch-action, scroll x, y, zoom: {settled})")
            moves = [t.split("=") for t in touch_keys.split() if t.startswith("joy:")]
            first = {name: float(v) for name, v in moves[4:7]}   # after the sticks at rest
            last = {name: float(v) for name, v in moves}
            checks.check(abs(first.get("joy:ax", 9) - want) < 1e-4 and abs(first.get("joy:bx", 9) - want) < 1e-4
                         and first.get("joy:by") == -1 and last.get("joy:ax") == 0 and last.get("joy:bx") == 0
                         and last.get("joy:by") == -1 and float(dict(moves)["joy:ay"]) == 0,
                         f"touch: two fingers at once move aileron and rudder to {want} (half a stick through "
                         f"expo 0.5) and the throttle to full; let go, only the throttle stays ({moves})")
            rows, differing, largest, why = compare_csv(replay_headless(kex, data, work, "touch", touch_keys),
                                                        touch_csv, touch_stops[-1])
            checks.check(why is None and rows > 300,
                         f"touch: the page's recording replays headless as the page flew, {rows} rows"
                         + (f": {why}" if why else ""))

            # Normal mode, keys from the page's keyboard events: the flight
            # is recorded for download and replays headless the same.
            browser.open_page(base + "?" + urllib.parse.urlencode({"record": "typed.keys", "log": "typed.csv"}),
                              before_load=NO_PAD_HOOK)
            browser.wait_for("kex.frame() > 110", 60, "the chooser")
            for key, code, vk, text, wait in (("1", "Digit1", 49, "1", 40), ("9", "Digit9", 57, "9", 20),
                                              ("ArrowDown", "ArrowDown", 40, "", 20), ("c", "KeyC", 67, "c", 30)):
                retrace = browser.eval("kex.frame()")
                for kind in ("keyDown", "keyUp"):
                    browser.call("Input.dispatchKeyEvent", {"type": kind, "key": key, "code": code, "text": text,
                                                            "windowsVirtualKeyCode": vk})
                browser.wait_for(f"kex.frame() > {retrace + wait}", 30, f"the flight after {key}")
            playing = browser.eval("[kex.sound.context && kex.sound.context.state, kex.sound.next > 0, kex.sound.count]")
            checks.check(playing[:2] == ["running", True] and playing[2] > 44100,
                         f"sound: after a key the page's audio runs and plays the engine ({playing[2]} samples "
                         f"given; audio {playing[0]})")
            browser.eval("document.getElementById('end').click()")
            status = browser.wait_for("kex.exit !== null && String(kex.exit)", 60, "the end of the run")
            typed = browser.eval("kex.file('typed.keys')") or ""
            with open(os.path.join(work, "typed.keys"), "w") as f:
                f.write(typed)
            subprocess.run([kex, "--headless", "--data", data, "--keys-file", os.path.join(work, "typed.keys"),
                            "--log", os.path.join(work, "typed.csv")], check=True, stdout=subprocess.DEVNULL,
                           timeout=120)
            tokens_typed = [t for t in typed.split() if not t.startswith("@")]
            rows, differing, largest, why = compare_csv(open(os.path.join(work, "typed.csv")).read(),
                                                        browser.eval("kex.file('typed.csv')") or "")
            checks.check(status == "0" and tokens_typed[:4] == ["1", "9", "Down", "c"] and why is None and rows > 50,
                         f"keyboard: typed keys {tokens_typed} fly {rows} rows that replay headless the same"
                         + (f": {why}" if why else ""))

            # The page's link to the typed flight: its fragment holds the very
            # recording offered for download and the data's hash as kex --link
            # writes them, and opened it replays the flight as headless does.
            share = browser.wait_for("(document.getElementById('share-link') || {}).href", 30, "the share link")
            fragment = urllib.parse.parse_qs(urllib.parse.urlsplit(share).fragment)
            packed = base64.urlsafe_b64decode(fragment["replay"][0] + "=" * (-len(fragment["replay"][0]) % 4))
            desktop = subprocess.run([kex, "--link", os.path.join(work, "typed.keys")], cwd=data, check=True,
                                     capture_output=True, text=True).stdout.strip()
            desktop_hash = urllib.parse.parse_qs(urllib.parse.urlsplit(desktop).fragment)["data"][0]
            checks.check(share.startswith(base + "#replay=") and zlib.decompress(packed, -15).decode() == typed
                         and fragment["data"] == [desktop_hash],
                         f"share: the page's link ({len(share)} characters) holds the flight's recording and the "
                         f"data hash kex --link gives ({desktop_hash})")
            subprocess.run([kex, "--headless", "--data", data, "--replay", share, "--log",
                            os.path.join(work, "shared_desktop.csv")], check=True, stdout=subprocess.DEVNULL, timeout=120)
            rows, differing, largest, why = compare_csv(open(os.path.join(work, "typed.csv")).read(),
                                                        open(os.path.join(work, "shared_desktop.csv")).read())
            checks.check(why is None and rows > 50, f"share: kex --replay takes the page's link, {rows} rows as the "
                         f"flight's" + (f": {why}" if why else ""))
            browser.open_page(base + "?log=shared.csv#" + urllib.parse.urlsplit(share).fragment,
                              before_load=NO_PAD_HOOK)
            browser.wait_for("kex.player && kex.player.ended", 60, "the shared flight's end")
            press(browser, "Escape")   # the player holds at the recording's end
            status = browser.wait_for("kex.exit !== null && String(kex.exit)", 60, "the shared flight's end")
            rows, differing, largest, why = compare_csv(open(os.path.join(work, "typed.csv")).read(),
                                                        browser.eval("kex.file('shared.csv')") or "")
            checks.check(status == "0" and why is None and rows > 50,
                         f"share: the page's link replays in the page as the flight's recording does headless, "
                         f"{rows} rows" + (f": {why}" if why else ""))

            # The player: a recording replayed in the page, paused, then
            # seeked by the keys of each case (Home: the flight's start, 1.7 s),
            # shows at the second they reach the picture of a headless run of
            # the recording cut there, and its log is that run's. A seek
            # backwards runs on from a kept state (one at the flight's start,
            # then every 10 s).
            flown = os.path.join(work, "player.keys")
            subprocess.run([kex, "--headless", "--data", data, "--keys",
                            "1 9 +100 Left*3 +60 Right*2 +200 Up +300 Down*2 +400 c +300 Left +200 q Esc",
                            "--record", flown], check=True, stdout=subprocess.DEVNULL, timeout=120)
            player_page = subprocess.run([kex, "--link", flown, base + "?log=seek.csv"], cwd=data, check=True,
                                         capture_output=True, text=True).stdout.strip()
            for keys, at in (("Home ArrowRight ArrowRight", 10),
                             ("ArrowRight ArrowRight ArrowRight ArrowLeft", 10),
                             ("ArrowRight ArrowRight ArrowRight ArrowRight", 20),
                             ("ArrowRight ArrowRight ArrowRight ArrowRight ArrowLeft ArrowLeft", 10),
                             ("ArrowRight ArrowRight ArrowRight ArrowLeft ArrowLeft Home ArrowRight", 5),
                             ("ArrowRight ArrowRight ArrowRight ArrowRight ArrowLeft ArrowLeft ArrowLeft ArrowRight "
                              "ArrowRight", 15)):
                browser.open_page(player_page, before_load=NO_PAD_HOOK)
                browser.wait_for("kex.frame() > 150", 60, "the replay's flight")
                press(browser, " ")
                browser.wait_for("kex.player && kex.player.paused && !kex.player.seeking", 30, "the pause")
                for n, key in enumerate(keys.split(), 1):
                    press(browser, key)
                    browser.wait_for(f"kex.player.seeks === {n} && !kex.player.seeking", 60, f"the seek by {key}")
                reached = browser.eval("kex.player.time")
                with open(os.path.join(work, "cut.keys"), "w") as f:
                    f.write(cut_recording(flown, at))
                shot = os.path.join(work, "cut.png")
                subprocess.run([kex, "--headless", "--data", data, "--keys-file", os.path.join(work, "cut.keys"),
                                "--log", os.path.join(work, "cut.csv"), "--screenshot", shot], check=True,
                               stdout=subprocess.DEVNULL, timeout=120)
                ok, detail = canvas_top_equals(browser, shot)
                press(browser, "Escape")
                status = browser.wait_for("kex.exit !== null && String(kex.exit)", 60, "the player's end")
                rows, differing, largest, why = compare_csv(open(os.path.join(work, "cut.csv")).read(),
                                                            browser.eval("kex.file('seek.csv')") or "")
                checks.check(ok and int(reached) == at and status == "0" and why is None and rows > 100,
                             f"player: {keys} reaches {reached:.3f} s ({at} s wanted), the picture of the recording "
                             f"cut there ({detail}), its log {rows} rows" + (f": {why}" if why else ""))

            # A recording picked with "Replay a recording..." replays as its
            # link does: to its end, its log the headless run's; on the way
            # paused, one frame on with '.', then on at eight times.
            headless_log = os.path.join(work, "player.csv")
            subprocess.run([kex, "--headless", "--data", data, "--keys-file", flown, "--log", headless_log],
                           check=True, stdout=subprocess.DEVNULL, timeout=120)
            browser.open_page(base + "?log=picked.csv", before_load=NO_PAD_HOOK)
            browser.wait_for("kex.frame() > 10", 60, "the page before the pick")
            root = browser.call("DOM.getDocument")["root"]["nodeId"]
            node = browser.call("DOM.querySelector", {"nodeId": root, "selector": "#pick"})["nodeId"]
            browser.call("DOM.setFileInputFiles", {"nodeId": node, "files": [flown]})
            browser.wait_for("location.hash === '#picked' && kex.frame() > 150", 60, "the picked replay")
            press(browser, " ")
            browser.wait_for("kex.player && kex.player.paused && !kex.player.seeking", 30, "the pause")
            before = browser.eval("kex.frame()")
            press(browser, ".")
            browser.wait_for("kex.player.seeks === 1 && !kex.player.seeking", 30, "one frame")
            after = browser.eval("[kex.frame(), kex.player.paused]")
            for key in ("ArrowUp", "ArrowUp", "ArrowUp", " "):
                press(browser, key)
            speed = browser.wait_for("kex.player.speed === 32 && !kex.player.paused && kex.player.speed", 30,
                                     "eight times")
            checks.check(after == [before + 1, True] and speed == 32,
                         f"player: '.' shows the next frame and holds ({before} -> {after[0]}), Up thrice plays at "
                         f"{speed / 4:g} times")
            status = browser.wait_for("kex.exit !== null && String(kex.exit)", 90, "the picked replay's end")
            rows, differing, largest, why = compare_csv(open(headless_log).read(),
                                                        browser.eval("kex.file('picked.csv')") or "")
            checks.check(status == "0" and why is None and rows > 1000,
                         f"player: a picked recording replays as headless, {rows} rows" + (f": {why}" if why else ""))

            # A link made on the desktop by kex --link, with an option in its
            # recording (the wind), replays in test mode to the headless
            # host's pictures and log.
            tokens = "+150 1 9 +150 Down*3 +100 c +60 Right +60".split()
            stops = [300, 420]
            wind = ["--wind", "3"]
            refs = [headless(kex, data, cut(tokens, s), work, f"link{k}", extra=wind) for k, s in enumerate(stops)]
            recording = os.path.join(work, "link.keys")
            headless(kex, data, " ".join(tokens), work, "linked", log=True, extra=wind + ["--record", recording])
            page = base + "?" + urllib.parse.urlencode({"test": 1, "stops": ",".join(map(str, stops)), "log": "link.csv"})
            link = subprocess.run([kex, "--link", recording, page], cwd=data, check=True, capture_output=True,
                                  text=True).stdout.strip()
            browser.open_page(link, before_load=NO_PAD_HOOK)
            for k, stop in enumerate(stops):
                browser.wait_for(f"kex.stop === {k}", 60, f"the link's stop {k}")
                ok, detail = canvas_equals(browser, refs[k])
                checks.check(ok, f"desktop link: at retrace {stop} the canvas equals the headless screenshot ({detail})")
                browser.eval("kex.resume()")
            status = browser.wait_for("kex.exit !== null && String(kex.exit)", 60, "the link's end")
            rows, differing, largest, why = compare_csv(open(os.path.join(work, "linked.csv")).read(),
                                                        browser.eval("kex.file('link.csv')") or "")
            checks.check(status == "0" and why is None and rows > 300 and "airspeed" in (browser.eval(
                "kex.file('link.csv')") or "").split("\n")[0],
                         f"desktop link ({len(link)} characters): the page's log, with the recording's wind, "
                         f"equals the headless one, {rows} rows" + (f": {why}" if why else ""))

            # Hostile links: each refused with its reason on the page, status 2.
            at = link.index("#replay=") + len("#replay=")
            end = link.index("&data=")
            def packed(text):   # raw deflate in base64url
                return base64.urlsafe_b64encode(zlib.compress(text, 9)[2:-4]).decode().rstrip("=")

            bad_script = packed(b"1 9 +abc")
            bomb = packed(b"+1 " * (6 << 20))   # 18 MiB of script in a short link
            hostile = [
                ("truncated", link[:at + (end - at) // 8 * 4] + link[end:], "truncated"),
                ("too long", link + "&pad=" + "A" * 70000, "more than the 65536"),
                ("not base64", link[:at] + "not*base64!" + link[end:], "not base64url"),
                ("not deflate", link[:at] + "AAAAAAAAAAAA" + link[end:], "not deflate data"),
                ("a script that does not parse", link[:at] + bad_script + link[end:], "bad token in the key script"),
                ("inflating past a key script's size", link[:at] + bomb + link[end:], "larger than a key script"),
                ("flown on other data", link[:end] + "&data=0123456789abcdef", "other data"),
            ]
            for what, bad, expected in hostile:
                browser.open_page(bad, before_load=NO_PAD_HOOK)
                status = browser.wait_for("kex.exit !== null && String(kex.exit)", 60, f"the refusal of {what}")
                shown = (browser.eval("document.getElementById('messages').textContent") or "").strip()
                checks.check(status == "2" and expected in shown,
                             f"hostile link, {what}: status {status}, the page says: {shown}")

            # What a browser cannot do is refused on the page, before anything runs.
            browser.open_page(base + "?radio=/dev/parport0&keys=1", before_load=NO_PAD_HOOK)
            status = browser.wait_for("kex.exit !== null && String(kex.exit)", 60, "the refusal")
            shown = browser.eval("document.getElementById('messages').textContent") or ""
            checks.check(status == "2" and "no parallel port" in shown,
                         f"radio=/dev/parport0 is refused with status {status}: {shown.strip()}")

            # Normal mode: paced by the page's clock, pictures at animation
            # frames; a turn in the chase view changes every picture.
            keys = "1 9 +150 c +30 Right*2 +20 Down"
            browser.open_page(base + "?" + urllib.parse.urlencode({"keys": keys}), before_load=NO_PAD_HOOK)
            browser.wait_for("kex.retrace > 220", 60, "the flight in normal mode")
            start = browser.eval("kex.pictures.length")
            drawn = True
            try:
                browser.wait_for(f"kex.pictures.length > {start}", 20, "a new picture")
            except TimeoutError:
                drawn = False
            checks.check(drawn, "normal mode: the page draws new pictures")
            if fps_seconds:
                print(measure_fps(browser, fps_seconds))
            # A flight that names no recording is recorded all the same, for its link.
            browser.eval("document.getElementById('end').click()")
            share = browser.wait_for("(document.getElementById('share-link') || {}).href", 30, "the share link")
            fragment = urllib.parse.parse_qs(urllib.parse.urlsplit(share).fragment)["replay"][0]
            shared = zlib.decompress(base64.urlsafe_b64decode(fragment + "=" * (-len(fragment) % 4)), -15).decode()
            checks.check(shared.split()[1:3] == ["1", "9"],
                         f"share: a flight without record= is offered as a link all the same ({shared.split()[:6]})")
        except Exception as e:   # a timeout or a broken page: one failure, reported
            checks.check(False, f"{type(e).__name__}: {e}")
        finally:
            browser.close()
            server.shutdown()
    print(f"web: {checks.passed} passed, {checks.failed} failed")
    return 1 if checks.failed else 0


if __name__ == "__main__":
    sys.exit(main())
