"""One member of a study, run where a Dask worker is: the member's folder
is filled in a fresh attempt folder, the braxlin executable runs there, and
the results are moved into the member's folder when the run is over, the
record (member.json) last. A member whose record holds the same deck hash
and whose report is the one recorded is complete and is not run again.

This module uses the standard library only: it is sent to the workers by
value, so that a cluster needs Python and Dask, not this package."""

from __future__ import annotations

import ctypes
import glob
import hashlib
import json
import os
import shutil
import signal
import socket
import subprocess
import sys
import threading
import time

RECORD = "member.json"
ATTEMPT_PREFIX = ".attempt-"


def file_sha256(path: str) -> str:
    h = hashlib.sha256()
    with open(path, "rb") as f:
        for chunk in iter(lambda: f.read(1 << 20), b""):
            h.update(chunk)
    return h.hexdigest()


def read_record(folder: str) -> dict | None:
    try:
        with open(os.path.join(folder, RECORD), encoding="utf-8") as f:
            record = json.load(f)
    except (OSError, ValueError):
        return None
    return record if isinstance(record, dict) else None


def complete_record(folder: str, deck_hash: str) -> dict | None:
    """The member's record when its folder holds a finished run of the same
    deck: the recorded report is there, unchanged. A failed run (the model
    stopped) counts as finished: running it again would stop the same way."""
    record = read_record(folder)
    if (not record or record.get("hash") != deck_hash
            or record.get("status") not in ("done", "failed")):
        return None
    report = os.path.join(folder, record.get("report", ""))
    if record.get("report_sha256"):
        try:
            if file_sha256(report) != record["report_sha256"]:
                return None
        except OSError:
            return None
    elif record["status"] == "done":
        return None
    if record["status"] == "done" and record.get("netcdf") and not os.path.isfile(
            os.path.join(folder, record["netcdf"])):
        return None
    return record


def _write_atomic(path: str, text: str) -> None:
    tmp = f"{path}.part{os.getpid()}"
    with open(tmp, "w", encoding="utf-8") as f:
        f.write(text)
        f.flush()
        os.fsync(f.fileno())
    os.replace(tmp, path)


def _die_with_parent() -> None:
    """In the model's process: end it when the worker that started it dies,
    so that no orphaned run writes into a folder another attempt uses."""
    try:
        libc = ctypes.CDLL(None, use_errno=True)
        libc.prctl(1, signal.SIGKILL)  # PR_SET_PDEATHSIG
    except (OSError, AttributeError):
        pass


class _Models:
    """The models under way in this process (the embedded cluster's workers
    are threads of the driver), so that an interrupted study can end them at
    once."""

    def __init__(self):
        self.running: set = set()
        self.lock = threading.Lock()
        self.stopping = False


MODELS = _Models()


def _models():
    """The registry of this process's models. Looked up by the module's
    name, so that a copy of this code sent to a worker by value carries no
    lock of its own; a worker without the package keeps none."""
    module = sys.modules.get("braxlin.member_run")
    return getattr(module, "MODELS", None)


def _run_model(command: list[str], cwd: str, answers: str, env: dict):
    models = _models()
    popen = dict(cwd=cwd, stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                 text=True, errors="replace", env=env, preexec_fn=_die_with_parent)
    if models is None:
        process = subprocess.Popen(command, **popen)
    else:
        with models.lock:
            if models.stopping:
                raise RuntimeError("the study is stopping")
            process = subprocess.Popen(command, **popen)
            models.running.add(process)
    try:
        stdout, stderr = process.communicate(answers)
    finally:
        if models is not None:
            with models.lock:
                models.running.discard(process)
    return subprocess.CompletedProcess(command, process.returncode, stdout, stderr)


def stop_models() -> None:
    """Ends the models under way in this process and refuses new ones."""
    with MODELS.lock:
        MODELS.stopping = True
        for process in MODELS.running:
            try:
                process.kill()
            except OSError:
                pass


def allow_models() -> None:
    with MODELS.lock:
        MODELS.stopping = False


def stop_message(stderr: str, status: int) -> str:
    lines = [ln.strip() for ln in stderr.splitlines() if ln.strip()]
    return lines[-1] if lines else f"the model stopped with exit status {status}"


def run_member(job: dict) -> dict:
    """Runs one member; job holds name, folder, deck_name, deck_text,
    series (path or None), series_name, days, braxlin, hash, settings,
    options (the run's command-line options, e.g. --morfac 10), and
    netcdf (the name of the program's NetCDF file to record, or None) with
    netcdf_every (its interval in seconds, or None for the report's times)
    and netcdf_required (whether a program that cannot write it fails the
    member, or runs it without the file).
    Returns its record. Raises RuntimeError when the model did not end with
    exit status 0 or 1 (the task is then tried again)."""
    folder = job["folder"]
    os.makedirs(folder, exist_ok=True)
    done = complete_record(folder, job["hash"])
    if done is not None:
        return dict(done, skipped=True)
    # What a dead attempt left behind: its worker is gone, and its model
    # with it.
    for stale in glob.glob(os.path.join(folder, ATTEMPT_PREFIX + "*")):
        shutil.rmtree(stale, ignore_errors=True)
    attempt = os.path.join(folder, f"{ATTEMPT_PREFIX}{socket.gethostname()}-{os.getpid()}")
    os.makedirs(attempt)
    try:
        deck = os.path.join(attempt, job["deck_name"])
        with open(deck, "w", encoding="latin-1", newline="") as f:
            f.write(job["deck_text"])
        if job.get("series"):
            shutil.copyfile(job["series"], os.path.join(attempt, job["series_name"]))
        project = os.path.splitext(job["deck_name"])[0]
        start = time.monotonic()
        try:
            # One model thread: the cluster already runs one member per core.
            env = dict(os.environ, BRAXLIN_THREADS=str(job.get("threads", 1)))
            if job.get("netcdf") or job.get("options"):
                # On the command line, which runs as the dialogue does and
                # adds the run's options and the program's own NetCDF file.
                command = [job["braxlin"], "--quiet", *job.get("options", [])]
                if job.get("netcdf"):
                    command += ["--netcdf", job["netcdf"]]
                if job.get("netcdf") and job.get("netcdf_every"):
                    command += ["--netcdf-every", f"{job['netcdf_every']}s"]
                command += [project, str(job["days"])]
                answers = ""
            else:
                command, answers = [job["braxlin"]], f"{project}\n{job['days']}\n"
            run = _run_model(command, attempt, answers, env)
        except OSError as e:
            return {"name": job["name"], "hash": job["hash"], "status": "error",
                    "message": f"cannot run {job['braxlin']} ({e.strerror})", "run_time": 0.0,
                    "settings": job["settings"]}
        run_time = time.monotonic() - start
        with open(os.path.join(attempt, "console.txt"), "w", encoding="utf-8") as f:
            f.write(run.stdout)
            if run.stderr:
                f.write(run.stderr)
        if run.returncode == 2 and job.get("netcdf"):
            # The command line was refused: the program cannot write NetCDF
            # (built without it, or its library missing). The run goes on
            # without the file, unless the study needs it.
            if job.get("netcdf_required"):
                return {"name": job["name"], "hash": job["hash"], "status": "error",
                        "message": stop_message(run.stderr, run.returncode), "run_time": 0.0,
                        "settings": job["settings"]}
            return run_member(dict(job, netcdf=None))
        if run.returncode not in (0, 1):
            raise RuntimeError(f"member {job['name']}: the model ended with status "
                               f"{run.returncode}: {stop_message(run.stderr, run.returncode)}")
        report = f"{project}.out"
        status = "done" if run.returncode == 0 else "failed"
        record = {
            "name": job["name"],
            "hash": job["hash"],
            "status": status,
            "message": "" if status == "done" else stop_message(run.stderr, run.returncode),
            "run_time": round(run_time, 3),
            "exit_status": run.returncode,
            "report": report,
            "report_sha256": "",
            "netcdf": job.get("netcdf") or "",
            "settings": job["settings"],
            "worker": f"{socket.gethostname()}:{os.getpid()}",
        }
        if os.path.isfile(os.path.join(attempt, report)):
            record["report_sha256"] = file_sha256(os.path.join(attempt, report))
        elif status == "done":
            raise RuntimeError(f"member {job['name']}: the model wrote no report {report}")
        # The results replace those of an earlier run; the record goes last,
        # so a folder with a record holds the whole run.
        try:
            os.remove(os.path.join(folder, RECORD))
        except FileNotFoundError:
            pass
        for name in sorted(os.listdir(attempt)):
            os.replace(os.path.join(attempt, name), os.path.join(folder, name))
        _write_atomic(os.path.join(folder, RECORD), json.dumps(record, indent=1) + "\n")
        return dict(record, skipped=False)
    finally:
        shutil.rmtree(attempt, ignore_errors=True)
