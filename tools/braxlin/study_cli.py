"""The command line of braxlin-study."""

from __future__ import annotations

import argparse
import os
import signal
import sys

from ._cli import HelpFormatter
from ._deps import require_or_exit

PROG = "braxlin-study"
NEEDED = ("numpy", "matplotlib", "netCDF4", "xarray", "distributed")


def _parser() -> argparse.ArgumentParser:
    p = argparse.ArgumentParser(
        prog=PROG,
        formatter_class=HelpFormatter,
        description="Runs the members of a study (STUDY.toml: a base deck and the keyword "
        "values to vary) with the braxlin program on a Dask cluster, each in its own folder, "
        "and gathers them into one NetCDF file, a CSV summary and summary plots; with "
        "[measured] it scores them against a survey, with [calibrate] it fits settings to "
        "the survey (Optuna). Members and trials already finished are not run again.",
        epilog="Exit status: 0 every member done, 1 some member failed, 2 the study could not "
        "be started, 130 interrupted (run again to resume).",
    )
    p.add_argument("study", help="the study file (TOML)")
    p.add_argument("--scheduler", metavar="ADDRESS",
                   help="run on an existing Dask cluster, e.g. tcp://10.0.0.5:8786 (default: "
                   "an embedded local cluster)")
    p.add_argument("--workers", type=int, metavar="N",
                   help="worker processes of the local cluster (default: one per usable core)")
    p.add_argument("--output", metavar="DIR",
                   help="the study's output folder (default: the study file's output, else its "
                   "name beside it)")
    p.add_argument("--braxlin", metavar="FILE",
                   help="the braxlin executable (default: the study file's braxlin, $BRAXLIN, "
                   "then PATH)")
    p.add_argument("--retries", type=int, default=None, metavar="N",
                   help="attempts more for a member whose worker died or whose model ended "
                   "abnormally (default 2)")
    p.add_argument("--start-date", metavar="DATE",
                   help="reference date of the NetCDF time axis, YYYY-MM-DD[THH:MM:SS] "
                   "(default 2000-01-01 00:00:00)")
    p.add_argument("--dashboard", nargs="?", const="127.0.0.1:8787", metavar="ADDRESS",
                   help="serve the embedded cluster's dashboard at ADDRESS (default "
                   "127.0.0.1:8787, this machine only); without it there is none")
    p.add_argument("--list", action="store_true",
                   help="check the study file and list its members and folders; run nothing")
    return p


def _interrupt(signum, frame):
    raise KeyboardInterrupt


def _fail(message: str, status: int = 2) -> int:
    print(f"{PROG}: {message}", file=sys.stderr)
    return status


def _unreachable(args, e) -> int:
    if args.scheduler:
        return _fail(f"cannot reach the Dask scheduler {args.scheduler} ({e})")
    return _fail(f"cannot run the study ({e})")


def _calibrate(study, exe: str, args, retries: int, progress) -> int:
    from ._deps import MissingDependency, require
    from .calibrate import CalibrationMismatch, calibrate, load_calibration
    from .keywords import find_braxlin_check
    from .study_file import StudyError

    try:
        require("optuna", command=[os.path.abspath(sys.argv[0])] + sys.argv[1:])
    except MissingDependency as e:
        return _fail(f"a calibration {e}")
    try:
        cal = load_calibration(study, find_braxlin_check(exe))
    except StudyError as e:
        return _fail(str(e))
    if args.list:
        ranges = ", ".join(f"{k} in [{lo}, {hi}]" for k, (lo, hi) in cal.ranges.items())
        print(f"{study.name}: {cal.trials} trials of {ranges}, {cal.metric} against "
              f"{study.measured.survey.path} ({cal.sampler} sampler), in {study.output}")
        return 0
    signal.signal(signal.SIGTERM, _interrupt)
    try:
        ostudy, names = calibrate(study, cal, exe, args.scheduler, args.workers, retries,
                                  progress, args.dashboard)
    except CalibrationMismatch as e:
        return _fail(str(e))
    except KeyboardInterrupt:
        return _fail("interrupted; the trials finished so far are kept: run the same command "
                     "again to run the others", 130)
    except (OSError, TimeoutError) as e:
        return _unreachable(args, e)
    from optuna.trial import TrialState

    from .calibrate import best_trial

    trials = ostudy.get_trials(deepcopy=False)
    done = sum(1 for t in trials if t.state == TrialState.COMPLETE)
    print(f"{study.name}: {len(trials)} trials, {done} done, {len(trials) - done} failed")
    best = best_trial(ostudy)
    if best is not None:
        settings = " ".join(f"{k}={v:.6g}" for k, v in best.params.items())
        print(f"  best: trial {best.number}, {settings}: bss {best.user_attrs.get('bss'):.4f}, "
              f"rmse {best.user_attrs.get('rmse'):.4g} m")
    for key in ("trials", "best", "score", "settings", "measured", "optuna"):
        if key in names:
            print(f"  {names[key]}")
    return 0 if best is not None else 1


def main(argv: list[str] | None = None) -> int:
    args = _parser().parse_args(argv)
    require_or_exit(PROG, *NEEDED)

    from .dataset import DEFAULT_START_DATE, parse_start_date
    from .keywords import KeywordTableError, keyword_table
    from .study import DEFAULT_RETRIES, find_braxlin, member_folder, run_study
    from .study_file import StudyError, load_study

    if args.workers is not None and args.workers < 1:
        return _fail("--workers: at least 1")
    if args.retries is not None and args.retries < 0:
        return _fail("--retries: 0 or more")
    start = DEFAULT_START_DATE
    if args.start_date:
        try:
            start = parse_start_date(args.start_date)
        except ValueError as e:
            return _fail(f"--start-date: {e}")
    try:
        table = keyword_table(braxlin_exe=args.braxlin or os.environ.get("BRAXLIN"))
    except KeywordTableError as e:
        return _fail(str(e))
    try:
        study = load_study(args.study, table, output=args.output)
    except StudyError as e:
        return _fail(str(e))
    for w in study.warnings:
        print(f"{PROG}: warning: {w}", file=sys.stderr)
    if args.list and study.calibrate is None:
        for m in study.members:
            settings = " ".join(f"{k}={v}" for k, v in m.settings.items())
            print(f"{member_folder(study, m)}  {os.path.basename(m.deck)}  {settings}")
        return 0
    try:
        exe = find_braxlin(study, args.braxlin)
    except FileNotFoundError as e:
        return _fail(str(e))

    if args.dashboard is not None:
        if args.scheduler:
            return _fail("--dashboard: the dashboard of an existing cluster is its "
                         "scheduler's own (dask-scheduler --dashboard-address)")
        require_or_exit(PROG, "bokeh")
    retries = DEFAULT_RETRIES if args.retries is None else args.retries
    progress = sys.stderr if sys.stderr.isatty() else None
    if study.calibrate is not None:
        return _calibrate(study, exe, args, retries, progress)
    # A termination request stops the study as Ctrl-C does: the members
    # under way are cancelled, the finished ones kept.
    signal.signal(signal.SIGTERM, _interrupt)
    try:
        records, names = run_study(study, exe, args.scheduler, args.workers, retries, start,
                                   progress, args.dashboard)
    except KeyboardInterrupt:
        return _fail("interrupted; the members finished so far are kept: run the same "
                     "command again to run the others", 130)
    except (OSError, TimeoutError) as e:
        return _unreachable(args, e)

    counts = {s: sum(1 for r in records.values() if r["status"] == s)
              for s in ("done", "failed", "error")}
    again = sum(1 for r in records.values() if r.get("skipped"))
    print(f"{study.name}: {len(study.members)} members, {counts['done']} done, "
          f"{counts['failed']} failed, {counts['error']} errors"
          + (f" ({again} finished before, not run again)" if again else ""))
    for m in study.members:
        r = records[m.name]
        if r["status"] != "done":
            print(f"  {m.name}: {r['status']}: {r.get('message', '')}")
    for key in ("netcdf", "csv", "bed", "volumes", "measured"):
        if key in names:
            print(f"  {names[key]}")
    return 0 if counts["done"] == len(study.members) else 1
