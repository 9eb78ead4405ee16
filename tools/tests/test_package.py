"""The package as users get it: the time axis that standard tools decode,
one Dataset from a report and from its NetCDF file, a missing module
refused before anything is written, the bed-change map's time bands, and
the installs (a virtual environment, cmake --install)."""

from __future__ import annotations

import datetime
import os
import re
import shlex
import shutil
import subprocess
import sys

import numpy as np
import pytest

import programs
import report_fixture
from braxlin import open_dataset
from braxlin.plots import time_bands
from braxlin.report_cli import main

TOOLS = programs.TOOLS
SCRIPT = os.path.join(TOOLS, "braxlin-report")
STUDY_SCRIPT = os.path.join(TOOLS, "braxlin-study")


@pytest.mark.parametrize("option, reference", [
    (None, "2000-01-01 00:00:00"),
    ("1999-12-31T22:00:00", "1999-12-31 22:00:00"),
    ("2026-03-01 06:30", "2026-03-01 06:30:00"),
    ("2026-03-01", "2026-03-01 00:00:00"),
])
def test_time_axis_decodes_from_its_reference_date(tmp_path, option, reference):
    import xarray as xr

    report = report_fixture.write_report(tmp_path)
    assert main([report] + (["--start-date", option] if option else [])) == 0
    with xr.open_dataset(tmp_path / "sample_report.nc") as ds:
        start = np.datetime64(reference.replace(" ", "T"))
        # 4 s and 1 d 2 h 3 m 4 s of model time.
        expected = np.array([start + np.timedelta64(s, "s") for s in (4, 93784)], "M8[ns]")
        assert np.array_equal(ds.time.values, expected)
        assert ds.time.encoding["units"] == f"seconds since {reference}"
        assert ds.attrs["time_reference"] == reference
    with xr.open_dataset(tmp_path / "sample_report.nc", decode_times=False) as raw:
        assert raw.time.values.tolist() == [4.0, 93784.0]


def test_a_date_that_is_not_one_is_refused(tmp_path):
    report = report_fixture.write_report(tmp_path)
    out = tmp_path / "results"
    run = subprocess.run([SCRIPT, report, "--start-date", "yesterday", "--outdir", str(out)],
                         capture_output=True, text=True)
    assert run.returncode == 2 and run.stderr.count("\n") == 1
    assert run.stderr.startswith("braxlin-report: --start-date: 'yesterday'")
    assert not out.exists()


def test_report_and_its_netcdf_open_as_the_same_dataset(tmp_path):
    report = report_fixture.write_report(tmp_path)
    assert main([report, "--start-date", "2026-01-05T12:00:00"]) == 0
    from_report = open_dataset(report, start_date=datetime.datetime(2026, 1, 5, 12))
    from_file = open_dataset(tmp_path / "sample_report.nc")
    assert set(from_report.variables) == set(from_file.variables)
    assert from_report.sizes == from_file.sizes
    for name, v in from_report.variables.items():
        w = from_file[name]
        assert v.dims == w.dims and v.attrs == w.attrs, name
        assert np.array_equal(v.values, w.values, equal_nan=v.dtype.kind == "f"), name
    own = ("history", "written_by")  # which command made the file
    keep = lambda a: {k: v for k, v in a.items() if k not in own}  # noqa: E731
    assert keep(from_report.attrs) == keep(from_file.attrs)
    assert str(from_file.time.values[0]).startswith("2026-01-05T12:00:04")


# A module made unimportable by a stand-in package that fails as a missing
# one does.
@pytest.mark.parametrize("module, debian", [
    ("numpy", "python3-numpy"),
    ("xarray", "python3-xarray"),
    ("netCDF4", "python3-netcdf4"),
    ("matplotlib", "python3-matplotlib"),
    ("distributed", "python3-distributed"),
])
def test_a_missing_module_is_one_line_and_nothing_written(tmp_path, module, debian):
    hidden = tmp_path / "hidden" / module
    hidden.mkdir(parents=True)
    (hidden / "__init__.py").write_text(
        f"raise ModuleNotFoundError(\"No module named '{module}'\", name='{module}')\n")
    report = report_fixture.write_report(tmp_path)
    env = dict(os.environ, PYTHONPATH=str(tmp_path / "hidden"))
    # braxlin-study needs the cluster too; braxlin-report does not.
    script = STUDY_SCRIPT if module == "distributed" else SCRIPT
    study = tmp_path / "s.toml"
    study.write_text('deck = "d.inp"\ndays = 1\n')
    before = sorted(os.listdir(tmp_path))
    arg = str(study) if module == "distributed" else report
    run = subprocess.run([script, arg], capture_output=True, text=True, env=env)
    assert run.returncode == 2, run.stderr
    assert run.stderr.count("\n") == 1 and run.stdout == ""
    assert module in run.stderr and f"apt-get install {debian}" in run.stderr
    assert f"which {sys.executable} cannot import" in run.stderr
    assert sorted(os.listdir(tmp_path)) == before


def test_an_interpreter_without_the_packages_is_told_which_one_has_them(tmp_path):
    """A python3 first on PATH without the system's packages (here a bare
    virtual environment): the line names it and gives the command with
    Debian's interpreter, which then works."""
    probe = subprocess.run(["/usr/bin/python3", "-c", "import numpy, matplotlib, netCDF4, xarray"],
                           capture_output=True)
    if probe.returncode != 0:
        pytest.skip("Debian's /usr/bin/python3 lacks the packages")
    bare = tmp_path / "bare"
    run_ok([sys.executable, "-m", "venv", "--without-pip", str(bare)])
    report = report_fixture.write_report(tmp_path)
    before = sorted(os.listdir(tmp_path))
    run = subprocess.run([str(bare / "bin" / "python3"), SCRIPT, report], capture_output=True,
                         text=True)
    assert run.returncode == 2 and run.stdout == "" and run.stderr.count("\n") == 1, run.stderr
    assert f"which {bare / 'bin' / 'python3'} cannot import" in run.stderr, run.stderr
    assert "apt-get" not in run.stderr
    head, command = run.stderr.rstrip("\n").split(": run ", 1)
    assert shlex.split(command) == ["/usr/bin/python3", SCRIPT, report]
    assert sorted(os.listdir(tmp_path)) == before
    run_ok(shlex.split(command))


H = 3600
# Reported times, and the reports that must have a blank band before them
# (no report in between).
BANDS = [
    ("hourly, then the last tide of day 2",
     [4] + [k * H for k in range(1, 25)] + [k * H for k in range(36, 49)], [25]),
    ("first and last step only", [4, 2 * 86400], [1]),
    ("evenly spaced", [k * H for k in range(1, 49)], []),
    ("one report", [86400], []),
]


@pytest.mark.parametrize("times, gaps_before", [b[1:] for b in BANDS], ids=[b[0] for b in BANDS])
def test_bed_change_map_draws_each_report_over_its_own_span(times, gaps_before):
    t = np.array(times, dtype=np.float64)
    edges, index = time_bands(t)
    assert len(edges) == len(index) + 1 and np.all(np.diff(edges) >= 0)
    assert sorted(k for k in index if k >= 0) == list(range(t.size))
    assert edges[0] >= 0 and edges[-1] <= max(t[-1], 1.0) + 3600
    for band, k in enumerate(index):
        if k < 0:
            continue
        low, high = edges[band], edges[band + 1]
        # Its band holds the report's time, and no band is stretched far
        # beyond a fortieth of the run.
        assert low <= t[k] <= high, (k, low, high)
        if t.size > 1:
            assert high - low <= 1.5 * t[-1] / 40, (k, low, high)
    blanks = [index[band + 1] for band, k in enumerate(index) if k < 0]
    assert blanks == gaps_before


def test_scripts_find_python_through_env():
    for name in ("braxlin-report", "braxlin-study"):
        with open(os.path.join(TOOLS, name)) as f:
            assert f.readline() == "#!/usr/bin/env python3\n", name


def run_ok(cmd, **kw):
    run = subprocess.run(cmd, capture_output=True, text=True, **kw)
    assert run.returncode == 0, f"{cmd}: {run.stdout}{run.stderr}"
    return run


def test_installs_into_a_virtual_environment_without_an_index(tmp_path):
    source = tmp_path / "src"
    shutil.copytree(TOOLS, source, ignore=shutil.ignore_patterns("__pycache__", "build",
                                                                 "*.egg-info", "tests"))
    venv = tmp_path / ".venv"
    run_ok([sys.executable, "-m", "venv", "--system-site-packages", str(venv)])
    run_ok([str(venv / "bin" / "pip"), "install", "--no-build-isolation", "--no-index",
            "--no-cache-dir", str(source)], cwd=tmp_path)
    report = report_fixture.write_report(tmp_path)
    run = run_ok([str(venv / "bin" / "braxlin-report"), report, "--outdir", str(tmp_path / "r")])
    assert "sample_report.nc" in run.stdout and (tmp_path / "r" / "sample_forcing.png").is_file()
    run_ok([str(venv / "bin" / "braxlin-study"), "--help"])
    # The package comes from the environment, not from the source tree.
    where = run_ok([str(venv / "bin" / "python"), "-c", "import braxlin; print(braxlin.__file__)"],
                   cwd=tmp_path)
    assert where.stdout.startswith(str(venv))


def test_cmake_install_puts_the_scripts_and_package_together(tmp_path):
    build = programs.build_dir()
    prefix = tmp_path / "prefix"
    run_ok(["cmake", "--install", build, "--prefix", str(prefix)])
    report = report_fixture.write_report(tmp_path)
    for name in ("braxlin", "braxlin-check", "braxlin-report", "braxlin-study"):
        assert os.access(prefix / "bin" / name, os.X_OK), name
    assert (prefix / "lib" / "braxlin" / "braxlin" / "report_cli.py").is_file()
    assert (prefix / "share" / "bash-completion" / "completions" / "braxlin").is_file()
    with open(os.path.join(build, "CMakeCache.txt")) as f:
        help2man = re.search(r"^HELP2MAN:FILEPATH=(.*)$", f.read(), re.M)
    if help2man and not help2man.group(1).endswith("-NOTFOUND"):
        pages = {name: (prefix / "share" / "man" / "man1" / f"{name}.1").read_text()
                 for name in ("braxlin", "braxlin-check", "braxlin-report", "braxlin-study")}
        for name, page in pages.items():
            assert re.search(rf'^\.TH .* "{name} [0-9-]+"', page, re.M), name
        # Every option on a line of its own, and the environment as a section.
        assert "\\fB\\-\\-netcdf\\-every\\fR INTERVAL\n" in pages["braxlin"]
        assert ".HP" not in pages["braxlin"]
        environment = pages["braxlin"].split(".SH ENVIRONMENT", 1)[-1]
        assert "BRAXLIN_THREADS" in environment and "BRAXLIN_NETCDF_LIBRARY" in environment
        for name in ("braxlin", "braxlin-check", "braxlin-report"):
            assert ".SH SYNOPSIS" in pages[name], name
    # Run from elsewhere, with the source tree out of reach.
    env = dict(os.environ, PYTHONPATH="")
    run_ok([str(prefix / "bin" / "braxlin-report"), report], cwd=tmp_path, env=env)
    run_ok([str(prefix / "bin" / "braxlin-study"), "--help"], cwd=tmp_path, env=env)


def test_the_programs_own_netcdf_opens_like_its_report(tmp_path):
    """The native file holds the values unrounded: each one is the printed
    one within half a unit of its column's last decimal."""
    from braxlin.report_reader import VALUE_COLUMNS

    shutil.copy(os.path.join(programs.REPO, "examples", "dune1", "dune1.inp"), tmp_path)
    run = subprocess.run([programs.braxlin(), "--quiet", "--netcdf", "dune1.nc", "dune1", "2"],
                         cwd=tmp_path, capture_output=True, text=True)
    if run.returncode != 0 and "netcdf" in run.stderr.lower():
        pytest.skip("braxlin built without NetCDF output")
    assert run.returncode == 0, run.stderr
    native = open_dataset(tmp_path / "dune1.nc")
    printed = open_dataset(tmp_path / "dune1.out")
    assert np.array_equal(native.time.values, printed.time.values)
    for name, v in printed.variables.items():
        w = native[name]
        assert w.dims == v.dims and w.attrs.get("units") == v.attrs.get("units"), name
    for c in VALUE_COLUMNS[1:]:
        half = 0.5 * 10.0 ** -c.decimals
        a, b = native[c.nc_name].values, printed[c.nc_name].values
        shown = np.isfinite(b)
        assert np.all(np.abs(a[shown] - b[shown]) <= half * 1.001 + 1e-6), c.name


def test_a_station_file_opens_with_the_profile_files_values(tmp_path):
    """--netcdf-points gives a file of the same layout over the chosen grid
    points only, with the values of the whole profile's file there."""
    shutil.copy(os.path.join(programs.REPO, "examples", "dune1", "dune1.inp"), tmp_path)
    for name, extra in (("all.nc", []), ("some.nc", ["--netcdf-points", "50,150"])):
        run = subprocess.run([programs.braxlin(), "-q", "--netcdf", name, "--netcdf-every", "3h",
                              *extra, "dune1", "1"], cwd=tmp_path, capture_output=True, text=True)
        if run.returncode != 0 and "netcdf" in run.stderr.lower():
            pytest.skip("braxlin built without NetCDF output")
        assert run.returncode == 0, run.stderr
    every = open_dataset(tmp_path / "all.nc")
    some = open_dataset(tmp_path / "some.nc")
    assert list(some.x.values) == [50.0, 150.0] and list(some.I.values) == [6, 16]
    at = every.sel(x=some.x.values)
    for name in ("NEWZB", "UM", "DSAND", "initial_bed"):
        assert np.array_equal(some[name].values, at[name].values, equal_nan=True), name
