#!/usr/bin/env python3
"""The DOSBox view of the frame budget: the lowest cycles=fixed N at which the viewer
still moves its raster bars one step per displayed frame.

For each N, BANDS.EXE runs in DOSBox (tests/dosbox/run_dosbox.sh) with DOSBox's own video
capture, which holds every emulated frame, through an idle stretch, Down held to the end
of the text, Up held back to the top, and Esc. In each 640x400 frame the background colour
of display lines 1..335 (column 0 of the text, blank in every row) gives the three
bars' top rows; the three together name the frame's bar phase n (red at
SineTable[n], green at SineTable[n + 75], blue at SineTable[n + 150]). Between two frames
of the loop n must grow by exactly 1: a step of 2 is a missed retrace (half the frame
rate), a frame without bars a missed raster pass.

  dosbox_margin.py --exe build/BANDS.EXE --helpers build/tests/dosbox/helpers \
                   [--cycles 3000,4000,...] [--work /tmp/dir] [--seconds 5]

Prints one line per N and, at the end, the lowest N of the list at which every step was 1.
"""
import argparse
import math
import os
import shutil
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
RUNNER = os.path.join(HERE, "..", "dosbox", "run_dosbox.sh")
WIDTH, HEIGHT = 640, 400
LINES = range(1, 336)  # display lines above the panel that can carry bar colour
SAMPLE_X = 2  # inside column 0 of the text, blank in every row of the info text
SINE = [112 + round(105 * math.sin(2 * math.pi * i / 255)) for i in range(256)]


def ramp(d):
    if d < 0 or d > 127:
        return 0
    return d if d < 64 else 127 - d


def bar_top(values):
    """The top row p whose ramp (row p + d on display line p + d + 1) fits best."""
    best, best_score = None, -1
    for p in range(7, 218):
        score = 0
        for d in range(128):
            line = p + d + 1
            if line in LINES:
                score += values[line] * ramp(d)
        if score > best_score:
            best, best_score = p, score
    return best


def phase_of(tops):
    def miss(n):
        return sum(abs(SINE[(n + 75 * c) % 255] - tops[c]) for c in range(3))
    n = min(range(255), key=miss)
    return n, miss(n)


def frames_of(video_dir):
    """Yields (frame number, per-line (r, g, b) at SAMPLE_X) for each 640x400 frame."""
    segments = []
    with open(os.path.join(video_dir, "segments.txt")) as f:
        for line in f:
            first, count, size = line.split()[:3]
            segments.append((int(first), int(count), size))
    for first, count, size in segments:
        if size != f"{WIDTH}x{HEIGHT}":
            continue
        raw = subprocess.run(
            ["ffmpeg", "-loglevel", "error", "-start_number", str(first), "-i",
             os.path.join(video_dir, "frame_%05d.png"), "-frames:v", str(count),
             "-vf", f"crop=1:{HEIGHT}:{SAMPLE_X}:0", "-f", "rawvideo", "-pix_fmt", "rgb24", "-"],
            check=True, capture_output=True).stdout
        per_frame = HEIGHT * 3
        for k in range(len(raw) // per_frame):
            chunk = raw[k * per_frame:(k + 1) * per_frame]
            yield first + k, [tuple(chunk[y * 3:y * 3 + 3]) for y in range(HEIGHT)]


def analyse(video_dir):
    phases = []  # (frame, phase or None)
    worst_fit = 0
    for number, column in frames_of(video_dir):
        if not any(sum(column[y]) for y in LINES):
            phases.append((number, None))
            continue
        tops = [bar_top([column[y][c] for y in range(HEIGHT)]) for c in range(3)]
        n, miss = phase_of(tops)
        worst_fit = max(worst_fit, miss)
        phases.append((number, n))
    lit = [i for i, (_, n) in enumerate(phases) if n is not None]
    if len(lit) < 2:
        return None
    loop = phases[lit[0]:lit[-1] + 1]
    steps = {}
    dark = 0
    previous = None
    for _, n in loop:
        if n is None:
            dark += 1
            continue
        if previous is not None:
            step = (n - previous) % 255
            steps[step] = steps.get(step, 0) + 1
        previous = n
    return {"frames": len(loop), "dark": dark, "steps": steps, "worst_fit": worst_fit,
            "first_phase": loop[0][1]}


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--exe", required=True)
    ap.add_argument("--helpers", required=True)
    ap.add_argument("--cycles", default="2000,3000,4000,5000,6000,8000,12000")
    ap.add_argument("--work", default="/tmp/dosbox_margin")
    ap.add_argument("--seconds", type=float, default=3.0,
                    help="idle time in the program before the scrolling starts")
    a = ap.parse_args()
    for tool in ("dosbox", "ffmpeg"):
        if not shutil.which(tool):
            sys.exit(f"dosbox_margin.py: {tool} is not installed")
    try:
        cycles = [int(c) for c in a.cycles.split(",")]
    except ValueError:
        sys.exit(f"dosbox_margin.py: --cycles wants numbers separated by commas, got '{a.cycles}'")
    holding = []
    for n in cycles:
        video = os.path.join(a.work, f"cycles_{n}")
        shutil.rmtree(video, ignore_errors=True)
        os.makedirs(video)
        # Emulated time runs at wall speed whatever N is: only the work per ms shrinks.
        wait_ms = int(a.seconds * 1000)
        run = subprocess.run(
            [RUNNER, "--exe", a.exe, "--helpers", a.helpers, "--cycles", str(n),
             "--timeout", str(int(wait_ms / 1000) + 70), "--keys",
             f"wait {wait_ms}; hold Down 2600; wait 100; hold Up 2600; wait 100; tap Escape; "
             "wait 3000; tap Escape", "--video", video],
            capture_output=True, text=True)
        if run.returncode != 0:
            print(f"cycles={n}: the run failed: {run.stderr.strip().splitlines()[-1:]}")
            continue
        r = analyse(video)
        if r is None:
            print(f"cycles={n}: no frame with bars")
            continue
        one_step = r["dark"] == 0 and set(r["steps"]) == {1}
        if one_step:
            holding.append(n)
        steps = ", ".join(f"{k}: {v}" for k, v in sorted(r["steps"].items()))
        print(f"cycles={n}: {r['frames']} loop frames, {r['dark']} without bars, phase steps "
              f"{{{steps}}}, worst fit {r['worst_fit']} rows, first phase {r['first_phase']}"
              f" -> {'one step per frame' if one_step else 'MISSES FRAMES'}")
    if holding:
        print(f"lowest cycles=fixed N with one step per frame: {min(holding)}")
    else:
        print("no setting of the list keeps one step per frame")


if __name__ == "__main__":
    main()
