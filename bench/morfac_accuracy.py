#!/usr/bin/env python3
"""The accuracy and speed of the morphological factor.

Runs each deck over the same morphological time at N = 1 and at the
factors asked for (--morfac N for DAYS / N days) and prints, per factor,
the Brier skill score of the final bed against the run at N = 1,

    BSS = 1 - sum (bed_N - bed_1)^2 / sum (bed_0 - bed_1)^2,

(bed_0 the initial bed), and the run's time, as a Markdown table. The beds
are read from each run's saved state, at full single precision.

    bench/morfac_accuracy.py [--program build/braxlin] [--days 100] [--factors 2,5,10,20,50]

The decks: dune1 with a weaker tide (amp_v 0.5: a slowly evolving bed, the
"slow deck") and the examples channel, dune1, mudflat and storm at their own
time steps. DAYS must be a multiple of every factor.
"""

import argparse
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def read_state(path):
    """The initial bed ZB and the bed NEWZB of a state file (docs/restart.md)."""
    b = open(path, "rb").read()
    if b[:8] != b"BRXSTATE":
        raise SystemExit(f"{path}: not a state file")
    version, _, n = struct.unpack_from("<IQI", b, 8)
    at = 24 + n
    nx = struct.unpack_from("<i", b, at)[0]
    at += 4 + 4 + 4 + 8 + (12 if version >= 2 else 0) + 4 * 5
    count = struct.unpack_from("<i", b, at)[0]
    at += 4
    arrays = {}
    for _ in range(count):
        name = b[at:at + 8].rstrip(b"\0").decode()
        arrays[name] = struct.unpack_from(f"<{nx}f", b, at + 8)
        at += 8 + 4 * nx
    return arrays["ZB"], arrays["NEWZB"]


def run(program, folder, deck, days, factor):
    """Runs the deck; returns its initial and final bed and the seconds taken."""
    args = [program, "-q", "--save-state", "run.state"]
    if factor != 1:
        args += ["--morfac", str(factor)]
    args += [deck, str(days)]
    start = time.perf_counter()
    done = subprocess.run(args, cwd=folder, capture_output=True, text=True)
    seconds = time.perf_counter() - start
    if done.returncode != 0:
        raise SystemExit(f"{deck} at N = {factor}: {done.stderr.strip()}")
    initial, final = read_state(os.path.join(folder, "run.state"))
    return initial, final, seconds


def bss(initial, reference, bed):
    err = sum((b - r) ** 2 for b, r in zip(bed, reference))
    change = sum((i - r) ** 2 for i, r in zip(initial, reference))
    return 1.0 - err / change if change > 0 else float("nan")


def decks(work):
    """(name, folder, id) of every deck measured."""
    out = []
    slow = os.path.join(work, "slow")
    os.makedirs(slow)
    text = open(os.path.join(ROOT, "examples", "dune1", "dune1.inp")).read()
    text, n = re.subn(r"'amp_v ' *0\.7", "'amp_v ' 0.5", text)
    if n != 1:
        raise SystemExit("examples/dune1/dune1.inp: no 'amp_v ' 0.7 line to weaken")
    open(os.path.join(slow, "slow.inp"), "w").write(text)
    out.append(("dune1, amp_v 0.5 (slow)", slow, "slow"))
    for name in ("channel", "dune1", "mudflat", "storm"):
        folder = os.path.join(work, name)
        shutil.copytree(os.path.join(ROOT, "examples", name), folder)
        out.append((name, folder, name))
    return out


def main():
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument("--program", default=os.path.join(ROOT, "build", "braxlin"))
    p.add_argument("--days", type=int, default=100, help="morphological days of every run")
    p.add_argument("--factors", default="2,5,10,20,50")
    p.add_argument("--decks", default="", help="only the decks whose name holds this text")
    a = p.parse_args()
    # Each deck runs in a folder of its own: the program by its absolute path.
    a.program = os.path.abspath(a.program)
    factors = [int(f) for f in a.factors.split(",")]
    for f in factors:
        if a.days % f != 0:
            raise SystemExit(f"--days {a.days} is not a multiple of the factor {f}")
    print(f"morphological time {a.days} days; BSS of the final bed against N = 1, "
          "and the run's time (s)\n")
    print("| deck | N = 1 | " + " | ".join(f"N = {f}" for f in factors) + " |")
    print("|---|---|" + "---|" * len(factors))
    with tempfile.TemporaryDirectory() as work:
        for name, folder, deck in decks(work):
            if a.decks not in name:
                continue
            initial, reference, base = run(a.program, folder, deck, a.days, 1)
            cells = [f"{base:.2f} s"]
            for f in factors:
                _, bed, seconds = run(a.program, folder, deck, a.days // f, f)
                cells.append(f"{bss(initial, reference, bed):.3f} ({seconds:.2f} s)")
            print(f"| {name} | " + " | ".join(cells) + " |")
            sys.stdout.flush()


if __name__ == "__main__":
    main()
