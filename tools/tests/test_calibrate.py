"""Calibration: a twin experiment (a survey made by a run of known d50,
recovered), stopped and resumed without a trial run twice, the same on an
existing cluster, a trial whose run stops, the calibration files that are
refused, and braxlin-study without Optuna."""

from __future__ import annotations

import csv
import glob
import os
import shutil
import signal
import sqlite3
import subprocess
import time

import netCDF4
import pytest

import programs
from braxlin.calibrate import load_calibration
from braxlin.deck import deck_settings
from braxlin.keywords import keyword_table
from braxlin.study_file import StudyError, load_study
from dask_cluster import DaskCluster
from held_runs import gated

optuna = pytest.importorskip("optuna")

SCRIPT = os.path.join(programs.TOOLS, "braxlin-study")
DUNE1 = os.path.join(programs.REPO, "examples", "dune1", "dune1.inp")
TRUE_D50 = 0.0003

CALIBRATION = """\
deck = "dune1.inp"
days = 1
[measured]
profile = "survey.csv"
[calibrate]
trials = 40
d50 = [0.00015, 0.0005]
"""


def env(braxlin=None):
    return dict(os.environ, BRAXLIN=braxlin or programs.braxlin(),
                BRAXLIN_CHECK=programs.braxlin_check())


@pytest.fixture(scope="module")
def twin(tmp_path_factory):
    """A folder with dune1, its survey after one day at d50 = 0.3 mm (every
    other grid point of the program's own NetCDF file), and the calibration."""
    folder = tmp_path_factory.mktemp("twin")
    shutil.copy(DUNE1, folder / "dune1.inp")
    truth = folder / "truth"
    truth.mkdir()
    text = (folder / "dune1.inp").read_text().replace("0.00025   *", f"{TRUE_D50}    *")
    assert text != (folder / "dune1.inp").read_text()
    (truth / "dune1.inp").write_text(text)
    subprocess.run([programs.braxlin(), "-q", "--netcdf", "truth.nc", "dune1", "1"], cwd=truth,
                   check=True, capture_output=True)
    with netCDF4.Dataset(truth / "truth.nc") as nc:
        x, z = nc["x"][::2], nc["NEWZB"][-1, ::2]
    (folder / "survey.csv").write_text("x,z\n" + "".join(f"{a},{b}\n" for a, b in zip(x, z)))
    (folder / "cal.toml").write_text(CALIBRATION)
    return folder


def trials_table(path):
    with open(path, newline="") as f:
        return list(csv.DictReader(f))


def check_recovered(output, name="cal"):
    rows = trials_table(output / f"{name}_trials.csv")
    assert [int(r["trial"]) for r in rows] == list(range(40))
    best = max((r for r in rows if r["status"] == "done"), key=lambda r: float(r["bss"]))
    assert abs(float(best["d50"]) - TRUE_D50) <= 0.1 * TRUE_D50, best
    assert float(best["bss"]) >= 0.95
    table = keyword_table(programs.braxlin_check())
    assert deck_settings(str(output / f"{name}_best.inp"), table)["d50"] == float(best["d50"])
    for png in ("score", "settings", "measured"):
        assert (output / f"{name}_{png}.png").read_bytes()[:4] == b"\x89PNG"
    return rows


def optuna_trials(output, name="cal"):
    with sqlite3.connect(output / f"{name}_optuna.db") as db:
        return db.execute("SELECT number, state FROM trials ORDER BY number").fetchall()


def test_a_twin_calibration_stopped_and_resumed(twin, tmp_path):
    folder = tmp_path / "stop"
    shutil.copytree(twin, folder)
    output = folder / "cal"
    first = [f"t{n:04d}" for n in range(12)]
    run = subprocess.Popen([SCRIPT, str(folder / "cal.toml"), "--workers", "2"],
                           stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                           env=env(gated(folder, first)),
                           preexec_fn=lambda: signal.signal(signal.SIGINT, signal.SIG_DFL))
    # Stopped when the first 12 are through and the next two are held.
    while (len(glob.glob(str(output / "t*" / "member.json"))) < 12
           or len(glob.glob(str(output / "t*" / ".attempt-*" / "dune1.inp"))) < 2):
        assert run.poll() is None, run.communicate()
        time.sleep(0.02)
    run.send_signal(signal.SIGINT)
    out, err = run.communicate(timeout=120)
    assert run.returncode == 130, out + err
    assert err == ("braxlin-study: interrupted; the trials finished so far are kept: run the "
                   "same command again to run the others\n")
    finished = {p: os.stat(p).st_mtime_ns for p in glob.glob(str(output / "t*" / "member.json"))}
    assert sorted(os.path.basename(os.path.dirname(p)) for p in finished) == first
    # The trials under way when it stopped are asked but not told.
    assert optuna_trials(output) == (
        [(n, "COMPLETE") for n in range(12)] + [(12, "RUNNING"), (13, "RUNNING")])

    again = subprocess.run([SCRIPT, str(folder / "cal.toml"), "--workers", "2"],
                           capture_output=True, text=True, env=env())
    assert again.returncode == 0, again.stdout + again.stderr
    assert "cal: 40 trials, 40 done, 0 failed" in again.stdout
    assert {p: os.stat(p).st_mtime_ns for p in finished} == finished
    assert optuna_trials(output) == [(n, "COMPLETE") for n in range(40)]
    check_recovered(output)
    # Run again, nothing is left to run.
    third = subprocess.run([SCRIPT, str(folder / "cal.toml")], capture_output=True, text=True,
                           env=env())
    assert third.returncode == 0 and optuna_trials(output) == [(n, "COMPLETE") for n in range(40)]


@pytest.fixture
def cluster(tmp_path):
    c = DaskCluster(tmp_path)
    yield c
    c.stop()


def test_a_twin_calibration_on_an_existing_cluster(twin, cluster, tmp_path):
    folder = tmp_path / "existing"
    shutil.copytree(twin, folder)
    run = subprocess.run([SCRIPT, str(folder / "cal.toml"), "--scheduler", cluster.address],
                         capture_output=True, text=True, env=env())
    assert run.returncode == 0, run.stdout + run.stderr
    rows = check_recovered(folder / "cal")
    assert {r["status"] for r in rows} == {"done"}


def test_a_trial_whose_run_stops_is_a_failed_trial(twin, tmp_path):
    folder = tmp_path / "stops"
    shutil.copytree(twin, folder)
    # A day of steps this short has more steps than a run can count.
    (folder / "cal.toml").write_text(CALIBRATION.replace("trials = 40", "trials = 3\nsampler = "
                                                         "\"random\"").replace(
        "d50 = [0.00015, 0.0005]", "deltat = [0.00001, 0.00002]"))
    run = subprocess.run([SCRIPT, str(folder / "cal.toml"), "--workers", "2"],
                         capture_output=True, text=True, env=env())
    assert run.returncode == 1, run.stdout + run.stderr
    assert "cal: 3 trials, 0 done, 3 failed" in run.stdout
    rows = trials_table(folder / "cal" / "cal_trials.csv")
    assert [r["status"] for r in rows] == ["failed"] * 3
    assert all("number of time steps" in r["message"] and r["bss"] == "" for r in rows)
    assert optuna_trials(folder / "cal") == [(n, "FAIL") for n in range(3)]
    assert not (folder / "cal" / "cal_best.inp").exists()


BASE = 'deck = "dune1.inp"\ndays = 1\n'
MEASURED = '[measured]\nprofile = "survey.csv"\n'
REFUSED = [
    ("no survey", BASE + "[calibrate]\nd50 = [0.0001, 0.0003]\n",
     "[calibrate]: no [measured] survey"),
    ("with a grid", BASE + MEASURED + "[grid]\nd50 = [0.0002]\n[calibrate]\nd50 = [0.1, 0.3]\n",
     "leave out [grid]"),
    ("unknown keyword", BASE + MEASURED + "[calibrate]\nD50 = [0.0001, 0.0003]\n",
     "[calibrate] D50: 'D50' is not a keyword (did you mean 'd50'?)"),
    ("lower above upper", BASE + MEASURED + "[calibrate]\nd50 = [0.0003, 0.0001]\n",
     "[calibrate] d50: the lower end 0.0003 is not below the upper end 0.0001"),
    ("an empty range", BASE + MEASURED + "[calibrate]\ngamb = [1.0, 1.0]\n",
     "[calibrate] gamb: the lower end 1.0 is not below"),
    ("outside the allowed values", BASE + MEASURED + "[calibrate]\nd50 = [-0.0001, 0.0003]\n",
     "[calibrate] d50: the lower end -0.0001 is not a value the program takes (d50 = -0.0001 m "
     "is refused: d50 must be greater than 0)"),
    ("not a range", BASE + MEASURED + "[calibrate]\nd50 = 0.0002\n",
     "[calibrate] d50: a range [lower, upper]"),
    ("a list keyword", BASE + MEASURED + "[calibrate]\nhsa = [0.5, 2.0]\n",
     "[calibrate] hsa: hsa is a list"),
    ("an integer keyword given reals", BASE + MEASURED + "[calibrate]\nibedtr = [1.5, 3]\n",
     "[calibrate] ibedtr: ibedtr is an integer"),
    ("unknown metric", BASE + MEASURED + "[calibrate]\nmetric = \"mae\"\nd50 = [0.0001, 0.0003]\n",
     "[calibrate] metric: 'mae' is not a score"),
    ("unknown sampler", BASE + MEASURED + "[calibrate]\nsampler = \"grid\"\nd50 = [1e-4, 3e-4]\n",
     "[calibrate] sampler: 'grid' is not a sampler"),
    ("no trials", BASE + MEASURED + "[calibrate]\ntrials = 0\nd50 = [0.0001, 0.0003]\n",
     "[calibrate] trials: the number of trials"),
    ("nothing to fit", BASE + MEASURED + "[calibrate]\ntrials = 4\n", "no setting to fit"),
]


@pytest.mark.parametrize("text, fragment", [c[1:] for c in REFUSED], ids=[c[0] for c in REFUSED])
def test_a_calibration_that_cannot_be_used_is_refused(twin, tmp_path, text, fragment):
    shutil.copy(twin / "dune1.inp", tmp_path)
    shutil.copy(twin / "survey.csv", tmp_path)
    (tmp_path / "bad.toml").write_text(text)
    table = keyword_table(programs.braxlin_check())
    with pytest.raises(StudyError) as e:
        study = load_study(str(tmp_path / "bad.toml"), table)
        load_calibration(study, programs.braxlin_check())
    assert str(e.value).startswith(f"{tmp_path / 'bad.toml'}: ") and "\n" not in str(e.value)
    assert fragment in str(e.value), str(e.value)


def test_without_optuna_a_study_runs_and_a_calibration_says_what_is_missing(twin, tmp_path):
    shutil.copytree(twin, tmp_path / "f")
    folder = tmp_path / "f"
    hide = tmp_path / "no-optuna"
    hide.mkdir()
    (hide / "optuna.py").write_text("raise ImportError('hidden for the test', name='optuna')\n")
    e = dict(env(), PYTHONPATH=str(hide))
    run = subprocess.run([SCRIPT, str(folder / "cal.toml")], capture_output=True, text=True, env=e)
    assert run.returncode == 2 and run.stdout == ""
    assert run.stderr.startswith("braxlin-study: a calibration needs the Python module optuna")
    assert "apt-get install python3-optuna" in run.stderr and run.stderr.count("\n") == 1
    assert not (folder / "cal").exists()
    (folder / "one.toml").write_text(BASE + "[[member]]\nname = \"only\"\n")
    study = subprocess.run([SCRIPT, str(folder / "one.toml"), "--workers", "1"],
                           capture_output=True, text=True, env=e)
    assert study.returncode == 0 and "1 done" in study.stdout, study.stdout + study.stderr


def test_the_example_calibration_file_is_usable():
    path = os.path.join(programs.REPO, "examples", "calibration", "calibration.toml")
    study = load_study(path, keyword_table(programs.braxlin_check()))
    cal = load_calibration(study, programs.braxlin_check())
    assert cal.ranges == {"d50": (0.00015, 0.0005), "gamb": (0.5, 2.0)} and cal.trials == 40
    assert study.measured.day == 0.5 and study.measured.survey.x.size == 21
