"""The runs of a study on a Dask cluster, and what is gathered from them.

Each member is one task: run_member (member_run.py) on a worker, which
writes the member's folder. The cluster is an embedded local one (one
single-threaded worker process per usable core) or an existing one given by
its scheduler's address; the workers then need the braxlin executable and
the study's output folder at the same paths (a shared file system).

Members whose folder already holds their finished run are not submitted.
A worker that dies has its member run again elsewhere by the scheduler; a
member whose model ends in an unforeseen way is retried; a member whose
model stops (exit status 1) is recorded as failed, with its stop message."""

from __future__ import annotations

import csv
import datetime
import logging
import os
import shutil
import sys
import time
from contextlib import contextmanager
from dataclasses import dataclass, field

from . import member_run
from ._files import whole_file
from .study_file import Member, Study

DEFAULT_RETRIES = 2


def usable_cores() -> int:
    try:
        return max(len(os.sched_getaffinity(0)), 1)
    except AttributeError:
        return max(os.cpu_count() or 1, 1)


def find_braxlin(study: Study, given: str | None = None) -> str:
    """The braxlin executable: the option, the study file's braxlin, $BRAXLIN,
    beside braxlin-check on PATH, then braxlin on PATH."""
    for candidate in (given, study.braxlin, os.environ.get("BRAXLIN")):
        if candidate:
            path = os.path.abspath(os.path.expanduser(candidate))
            if not (os.path.isfile(path) and os.access(path, os.X_OK)):
                raise FileNotFoundError(f"the braxlin executable {path} is not there or "
                                        "not executable")
            return path
    found = shutil.which("braxlin")
    if not found:
        raise FileNotFoundError("braxlin not found: put it on PATH, set BRAXLIN, or give "
                                "--braxlin or braxlin = \"...\" in the study file")
    return os.path.abspath(found)


def member_folder(study: Study, member: Member) -> str:
    return os.path.join(study.output, member.name)


def member_job(study: Study, member: Member, braxlin: str) -> dict:
    return {
        "name": member.name,
        "folder": os.path.abspath(member_folder(study, member)),
        "deck_name": os.path.basename(member.deck),
        "deck_text": member.deck_text,
        "series": os.path.abspath(member.series) if member.series else None,
        "series_name": member.series_name,
        "days": study.days,
        "braxlin": braxlin,
        "hash": member.hash,
        "settings": dict(member.values),
        "options": list(member.options),
        "netcdf": member_netcdf(member),
        "netcdf_every": study.measured.netcdf_every if study.measured else None,
        "netcdf_required": study.measured is not None,
    }


def member_netcdf(member: Member) -> str:
    """The name of the program's NetCDF file in a member's folder."""
    return os.path.splitext(os.path.basename(member.deck))[0] + ".nc"


def member_scores(study: Study, member: Member, record: dict) -> dict[str, float]:
    """The member's RMSE, bias and BSS against the study's survey (NaN for
    a member without a finished run)."""
    from .measured import METRICS
    from .measured import member_scores as scores

    nan = {k: float("nan") for k in METRICS}
    if study.measured is None or record.get("status") != "done" or not record.get("netcdf"):
        return nan
    path = os.path.join(member_folder(study, member), record["netcdf"])
    try:
        return scores(path, study.measured.survey, study.measured.seconds)
    except (OSError, KeyError, IndexError):
        return nan


@dataclass
class Progress:
    """The terminal progress bar: members done, failed, time left."""

    total: int
    skipped: int = 0
    done: int = 0
    failed: int = 0
    start: float = field(default_factory=time.monotonic)
    stream: object = None
    width: int = 30

    @property
    def finished(self) -> int:
        return self.done + self.failed

    def show(self, final: bool = False) -> None:
        if self.stream is None:
            return
        total = max(self.total, 1)
        filled = int(self.width * (self.finished + self.skipped) / total)
        bar = "#" * filled + "-" * (self.width - filled)
        ran = self.finished
        left = self.total - self.skipped - ran
        if ran and left:
            seconds = (time.monotonic() - self.start) / ran * left
            eta = str(datetime.timedelta(seconds=int(seconds + 0.5)))
        elif left:
            eta = "?"
        else:
            eta = "0:00:00"
        text = (f"\r[{bar}] {self.finished + self.skipped}/{self.total} members, "
                f"{self.done} done, {self.failed} failed"
                + (f", {self.skipped} already done" if self.skipped else "")
                + f", time left {eta} ")
        self.stream.write(text + ("\n" if final else ""))
        self.stream.flush()


def _error_record(member: Member, message: str) -> dict:
    line = " ".join(str(message).split()) or "the member's task failed"
    return {"name": member.name, "hash": member.hash, "status": "error", "message": line,
            "run_time": float("nan"), "settings": {}, "skipped": False}


def _as_finished(futures, progress: Progress):
    """The futures as they finish, the progress bar refreshed every second
    meanwhile (its time left keeps moving during long members)."""
    from distributed import wait

    pending = set(futures)
    while pending:
        try:
            finished = wait(pending, timeout=1.0, return_when="FIRST_COMPLETED").done
        except TimeoutError:
            progress.show()
            continue
        pending -= finished
        for future in finished:
            yield future
        del finished


@contextmanager
def dask_client(scheduler: str | None = None, workers: int = 1, retries: int = DEFAULT_RETRIES,
                dashboard: str | None = None):
    """A client of the existing cluster at the scheduler's address, or of an
    embedded one: a scheduler and a worker of `workers` threads in this
    process (its dashboard at `dashboard` only when asked). Yields (the
    client, the number of members it runs at a time). On leaving by an
    exception (Ctrl-C) the embedded cluster's models are ended at once."""
    import cloudpickle
    import dask
    from distributed import Client

    # What goes wrong with a member is in its record; the cluster's own log
    # lines (a worker lost, keys not gathered on an interrupt) would only
    # break the progress bar.
    logging.getLogger("distributed").setLevel(logging.CRITICAL)
    cluster = None
    with dask.config.set({"distributed.scheduler.allowed-failures": max(retries, 0) + 1}):
        if scheduler:
            # The workers get the member runner by value: they need no copy
            # of this package.
            cloudpickle.register_pickle_by_value(member_run)
            client = Client(scheduler, timeout="30s")
            count = max(sum(w.get("nthreads", 1) for w in
                            client.scheduler_info().get("workers", {}).values()), 1)
        else:
            member_run.allow_models()
            cluster = _local_cluster(workers, dashboard)
            client = Client(cluster)
            count = workers
        try:
            yield client, count
        except BaseException:
            if cluster is not None:
                member_run.stop_models()
            raise
        finally:
            client.close()
            if cluster is not None:
                cluster.close()
            else:
                cloudpickle.unregister_pickle_by_value(member_run)


def _local_cluster(workers: int, dashboard: str | None):
    """The embedded cluster, in this process: each member is a model run
    in a child process, so a worker thread only waits for it, and threads
    start at once where worker processes would take seconds. It listens on
    no network address: the scheduler and the worker talk in memory, and
    the status pages are on a free port of the loopback address, the
    dashboard among them only when asked for."""
    from distributed import Scheduler, SpecCluster, Worker

    scheduler = {"cls": Scheduler, "options": {
        "protocol": "inproc://", "dashboard": dashboard is not None,
        "dashboard_address": dashboard or "127.0.0.1:0"}}
    worker = {"cls": Worker, "options": {
        "protocol": "inproc://", "nthreads": workers, "memory_limit": 0, "dashboard": False,
        "dashboard_address": "127.0.0.1:0"}}
    return SpecCluster(scheduler=scheduler, workers={0: worker}, worker=worker,
                       silence_logs=logging.CRITICAL)


def task_result(future, member: Member) -> dict:
    """The record a member's finished task gives: its own, or an error
    record with the task's exception (a worker lost too often, say)."""
    if future.status == "finished":
        return future.result()
    try:
        future.result()
        return _error_record(member, "the member's task failed")
    except Exception as e:  # the task's own error, or KilledWorker
        return _error_record(member, f"{type(e).__name__}: {e}")


def run_members(study: Study, braxlin: str, scheduler: str | None = None,
                workers: int | None = None, retries: int = DEFAULT_RETRIES,
                progress_stream=None, dashboard: str | None = None,
                timings: dict | None = None, on_record=None) -> dict[str, dict]:
    """Runs the members not yet finished; returns the record of every
    member by name. on_record(member, record), when given, is called for
    each member as its record is known (found finished, or run), and
    timings receives the seconds the cluster took to start ("start") and
    the members to run ("runs")."""
    records: dict[str, dict] = {}
    todo: list[Member] = []
    on_record = on_record or (lambda member, record: None)
    for m in study.members:
        rec = member_run.complete_record(member_folder(study, m), m.hash)
        if rec is not None:
            records[m.name] = dict(rec, skipped=True)
            on_record(m, records[m.name])
        else:
            todo.append(m)
    progress = Progress(total=len(study.members), skipped=len(records), stream=progress_stream)
    if not todo:
        progress.show(final=True)
        return records

    os.makedirs(study.output, exist_ok=True)
    n = workers or min(usable_cores(), len(todo))
    timings = {} if timings is None else timings
    started = time.monotonic()
    with dask_client(scheduler, n, retries, dashboard) as (client, _):
        futures = {}
        timings["start"] = time.monotonic() - started
        started = time.monotonic()
        try:
            for m in todo:
                futures[submit_member(client, study, m, braxlin, retries)] = m
            progress.show()
            for future in _as_finished(list(futures), progress):
                # A finished member's future is let go, so that the cluster
                # forgets its result: the record is all that is kept.
                m = futures.pop(future)
                rec = task_result(future, m)
                records[m.name] = rec
                on_record(m, rec)
                if rec.get("skipped"):
                    progress.skipped += 1
                elif rec["status"] == "done":
                    progress.done += 1
                else:
                    progress.failed += 1
                progress.show()
            progress.show(final=True)
            timings["runs"] = time.monotonic() - started
        except BaseException:
            if progress.stream is not None:
                progress.stream.write("\n")
            client.cancel(list(futures), force=True)
            raise
    return records


def submit_member(client, study: Study, member: Member, braxlin: str, retries: int):
    job = member_job(study, member, braxlin)
    key = f"braxlin-member-{member.name}-{member.hash[:16]}"
    return client.submit(member_run.run_member, job, key=key, pure=False, retries=retries)


# --- what is gathered ---------------------------------------------------

def output_names(study: Study) -> dict[str, str]:
    base = os.path.join(study.output, study.name)
    names = {"netcdf": f"{base}.nc", "csv": f"{base}_summary.csv", "bed": f"{base}_bed.png",
             "volumes": f"{base}_volumes.png"}
    if study.measured is not None:
        names["measured"] = f"{base}_measured.png"
    return names


def summary_rows(study: Study, records: dict[str, dict], gathered) -> list[dict]:
    """One row per member: settings, status, volumes, the largest bed
    change at the last reported time, scores, run time."""
    from .study_gather import setting_value

    rows = []
    for i, m in enumerate(study.members):
        rec = records.get(m.name, {})
        row = {"member": m.name}
        for k in study.varied:
            row[k] = setting_value(m.values.get(k))
        row["status"] = rec.get("status", "error")
        bal = {k: float(gathered.balance[k][i]) for k in gathered.balance}
        row["volume_change_m3"] = bal["remains_inside"]
        row["sedimentation_m3"] = bal["sedimentation"]
        row["erosion_m3"] = bal["erosion"]
        row["max_bed_change_m"] = float(gathered.max_change[i])
        if study.measured is not None:
            got = rec.get("scores") or {}
            row["rmse_m"] = got.get("rmse", float("nan"))
            row["bias_m"] = got.get("bias", float("nan"))
            row["bss"] = got.get("bss", float("nan"))
        row["run_time_s"] = rec.get("run_time", float("nan"))
        row["message"] = rec.get("message", "") or ""
        rows.append(row)
    return rows


def _fmt(v) -> str:
    if isinstance(v, float):
        return "" if v != v else repr(round(v, 6))
    return str(v)


def write_summary_csv(rows: list[dict], path: str) -> None:
    with whole_file(path) as tmp, open(tmp, "w", newline="", encoding="utf-8") as f:
        w = csv.writer(f)
        w.writerow(list(rows[0]))
        for r in rows:
            w.writerow([_fmt(v) for v in r.values()])


def gather(study: Study, records: dict[str, dict], start_date=None,
           study_file=None) -> dict[str, str]:
    """Writes the study's NetCDF file (member by member; study_file: the
    StudyFile the members were written into as they finished), summary CSV
    and plots; returns their names. Each file replaces an earlier one only
    when complete."""
    from . import study_plots
    from .dataset import DEFAULT_START_DATE
    from .study_gather import StudyFile

    names = output_names(study)
    os.makedirs(study.output, exist_ok=True)
    extra = {}
    if study.measured is not None:
        from .measured import METRIC_NAMES, METRIC_UNITS, METRICS

        for m in study.members:
            if m.name in records:
                records[m.name]["scores"] = member_scores(study, m, records[m.name])
        got = [records.get(m.name, {}).get("scores") or {} for m in study.members]
        extra = {k: ([g.get(k, float("nan")) for g in got],
                     {"units": METRIC_UNITS[k], "long_name": METRIC_NAMES[k]}) for k in METRICS}
    if study_file is None:
        study_file = StudyFile(study, names["netcdf"], start_date or DEFAULT_START_DATE)
    gathered = study_file.finish(records, extra)
    rows = summary_rows(study, records, gathered)
    write_summary_csv(rows, names["csv"])
    status = [records.get(m.name, {}).get("status", "error") for m in study.members]
    study_plots.plot_final_bed(study, gathered, status, names["bed"])
    study_plots.plot_volumes(study, rows, names["volumes"])
    if study.measured is not None:
        best = best_members(study, records)
        curves = [(m.name, os.path.join(member_folder(study, m), records[m.name]["netcdf"]),
                   records[m.name]["scores"]) for m in best]
        study_plots.plot_against_survey(
            study.measured, curves, names["measured"],
            f"{study.name}: the best members against the survey")
    return names


def best_members(study: Study, records: dict[str, dict], count: int = 5) -> list[Member]:
    """The members of highest BSS (lowest RMSE where BSS is missing), of
    those with scores."""
    import math

    def scores(m):
        return records.get(m.name, {}).get("scores") or {}

    scored = [m for m in study.members if math.isfinite(scores(m).get("rmse", math.nan))]

    def key(m):
        bss = scores(m)["bss"]
        return (-bss if math.isfinite(bss) else math.inf, scores(m)["rmse"])

    return sorted(scored, key=key)[:count]


def run_study(study: Study, braxlin: str | None = None, scheduler: str | None = None,
              workers: int | None = None, retries: int = DEFAULT_RETRIES, start_date=None,
              progress_stream=sys.stderr,
              dashboard: str | None = None) -> tuple[dict[str, dict], dict[str, str]]:
    """Runs a study (the members not yet finished) and gathers its results:
    (the record of every member, the names of the files written)."""
    from .dataset import DEFAULT_START_DATE
    from .study_gather import StudyFile

    exe = find_braxlin(study, braxlin)
    # The study file is written as the members finish, while others run.
    study_file = StudyFile(study, output_names(study)["netcdf"], start_date or DEFAULT_START_DATE)
    try:
        records = run_members(study, exe, scheduler, workers, retries, progress_stream, dashboard,
                              on_record=study_file.add)
    except BaseException:
        study_file.abort()
        raise
    return records, gather(study, records, start_date, study_file)
