"""A measured profile: the scores against hand-computed cases, the surveys
and [measured] tables that are refused, and a study scored against a
survey on a day within the run."""

from __future__ import annotations

import csv
import math
import os
import shutil
import subprocess

import netCDF4
import numpy as np
import pytest

import programs
from braxlin.keywords import keyword_table
from braxlin.measured import Survey, profile_extent, record_interval, scores
from braxlin.study_file import StudyError, load_study

SCRIPT = os.path.join(programs.TOOLS, "braxlin-study")
DUNE1 = os.path.join(programs.REPO, "examples", "dune1", "dune1.inp")


def survey(x, z):
    return Survey(path="s.csv", x=np.array(x, float), z=np.array(z, float), lines=[])


# (case, model x, model bed, initial bed, survey x, survey z, rmse, bias, bss)
SCORES = [
    ("the bed meets the survey", [0, 10, 20], [-1, -2, -3], [0, 0, 0], [0, 10, 20], [-1, -2, -3],
     0.0, 0.0, 1.0),
    ("the bed did not move", [0, 10, 20], [0, -1, -1], [0, -1, -1], [0, 10, 20], [-1, -2, -3],
     math.sqrt(6 / 3), 4 / 3, 0.0),
    # Interpolated at x = 10 to -1 (bed) and 0 (initial): differences 0.5,
    # 0.5, 0; baseline 0.5, 1.5, 2.
    ("interpolated between the grid points", [0, 20], [0, -2], [0, 0], [0, 10, 20],
     [-0.5, -1.5, -2], math.sqrt(0.5 / 3), 1 / 3, 1 - 0.5 / 6.5),
    # Worse than leaving the bed: negative skill. Differences 1.5, 0.5, 1, 1;
    # baseline 0.5, -0.5, 0, 0.
    ("worse than the initial bed", [0, 10, 30], [0, 0, 0], [-1, -1, -1], [5, 15, 20, 25],
     [-1.5, -0.5, -1, -1], math.sqrt(4.5 / 4), 1.0, 1 - 4.5 / 0.5),
]


@pytest.mark.parametrize("mx, bed, initial, sx, sz, rmse, bias, bss",
                         [c[1:] for c in SCORES], ids=[c[0] for c in SCORES])
def test_scores_of_hand_computed_profiles(mx, bed, initial, sx, sz, rmse, bias, bss):
    got = scores(mx, bed, initial, survey(sx, sz))
    assert got == pytest.approx({"rmse": rmse, "bias": bias, "bss": bss}, abs=1e-12)


def test_no_skill_against_a_baseline_that_meets_the_survey_and_a_missing_bed():
    got = scores([0, 10], [0, 1], [0, 0], survey([0, 5, 10], [0, 0, 0]))
    assert got["rmse"] == pytest.approx(math.sqrt(1.25 / 3)) and math.isnan(got["bss"])
    assert all(math.isnan(v) for v in scores([0, 10], [0, np.nan], [0, 0],
                                             survey([0, 5, 10], [0, 1, 2])).values())


@pytest.mark.parametrize("day, interval", [(30, 86400), (1, 86400), (0.25, 21600),
                                           (2.5, 72000)])
def test_the_recording_interval_meets_the_survey_day(day, interval):
    assert record_interval(day * 86400) == interval


def test_the_profile_extent_is_that_of_the_traject_table():
    with open(DUNE1) as f:
        text = f.read()
    assert profile_extent(text) == (0.0, 200.0)
    # Rows continued on the next line, a first x that is not used.
    assert profile_extent("x\nend\n<tab_1\n2\nhead\n50 5 8\n 10 10 0\n300,4,8,10,10,0\n") == \
        (0.0, 300.0)
    assert profile_extent("x\nend\nno table\n") is None


BASE = 'deck = "dune1.inp"\ndays = 2\n[measured]\nprofile = "survey.csv"\n'
GOOD = "x,z\n0,-5\n100,-3\n200,-2\n"
# (case, study file text, survey text, fragment of the refusal)
REFUSED = [
    ("outside the profile", BASE, "x,z\n0,-5\n100,-3\n250,-2\n",
     "survey.csv, line 4: x = 250 m is outside the profile of dune1.inp, "
     "which runs from 0 to 200 m"),
    ("before the profile", BASE, "x,z\n-10,-5\n100,-3\n200,-2\n", "survey.csv, line 2: x = -10 m"),
    ("too few points", BASE, "x,z\n0,-5\n\n200,-2\n",
     "survey.csv, line 4: the survey has 2 points; at least 3 are needed"),
    ("a word for a level", BASE, "x,z\n0,-5\n100,deep\n200,-2\n",
     "survey.csv, line 3: z = 'deep' is not a number"),
    ("a missing level", BASE, "x,z\n0,-5\n100\n200,-2\n", "survey.csv, line 3: z = '' is not"),
    ("not a number at all", BASE, "x,z\n0,-5\nnan,-3\n200,-2\n", "line 3: x = 'nan' is not"),
    ("unsorted", BASE, "# a note\nx,z\n0,-5\n150,-3\n100,-2\n",
     "survey.csv, line 5: x = 100 does not increase"),
    ("a repeated x", BASE, "x,z\n0,-5\n100,-3\n100,-2\n", "line 4: x = 100 does not increase"),
    ("no header", BASE, "0,-5\n100,-3\n200,-2\n",
     "survey.csv, line 1: the header must name the columns x and z"),
    ("no survey file", BASE.replace("survey.csv", "none.csv"), GOOD, "none.csv: cannot read"),
    ("day after the run", BASE + "day = 3\n", GOOD, "[measured] day: 3 is not a day of the run"),
    ("day as text", BASE + 'day = "last"\n', GOOD, "[measured] day: the model day"),
    ("unknown setting", BASE + "time = 1\n", GOOD, "[measured] 'time' is not a setting"),
    ("no profile", 'deck = "dune1.inp"\ndays = 2\n[measured]\nday = 1\n', GOOD,
     "[measured] profile: the survey's CSV file"),
]


@pytest.mark.parametrize("text, survey_text, fragment", [c[1:] for c in REFUSED],
                         ids=[c[0] for c in REFUSED])
def test_a_survey_that_cannot_be_used_is_refused(tmp_path, text, survey_text, fragment):
    shutil.copy(DUNE1, tmp_path / "dune1.inp")
    (tmp_path / "survey.csv").write_text(survey_text)
    (tmp_path / "bad.toml").write_text(text)
    with pytest.raises(StudyError) as e:
        load_study(str(tmp_path / "bad.toml"), keyword_table(programs.braxlin_check()))
    message = str(e.value)
    assert message.startswith(f"{tmp_path / 'bad.toml'}: [measured] ") and "\n" not in message
    assert fragment in message, message


def env():
    return dict(os.environ, BRAXLIN=programs.braxlin(), BRAXLIN_CHECK=programs.braxlin_check())


def test_members_scored_against_a_survey_within_the_run(tmp_path):
    """A survey of day 0.5 of a two-day run: the scores are those of the bed
    recorded at 12 h in each member's own NetCDF file."""
    shutil.copy(DUNE1, tmp_path / "dune1.inp")
    x = np.array([0.0, 15.0, 40.0, 90.0, 200.0])
    z = np.array([-5.0, -3.1, -2.6, -2.4, -2.0])
    (tmp_path / "survey.csv").write_text("x,z\n" + "".join(f"{a},{b}\n" for a, b in zip(x, z)))
    (tmp_path / "day.toml").write_text(BASE + "day = 0.5\n[grid]\nd50 = [0.0002, 0.0003]\n"
                                              "[[member]]\nname = \"stops\"\ndeltat = 0.0\n")
    run = subprocess.run([SCRIPT, str(tmp_path / "day.toml"), "--workers", "2"],
                         capture_output=True, text=True, env=env())
    assert run.returncode == 1, run.stdout + run.stderr
    output = tmp_path / "day"
    with open(output / "day_summary.csv", newline="") as f:
        rows = {r["member"]: r for r in csv.DictReader(f)}
    with netCDF4.Dataset(output / "day.nc") as ds:
        stored = {k: ds[k][:].filled(np.nan) for k in ("rmse", "bias", "bss")}
        assert ds["bss"].units == "1" and ds["rmse"].units == "m"
    for i, name in enumerate(("g1", "g2")):
        with netCDF4.Dataset(output / name / "dune1.nc") as nc:
            k = int(np.flatnonzero(nc["time"][:] == 43200.0)[0])
            bed = np.interp(x, nc["x"][:], nc["NEWZB"][k, :])
            initial = np.interp(x, nc["x"][:], nc["initial_bed"][:])
        d = bed - z
        want = {"rmse": math.sqrt(np.mean(d * d)), "bias": np.mean(d),
                "bss": 1 - np.sum(d * d) / np.sum((initial - z) ** 2)}
        for key, column in (("rmse", "rmse_m"), ("bias", "bias_m"), ("bss", "bss")):
            assert stored[key][i] == pytest.approx(want[key], rel=1e-9)
            assert float(rows[name][column]) == pytest.approx(want[key], abs=1e-6)
    # A member whose model stopped has no scores.
    assert rows["stops"]["status"] == "failed" and rows["stops"]["bss"] == ""
    assert np.isnan(stored["bss"][2])
    assert (output / "day_measured.png").read_bytes()[:4] == b"\x89PNG"
