"""The report reader: turns a braxlin report file into arrays.

A report holds, in this order: the version line; optionally the echo of the
keyword section and an "iret = " line; one block per reporting step (the
first preceded by the legend and title); the sediment balance; an empty line
and the elapsed-time line. A block is the model-time line, the water level,
the storm set-up (only in runs that have one), D*, Ucr and Ch, the column
header and units lines, and one table row per grid point.

The table rows are read by column position, exactly as they are written: a
value that fills its field touches the one-blank separator of its
neighbour, so splitting on blanks is not safe. A field of asterisks (a value
too wide for its field), NaN or Inf is kept as a missing value (NaN).
"""

from __future__ import annotations

import math
import re
from dataclasses import dataclass
from pathlib import Path

import numpy as np

from .report_columns import REPORT_COLUMNS


@dataclass(frozen=True)
class Column:
    name: str  # the name in the report's column header
    nc_name: str  # the variable in the NetCDF files
    blanks: int  # blanks before the field
    width: int
    decimals: int  # -1 for the integer point number
    report_unit: str  # as in the report's units line, e.g. "(m/s)"; "" for none
    cf_unit: str
    long_name: str


# The columns of a table row, from the program's column table.
COLUMNS: tuple[Column, ...] = tuple(
    Column(
        name=c["name"],
        nc_name=c["nc_name"],
        blanks=c["blanks"],
        width=c["width"],
        decimals=c["decimals"],
        report_unit=f"({c['unit']})" if c["unit"] else "",
        cf_unit=c["cf_unit"],
        long_name=c["description"],
    )
    for c in REPORT_COLUMNS
)

COLUMN_NAMES = tuple(c.name for c in COLUMNS)
VALUE_COLUMNS = COLUMNS[1:]  # every column but the point number

ROW_WIDTH = sum(c.blanks + c.width for c in COLUMNS)

VERSION_PREFIX = "BRAXLIN-MS version: "
MODEL_TIME_PREFIX = "*** MODEL TIME: "
BALANCE_HEADING = "*** sediment balance:"
ELAPSED_PREFIX = "elapsed time: "

# One regular expression splits a row into its fields and checks that every
# separator is blank.
_ROW_RE = re.compile(
    "^" + "".join(" " * c.blanks + "(.{%d})" % c.width for c in COLUMNS) + "$"
)
_MODEL_TIME_RE = re.compile(
    r"^\*\*\* MODEL TIME: (.{5}) d  (.{2}) h  (.{2}) m  (.{2}) s$"
)
_LEVEL_RE = re.compile(r"^\*\*\* WATER LEVEL TO MSL = (.{6}) \(m\)$")
_STORM_RE = re.compile(r"^\*\*\* STORM SETUP = (.{6}) \(m\)$")
_DSTAR_RE = re.compile(r"^\*\*\* D\* = (.{7}) \(-\)$")
_UCR_RE = re.compile(r"^\*\*\* Ucr = (.{5}) \(m/s\)$")
_CHEZY_RE = re.compile(r"^\*\*\* Ch = (.{6}) \(m\*\*0\.5/s\)$")
_IRET_RE = re.compile(r"^ *iret = *(-?\d+) *$")

# The four value records of the sediment balance, in report order: the key
# used here, the label in the report.
BALANCE_RECORDS: tuple[tuple[str, str], ...] = (
    ("sedimentation", "*** above initial bed (sedimentation): "),
    ("erosion", "*** beneath initial bed (erosion):     "),
    ("remains_inside", "*** total remains inside:              "),
    ("out_in_boundaries", "*** out-in boundaries:                 "),
)
_BALANCE_RES = tuple(
    re.compile("^" + re.escape(label) + r"(.{12}) \(m\*\*3\)$") for _, label in BALANCE_RECORDS
)


class ReportError(Exception):
    """A report that cannot be read; the message names the file and line."""

    def __init__(self, path: str, line: int | None, what: str):
        where = f"{path}, line {line}" if line else path
        super().__init__(f"{where}: {what}")


@dataclass
class ProfileReport:
    path: str
    version: str
    iret: int | None
    times: np.ndarray  # model time of each block (s), int64
    water_level: np.ndarray  # (time,) m
    storm_setup: np.ndarray  # (time,) m, NaN where the block has no such line
    dstar: np.ndarray  # (time,)
    ucr: np.ndarray  # (time,) m/s
    chezy: np.ndarray  # (time,) m**0.5/s
    x: np.ndarray  # (x,) m, the grid (the same in every block)
    values: dict[str, np.ndarray]  # column name -> (time, x); NaN = missing
    balance: dict[str, float] | None  # m3, keys of BALANCE_RECORDS
    elapsed: str | None

    @property
    def nx(self) -> int:
        return int(self.x.shape[0])

    @property
    def ntimes(self) -> int:
        return int(self.times.shape[0])

    @property
    def has_storm_setup(self) -> bool:
        return bool(np.isfinite(self.storm_setup).any())


_NOT_A_NUMBER = frozenset(("NaN", "Inf", "Infinity", "-Inf", "-Infinity"))


def _is_missing_text(s: str) -> bool:
    """Asterisks (too wide for the field), NaN and Inf stand for no value."""
    return (bool(s) and s.count("*") == len(s)) or s in _NOT_A_NUMBER


def parse_fixed(text: str, decimals: int) -> float:
    """Reads one right-justified fixed-point field of `decimals` decimals.

    Returns NaN for a missing value; raises ValueError for anything that is
    not such a field (a misaligned row, an edited file)."""
    s = text.lstrip(" ")
    if not s or text[-1] == " ":
        raise ValueError(f"'{text}' is not a right-justified number")
    if _is_missing_text(s):
        return math.nan
    bad = ValueError(f"'{text}' is not a number with {decimals} decimals")
    if not _FIXED_CHARS.issuperset(s) or len(s) < decimals + 1:
        raise bad
    if s[-1 - decimals] != "." or not s[-decimals:].isdigit():
        raise bad
    try:
        return float(s)
    except ValueError:
        raise bad from None


def parse_integer(text: str) -> int | None:
    """Reads one right-justified integer field; None for asterisks."""
    s = text.lstrip(" ")
    if s and s.count("*") == len(s):
        return None
    if not s or text[-1] == " " or not (s.isdigit() or (s[0] == "-" and s[1:].isdigit())):
        raise ValueError(f"'{text}' is not an integer")
    return int(s)


_FIXED_CHARS = frozenset("0123456789.-")


class _Lines:
    """The report's lines, with trailing blanks and line ends removed, and
    the number of the line being looked at (1-based)."""

    def __init__(self, path: str, text: str):
        self.path = path
        self.lines = [ln.rstrip(" \r") for ln in text.split("\n")]
        if self.lines and self.lines[-1] == "":
            self.lines.pop()  # the line end of the last line
        self.pos = 0

    def at_end(self) -> bool:
        return self.pos >= len(self.lines)

    def peek(self) -> str:
        return self.lines[self.pos]

    def take(self) -> str:
        line = self.lines[self.pos]
        self.pos += 1
        return line

    @property
    def number(self) -> int:
        return self.pos + 1

    def error(self, what: str, line: int | None = None) -> ReportError:
        return ReportError(self.path, line if line is not None else self.number, what)

    def expect(self, pattern: re.Pattern, what: str) -> re.Match:
        if self.at_end():
            raise self.error(f"the report ends where {what} was expected")
        m = pattern.match(self.peek())
        if not m:
            raise self.error(f"expected {what}, found '{_shorten(self.peek())}'")
        self.pos += 1
        return m

    def expect_empty(self, count: int, where: str) -> None:
        for _ in range(count):
            if self.at_end():
                raise self.error(f"the report ends {where}")
            if self.peek() != "":
                raise self.error(f"expected an empty line {where}, found '{_shorten(self.peek())}'")
            self.pos += 1

    def skip_empty(self) -> None:
        while not self.at_end() and self.peek() == "":
            self.pos += 1


def _shorten(line: str, n: int = 40) -> str:
    return line if len(line) <= n else line[:n] + "..."


def _fixed_or_fail(lines: _Lines, m: re.Match, decimals: int, what: str, line: int) -> float:
    try:
        return parse_fixed(m.group(1), decimals)
    except ValueError as e:
        raise lines.error(f"{what}: {e}", line) from None


def _read_model_time(lines: _Lines) -> int:
    line = lines.number
    m = lines.expect(_MODEL_TIME_RE, "the model-time line")
    parts = []
    for text in m.groups():
        try:
            v = parse_integer(text)
        except ValueError as e:
            raise lines.error(f"model time: {e}", line) from None
        if v is None:
            raise lines.error("model time too large to read (asterisks)", line)
        parts.append(v)
    d, h, mi, s = parts
    return ((d * 24 + h) * 60 + mi) * 60 + s


# The words of the column header and units lines.
HEADER_WORDS = list(COLUMN_NAMES)
UNITS_WORDS = [c.report_unit for c in VALUE_COLUMNS]


def _strict_field(c: Column) -> str:
    """A field of the row: blanks, then a number of the column's decimals,
    asterisks, NaN or Inf, ending on the field's last character."""
    number = r"-?[0-9]+" if c.decimals < 0 else r"-?[0-9]*\.[0-9]{%d}" % c.decimals
    body = r"(?: *(?:%s|\*+|-?(?:NaN|Inf|Infinity)))" % number
    return r"(?=%s(?: |$)).{%d}[^ ]" % (body, c.width - 1)


# The whole row in one expression: fields and blank separators. A row that
# fails it is looked at field by field to say what is wrong.
_ROW_STRICT_RE = re.compile("^" + "".join(" " * c.blanks + _strict_field(c) for c in COLUMNS) + "$")
_STARS_RE = re.compile(r"\*+")


def _row_fault(lines: _Lines, text: str) -> ReportError:
    """The error for a row that is not in the table layout."""
    m = _ROW_RE.match(text)
    if not m:
        why = (
            f"is {len(text)} characters long, not {ROW_WIDTH}"
            if len(text) != ROW_WIDTH
            else "has a non-blank character between two columns"
        )
        return lines.error(f"table row {why}")
    fields = m.groups()
    try:
        parse_integer(fields[0])
    except ValueError as e:
        return lines.error(f"column I: {e}")
    for c, f in zip(VALUE_COLUMNS, fields[1:]):
        try:
            parse_fixed(f, c.decimals)
        except ValueError as e:
            return lines.error(f"column {c.name}: {e}")
    return lines.error("table row not in the table layout")


def _read_rows(lines: _Lines, block_line: int) -> np.ndarray:
    """Reads table rows up to the empty line after the last one; returns
    them as an array (rows, one column per table column) with NaN for missing values."""
    first = lines.number
    rows: list[str] = []
    while True:
        if lines.at_end():
            raise lines.error(
                f"the report ends inside the table of the block at line {block_line}"
                " (the run did not finish?)"
            )
        text = lines.peek()
        if text == "":
            break
        if not _ROW_STRICT_RE.match(text):
            raise _row_fault(lines, text)
        rows.append(text)
        lines.pos += 1
    if not rows:
        return np.empty((0, len(COLUMNS)))
    # Every row has been checked: its separators are blank and no field
    # holds a blank inside, so the fields are now the blank-separated words.
    words = _STARS_RE.sub("nan", "\n".join(rows))
    table = np.fromstring(words, sep=" ")
    if table.size != len(rows) * len(COLUMNS):
        raise ReportError(lines.path, first, "the table rows cannot be read")
    table = table.reshape(len(rows), len(COLUMNS))
    table[~np.isfinite(table)] = np.nan
    wrong = np.flatnonzero(table[:, 0] != np.arange(1, len(rows) + 1))
    if wrong.size:
        k = int(wrong[0])
        shown = "*****" if np.isnan(table[k, 0]) else str(int(table[k, 0]))
        raise ReportError(lines.path, first + k, f"point number {shown} where {k + 1} was expected")
    return table[:, 1:]


def _read_block(lines: _Lines) -> dict:
    block_line = lines.number
    t = _read_model_time(lines)
    line = lines.number
    level_line = lines.expect(_LEVEL_RE, "the water-level line")
    level = _fixed_or_fail(lines, level_line, 2, "water level", line)
    storm = math.nan
    if not lines.at_end() and _STORM_RE.match(lines.peek()):
        line = lines.number
        storm = _fixed_or_fail(lines, lines.expect(_STORM_RE, "the storm set-up line"), 2,
                               "storm set-up", line)
    line = lines.number
    dstar = _fixed_or_fail(lines, lines.expect(_DSTAR_RE, "the D* line"), 2, "D*", line)
    line = lines.number
    ucr = _fixed_or_fail(lines, lines.expect(_UCR_RE, "the Ucr line"), 2, "Ucr", line)
    line = lines.number
    chezy = _fixed_or_fail(lines, lines.expect(_CHEZY_RE, "the Ch line"), 2, "Ch", line)
    lines.expect_empty(2, "before the column header")
    if lines.at_end() or lines.peek().split() != HEADER_WORDS:
        raise lines.error("expected the column header line I X ZB ... NEWZB")
    lines.pos += 1
    if lines.at_end() or lines.peek().split() != UNITS_WORDS:
        raise lines.error("expected the units line (m) (m) ... (m)")
    lines.pos += 1
    lines.expect_empty(1, "after the units line")
    rows_line = lines.number
    rows = _read_rows(lines, block_line)
    return dict(
        line=block_line,
        rows_line=rows_line,
        time=t,
        level=level,
        storm=storm,
        dstar=dstar,
        ucr=ucr,
        chezy=chezy,
        rows=rows,
    )


def _read_balance(lines: _Lines) -> dict[str, float]:
    lines.take()  # the heading
    balance = {}
    for (key, label), pattern in zip(BALANCE_RECORDS, _BALANCE_RES):
        lines.expect_empty(1, "inside the sediment balance")
        line = lines.number
        m = lines.expect(pattern, f"'{label.strip()}'")
        balance[key] = _fixed_or_fail(lines, m, 2, label.strip("* :"), line)
    return balance


def read_report_text(text: str, path: str = "<report>") -> ProfileReport:
    lines = _Lines(path, text)
    if lines.at_end():
        raise ReportError(path, None, "not a braxlin report: the file is empty")
    if not lines.peek().startswith(VERSION_PREFIX):
        raise lines.error("not a braxlin report: the first line does not start with "
                          f"'{VERSION_PREFIX}'")
    version = lines.take()[len(VERSION_PREFIX):].strip()

    # Up to the first block: the echo, the iret line, the legend and title.
    iret = None
    while not lines.at_end():
        line = lines.peek()
        if line.startswith(MODEL_TIME_PREFIX) or line.startswith(BALANCE_HEADING):
            break
        if line.startswith(ELAPSED_PREFIX):
            break
        m = _IRET_RE.match(line)
        if m:
            iret = int(m.group(1))
        elif line.startswith("***") or _ROW_RE.match(line):
            raise lines.error(f"'{_shorten(line)}' before the first model-time line")
        lines.pos += 1

    blocks = []
    while not lines.at_end() and lines.peek().startswith(MODEL_TIME_PREFIX):
        blocks.append(_read_block(lines))
        lines.skip_empty()
    if not blocks:
        raise ReportError(path, None,
                          "the report holds no profile table (no '*** MODEL TIME:' line)")

    balance = None
    if not lines.at_end() and lines.peek().startswith(BALANCE_HEADING):
        balance = _read_balance(lines)
        lines.skip_empty()
    elapsed = None
    if not lines.at_end() and lines.peek().startswith(ELAPSED_PREFIX):
        elapsed = lines.take()[len(ELAPSED_PREFIX):].strip()
        lines.skip_empty()
    if not lines.at_end():
        raise lines.error(f"unexpected line '{_shorten(lines.peek())}'")

    # Every block covers the same grid.
    first = blocks[0]["rows"]
    nx = first.shape[0]
    if nx == 0:
        raise ReportError(path, blocks[0]["rows_line"], "the profile table has no rows")
    x = first[:, 0]
    bad = np.flatnonzero(~np.isfinite(x))
    if bad.size:
        raise ReportError(path, blocks[0]["rows_line"] + int(bad[0]),
                          "X cannot be read (asterisks)")
    tables = np.empty((len(blocks), nx, len(VALUE_COLUMNS)), dtype=np.float64)
    tables[0] = first
    for k, b in enumerate(blocks[1:], start=1):
        if len(b["rows"]) != nx:
            raise ReportError(
                path, b["line"], f"this block has {len(b['rows'])} rows, the first block {nx}"
            )
        tables[k] = b["rows"]
        if not np.array_equal(tables[k, :, 0], x):
            i = int(np.flatnonzero(tables[k, :, 0] != x)[0])
            raise ReportError(path, b["rows_line"] + i, "X differs from the first block's grid")

    values = {c.name: tables[:, :, j] for j, c in enumerate(VALUE_COLUMNS)}
    return ProfileReport(
        path=path,
        version=version,
        iret=iret,
        times=np.array([b["time"] for b in blocks], dtype=np.int64),
        water_level=np.array([b["level"] for b in blocks]),
        storm_setup=np.array([b["storm"] for b in blocks]),
        dstar=np.array([b["dstar"] for b in blocks]),
        ucr=np.array([b["ucr"] for b in blocks]),
        chezy=np.array([b["chezy"] for b in blocks]),
        x=x.copy(),
        values=values,
        balance=balance,
        elapsed=elapsed,
    )


def read_report(path: str | Path) -> ProfileReport:
    path = str(path)
    try:
        with open(path, "rb") as f:
            raw = f.read()
    except OSError as e:
        raise ReportError(path, None, f"cannot read the report ({e.strerror})") from None
    nul = raw.find(b"\0")
    if nul >= 0:
        line = raw.count(b"\n", 0, nul) + 1
        raise ReportError(path, line, "not a braxlin report: the file is not plain text")
    # The report is plain ASCII; Latin-1 takes any byte, so a stray character
    # in the echo section cannot stop the reading.
    return read_report_text(raw.decode("latin-1"), path)
