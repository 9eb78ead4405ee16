"""Calibration: settings of the base deck fitted to a measured profile.

    [measured]
    profile = "survey.csv"
    [calibrate]
    trials = 40               # trials in all, resumed ones included
    metric = "bss"            # or "rmse"
    sampler = "tpe"           # or "cmaes", "random"
    seed = 0                  # the sampler's seed
    d50 = [0.00015, 0.0005]   # the range of each setting to fit

Optuna proposes the trials; each is a member of the study (folder tNNNN)
run on the Dask cluster like any other, and its score against the survey
is told back when it finishes. New trials are asked for as workers become
free, so the cluster stays busy. The Optuna study lives in an SQLite file
beside the outputs: a calibration run again after an interruption tells
the trials that finished meanwhile, runs again those that did not, and
asks for new ones only up to the count; a trial whose run stops is told as
failed."""

from __future__ import annotations

import csv
import hashlib
import json
import math
import os
import shutil
import subprocess
import tempfile
import warnings
from dataclasses import dataclass

from . import member_run
from ._files import whole_file
from .deck import deck_text, real_text, write_deck
from .measured import METRICS
from .study import (DEFAULT_RETRIES, Progress, dask_client, member_folder,
                    member_scores, submit_member, task_result, usable_cores)
from .study_file import Member, Study, StudyError, _place, _read_text, make_member

METRIC_DIRECTIONS = {"bss": "maximize", "rmse": "minimize"}
SAMPLERS = ("tpe", "cmaes", "random")
SETTINGS = ("trials", "metric", "sampler", "seed")
DEFAULT_TRIALS = 40


@dataclass
class Calibration:
    trials: int
    metric: str
    sampler: str
    seed: int
    ranges: dict  # keyword -> (low, high)

    @property
    def direction(self) -> str:
        return METRIC_DIRECTIONS[self.metric]


def _number(v) -> bool:
    return isinstance(v, (int, float)) and not isinstance(v, bool) and math.isfinite(v)


def load_calibration(study: Study, braxlin_check: str | None = None) -> Calibration:
    """The [calibrate] table of a study, checked: the settings, and each
    range a numeric keyword's with lower < upper, both ends values the
    program takes (asked of braxlin-check, which applies the run's rules)."""
    table, spec, path = study.table, study.calibrate, study.path

    def refuse(where: str, why: str):
        raise StudyError(_place(path, f"[calibrate] {where}: {why}"))

    trials = spec.get("trials", DEFAULT_TRIALS)
    if isinstance(trials, bool) or not isinstance(trials, int) or trials < 1:
        refuse("trials", "the number of trials, an integer of 1 or more")
    metric = spec.get("metric", "bss")
    if metric not in METRIC_DIRECTIONS:
        refuse("metric", f"{metric!r} is not a score to fit (\"bss\" or \"rmse\")")
    sampler = spec.get("sampler", "tpe")
    if sampler not in SAMPLERS:
        refuse("sampler", f"{sampler!r} is not a sampler (\"tpe\", \"cmaes\" or \"random\")")
    seed = spec.get("seed", 0)
    if isinstance(seed, bool) or not isinstance(seed, int):
        refuse("seed", "an integer, so that the trials can be drawn again")
    ranges = {}
    for name, r in spec.items():
        if name in SETTINGS:
            continue
        if name not in table:
            refuse(name, table.unknown_text(name))
        kw = table[name]
        if kw.is_list:
            refuse(name, f"{name} is a list ({kw.type}); only a single number can be fitted")
        if not isinstance(r, list) or len(r) != 2 or not all(_number(v) for v in r):
            refuse(name, f"a range [lower, upper], e.g. {name} = [1, 2]")
        if kw.is_integer and not all(isinstance(v, int) for v in r):
            refuse(name, f"{name} is an integer: the range's ends are integers")
        if r[0] >= r[1]:
            refuse(name, f"the lower end {r[0]} is not below the upper end {r[1]}")
        if name in study.common:
            refuse(name, f"{name} is also given in [set]; a fitted setting has its range only")
        ranges[name] = (r[0], r[1])
    if not ranges:
        refuse("ranges", "no setting to fit: give one as keyword = [lower, upper]")
    cal = Calibration(trials=trials, metric=metric, sampler=sampler, seed=seed, ranges=ranges)
    study.varied = list(ranges)
    study.units = {k: table[k].unit for k in ranges}
    if braxlin_check:
        for name, (low, high) in ranges.items():
            for end, value in (("lower", low), ("upper", high)):
                why = _refusal(study, {name: value}, braxlin_check)
                if why:
                    refuse(name, f"the {end} end {value} is not a value the program takes "
                                 f"({why})")
    return cal


def _check_lines(study: Study, settings: dict, braxlin_check: str) -> list[str]:
    """The refusals braxlin-check gives for the base deck with the [set]
    settings and these, each without its file and line."""
    text = deck_text(_read_text(study.deck), {**study.common, **settings}, study.table,
                     study.deck)
    with tempfile.TemporaryDirectory(prefix="braxlin-calibrate-") as tmp:
        deck = os.path.join(tmp, os.path.basename(study.deck))
        with open(deck, "w", encoding="latin-1", newline="") as f:
            f.write(text)
        from .deck import series_file_name

        name = series_file_name(text)
        if name:
            source = study.series or os.path.join(os.path.dirname(study.deck), name)
            if os.path.isfile(source):
                shutil.copyfile(source, os.path.join(tmp, os.path.basename(name)))
        run = subprocess.run([braxlin_check, deck], capture_output=True, text=True,
                             errors="replace", timeout=120)
    lines = []
    for line in (run.stdout + run.stderr).splitlines():
        line = line.strip()
        if not line or line.startswith("warning:") or line.endswith("no problems found"):
            continue
        # The checker's estimate of the stable time step is no refusal.
        if "the longest stable deltat is about" in line or "deltat is not limited" in line:
            continue
        lines.append(line.split(": ", 1)[1] if line.startswith(deck) else line)
    return lines


def _refusal(study: Study, settings: dict, braxlin_check: str) -> str | None:
    base = set(_check_lines(study, {}, braxlin_check))
    new = [ln for ln in _check_lines(study, settings, braxlin_check) if ln not in base]
    return new[0] if new else None


# --- the trials ---------------------------------------------------------


def optuna_file(study: Study) -> str:
    return os.path.join(study.output, f"{study.name}_optuna.db")


def output_names(study: Study) -> dict[str, str]:
    base = os.path.join(study.output, study.name)
    return {"trials": f"{base}_trials.csv", "best": f"{base}_best.inp",
            "score": f"{base}_score.png", "settings": f"{base}_settings.png",
            "measured": f"{base}_measured.png", "optuna": optuna_file(study)}


def trial_name(number: int) -> str:
    return f"t{number:04d}"


def _signature(study: Study, cal: Calibration) -> str:
    """What the trials' scores depend on: a calibration with another deck,
    survey, metric or ranges is not the one stored."""
    h = hashlib.sha256()
    h.update(_read_text(study.deck).encode("latin-1"))
    h.update(json.dumps({"set": study.common, "days": study.days, "metric": cal.metric,
                         "ranges": {k: list(v) for k, v in cal.ranges.items()},
                         "day": study.measured.day}, sort_keys=True).encode())
    h.update(study.measured.survey.x.tobytes() + study.measured.survey.z.tobytes())
    if study.series:
        with open(study.series, "rb") as f:
            h.update(f.read())
    return h.hexdigest()


def _sampler(cal: Calibration):
    import optuna

    if cal.sampler == "random":
        return optuna.samplers.RandomSampler(seed=cal.seed)
    if cal.sampler == "cmaes":
        return optuna.samplers.CmaEsSampler(seed=cal.seed, warn_independent_sampling=False)
    # The constant liar keeps trials asked while others run from all
    # landing on the same point.
    return optuna.samplers.TPESampler(seed=cal.seed, constant_liar=True)


def _distributions(study: Study, cal: Calibration) -> dict:
    from optuna.distributions import FloatDistribution, IntDistribution

    return {k: IntDistribution(lo, hi) if study.table[k].is_integer else FloatDistribution(lo, hi)
            for k, (lo, hi) in cal.ranges.items()}


class CalibrationMismatch(Exception):
    """The SQLite file holds the trials of another calibration."""


def open_optuna_study(study: Study, cal: Calibration):
    import optuna

    optuna.logging.set_verbosity(optuna.logging.WARNING)
    warnings.filterwarnings("ignore", category=optuna.exceptions.ExperimentalWarning)
    os.makedirs(study.output, exist_ok=True)
    path = optuna_file(study)
    storage = f"sqlite:///{os.path.abspath(path)}"
    ostudy = optuna.create_study(study_name=study.name, storage=storage, load_if_exists=True,
                                 direction=cal.direction, sampler=_sampler(cal))
    signature = _signature(study, cal)
    stored = ostudy.user_attrs.get("braxlin_signature")
    if stored is None:
        ostudy.set_user_attr("braxlin_signature", signature)
    elif stored != signature or ostudy.direction.name.lower() != cal.direction:
        raise CalibrationMismatch(
            f"{path} holds the trials of a calibration with another deck, survey, metric or "
            "ranges: give another output folder, or remove the file to start again")
    return ostudy


def _settings(study: Study, params: dict) -> dict:
    """A trial's settings as its deck holds them (reals in single precision)."""
    return {k: params[k] if study.table[k].is_integer else float(real_text(params[k]))
            for k in params}


def run_calibration(study: Study, cal: Calibration, braxlin: str, scheduler: str | None = None,
                    workers: int | None = None, retries: int = DEFAULT_RETRIES,
                    progress_stream=None, dashboard: str | None = None):
    """Runs the trials not yet finished; returns the Optuna study."""
    import optuna
    from distributed import wait
    from optuna.trial import TrialState

    ostudy = open_optuna_study(study, cal)
    distributions = _distributions(study, cal)
    trials = ostudy.get_trials(deepcopy=False)
    finished = sum(1 for t in trials if t.state.is_finished())
    # Trials asked before an interruption and never told: run again.
    queue = [(t.number, t._trial_id, dict(t.params)) for t in trials
             if not t.state.is_finished()]
    asked = len(trials)
    progress = Progress(total=max(cal.trials, finished), skipped=finished, stream=progress_stream)

    def finish(number: int, trial_id: int, member: Member, record: dict) -> None:
        trial = optuna.Trial(ostudy, trial_id)
        got = member_scores(study, member, record)
        for k in METRICS:
            trial.set_user_attr(k, got[k])
        for k in ("status", "message"):
            trial.set_user_attr(k, record.get(k, "") or "")
        trial.set_user_attr("run_time", record.get("run_time", math.nan))
        value = got[cal.metric]
        if record.get("status") == "done" and math.isfinite(value):
            ostudy.tell(number, value)
            progress.done += 1
        else:
            ostudy.tell(number, state=TrialState.FAIL)
            progress.failed += 1
        progress.show()

    if not queue and asked >= cal.trials:
        progress.show(final=True)
        return ostudy
    n = workers or min(usable_cores(), cal.trials)
    with dask_client(scheduler, n, retries, dashboard) as (client, count):
        inflight: dict = {}
        try:
            def launch(number: int, trial_id: int, params: dict) -> None:
                member = make_member(study, trial_name(number), _settings(study, params))
                done = member_run.complete_record(member_folder(study, member), member.hash)
                if done is not None:  # run through before the interruption, not told
                    finish(number, trial_id, member, done)
                    return
                future = submit_member(client, study, member, braxlin, retries)
                inflight[future] = (number, trial_id, member)

            def fill() -> None:
                nonlocal asked
                while len(inflight) < count and (queue or asked < cal.trials):
                    if queue:
                        launch(*queue.pop(0))
                    else:
                        trial = ostudy.ask(distributions)
                        asked += 1
                        launch(trial.number, trial._trial_id, dict(trial.params))

            fill()
            progress.show()
            while inflight:
                try:
                    ready = wait(list(inflight), timeout=1.0, return_when="FIRST_COMPLETED").done
                except TimeoutError:
                    progress.show()
                    continue
                for future in ready:
                    number, trial_id, member = inflight.pop(future)
                    finish(number, trial_id, member, task_result(future, member))
                fill()
            progress.show(final=True)
        except BaseException:
            if progress.stream is not None:
                progress.stream.write("\n")
            client.cancel(list(inflight), force=True)
            raise
    return ostudy


# --- the outputs --------------------------------------------------------


def _fmt(v) -> str:
    if isinstance(v, float):
        return "" if not math.isfinite(v) else repr(v)
    return str(v)


def trial_rows(study: Study, cal: Calibration, ostudy) -> list[dict]:
    rows = []
    for t in ostudy.get_trials(deepcopy=False):
        row = {"trial": t.number}
        params = _settings(study, t.params) if t.params else {}
        for k in cal.ranges:
            row[k] = params.get(k, math.nan)
        row["rmse_m"] = t.user_attrs.get("rmse", math.nan)
        row["bias_m"] = t.user_attrs.get("bias", math.nan)
        row["bss"] = t.user_attrs.get("bss", math.nan)
        status = t.user_attrs.get("status", "")
        if t.state.name == "FAIL" and status in ("", "done"):
            status = "failed"
        row["status"] = {"COMPLETE": "done"}.get(t.state.name, status or t.state.name.lower())
        row["run_time_s"] = t.user_attrs.get("run_time", math.nan)
        row["message"] = t.user_attrs.get("message", "")
        rows.append(row)
    return rows


def write_trials_csv(rows: list[dict], path: str) -> None:
    with whole_file(path) as tmp, open(tmp, "w", newline="", encoding="utf-8") as f:
        w = csv.writer(f)
        w.writerow(list(rows[0]))
        for r in rows:
            w.writerow([_fmt(v) for v in r.values()])


def best_trial(ostudy):
    from optuna.trial import TrialState

    if not ostudy.get_trials(deepcopy=False, states=(TrialState.COMPLETE,)):
        return None
    return ostudy.best_trial


def write_outputs(study: Study, cal: Calibration, ostudy) -> dict[str, str]:
    """The trials' table, the base deck with the best settings and the
    plots; returns the names of the files written."""
    from . import study_plots

    names = output_names(study)
    rows = trial_rows(study, cal, ostudy)
    written = {"optuna": names["optuna"]}
    if rows:
        write_trials_csv(rows, names["trials"])
        written["trials"] = names["trials"]
    study_plots.plot_trial_scores(study.name, cal.metric, rows, names["score"])
    study_plots.plot_trial_settings(study.name, cal.metric, list(cal.ranges), study.units, rows,
                                    names["settings"])
    written.update(score=names["score"], settings=names["settings"])
    best = best_trial(ostudy)
    if best is not None:
        write_deck(study.deck, names["best"], {**study.common, **_settings(study, best.params)},
                   study.table)
        member = make_member(study, trial_name(best.number), _settings(study, best.params))
        record = member_run.read_record(member_folder(study, member)) or {}
        nc = os.path.join(member_folder(study, member), record.get("netcdf") or "")
        if os.path.isfile(nc):
            scores = {k: best.user_attrs.get(k, math.nan) for k in METRICS}
            study_plots.plot_against_survey(
                study.measured, [(f"trial {best.number}", nc, scores)], names["measured"],
                f"{study.name}: the best trial against the survey")
            written["measured"] = names["measured"]
        written["best"] = names["best"]
    return written


def calibrate(study: Study, cal: Calibration, braxlin: str, scheduler: str | None = None,
              workers: int | None = None, retries: int = DEFAULT_RETRIES, progress_stream=None,
              dashboard: str | None = None):
    """Runs a calibration and writes its outputs: (the Optuna study, the
    names of the files written)."""
    ostudy = run_calibration(study, cal, braxlin, scheduler, workers, retries, progress_stream,
                             dashboard)
    return ostudy, write_outputs(study, cal, ostudy)
