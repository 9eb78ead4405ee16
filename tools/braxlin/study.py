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
import signal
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
        "netcdf": member_netcdf(member) if study.records_netcdf else None,
        "netcdf_every": study.measured.netcdf_every if study.measured else None,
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

    pending = list(futures)
    while pending:
        try:
            finished = wait(pending, timeout=1.0, return_when="FIRST_COMPLETED").done
        except TimeoutError:
            progress.show()
            continue
        pending = [f for f in pending if f not in finished]
        yield from finished


@contextmanager
def dask_client(scheduler: str | None = None, workers: int = 1, retries: int = DEFAULT_RETRIES,
                dashboard: str | None = None, log_path: str | None = None):
    """A client of the existing cluster at the scheduler's address, or of an
    embedded one of `workers` single-threaded worker processes on the
    loopback address (its dashboard at `dashboard` only when asked). Yields
    (the client, the number of workers)."""
    import cloudpickle
    import dask
    from distributed import Client

    # The workers get the member runner by value: they need no copy of this
    # package.
    cloudpickle.register_pickle_by_value(member_run)
    # What goes wrong with a member is in its record; the cluster's own log
    # lines (a worker lost, keys not gathered on an interrupt) would only
    # break the progress bar.
    logging.getLogger("distributed").setLevel(logging.CRITICAL)
    cluster = None
    with dask.config.set({"distributed.scheduler.allowed-failures": max(retries, 0) + 1,
                          "distributed.worker.daemon": False}):
        if scheduler:
            client = Client(scheduler, timeout="30s")
            count = max(len(client.scheduler_info().get("workers", {})), 1)
        else:
            cluster = _local_cluster(workers, dashboard, log_path)
            client = Client(cluster)
            count = workers
        try:
            yield client, count
        finally:
            client.close()
            if cluster is not None:
                cluster.close()


def _local_cluster(workers: int, dashboard: str | None, log_path: str | None):
    """The embedded cluster, started with the standard error of its
    processes in the log file and with Ctrl-C ignored by them: an interrupt
    is the driver's to handle (it cancels the members and stops the
    cluster), and the workers' own reports of it would bury its one line."""
    from distributed import Nanny, Scheduler, SpecCluster

    log = open(log_path or os.devnull, "ab")
    saved = os.dup(2)
    try:
        previous = signal.signal(signal.SIGINT, signal.SIG_IGN)
    except ValueError:  # not the main thread: the caller handles signals
        previous = None
    try:
        sys.stderr.flush()
        os.dup2(log.fileno(), 2)
        # Every process listens on the loopback address only: the
        # scheduler, the workers and their nannies, and the status pages of
        # each on a free loopback port (a fixed one may be taken by another
        # cluster); the dashboard only when asked for. The members run
        # outside the workers, which need no memory limit.
        scheduler = {"cls": Scheduler, "options": {
            "host": "127.0.0.1", "port": 0, "dashboard": dashboard is not None,
            "dashboard_address": dashboard or "127.0.0.1:0"}}
        worker = {"cls": Nanny, "options": {
            "host": "127.0.0.1", "nthreads": 1, "memory_limit": 0, "dashboard": False,
            "dashboard_address": "127.0.0.1:0", "silence_logs": logging.CRITICAL}}
        return SpecCluster(scheduler=scheduler, workers={i: worker for i in range(workers)},
                           worker=worker, silence_logs=logging.CRITICAL)
    finally:
        os.dup2(saved, 2)
        os.close(saved)
        log.close()
        if previous is not None:
            signal.signal(signal.SIGINT, previous)


def cluster_log(study: Study) -> str:
    return os.path.join(study.output, f"{study.name}_cluster.log")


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
                progress_stream=None, dashboard: str | None = None) -> dict[str, dict]:
    """Runs the members not yet finished; returns the record of every
    member by name."""
    records: dict[str, dict] = {}
    todo: list[Member] = []
    for m in study.members:
        rec = member_run.complete_record(member_folder(study, m), m.hash)
        if rec is not None:
            records[m.name] = dict(rec, skipped=True)
        else:
            todo.append(m)
    progress = Progress(total=len(study.members), skipped=len(records), stream=progress_stream)
    if not todo:
        progress.show(final=True)
        return records

    os.makedirs(study.output, exist_ok=True)
    n = workers or min(usable_cores(), len(todo))
    with dask_client(scheduler, n, retries, dashboard, cluster_log(study)) as (client, _):
        futures = {}
        try:
            for m in todo:
                futures[submit_member(client, study, m, braxlin, retries)] = m
            progress.show()
            for future in _as_finished(list(futures), progress):
                m = futures[future]
                rec = task_result(future, m)
                records[m.name] = rec
                if rec.get("skipped"):
                    progress.skipped += 1
                elif rec["status"] == "done":
                    progress.done += 1
                else:
                    progress.failed += 1
                progress.show()
            progress.show(final=True)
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

BALANCE_KEYS = ("sedimentation", "erosion", "remains_inside", "out_in_boundaries")


def output_names(study: Study) -> dict[str, str]:
    base = os.path.join(study.output, study.name)
    names = {"netcdf": f"{base}.nc", "csv": f"{base}_summary.csv", "bed": f"{base}_bed.png",
             "volumes": f"{base}_volumes.png"}
    if study.measured is not None:
        names["measured"] = f"{base}_measured.png"
    return names


def _member_report(study: Study, member: Member, record: dict):
    """The member's report as read, or None (no report, or one cut short
    by a stop that cannot be read)."""
    from .report_reader import ReportError, read_report

    name = record.get("report")
    if not name:
        return None
    try:
        return read_report(os.path.join(member_folder(study, member), name))
    except ReportError:
        return None


def setting_value(value):
    """A varied setting as a coordinate value: a number, or the list as text."""
    if isinstance(value, (list, tuple)):
        return " ".join(str(v) for v in value)
    return value


def study_dataset(study: Study, records: dict[str, dict], start_date=None):
    """The members' runs in one dataset with a member dimension (the layout
    of a run with member in front, on the union of the times and points)."""
    import numpy as np
    import xarray as xr

    from .dataset import COMMENT, DEFAULT_START_DATE, encoded_dataset, time_units

    start = start_date or DEFAULT_START_DATE
    parts, names, version = [], [], None
    balance = {k: [] for k in BALANCE_KEYS}
    for m in study.members:
        rec = records.get(m.name, {})
        report = _member_report(study, m, rec) if rec.get("status") in ("done", "failed") else None
        for k in BALANCE_KEYS:
            balance[k].append(report.balance[k] if report is not None and report.balance
                              else np.nan)
        if report is None:
            continue
        ds = encoded_dataset(report, start, command="braxlin-study")
        version = version or report.version
        parts.append(ds.drop_vars("I").assign_coords(member=m.name))
        names.append(m.name)
    all_names = [m.name for m in study.members]
    if parts:
        # A variable some members lack (the storm set-up line) is missing
        # for them.
        every = {v for ds in parts for v in ds.data_vars}
        filled = []
        for ds in parts:
            for v in every - set(ds.data_vars):
                like = next(p[v] for p in parts if v in p.data_vars)
                shape = tuple(ds.sizes[d] for d in like.dims)
                ds = ds.assign({v: (like.dims, np.full(shape, np.nan), like.attrs)})
            filled.append(ds.drop_vars("member"))
        data = xr.concat(filled, dim="member", join="outer", data_vars="all", coords="minimal",
                         compat="override", combine_attrs="drop_conflicts", fill_value=np.nan)
        data = data.assign_coords(member=("member", names)).reindex(member=all_names)
        grids = [p["x"].values for p in parts]
        if all(g.shape == grids[0].shape and np.array_equal(g, grids[0]) for g in grids):
            data["I"] = ("x", np.arange(1, grids[0].size + 1, dtype=np.int32),
                         {"units": "1", "long_name": "grid point number"})
        data["time"].attrs.update({"units": time_units(start), "calendar": "standard",
                                   "long_name": "model time", "axis": "T"})
        data["x"].attrs.update({"units": "m", "axis": "X",
                                "long_name": "distance along the profile from point 1"})
    else:
        data = xr.Dataset(coords={"member": ("member", all_names)})
    data["member"].attrs["long_name"] = "member of the study (its folder)"
    for k in study.varied:
        values = [setting_value(m.values.get(k)) for m in study.members]
        attrs = {"long_name": f"keyword {k}"}
        if study.units.get(k) not in (None, "", "-"):
            attrs["units"] = study.units[k]
        data = data.assign_coords({k: ("member", values, attrs)})
    get = lambda m, key, default: records.get(m.name, {}).get(key, default)  # noqa: E731
    data["status"] = ("member", [get(m, "status", "error") for m in study.members],
                      {"long_name": "done, failed (the model stopped) or error"})
    data["message"] = ("member", [get(m, "message", "") or "" for m in study.members],
                       {"long_name": "stop message of a failed member"})
    data["run_time"] = ("member", np.array([get(m, "run_time", np.nan) for m in study.members],
                                           dtype=np.float64),
                        {"units": "s", "long_name": "wall-clock time of the member's run"})
    labels = {"sedimentation": "above initial bed (sedimentation)",
              "erosion": "beneath initial bed (erosion)",
              "remains_inside": "total remains inside",
              "out_in_boundaries": "out-in boundaries"}
    for k in BALANCE_KEYS:
        data[f"sediment_balance_{k}"] = ("member", np.array(balance[k], dtype=np.float64),
                                         {"units": "m3", "long_name": labels[k]})
    if study.measured is not None:
        from .measured import METRIC_NAMES, METRIC_UNITS, METRICS

        got = [records.get(m.name, {}).get("scores") or {} for m in study.members]
        for k in METRICS:
            data[k] = ("member", np.array([g.get(k, np.nan) for g in got], dtype=np.float64),
                       {"units": METRIC_UNITS[k], "long_name": METRIC_NAMES[k]})
    stamp = datetime.datetime.now(datetime.timezone.utc).strftime("%Y-%m-%dT%H:%M:%SZ")
    data.attrs = {
        "Conventions": "CF-1.8",
        "title": f"braxlin study {study.name}",
        "source": f"braxlin, version {version}" if version else "braxlin",
        "history": f"{stamp} braxlin-study {os.path.basename(study.path)}",
        "comment": COMMENT,
        "time_reference": f"{start:%Y-%m-%d %H:%M:%S}",
    }
    return data


def summary_rows(study: Study, records: dict[str, dict], data) -> list[dict]:
    """One row per member: settings, status, volumes, the largest bed
    change at the last reported time, run time."""
    import numpy as np

    rows = []
    for i, m in enumerate(study.members):
        rec = records.get(m.name, {})
        row = {"member": m.name}
        for k in study.varied:
            row[k] = setting_value(m.values.get(k))
        row["status"] = rec.get("status", "error")
        bal = {k: float(data[f"sediment_balance_{k}"].values[i]) for k in BALANCE_KEYS}
        row["volume_change_m3"] = bal["remains_inside"]
        row["sedimentation_m3"] = bal["sedimentation"]
        row["erosion_m3"] = bal["erosion"]
        change = np.nan
        if "NEWZB" in data and rec.get("status") == "done":
            newzb = data["NEWZB"].values[i]
            zb = data["ZB"].values[i]
            valid = np.flatnonzero(np.isfinite(newzb).any(axis=1))
            if valid.size:
                d = np.abs(newzb[valid[-1]] - zb[valid[-1]])
                change = float(np.nanmax(d)) if np.isfinite(d).any() else np.nan
        row["max_bed_change_m"] = change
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


def gather(study: Study, records: dict[str, dict], start_date=None) -> dict[str, str]:
    """Writes the study's NetCDF file, summary CSV and plots; returns their
    names. Each file replaces an earlier one only when complete."""
    from . import study_plots
    from .dataset import write_dataset

    names = output_names(study)
    os.makedirs(study.output, exist_ok=True)
    if study.measured is not None:
        for m in study.members:
            if m.name in records:
                records[m.name]["scores"] = member_scores(study, m, records[m.name])
    data = study_dataset(study, records, start_date)
    write_dataset(data, names["netcdf"])
    rows = summary_rows(study, records, data)
    write_summary_csv(rows, names["csv"])
    study_plots.plot_final_bed(study, data, names["bed"])
    study_plots.plot_volumes(study, rows, names["volumes"])
    if study.measured is not None:
        best = best_members(study, records)
        study_plots.plot_against_survey(
            study.measured, [(m.name, os.path.join(member_folder(study, m), records[m.name]["netcdf"]),
                              records[m.name]["scores"]) for m in best],
            names["measured"], f"{study.name}: the best members against the survey")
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
    exe = find_braxlin(study, braxlin)
    records = run_members(study, exe, scheduler, workers, retries, progress_stream, dashboard)
    return records, gather(study, records, start_date)
