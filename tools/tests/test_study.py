"""braxlin-study: a small grid study on the embedded cluster and on a real
Dask cluster started here, a worker killed mid-study, an interrupted study
resumed, a failing member, and study files that are refused."""

from __future__ import annotations

import csv
import glob
import json
import os
import shutil
import signal
import socket
import subprocess
import time

import numpy as np
import pytest

import programs
from dask_cluster import DaskCluster
from held_runs import gated, listening_addresses
from braxlin import open_dataset
from braxlin.deck import deck_settings
from braxlin.keywords import keyword_table
from braxlin.report_reader import read_report
from braxlin.study_file import StudyError, load_study

SCRIPT = os.path.join(programs.TOOLS, "braxlin-study")
DUNE1 = os.path.join(programs.REPO, "examples", "dune1", "dune1.inp")

# Four members of about a second each: long enough to be caught running.
GRID_STUDY = """\
deck = "dune1.inp"
days = 6
[set]
deltat = 1.0
[grid]
d50 = [0.0002, 0.0003]
hstorm = [0.0, 1.0]
"""
GRID = [(0.0002, 0.0), (0.0002, 1.0), (0.0003, 0.0), (0.0003, 1.0)]


def study_folder(tmp_path, text=GRID_STUDY, name="grid"):
    folder = tmp_path / name
    folder.mkdir()
    shutil.copy(DUNE1, folder / "dune1.inp")
    (folder / f"{name}.toml").write_text(text)
    return folder / f"{name}.toml"


def env():
    return dict(os.environ, BRAXLIN=programs.braxlin(), BRAXLIN_CHECK=programs.braxlin_check())


def run_study(study, *options, check=True):
    run = subprocess.run([SCRIPT, str(study), *options], capture_output=True, text=True,
                         env=env())
    if check:
        assert run.returncode == 0, run.stdout + run.stderr
    return run


def report_text(path):
    """A report without its elapsed-time line, the one line that depends
    on the machine's speed."""
    with open(path, "rb") as f:
        lines = f.read().split(b"\n")
    return b"\n".join(ln for ln in lines if not ln.startswith(b"elapsed time:"))


def reports(output):
    return {os.path.basename(os.path.dirname(p)): report_text(p)
            for p in sorted(glob.glob(os.path.join(output, "*", "dune1.out")))}


@pytest.fixture(scope="module")
def clean_run(tmp_path_factory):
    """The grid study run once on the embedded cluster with 2 workers."""
    study = study_folder(tmp_path_factory.mktemp("clean"))
    run = run_study(study, "--workers", "2")
    return study, study.parent / "grid", run


def test_grid_study_on_the_embedded_cluster(clean_run, tmp_path):
    study, output, run = clean_run
    assert "grid: 4 members, 4 done, 0 failed, 0 errors" in run.stdout
    table = keyword_table(programs.braxlin_check())
    members = sorted(p.name for p in output.iterdir() if p.is_dir())
    assert members == ["g1", "g2", "g3", "g4"]
    for name, (d50, hstorm) in zip(members, GRID):
        settings = deck_settings(str(output / name / "dune1.inp"), table)
        assert (settings["d50"], settings["hstorm"], settings["deltat"]) == (d50, hstorm, 1.0)
        record = json.loads((output / name / "member.json").read_text())
        assert record["status"] == "done" and record["settings"] == {"d50": d50,
                                                                     "hstorm": hstorm}
        assert not glob.glob(str(output / name / ".attempt-*"))
    # A member's report is the one a run by hand of its deck gives.
    by_hand = tmp_path / "by_hand"
    by_hand.mkdir()
    shutil.copy(output / "g3" / "dune1.inp", by_hand)
    subprocess.run([programs.braxlin()], cwd=by_hand, input="dune1\n6\n", text=True,
                   capture_output=True, check=True)
    assert report_text(by_hand / "dune1.out") == report_text(output / "g3" / "dune1.out")

    ds = open_dataset(output / "grid.nc")
    assert ds.sizes["member"] == 4 and list(ds.member.values) == members
    assert list(zip(ds.d50.values, ds.hstorm.values)) == GRID
    assert list(ds.status.values) == ["done"] * 4
    # The study file holds each member's own NetCDF values, bit for bit,
    # which the report shows rounded.
    for name in members:
        own = open_dataset(output / name / "dune1.nc")
        for v in ("NEWZB", "DSAND", "UM", "water_level", "initial_bed"):
            assert ds[v].dtype == own[v].dtype == np.float32
            assert np.array_equal(ds[v].sel(member=name).values, own[v].values, equal_nan=True)
    one = open_dataset(output / "g2" / "dune1.out")
    assert np.array_equal(ds.time.values, one.time.values)
    assert np.allclose(ds.NEWZB.sel(member="g2").values, one.NEWZB.values, atol=5e-4, rtol=0)
    assert ds.time.encoding["units"] == "seconds since 2000-01-01 00:00:00"
    with open(output / "grid_summary.csv", newline="") as f:
        rows = list(csv.DictReader(f))
    assert [r["member"] for r in rows] == members and {r["status"] for r in rows} == {"done"}
    # Without a survey there are no scores.
    assert not {"rmse_m", "bias_m", "bss"} & set(rows[0]) and "bss" not in ds
    for r in rows:
        report = read_report(output / r["member"] / "dune1.out")
        assert float(r["volume_change_m3"]) == pytest.approx(report.balance["remains_inside"],
                                                             abs=0.01)
        final = report.values["NEWZB"][-1] - report.values["ZB"][-1]
        assert float(r["max_bed_change_m"]) == pytest.approx(np.abs(final).max(), abs=1e-3)
        assert float(r["run_time_s"]) > 0
    for png in ("grid_bed.png", "grid_volumes.png"):
        assert (output / png).read_bytes()[:8] == b"\x89PNG\r\n\x1a\n"


@pytest.fixture
def cluster(tmp_path):
    c = DaskCluster(tmp_path)
    yield c
    c.stop()


def test_same_study_on_an_existing_cluster(clean_run, cluster, tmp_path):
    _, clean_output, _ = clean_run
    study = study_folder(tmp_path)
    run = run_study(study, "--scheduler", cluster.address)
    assert "4 done" in run.stdout
    output = study.parent / "grid"
    assert reports(output) == reports(clean_output) and len(reports(output)) == 4
    workers = {json.loads((output / m / "member.json").read_text())["worker"]
               for m in ("g1", "g2", "g3", "g4")}
    assert workers <= {f"{socket.gethostname()}:{p.pid}" for p in cluster.workers}


def wait_for(condition, process):
    while True:
        found = condition()
        if found:
            return found
        assert process.poll() is None, process.communicate()
        time.sleep(0.02)


def test_a_worker_killed_mid_study(clean_run, cluster, tmp_path):
    _, clean_output, _ = clean_run
    study = study_folder(tmp_path)
    output = study.parent / "grid"
    run = subprocess.Popen([SCRIPT, str(study), "--scheduler", cluster.address],
                           stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, env=env())
    # Wait for a member under way (its attempt folder holds its deck), and
    # kill the worker running it.
    pids = {p.pid: p for p in cluster.workers}
    attempts = str(output / "*" / ".attempt-*" / "dune1.inp")
    attempt = wait_for(lambda: glob.glob(attempts), run)[0]
    pid = int(os.path.basename(os.path.dirname(attempt)).rsplit("-", 1)[1])
    assert pid in pids
    pids[pid].send_signal(signal.SIGKILL)
    pids[pid].wait()
    out, err = run.communicate()
    assert run.returncode == 0, out + err
    assert "4 done" in out
    # Every report complete and the same as those of a clean run.
    assert reports(output) == reports(clean_output) and len(reports(output)) == 4
    for m in ("g1", "g2", "g3", "g4"):
        assert read_report(output / m / "dune1.out").balance is not None
        assert not glob.glob(str(output / m / ".attempt-*"))


def test_an_interrupted_study_resumes_with_the_missing_members(clean_run, tmp_path):
    _, clean_output, _ = clean_run
    study = study_folder(tmp_path)
    output = study.parent / "grid"
    # g1 runs, g2 is held until the interrupt. SIGINT as at a terminal,
    # even when the tests run where it is ignored.
    run = subprocess.Popen([SCRIPT, str(study), "--workers", "1"], stdout=subprocess.PIPE,
                           stderr=subprocess.PIPE, text=True,
                           env=dict(env(), BRAXLIN=gated(tmp_path, ["g1"])),
                           preexec_fn=lambda: signal.signal(signal.SIGINT, signal.SIG_DFL))
    wait_for(lambda: glob.glob(str(output / "g1" / "member.json"))
             and glob.glob(str(output / "g2" / ".attempt-*" / "dune1.inp")), run)
    # The embedded cluster listens on the loopback address only, and has no
    # dashboard at its usual port.
    listening = listening_addresses(run.pid)
    assert listening and {ip for ip, _ in listening} == {"127.0.0.1"}, listening
    assert 8787 not in {port for _, port in listening}
    run.send_signal(signal.SIGINT)
    out, err = run.communicate(timeout=120)
    assert run.returncode == 130, out + err
    assert err == ("braxlin-study: interrupted; the members finished so far are kept: run the "
                   "same command again to run the others\n")
    finished = {p: os.stat(p).st_mtime_ns for p in glob.glob(str(output / "*" / "member.json"))}
    assert list(finished) == [str(output / "g1" / "member.json")]
    # Nothing half-done is taken for done: a folder has its record only
    # with its whole report.
    assert read_report(output / "g1" / "dune1.out").balance

    again = run_study(study)
    assert f"({len(finished)} finished before, not run again)" in again.stdout
    assert {p: os.stat(p).st_mtime_ns for p in finished} == finished
    assert reports(output) == reports(clean_output) and len(reports(output)) == 4

    # A report that no longer is the recorded one, and a member whose deck
    # changed, run again; the others do not.
    with open(output / "g1" / "dune1.out", "r+b") as f:
        f.truncate(1000)
    study.write_text(GRID_STUDY.replace("hstorm = [0.0, 1.0]", "hstorm = [0.0, 1.5]"))
    before = os.stat(output / "g3" / "member.json").st_mtime_ns
    third = run_study(study)
    assert "(1 finished before, not run again)" in third.stdout
    assert os.stat(output / "g3" / "member.json").st_mtime_ns == before
    assert (report_text(output / "g1" / "dune1.out")
            == report_text(clean_output / "g1" / "dune1.out"))
    assert json.loads((output / "g4" / "member.json").read_text())["settings"]["hstorm"] == 1.5


def test_a_failing_member_is_recorded_and_the_study_goes_on(tmp_path):
    study = study_folder(tmp_path, """\
deck = "dune1.inp"
days = 1
[[member]]
name = "fine"
d50 = 0.0002
[[member]]
name = "stops"
deltat = 0.0
[[member]]
name = "also-fine"
d50 = 0.0003
""", name="failing")
    run = run_study(study, "--workers", "2", check=False)
    assert run.returncode == 1, run.stdout + run.stderr
    output = study.parent / "failing"
    # The message is the model's own stop line.
    stops = subprocess.run([programs.braxlin()], cwd=output / "stops", input="dune1\n1\n",
                           capture_output=True, text=True)
    assert stops.returncode == 1
    message = stops.stderr.strip().splitlines()[-1]
    assert f"  stops: failed: {message}" in run.stdout
    with open(output / "failing_summary.csv", newline="") as f:
        rows = {r["member"]: r for r in csv.DictReader(f)}
    assert rows["stops"]["status"] == "failed" and rows["stops"]["message"] == message
    assert rows["fine"]["status"] == rows["also-fine"]["status"] == "done"
    ds = open_dataset(output / "failing.nc")
    assert list(ds.status.values) == ["done", "failed", "done"]
    assert ds.message.sel(member="stops").item() == message
    assert np.isnan(ds.NEWZB.sel(member="stops").values).all()
    record = json.loads((output / "stops" / "member.json").read_text())
    assert record["exit_status"] == 1
    # Not run again: a stopped member is finished.
    again = run_study(study, check=False)
    assert "(3 finished before, not run again)" in again.stdout


BASE = 'deck = "dune1.inp"\ndays = 1\n'
REFUSED = [
    ("unknown keyword", BASE + "[grid]\nD50 = [0.0002]\n",
     "[grid] D50: 'D50' is not a keyword (did you mean 'd50'?)"),
    ("unknown setting", BASE + "workers = 4\n", "'workers' is not a setting of a study file"),
    ("wrong type", BASE + "[set]\nd50 = \"fine\"\n", "[set] d50: 'fine' is not a number"),
    ("integer keyword given a real", BASE + "[[member]]\ntable = 1.5\n",
     "[[member]] 1 table: 1.5 is not an integer"),
    ("days not an integer", 'deck = "dune1.inp"\ndays = "two"\n', "days: the number of days"),
    ("missing base deck", 'deck = "nothere.inp"\ndays = 1\n', "deck: the base deck"),
    ("no base deck", "days = 1\n", "no base deck"),
    ("missing member deck", BASE + '[[member]]\ndeck = "other.inp"\n',
     "[[member]] 1 deck: the deck"),
    ("a name twice", BASE + '[[member]]\nname = "a"\n[[member]]\nname = "a"\n',
     "member name 'a' is given twice"),
    ("sample without a seed", BASE + "[sample]\ncount = 3\nd50 = [0.0002, 0.0003]\n",
     "[sample] seed"),
    ("not TOML", BASE + "[grid\n", "not a TOML file"),
    ("morfac below 1", BASE + "[[member]]\nmorfac = 0\n",
     "[[member]] 1 morfac: 0 is not the morphological factor"),
    ("morfac not a number", BASE + "[set]\nmorfac = \"ten\"\n",
     "[set] morfac: 'ten' is not the morphological factor"),
    ("morfac a flag", BASE + "[grid]\nmorfac = [true]\n", "[grid] morfac: True is not"),
    ("sea-level rise beyond 1 m/yr", BASE + "[grid]\nsea_level_rise = [0.0, -1.5]\n",
     "[grid] sea_level_rise: -1.5 is not the rate of sea-level rise"),
]


@pytest.mark.parametrize("text, fragment", [r[1:] for r in REFUSED], ids=[r[0] for r in REFUSED])
def test_a_study_file_that_cannot_be_used_is_refused_in_one_line(tmp_path, text, fragment):
    study = study_folder(tmp_path, text, name="bad")
    run = run_study(study, check=False)
    assert run.returncode == 2 and run.stdout == ""
    assert run.stderr.startswith(f"braxlin-study: {study}: ") and run.stderr.count("\n") == 1
    assert fragment in run.stderr, run.stderr
    assert not (study.parent / "bad").exists()


def test_run_options_as_member_settings_reach_the_command_line_not_the_deck(tmp_path):
    study = study_folder(tmp_path, BASE + """\
[set]
sea_level_rise = -1
[grid]
morfac = [1, 10.5, 1000000]
""", name="options")
    table = keyword_table(programs.braxlin_check())
    loaded = load_study(str(study), table)
    assert [m.options for m in loaded.members] == [
        ["--sea-level-rise", "-1.0", "--morfac", v] for v in ("1.0", "10.5", "1000000.0")]
    assert loaded.varied == ["morfac"] and loaded.units == {"morfac": "1"}
    # The deck is the base deck's; the hash tells the members apart.
    assert len({m.deck_text for m in loaded.members}) == 1
    assert len({m.hash for m in loaded.members}) == 3


def test_members_of_different_morfac_run_with_it(tmp_path):
    study = study_folder(tmp_path, """\
deck = "dune1.inp"
days = 1
[[member]]
name = "plain"
[[member]]
name = "fast"
morfac = 5
""", name="morfac")
    run_study(study, "--workers", "2")
    output = study.parent / "morfac"
    ds = open_dataset(output / "morfac.nc")
    assert list(ds.status.values) == ["done", "done"]
    assert list(ds.morfac.values) == [1.0, 5.0]
    plain, fast = (ds.NEWZB.sel(member=m).values for m in ("plain", "fast"))
    assert not np.allclose(plain, fast)


def test_latin_hypercube_sample_has_one_member_per_stratum(tmp_path):
    text = BASE + "[sample]\ncount = 5\nseed = 7\nd50 = [0.0001, 0.0006]\nnwav = [1, 5]\n"
    study = study_folder(tmp_path, text, name="lhs")
    table = keyword_table(programs.braxlin_check())
    first = load_study(str(study), table)
    again = load_study(str(study), table)
    d50 = [m.settings["d50"] for m in first.members]
    assert d50 == [m.settings["d50"] for m in again.members]  # the seed draws it again
    assert sorted(int((v - 0.0001) / 0.0001) for v in d50) == [0, 1, 2, 3, 4]
    assert sorted(m.settings["nwav"] for m in first.members) == [1, 2, 3, 4, 5]
    assert [m.name for m in first.members] == ["s1", "s2", "s3", "s4", "s5"]
    assert first.varied == ["d50", "nwav"]
    with pytest.raises(StudyError, match="seed"):
        study.write_text(text.replace("seed = 7\n", "seed = 7.5\n"))
        load_study(str(study), table)


def test_a_member_with_its_own_profile_is_put_on_the_union_of_the_grids(tmp_path):
    study = study_folder(tmp_path, """\
deck = "dune1.inp"
days = 1
[[member]]
name = "base"
[[member]]
name = "longer"
deck = "longer.inp"
hstorm = 0.5
""", name="own")
    with open(DUNE1) as f:
        text = f.read()
    longer = text.replace("200    2.0    8.0    10.0   10.0   0.0",
                          "200    2.0    8.0    10.0   10.0   0.0\n"
                          "300    1.5    8.0    10.0   10.0   0.0").replace("\n3\nx", "\n4\nx")
    assert longer != text
    (study.parent / "longer.inp").write_text(longer)
    run_study(study, "--workers", "2")
    output = study.parent / "own"
    ds = open_dataset(output / "own.nc")
    base = open_dataset(output / "base" / "dune1.nc")
    other = open_dataset(output / "longer" / "longer.nc")
    assert other.sizes["x"] > base.sizes["x"]
    assert np.array_equal(ds.x.values, np.union1d(base.x.values, other.x.values))
    assert "I" not in ds  # the point numbers differ between the members
    assert np.array_equal(ds.NEWZB.sel(member="longer").values, other.NEWZB.values)
    beyond = ds.x.values > base.x.values.max()
    assert np.isnan(ds.NEWZB.sel(member="base").values[:, beyond]).all()
    assert np.array_equal(ds.NEWZB.sel(member="base").values[:, ~beyond], base.NEWZB.values)
    # hstorm is varied: the member that leaves it has its deck's value.
    assert list(ds.hstorm.values) == [0.0, 0.5]
