"""A measured bed profile (a survey) and how well a run meets it.

The survey is a CSV file with a header naming the columns x (m along the
profile) and z (the bed level in m, positive upward, as the report's ZB and
NEWZB columns); other columns are ignored, as are blank lines and lines
starting with '#'. The model's bed at the survey's time is interpolated
linearly to the survey's x, and compared with it:

    RMSE = sqrt(mean((model - measured)^2))
    bias = mean(model - measured)
    BSS  = 1 - sum((model - measured)^2) / sum((initial - measured)^2)

the Brier skill score taking the initial bed as the baseline: 1 is a
perfect match, 0 no better than leaving the bed where it was."""

from __future__ import annotations

import csv
import math
import re
from dataclasses import dataclass

import numpy as np

MIN_POINTS = 3
METRICS = ("rmse", "bias", "bss")
METRIC_UNITS = {"rmse": "m", "bias": "m", "bss": "1"}
METRIC_NAMES = {
    "rmse": "root-mean-square difference of the bed from the survey",
    "bias": "mean difference of the bed from the survey (model minus measured)",
    "bss": "Brier skill score of the bed against the survey, the initial bed as baseline",
}


class SurveyError(Exception):
    """A survey that cannot be used; the message names the file and line."""


@dataclass
class Survey:
    path: str
    x: np.ndarray
    z: np.ndarray
    lines: list[int]  # the file's line number of each point


def _number(text: str) -> float | None:
    try:
        v = float(text)
    except ValueError:
        return None
    return v if math.isfinite(v) else None


def read_survey(path: str, x_range: tuple[float, float] | None = None,
                profile: str = "the profile") -> Survey:
    """Reads a survey; x_range (first, last X of the model's grid) refuses
    points the model's bed does not reach."""
    try:
        with open(path, encoding="utf-8-sig", newline="") as f:
            rows = list(csv.reader(f))
    except OSError as e:
        raise SurveyError(f"{path}: cannot read the survey ({e.strerror})") from None
    except UnicodeDecodeError:
        raise SurveyError(f"{path}: not a text file") from None
    columns = None
    xs, zs, lines = [], [], []
    for n, row in enumerate(rows, start=1):
        cells = [c.strip() for c in row]
        if not any(cells) or cells[0].startswith("#"):
            continue
        if columns is None:
            names = [c.lower() for c in cells]
            if "x" not in names or "z" not in names:
                raise SurveyError(f"{path}, line {n}: the header must name the columns x and z "
                                  f"(found {', '.join(cells)})")
            columns = names.index("x"), names.index("z")
            continue
        values = []
        for col, label in zip(columns, ("x", "z")):
            text = cells[col] if col < len(cells) else ""
            v = _number(text)
            if v is None:
                raise SurveyError(f"{path}, line {n}: {label} = '{text}' is not a number")
            values.append(v)
        x, z = values
        if xs and x <= xs[-1]:
            raise SurveyError(f"{path}, line {n}: x = {x:g} does not increase (the point "
                              f"before is at {xs[-1]:g}); sort the survey by x")
        if x_range is not None and not x_range[0] <= x <= x_range[1]:
            raise SurveyError(f"{path}, line {n}: x = {x:g} m is outside {profile}, which runs "
                              f"from {x_range[0]:g} to {x_range[1]:g} m")
        xs.append(x)
        zs.append(z)
        lines.append(n)
    if columns is None:
        raise SurveyError(f"{path}, line {len(rows)}: no header naming the columns x and z")
    if len(xs) < MIN_POINTS:
        raise SurveyError(f"{path}, line {len(rows)}: the survey has {len(xs)} point"
                          f"{'' if len(xs) == 1 else 's'}; at least {MIN_POINTS} are needed")
    return Survey(path=path, x=np.array(xs), z=np.array(zs), lines=lines)


_SPLIT = re.compile(r"[ \t,]+")


def profile_extent(deck_text: str) -> tuple[float, float] | None:
    """The X range of the grid a deck's traject table makes: from 0 (the
    first point always lies there) to the x of its last row. None when the
    table cannot be read (the run itself then says why)."""
    lines = deck_text.splitlines()
    start = next((i for i, ln in enumerate(lines) if ln[:6] == "<tab_1"), None)
    if start is None or start + 3 > len(lines):
        return None
    try:
        count = int(_SPLIT.split(lines[start + 1].strip())[0])
    except (ValueError, IndexError):
        return None
    if count < 2:
        return None
    row, x_last, rows = [], None, 0
    for line in lines[start + 3:]:
        row += [w for w in _SPLIT.split(line.strip()) if w]
        if len(row) < 6:
            continue
        try:
            x_last = float(row[0])
        except ValueError:
            return None
        rows += 1
        row = []
        if rows == count:
            return 0.0, x_last
    return None


def scores(model_x, model_bed, initial_bed, survey: Survey) -> dict[str, float]:
    """RMSE, bias and BSS of a bed (on the model's x) against the survey;
    NaN where the model's bed is missing or the baseline meets the survey
    exactly (no skill can be measured against it)."""
    model_x = np.asarray(model_x, dtype=np.float64)
    model = np.interp(survey.x, model_x, np.asarray(model_bed, dtype=np.float64))
    initial = np.interp(survey.x, model_x, np.asarray(initial_bed, dtype=np.float64))
    diff = model - survey.z
    if not np.isfinite(diff).all():
        return {k: math.nan for k in METRICS}
    base = initial - survey.z
    baseline = float(np.sum(base * base))
    misfit = float(np.sum(diff * diff))
    return {
        "rmse": math.sqrt(misfit / diff.size),
        "bias": float(np.mean(diff)),
        "bss": 1.0 - misfit / baseline if baseline > 0 and math.isfinite(baseline) else math.nan,
    }


def survey_record(times, seconds: float | None) -> int:
    """The record of a run at the survey's model time (seconds from the
    start of the run; None: the end of the run): the nearest one."""
    times = np.asarray(times, dtype=np.float64)
    if seconds is None:
        return int(times.size - 1)
    return int(np.argmin(np.abs(times - seconds)))


def record_interval(seconds: float) -> int:
    """A recording interval of whole seconds, at most a day, that meets the
    survey's time: the survey's time divided into whole days or less."""
    parts = max(math.ceil(seconds / 86400.0 - 1e-9), 1)
    return max(int(round(seconds / parts)), 1)


def member_scores(netcdf_path: str, survey: Survey, seconds: float | None) -> dict[str, float]:
    """The scores of a member from the NetCDF file of its run: the bed
    NEWZB of the record at the survey's time against the initial bed."""
    import netCDF4

    with netCDF4.Dataset(netcdf_path) as nc:
        nc.set_auto_mask(False)
        times = nc["time"][:]
        if times.size == 0:
            return {k: math.nan for k in METRICS}
        k = survey_record(times, seconds)
        x = nc["x"][:]
        bed = nc["NEWZB"][k, :]
        initial = nc["initial_bed"][:] if "initial_bed" in nc.variables else nc["ZB"][k, :]
    return scores(x, bed, initial, survey)


def survey_bed(netcdf_path: str, seconds: float | None):
    """(x, the bed at the survey's time, the initial bed) of a member's run."""
    import netCDF4

    with netCDF4.Dataset(netcdf_path) as nc:
        nc.set_auto_mask(False)
        k = survey_record(nc["time"][:], seconds)
        x = nc["x"][:].astype(np.float64)
        bed = nc["NEWZB"][k, :].astype(np.float64)
        initial = (nc["initial_bed"][:] if "initial_bed" in nc.variables
                   else nc["ZB"][k, :]).astype(np.float64)
    return x, bed, initial
