#!/usr/bin/env python3
"""The write rate of the NetCDF output: whole runs of the program on the
bench decks, recording every step (or every other step) for one day, at
several compression levels and for a few station points, against the same
run without NetCDF. Prints one table: the wall time (median of the runs),
the values written (records x points x 21 variables x 4 bytes), their rate
over the whole run, and the file's size.

    bench/netcdf_rate.py [--braxlin build/braxlin] [--runs 3] [--levels 0,1,4,9]

Needs only Python 3; the files are written in a temporary folder (about
1.5 GB at most at a time) and removed after each run."""

from __future__ import annotations

import argparse
import math
import os
import pathlib
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = pathlib.Path(__file__).resolve().parent
VARIABLES = 21  # profile variables of a record
STATIONS = "500,1500,2500,5000,7500"  # distances of the station runs (m)


def deck_value(deck: pathlib.Path, keyword: str) -> float:
    for line in deck.read_text().splitlines():
        if line.startswith(f"'{keyword}"):
            return float(line.split("'")[2].split()[0])
    raise SystemExit(f"{deck}: no {keyword}")


def grid_points(deck: pathlib.Path) -> int:
    # The decks name their size: bench<points>.inp.
    return int(deck.stem.removeprefix("bench"))


def records(days: int, deltat: float, every: float) -> int:
    """Records of the file's own schedule: the first step, the first step
    at or after each whole interval, and the last step."""
    steps = round(days * 86400 / deltat)
    count = 0
    next_time = every
    for k in range(1, steps + 1):
        t = k * deltat
        due = t >= next_time * (1 - 1e-12)
        if due:
            next_time = (math.floor(t / every) + 1) * every
        count += 1 if due or k == 1 or k == steps else 0
    return count


def run_once(braxlin: str, deck: pathlib.Path, args: list[str]) -> tuple[float, int]:
    with tempfile.TemporaryDirectory(prefix="braxlin-ncrate-") as folder:
        work = pathlib.Path(folder)
        shutil.copy(deck, work / deck.name)
        command = [braxlin, "-q", *args, deck.stem, "1"]
        start = time.monotonic()
        done = subprocess.run(command, cwd=work, stdout=subprocess.DEVNULL,
                              stderr=subprocess.PIPE, text=True)
        wall = time.monotonic() - start
        if done.returncode != 0:
            raise SystemExit(f"{' '.join(command)}: status {done.returncode}\n{done.stderr}")
        nc = work / "c.nc"
        return wall, nc.stat().st_size if nc.exists() else 0


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--braxlin", default=str(HERE.parent / "build" / "braxlin"))
    parser.add_argument("--runs", type=int, default=1, help="runs of each case (median)")
    parser.add_argument("--levels", default="0,1,4,9",
                        help="compression levels of the every-step case")
    options = parser.parse_args()
    if not os.access(options.braxlin, os.X_OK):
        print(f"no program {options.braxlin} (build it first, or give --braxlin)",
              file=sys.stderr)
        return 2

    cases = []  # (deck, every, extra options, points)
    big = HERE / "decks" / "bench2001.inp"
    small = HERE / "decks" / "bench1000.inp"
    for deck, every in ((big, None), (small, None)):
        cases.append((deck, every, [], 0))
    for level in options.levels.split(","):
        cases.append((big, 4.0, ["--netcdf-compression", level], grid_points(big)))
    for level in ("0", "1"):
        cases.append((small, 8.0, ["--netcdf-compression", level], grid_points(small)))
    cases.append((big, 4.0, ["--netcdf-points", STATIONS], len(STATIONS.split(","))))

    print(f"{'deck':<10} {'records':>8} {'points':>6} {'options':<36} {'wall s':>7} "
          f"{'values MB':>9} {'MB/s':>6} {'file MB':>8}")
    for deck, every, extra, points in cases:
        args = list(extra)
        n = 0
        if every is not None:
            args = ["--netcdf", "c.nc", "--netcdf-every", f"{every:g}s", *extra]
            n = records(1, deck_value(deck, "deltat"), every)
        runs = [run_once(options.braxlin, deck, args) for _ in range(options.runs)]
        wall = statistics.median(w for w, _ in runs)
        size = runs[-1][1]
        values = n * points * VARIABLES * 4 / 1e6
        shown = " ".join(args[4:]) if every is not None else "(no NetCDF)"
        if every is not None:
            shown = f"every {every:g}s {shown}"
        rate = f"{values / wall:6.1f}" if n else "     -"
        print(f"{deck.stem:<10} {n:>8} {points:>6} {shown:<36} {wall:7.2f} {values:9.1f} "
              f"{rate} {size / 1e6:8.1f}", flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
