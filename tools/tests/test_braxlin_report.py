"""braxlin-report on a synthetic report written in the program's layout and on
every report found in tools/tests/data/, examples/*/ and the regression
reports of the program in tests/golden/*/."""

from __future__ import annotations

import csv
import glob
import math
import os
import shutil
import struct
import subprocess

import numpy as np
import pytest

import programs
import report_fixture
from braxlin.report_cli import main, output_names
from braxlin.plots import PLOT_SIZE_PX
from braxlin.report_reader import parse_fixed, read_report

TOOLS = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SCRIPT = os.path.join(TOOLS, "braxlin-report")
REPO = os.path.dirname(TOOLS)

REAL_REPORTS = sorted(
    glob.glob(os.path.join(TOOLS, "tests", "data", "*.out"))
    + glob.glob(os.path.join(REPO, "examples", "*", "*.out"))
    + glob.glob(os.path.join(REPO, "tests", "golden", "*", "*.out"))
)


@pytest.fixture(params=["synthetic"] + REAL_REPORTS, ids=lambda p: os.path.basename(p))
def converted(request, tmp_path):
    """A report and the results of braxlin-report on it (written next to it)."""
    if request.param == "synthetic":
        report = report_fixture.write_report(str(tmp_path))
    else:
        report = os.path.join(str(tmp_path), os.path.basename(request.param))
        with open(request.param, "rb") as src, open(report, "wb") as dst:
            dst.write(src.read())
    assert main([report]) == 0
    stem = os.path.splitext(os.path.basename(report))[0]
    names = {k: os.path.join(str(tmp_path), v) for k, v in output_names(stem).items()}
    return report, names


def printed_tables(report_path):
    """The printed fields of every table row, cut from the text by the
    row's edit list: a list of blocks, each a list of rows of 23 texts."""
    fields = report_fixture.row_fields()
    blocks = []
    with open(report_path) as f:
        for line in f:
            line = line.rstrip("\n")
            if len(line) != 182 or not line[:5].strip().isdigit():
                continue
            row = [line[a : a + w] for a, w, _ in fields]
            if int(row[0]) == 1:
                blocks.append([])
            blocks[-1].append(row)
    return blocks


def as_number(text):
    s = text.strip()
    if set(s) == {"*"} or s.lstrip("-").lower() in ("nan", "inf", "infinity"):
        return None
    return float(s)


def test_csv_repeats_every_printed_value(converted):
    report, names = converted
    blocks = printed_tables(report)
    with open(names["csv"], newline="") as f:
        rows = list(csv.reader(f))
    header, rows = rows[0], rows[1:]
    assert header[:2] == ["TIME", "WATER_LEVEL"]
    assert header[2:] == ["I", "X", "ZB", "HARD", "DEPTH", "BS", "UM", "FI", "UME", "R", "UMAX",
                          "U*", "BLTEQ", "SLTEQ", "SLT", "TLT", "CMUDE", "MLTEQ", "MLT", "DMUD",
                          "DSAND", "PMUD", "NEWZB"]
    assert len(rows) == sum(len(b) for b in blocks)
    k = 0
    for block in blocks:
        for printed in block:
            cells = rows[k][2:]
            for name, text, cell in zip(header[2:], printed, cells):
                value = as_number(text)
                if value is None:
                    assert cell == "", (k, name, text)
                else:
                    assert cell != "" and float(cell) == value, (k, name, text, cell)
            k += 1
    # Each block's rows share its time and water level.
    for block_rows in (rows[i : i + len(blocks[0])] for i in range(0, len(rows), len(blocks[0]))):
        assert len({(r[0], r[1]) for r in block_rows}) == 1


def test_synthetic_report_keeps_times_signs_and_missing_fields(tmp_path):
    report = read_report(report_fixture.write_report(str(tmp_path)))
    # 4 s and 1 d 2 h 3 m 4 s.
    assert report.times.tolist() == [4, 93784]
    assert report.water_level.tolist() == [0.02, -0.64]
    # R of 12.5 does not fit F4.2: missing, and its neighbours are intact.
    assert math.isnan(report.values["R"][0, 2])
    assert report.values["UME"][0, 2] == 0.583 and report.values["UMAX"][0, 2] == 0.58
    assert np.isfinite(report.values["R"][1]).all()
    # NaN and Inf as printed by the program are missing values too.
    assert math.isnan(report.values["UMAX"][1, 3]) and math.isnan(report.values["SLTEQ"][1, 3])
    # Ebb: UM printed negative, FI as a magnitude.
    assert (report.values["UM"][1] < 0).all() and (report.values["FI"][1] == 90.0).all()
    # A value filling its whole field, right against its neighbours.
    assert report.values["SLTEQ"][1, 1] == 12345.678
    assert report.values["BLTEQ"][1, 1] == 2.402 and report.values["SLT"][1, 1] == 8.553
    assert report.balance == {"sedimentation": 13.46, "erosion": 7.05, "remains_inside": 6.41,
                              "out_in_boundaries": -2.3}
    assert report.iret == 5


@pytest.mark.parametrize("storm", [True, False], ids=["storm setup", "series run"])
@pytest.mark.parametrize("echo", [True, False], ids=["echo", "no echo"])
def test_optional_lines_of_a_report(tmp_path, storm, echo):
    report = read_report(report_fixture.write_report(str(tmp_path), storm=storm, echo=echo))
    assert report.ntimes == 2 and report.nx == 4
    assert report.has_storm_setup == storm
    assert report.iret == (5 if echo else None)
    assert report.values["NEWZB"][1, 1] == -3.998


CF_UNITS = {
    "ZB": "m", "HARD": "m", "DEPTH": "m", "BS": "m", "UM": "m s-1", "FI": "degree",
    "UME": "m s-1", "R": "1", "UMAX": "m s-1", "USTAR": "m s-1", "BLTEQ": "kg s-1",
    "SLTEQ": "kg s-1", "SLT": "kg s-1", "TLT": "kg s-1", "CMUDE": "kg m-3", "MLTEQ": "kg s-1",
    "MLT": "kg s-1", "DMUD": "m", "DSAND": "m", "PMUD": "1", "NEWZB": "m",
}


def test_netcdf_has_the_tables_with_units(converted):
    import netCDF4

    report_path, names = converted
    report = read_report(report_path)
    with netCDF4.Dataset(names["netcdf"]) as ds:
        assert ds.Conventions.startswith("CF-")
        sizes = {d: len(v) for d, v in ds.dimensions.items()}
        assert sizes == {"time": report.ntimes, "x": report.nx}
        assert ds["time"].units == "seconds since 2000-01-01 00:00:00"
        assert ds["time"].calendar == "standard" and ds.time_reference == "2000-01-01 00:00:00"
        assert ds["time"][:].tolist() == report.times.tolist()
        assert ds["x"].units == "m" and ds["x"][:].tolist() == report.x.tolist()
        assert ds["water_level"].units == "m"
        for name, units in CF_UNITS.items():
            v = ds[name]
            assert v.dimensions == ("time", "x") and v.units == units, name
        for v in ds.variables.values():
            assert v.long_name, v.name
        assert np.array_equal(ds["NEWZB"][:].filled(np.nan), report.values["NEWZB"],
                              equal_nan=True)
        if report.balance is not None:
            assert ds.sediment_balance_sedimentation_m3 == report.balance["sedimentation"]
            assert ds.sediment_balance_out_in_boundaries_m3 == report.balance["out_in_boundaries"]
        # Missing fields are masked.
        r = ds["R"][:]
        assert np.array_equal(np.ma.getmaskarray(r), np.isnan(report.values["R"]))


def png_size(path):
    with open(path, "rb") as f:
        head = f.read(24)
    assert head[:8] == b"\x89PNG\r\n\x1a\n" and head[12:16] == b"IHDR"
    return struct.unpack(">II", head[16:24])


def test_plots_are_pngs_of_the_fixed_size(converted):
    _, names = converted
    for key in ("bed", "transport", "bedchange", "forcing"):
        assert png_size(names[key]) == PLOT_SIZE_PX, key


@pytest.mark.parametrize(
    "text, decimals, expected",
    [
        ("  0.250", 3, 0.25),
        (" -0.287", 3, -0.287),
        ("-.50", 2, -0.5),  # no room for the zero before the point
        ("12345.678", 3, 12345.678),
        ("-0.000", 3, -0.0),
        ("****", 2, None),
        ("   NaN", 3, None),
        (" Infinity", 3, None),
        ("-Infinity", 3, None),
        ("  Inf", 2, None),
    ],
)
def test_fixed_fields(text, decimals, expected):
    value = parse_fixed(text, decimals)
    if expected is None:
        assert math.isnan(value)
    else:
        assert value == expected and math.copysign(1, value) == math.copysign(1, expected)


@pytest.mark.parametrize("text, decimals", [
    ("  1.5 ", 1),  # not right-justified: the row is shifted
    ("  1.50", 3),  # wrong number of decimals
    ("      ", 3),
    ("  1,25", 2),
    (" 1.0e5", 1),
    ("  -.  ", 1),
])
def test_fields_that_are_not_fixed_point(text, decimals):
    with pytest.raises(ValueError):
        parse_fixed(text, decimals)


def _lines(text):
    return text.split("\n")


def _replace_line(number, new):
    def edit(text):
        lines = _lines(text)
        lines[number - 1] = new(lines[number - 1])
        return "\n".join(lines)
    return edit


def _first_row_line(text):
    return next(i for i, ln in enumerate(_lines(text), 1) if ln.startswith("    1 "))


def _edit_first_row(new):
    return lambda text: _replace_line(_first_row_line(text), new)(text)


def _last_row_line(text):
    return max(i for i, ln in enumerate(_lines(text), 1) if ln.startswith("    4 "))


def _drop_line(text, number):
    lines = _lines(text)
    del lines[number - 1]
    return "\n".join(lines)


def _last_block_line(text):
    return max(i for i, ln in enumerate(_lines(text), 1) if ln.startswith("*** MODEL TIME"))


def _line_starting(text, prefix):
    return next(i for i, ln in enumerate(_lines(text), 1) if ln.startswith(prefix))


def _end_line(text):
    """The number of the line after the last one."""
    return len(_lines(text.rstrip("\n"))) + 1


# Each case: what is wrong, how the fixture is spoilt, the line the error
# must name (from the original text and the spoilt one; None: no line) and
# a piece of the message.
MALFORMED = [
    ("not a report", lambda t: "hello\n" + t, lambda t, b: 1, "not a braxlin report"),
    ("empty file", lambda t: "", lambda t, b: None, "the file is empty"),
    ("binary file", lambda t: t[:50] + "\0\0" + t[50:],
     lambda t, b: b[: b.index("\0")].count("\n") + 1, "not plain text"),
    ("row shifted by one column", _edit_first_row(lambda ln: " " + ln),
     lambda t, b: _first_row_line(t), "183 characters long, not 182"),
    ("row with text between columns", _edit_first_row(lambda ln: ln[:15] + "x" + ln[16:]),
     lambda t, b: _first_row_line(t), "between two columns"),
    ("field with too few decimals", _edit_first_row(lambda ln: ln.replace("  5.019", "   5.02")),
     lambda t, b: _first_row_line(t), "column DEPTH"),
    ("points out of order", _edit_first_row(lambda ln: "    2" + ln[5:]),
     lambda t, b: _first_row_line(t), "point number 2 where 1 was expected"),
    ("report cut inside a table",
     lambda t: "\n".join(_lines(t)[: _last_block_line(t) + 13]) + "\n",
     lambda t, b: _end_line(b), "ends inside the table"),
    ("block with a point less", lambda t: _drop_line(t, _last_row_line(t)),
     lambda t, b: _last_block_line(t), "this block has 3 rows, the first block 4"),
    ("grid differs between blocks",
     lambda t: t.replace("    2     50.00   -4.000   -8.000   3.362",
                         "    2     51.00   -4.000   -8.000   3.362"),
     lambda t, b: _line_starting(b, "    2     51.00"), "X differs"),
    ("water-level line missing",
     lambda t: "\n".join(ln for ln in _lines(t) if not ln.startswith("*** WATER LEVEL")),
     lambda t, b: _line_starting(b, "*** MODEL TIME") + 1, "expected the water-level line"),
    ("no profile table",
     lambda t: "\n".join(_lines(t)[:1] + _lines(t)[_lines(t).index("*** sediment balance: ") - 1:]),
     lambda t, b: None, "holds no profile table"),
    ("text after the elapsed time", lambda t: t + "more\n", lambda t, b: _end_line(b) - 1,
     "unexpected line 'more'"),
]


@pytest.mark.parametrize("mutate, where, fragment", [m[1:] for m in MALFORMED],
                         ids=[m[0] for m in MALFORMED])
def test_malformed_report_is_refused_in_one_line(tmp_path, mutate, where, fragment):
    text, _ = report_fixture.report_text()
    bad = mutate(text)
    path = os.path.join(str(tmp_path), "bad.out")
    with open(path, "w") as f:
        f.write(bad)
    outdir = os.path.join(str(tmp_path), "results")
    run = subprocess.run([SCRIPT, path, "--outdir", outdir], capture_output=True, text=True)
    assert run.returncode == 2, run.stderr
    assert run.stdout == ""
    err = run.stderr
    assert err.count("\n") == 1 and err.startswith(f"braxlin-report: {path}"), err
    assert fragment in err
    line = where(text, bad)
    if line is None:
        assert ", line " not in err
    else:
        assert f", line {line}:" in err
    assert not os.path.exists(outdir)


def test_missing_report_file(tmp_path):
    path = os.path.join(str(tmp_path), "nothing.out")
    run = subprocess.run([SCRIPT, path], capture_output=True, text=True)
    assert run.returncode == 2
    assert run.stderr == (f"braxlin-report: {path}: cannot read the report "
                          "(No such file or directory)\n")


def test_unfinished_run_is_converted_with_a_warning(tmp_path):
    text, _ = report_fixture.report_text()
    cut = text[: text.index("\n*** sediment balance")] + "\n"
    path = os.path.join(str(tmp_path), "cut.out")
    with open(path, "w") as f:
        f.write(cut)
    run = subprocess.run([SCRIPT, path], capture_output=True, text=True)
    assert run.returncode == 0, run.stderr
    assert "no sediment balance" in run.stderr
    import netCDF4

    with netCDF4.Dataset(os.path.join(str(tmp_path), "cut_report.nc")) as ds:
        assert len(ds.dimensions["time"]) == 2
        assert not any(a.startswith("sediment_balance") for a in ds.ncattrs())


def test_the_readmes_netcdf_run_then_report_keeps_both_files(tmp_path):
    """The program's own NetCDF file of the run and the one made from its
    report have different names; a second conversion replaces only the
    tool's own results."""
    import netCDF4

    shutil.copy(os.path.join(REPO, "examples", "dune1", "dune1.inp"), tmp_path)
    run = subprocess.run([programs.braxlin(), "--quiet", "--netcdf", "dune1.nc",
                          "--netcdf-every", "6h", "dune1", "2"],
                         cwd=tmp_path, capture_output=True, text=True)
    if run.returncode != 0 and "netcdf" in run.stderr.lower():
        pytest.skip("braxlin built without NetCDF output")
    assert run.returncode == 0, run.stderr
    native = (tmp_path / "dune1.nc").read_bytes()
    for _ in range(2):
        run = subprocess.run([SCRIPT, "dune1.out"], cwd=tmp_path, capture_output=True, text=True)
        assert run.returncode == 0, run.stderr
        assert (tmp_path / "dune1.nc").read_bytes() == native
    with netCDF4.Dataset(tmp_path / "dune1.nc") as ds:
        assert len(ds.dimensions["time"]) == 9 and "written_by" not in ds.ncattrs()
    with netCDF4.Dataset(tmp_path / "dune1_report.nc") as ds:
        assert ds.written_by == "braxlin-report"


def _foreign_netcdf(path):
    import netCDF4

    with netCDF4.Dataset(path, "w") as ds:
        ds.title = "someone else's"


def _text(path):
    path.write_text("TIME,WATER_LEVEL\n1,2\n")


def _folder(path):
    path.mkdir()


def _link_to_own(path):
    """A link to a file of the tool's own: the link is not the tool's."""
    own = path.parent / "elsewhere"
    own.mkdir()
    assert main([report_fixture.write_report(str(own))]) == 0
    key = next(k for k, v in output_names("sample").items() if v == path.name)
    path.symlink_to(own / output_names("sample")[key])


# Each case: the result a foreign file stands in for, and how it is made.
FOREIGN = [
    ("csv", _text),
    ("netcdf", _foreign_netcdf),
    ("netcdf", _text),
    ("bed", _text),
    ("forcing", _folder),
    ("transport", _link_to_own),
]


@pytest.mark.parametrize("key, make", FOREIGN,
                         ids=[f"{k}-{m.__name__.strip('_')}" for k, m in FOREIGN])
def test_a_file_the_tool_did_not_write_is_refused_and_nothing_written(tmp_path, key, make):
    report = report_fixture.write_report(str(tmp_path))
    names = {k: tmp_path / v for k, v in output_names("sample").items()}
    make(names[key])
    before = {p.name: (p.is_dir(), p.is_symlink() or p.is_dir() or p.read_bytes())
              for p in tmp_path.iterdir()}
    run = subprocess.run([SCRIPT, report], capture_output=True, text=True)
    assert run.returncode == 2 and run.stdout == "", run.stderr
    assert run.stderr == (f"braxlin-report: {names[key]} exists and was not written by "
                          "braxlin-report; nothing was written (move it away or choose another "
                          "--outdir)\n")
    after = {p.name: (p.is_dir(), p.is_symlink() or p.is_dir() or p.read_bytes())
             for p in tmp_path.iterdir()}
    assert after == before
