#!/usr/bin/env python3
"""The cost of the study engine: a study of identical-length members run by
braxlin-study's engine on 1, 2, 4 and 8 workers of the embedded cluster,
against a plain sequential loop of the same runs.

    python3 bench/study_engine.py [--build build] [--members 120] [--days 10]
                                  [--workers 1,2,4,8] [--deck examples/dune1/dune1.inp]
                                  [--resfle N] [--repeat 1]

For each worker count it prints the wall time of the whole study (cluster
start-up and gathering included), members per second, the speed-up over
the sequential loop, and where the time went: the cluster's start, the
runs, the gathering, and the engine's own cost per member beyond the
model's run (the workers' time not spent in the model, per member)."""

from __future__ import annotations

import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

REPO = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(REPO, "tools"))


def study_text(deck: str, members: int, days: int, resfle: int | None) -> str:
    # Members that differ only in a setting that leaves the run's cost alone.
    values = ", ".join(f"{0.0002 + 1e-7 * i:.7f}" for i in range(members))
    extra = f"[set]\nresfle = {resfle}\n" if resfle is not None else ""
    return f'deck = "{deck}"\ndays = {days}\n{extra}[grid]\nd50 = [{values}]\n'


def sequential_loop(braxlin: str, deck: str, members: int, days: int, resfle, where: str):
    """The same runs one after the other, each in its own folder, as a shell
    loop would run them."""
    from braxlin.deck import deck_text
    from braxlin.keywords import keyword_table

    table = keyword_table(braxlin_exe=braxlin)
    with open(deck, encoding="latin-1") as f:
        base = f.read()
    project = os.path.splitext(os.path.basename(deck))[0]
    folders = []
    for i in range(members):
        folder = os.path.join(where, f"m{i:04d}")
        os.makedirs(folder)
        settings = {"d50": 0.0002 + 1e-7 * i}
        if resfle is not None:
            settings["resfle"] = resfle
        with open(os.path.join(folder, f"{project}.inp"), "w", encoding="latin-1") as f:
            f.write(deck_text(base, settings, table))
        folders.append(folder)
    env = dict(os.environ, BRAXLIN_THREADS="1")
    start = time.monotonic()
    for folder in folders:
        subprocess.run([braxlin], cwd=folder, input=f"{project}\n{days}\n", text=True,
                       capture_output=True, check=True, env=env)
    return time.monotonic() - start


def engine_run(braxlin: str, study_path: str, workers: int) -> dict:
    """One study through the engine, its phases timed."""
    from braxlin import study as engine
    from braxlin.keywords import keyword_table
    from braxlin.study_file import load_study

    t0 = time.monotonic()
    study = load_study(study_path, keyword_table(braxlin_exe=braxlin))
    t1 = time.monotonic()
    from braxlin.dataset import DEFAULT_START_DATE
    from braxlin.study_gather import StudyFile

    phases = {}
    # As braxlin-study does: each member written into the study file as it
    # finishes; the gathering is what is left after the last one.
    study_file = StudyFile(study, engine.output_names(study)["netcdf"], DEFAULT_START_DATE)
    records = engine.run_members(study, braxlin, workers=workers, timings=phases,
                                 on_record=study_file.add)
    t2 = time.monotonic()
    engine.gather(study, records, study_file=study_file)
    t3 = time.monotonic()
    model = sum(r["run_time"] for r in records.values())
    runs = phases.get("runs", t2 - t1)
    return {"load": t1 - t0, "start": phases.get("start", 0.0), "runs": runs,
            "gather": t3 - t2, "total": t3 - t0, "model": model,
            "engine_ms": 1000.0 * (runs * workers - model) / len(records)}


def main() -> int:
    p = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    p.add_argument("--build", default=os.path.join(REPO, "build"))
    p.add_argument("--deck", default=os.path.join(REPO, "examples", "dune1", "dune1.inp"))
    p.add_argument("--members", type=int, default=120)
    p.add_argument("--days", type=int, default=10)
    p.add_argument("--workers", default="1,2,4,8")
    p.add_argument("--resfle", type=int, default=None)
    p.add_argument("--repeat", type=int, default=1, help="engine runs per worker count (median)")
    p.add_argument("--no-loop", action="store_true", help="skip the sequential loop")
    args = p.parse_args()
    # The loop runs each member in its own folder: the programs by absolute path.
    build = os.path.abspath(args.build)
    braxlin = os.path.join(build, "braxlin")
    os.environ.setdefault("BRAXLIN_CHECK", os.path.join(build, "braxlin-check"))
    deck = os.path.abspath(args.deck)
    counts = [int(w) for w in args.workers.split(",")]

    with tempfile.TemporaryDirectory(prefix="braxlin-study-bench-") as tmp:
        shutil.copy(deck, tmp)
        loop = None
        if not args.no_loop:
            loop = sequential_loop(braxlin, deck, args.members, args.days, args.resfle,
                                   os.path.join(tmp, "loop"))
            print(f"sequential loop: {args.members} members of {args.days} days in {loop:.2f} s "
                  f"({args.members / loop:.1f} members/s)")
        print("workers  wall_s  members/s  speed-up  start_s  runs_s  model_s  gather_s  "
              "engine_ms/member")
        for w in counts:
            results = []
            for r in range(args.repeat):
                path = os.path.join(tmp, f"w{w}r{r}.toml")
                with open(path, "w") as f:
                    f.write(study_text(os.path.basename(deck), args.members, args.days,
                                       args.resfle))
                results.append(engine_run(braxlin, path, w))
            m = {k: statistics.median(x[k] for x in results) for k in results[0]}
            ratio = f"{loop / m['total']:8.2f}" if loop else "       -"
            print(f"{w:7d}  {m['total']:6.2f}  {args.members / m['total']:9.1f}  {ratio}  "
                  f"{m['start']:7.2f}  {m['runs']:6.2f}  {m['model']:7.2f}  {m['gather']:8.2f}  "
                  f"{m['engine_ms']:16.1f}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
