#!/usr/bin/env python3
"""Records the simulated transmitter's pulse train as a WAV file.

Usage: tools/make_ppm_wav.py DESCRIPTION OUTPUT.wav

The description holds the transmitter's stick moves as key script tokens,
"@T" (seconds of emulated time since power-on) and "tx:CHANNEL=VALUE"
(channel 1..8, value -1..1), and one "length SECONDS" line; "#" starts a
comment. Every stick rests at its centre until moved. The pulse train is
the one `kex --radio sim` sends with its default shape (8 channels, 22.5 ms
frames, 0.3 ms separators, 1.0..2.0 ms pulses): each frame's pulses are
fixed from the sticks at the frame's start, separators low and the rest
high. So a flight with `--radio wav:OUTPUT.wav` and a script without the tx:
tokens sees the line that `--radio sim` with them shows, to the sample.

Each sample is the mean level over its 1/44,100 s (8-bit unsigned PCM,
mono), so an edge inside a sample leaves a level between the two, from
which the reader places the edge within the sample.
"""
import os
import re
import sys
import tempfile
import wave

RATE = 44100
CHANNELS, FRAME_NS, SEPARATOR_NS, MIN_NS, MAX_NS = 8, 22500000, 300000, 1000000, 2000000
NS = 10**9


class DescriptionError(Exception):
    pass


def script_axis(value):
    """A stick value -1..1 as the key script turns it into a game-port axis."""
    import math
    position = math.floor((value + 1.0) * 65535.0 / 2.0 + 0.5)
    return min(max(position, 0), 65535) - 32768


def pulse_ns(axis):
    axis = min(max(axis, -32767), 32767)
    return MIN_NS + (axis + 32767) * (MAX_NS - MIN_NS) // 65534


def parse(text, name):
    moves, length, now = [], None, 0
    for number, raw in enumerate(text.splitlines(), 1):
        line = raw.split("#", 1)[0].strip()
        if not line:
            continue
        words = line.split()
        if words[0] == "length":
            if len(words) != 2:
                raise DescriptionError(f"{name}:{number}: length takes one number of seconds")
            length = float(words[1])
            continue
        for word in words:
            m = re.fullmatch(r"@(\d+(?:\.\d{1,9})?)", word)
            t = re.fullmatch(r"tx:([1-8])=(-?\d+(?:\.\d+)?)", word)
            if m:
                whole, _, fraction = m.group(1).partition(".")
                at = int(whole) * NS + int((fraction + "000000000")[:9])
                if at < now:
                    raise DescriptionError(f"{name}:{number}: {word} goes back in time")
                now = at
            elif t and -1.0 <= float(t.group(2)) <= 1.0:
                moves.append((now, int(t.group(1)), script_axis(float(t.group(2)))))
            else:
                raise DescriptionError(f"{name}:{number}: not a time or a stick move: {word}")
    if length is None or length <= 0 or length > 60:
        raise DescriptionError(f"{name}: needs a line 'length SECONDS', at most 60")
    return moves, int(length * NS)


def high_segments(moves, length_ns):
    """The line's high stretches, (start, end) in ns."""
    sticks = [0] * (CHANNELS + 1)
    pending = list(moves)
    for frame_start in range(0, length_ns, FRAME_NS):
        while pending and pending[0][0] <= frame_start:
            _, channel, axis = pending.pop(0)
            sticks[channel] = axis
        t = frame_start
        for channel in range(1, CHANNELS + 1):
            t += SEPARATOR_NS
            end = t + pulse_ns(sticks[channel]) - SEPARATOR_NS
            yield t, end
            t = end
        yield t + SEPARATOR_NS, frame_start + FRAME_NS  # the frame gap


def samples(moves, length_ns):
    """8-bit samples: the high share of each sample's time, exactly."""
    count = length_ns * RATE // NS
    high = [0] * (count + 1)  # high time in units of 1 / (RATE * 1e9) s
    for start, end in high_segments(moves, length_ns):
        a, b = start * RATE, min(end, length_ns) * RATE
        while a < b:
            k = a // NS
            if k >= count:
                break
            stop = min(b, (k + 1) * NS)
            high[k] += stop - a
            a = stop
    return bytes(32 + (high[k] * 191 + NS // 2) // NS for k in range(count))


def main(argv):
    if len(argv) != 3:
        print(__doc__.split("\n\n")[1], file=sys.stderr)
        return 2
    try:
        with open(argv[1]) as f:
            moves, length_ns = parse(f.read(), argv[1])
    except (OSError, DescriptionError) as e:
        print(f"make_ppm_wav: {e}", file=sys.stderr)
        return 1
    # Written beside the output and renamed onto it when complete, so a
    # failure leaves an existing file as it was.
    folder = os.path.dirname(os.path.abspath(argv[2]))
    try:
        fd, temp = tempfile.mkstemp(dir=folder, prefix=".make_ppm_wav.")
    except OSError as e:
        print(f"make_ppm_wav: {argv[2]}: {e}", file=sys.stderr)
        return 1
    try:
        with os.fdopen(fd, "wb") as f, wave.open(f, "wb") as w:
            w.setnchannels(1)
            w.setsampwidth(1)
            w.setframerate(RATE)
            w.writeframes(samples(moves, length_ns))
        os.chmod(temp, 0o644)
        os.replace(temp, argv[2])
    except OSError as e:
        os.unlink(temp)
        print(f"make_ppm_wav: {argv[2]}: {e}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
