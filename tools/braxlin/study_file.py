"""The study file (TOML): the base deck, the days, and the members of a
study, checked against the program's keyword table.

    deck = "../dune1/dune1.inp"   # the base deck, relative to this file
    days = 1                      # the number of days of every run
    # series = "tide.tss"         # the series file (default: the one the deck names, beside it)
    # output = "runs"             # the output folder (default: the study file's name)
    # braxlin = "/usr/bin/braxlin"

    [set]                         # settings of every member
    resfle = -3

    [grid]                        # every combination of these values
    d50 = [0.0002, 0.00025, 0.0003]
    hstorm = [0.0, 0.5, 1.0, 1.5]

    [[member]]                    # members given one by one
    name = "dredged"
    deck = "dredged.inp"          # a member may have its own deck
    d50 = 0.00025
    morfac = 10                   # the run's options: morfac, sea_level_rise (m/yr)

    [sample]                      # a Latin-hypercube sample of ranges
    count = 20
    seed = 7
    d50 = [0.0002, 0.0004]

    [measured]                    # a survey to score every member against
    profile = "survey.csv"        # columns x and z (bed level, m, positive upward)
    day = 30                      # the model day of the survey (default: the end of the run)

    [calibrate]                   # fit settings to the survey instead of listing members
    trials = 40
    d50 = [0.00015, 0.0005]

Every problem is refused with one line that names the file and the place
(the table and key)."""

from __future__ import annotations

import hashlib
import itertools
import os
import re
import tomllib
from dataclasses import dataclass, field

from .deck import DeckError, deck_settings, deck_text, range_warning, series_file_name, value_text
from .keywords import KeywordTable
from .measured import Survey, SurveyError, profile_extent, read_survey, record_interval

TOP_KEYS = {"deck", "days", "series", "output", "braxlin", "name", "set", "grid", "member",
            "sample", "measured", "calibrate"}
MEMBER_KEYS = {"name", "deck"}
# Settings that are options of the run, not keywords of its deck: the
# setting -> (its command-line option, its unit, the run's value without it,
# the test of a usable value, what a usable value is).
RUN_OPTIONS = {
    "morfac": ("--morfac", "1", 1.0, lambda v: 1 <= v <= 1e6,
               "the morphological factor, a number from 1 to 1000000"),
    "sea_level_rise": ("--sea-level-rise", "m/yr", 0.0, lambda v: abs(v) <= 1,
                       "the rate of sea-level rise in m per year, from -1 to 1"),
}
MEASURED_KEYS = {"profile", "day"}
NAME_RE = re.compile(r"^[A-Za-z0-9][A-Za-z0-9._-]*$")


class StudyError(Exception):
    """A study file that cannot be used; the message names the place."""


@dataclass
class Member:
    name: str
    settings: dict  # keyword -> value, the member's own (set, then grid/member/sample)
    deck: str  # the path of its base deck
    origin: str  # "grid", "member" or "sample"
    deck_text: str = ""
    series: str | None = None  # the series file to copy into its folder
    series_name: str | None = None
    hash: str = ""
    values: dict = field(default_factory=dict)  # each varied setting as the run has it
    options: list = field(default_factory=list)  # the command-line options of its run


@dataclass
class Measured:
    """The survey every member is scored against, and its model time."""

    survey: Survey
    day: float | None  # None: the end of the run

    @property
    def seconds(self) -> float | None:
        return None if self.day is None else self.day * 86400.0

    @property
    def netcdf_every(self) -> int | None:
        """The members' recording interval (s) that holds a record at the
        survey's time; None: the report's times, which end with the run."""
        return None if self.day is None else record_interval(self.seconds)


@dataclass
class Study:
    path: str
    name: str
    deck: str
    days: int
    output: str
    braxlin: str | None
    members: list[Member]
    varied: list[str]  # the keywords that differ between members, in file order
    warnings: list[str] = field(default_factory=list)
    units: dict = field(default_factory=dict)  # keyword -> its unit
    measured: Measured | None = None
    calibrate: dict | None = None  # the [calibrate] table as given (checked by calibrate.py)
    common: dict = field(default_factory=dict)  # the [set] settings
    table: KeywordTable | None = None
    series: str | None = None  # the series file given by the study file

    @property
    def deck_id(self) -> str:
        return os.path.splitext(os.path.basename(self.deck))[0]


def _place(path: str, where: str) -> str:
    return f"{path}: {where}" if where else path


def _check_value(table: KeywordTable, path: str, where: str, name: str, value, warnings):
    if name in RUN_OPTIONS:
        usable, what = RUN_OPTIONS[name][3:]
        if (isinstance(value, bool) or not isinstance(value, (int, float))
                or not usable(value)):
            raise StudyError(_place(path, f"{where} {name}: {value!r} is not {what}"))
        return
    if name not in table:
        raise StudyError(_place(path, f"{where} {name}: {table.unknown_text(name)}"))
    try:
        value_text(table[name], value)
    except DeckError as e:
        why = str(e).removeprefix(f"{name}: ")
        raise StudyError(_place(path, f"{where} {name}: {why}")) from None
    note = range_warning(table[name], value)
    if note:
        warnings.append(_place(path, f"{where} {name}: {note}"))


def _latin_hypercube(count: int, ranges: dict, seed: int, table: KeywordTable) -> list[dict]:
    import numpy as np

    rng = np.random.default_rng(seed)
    columns = {}
    for name, (low, high) in ranges.items():
        u = (rng.permutation(count) + rng.random(count)) / count
        if table[name].is_integer:
            span = int(high) - int(low) + 1
            columns[name] = [int(low) + min(int(v * span), span - 1) for v in u]
        else:
            columns[name] = [float(low + v * (high - low)) for v in u]
    return [{n: columns[n][i] for n in ranges} for i in range(count)]


def _resolve(base: str, value: str) -> str:
    return os.path.normpath(os.path.join(base, os.path.expanduser(value)))


def _read_text(path: str) -> str:
    with open(path, encoding="latin-1", newline="") as f:
        return f.read()


def load_study(path: str, table: KeywordTable, output: str | None = None) -> Study:
    """Reads and checks a study file; builds every member's deck text."""
    try:
        with open(path, "rb") as f:
            data = tomllib.load(f)
    except OSError as e:
        raise StudyError(f"{path}: cannot read the study file ({e.strerror})") from None
    except tomllib.TOMLDecodeError as e:
        raise StudyError(f"{path}: not a TOML file: {e}") from None
    here = os.path.dirname(os.path.abspath(path))
    warnings: list[str] = []

    for key in data:
        if key not in TOP_KEYS:
            raise StudyError(_place(path, f"'{key}' is not a setting of a study file "
                                          f"(settings: {', '.join(sorted(TOP_KEYS))})"))
    if "deck" not in data:
        raise StudyError(_place(path, "no base deck: give deck = \"FILE.inp\""))
    if not isinstance(data["deck"], str):
        raise StudyError(_place(path, "deck: the base deck is a file name in quotes"))
    deck = _resolve(here, data["deck"])
    if not os.path.isfile(deck):
        raise StudyError(_place(path, f"deck: the base deck {deck} does not exist"))
    days = data.get("days")
    if isinstance(days, bool) or not isinstance(days, int):
        raise StudyError(_place(path, "days: the number of days is an integer, e.g. days = 1"))
    if days == 0 or abs(days) > 10**6:
        raise StudyError(_place(path, f"days: {days} is not a number of days to run"))
    for key in ("series", "output", "braxlin", "name"):
        if key in data and not isinstance(data[key], str):
            raise StudyError(_place(path, f"{key}: a text in quotes"))
    name = data.get("name") or os.path.splitext(os.path.basename(path))[0]
    out = output or _resolve(here, data.get("output", name))
    braxlin = _resolve(here, data["braxlin"]) if "braxlin" in data else None
    series = _resolve(here, data["series"]) if "series" in data else None
    if series is not None and not os.path.isfile(series):
        raise StudyError(_place(path, f"series: the series file {series} does not exist"))

    common = data.get("set", {})
    if not isinstance(common, dict):
        raise StudyError(_place(path, "set: a table [set] of keyword = value"))
    for k, v in common.items():
        _check_value(table, path, "[set]", k, v, warnings)

    proposals: list[tuple[str, dict, str | None, str]] = []  # (name, settings, deck, origin)
    grid = data.get("grid", {})
    if not isinstance(grid, dict):
        raise StudyError(_place(path, "grid: a table [grid] of keyword = [values]"))
    for k, values in grid.items():
        if not isinstance(values, list) or not values:
            raise StudyError(_place(path, f"[grid] {k}: a list of values, e.g. {k} = [1, 2]"))
        for v in values:
            _check_value(table, path, "[grid]", k, v, warnings)
    if grid:
        combos = list(itertools.product(*grid.values()))
        width = len(str(len(combos)))
        for i, combo in enumerate(combos, start=1):
            proposals.append((f"g{i:0{width}d}", dict(zip(grid, combo)), None, "grid"))

    members = data.get("member", [])
    if not isinstance(members, list):
        raise StudyError(_place(path, "member: members are given as [[member]] tables"))
    width = len(str(len(members)))
    for i, m in enumerate(members, start=1):
        where = f"[[member]] {i}"
        if not isinstance(m, dict):
            raise StudyError(_place(path, f"{where}: a table of keyword = value"))
        mname = m.get("name", f"m{i:0{width}d}")
        if not isinstance(mname, str) or not NAME_RE.match(mname):
            raise StudyError(_place(path, f"{where} name: {mname!r} is not a folder name "
                                          "(letters, digits, '.', '_', '-')"))
        mdeck = None
        if "deck" in m:
            if not isinstance(m["deck"], str):
                raise StudyError(_place(path, f"{where} deck: a file name in quotes"))
            mdeck = _resolve(here, m["deck"])
            if not os.path.isfile(mdeck):
                raise StudyError(_place(path, f"{where} deck: the deck {mdeck} does not exist"))
        settings = {k: v for k, v in m.items() if k not in MEMBER_KEYS}
        for k, v in settings.items():
            _check_value(table, path, where, k, v, warnings)
        proposals.append((mname, settings, mdeck, "member"))

    sample = data.get("sample")
    if sample is not None:
        if not isinstance(sample, dict):
            raise StudyError(_place(path, "sample: a table [sample]"))
        count, seed = sample.get("count"), sample.get("seed")
        if isinstance(count, bool) or not isinstance(count, int) or count < 1:
            raise StudyError(_place(
                path, "[sample] count: the number of members, an integer of 1 or more"))
        if isinstance(seed, bool) or not isinstance(seed, int):
            raise StudyError(_place(
                path, "[sample] seed: an integer, so that the sample can be drawn again"))
        ranges = {}
        for k, r in sample.items():
            if k in ("count", "seed"):
                continue
            if k not in table:
                raise StudyError(_place(path, f"[sample] {k}: {table.unknown_text(k)}"))
            if (not isinstance(r, list) or len(r) != 2
                    or any(isinstance(v, bool) or not isinstance(v, (int, float)) for v in r)
                    or r[0] > r[1]):
                raise StudyError(_place(path, f"[sample] {k}: a range [low, high]"))
            for v in r:
                _check_value(table, path, "[sample]", k, v, warnings)
            ranges[k] = (r[0], r[1])
        if not ranges:
            raise StudyError(_place(path, "[sample]: no range to sample"))
        width = len(str(count))
        for i, s in enumerate(_latin_hypercube(count, ranges, seed, table), start=1):
            proposals.append((f"s{i:0{width}d}", s, None, "sample"))

    if not proposals:
        proposals.append(("base", {}, None, "member"))
    seen = set()
    result: list[Member] = []
    for mname, settings, mdeck, origin in proposals:
        if mname in seen:
            raise StudyError(_place(path, f"member name '{mname}' is given twice"))
        seen.add(mname)
        result.append(Member(name=mname, settings={**common, **settings}, deck=mdeck or deck,
                             origin=origin))

    varied = []
    for k in itertools.chain(grid, *(m for m in members if isinstance(m, dict)),
                             (sample or {}).keys()):
        if k in MEMBER_KEYS or k in ("count", "seed") or k in varied:
            continue
        varied.append(k)

    calibrate = data.get("calibrate")
    if calibrate is not None:
        if not isinstance(calibrate, dict):
            raise StudyError(_place(path, "calibrate: a table [calibrate]"))
        for key in ("grid", "member", "sample"):
            if key in data:
                raise StudyError(_place(path, f"[calibrate]: a calibration chooses its members "
                                              f"itself; leave out [{key}]"))
        if "measured" not in data:
            raise StudyError(_place(path, "[calibrate]: no [measured] survey to calibrate "
                                          "against"))
        result = []
    study = Study(path=path, name=name, deck=deck, days=days, output=out, braxlin=braxlin,
                  members=result, varied=varied, warnings=warnings,
                  units={k: RUN_OPTIONS[k][1] if k in RUN_OPTIONS else table[k].unit
                         for k in varied}, calibrate=calibrate, common=common,
                  table=table, series=series)
    if "measured" in data:
        study.measured = _measured(path, here, data["measured"], days,
                                   [m.deck for m in result] or [deck])
    for m in result:
        _prepare(study, m, table, series)
    # A member that does not set a varied keyword runs with its deck's
    # value, or the program's default when the deck has none.
    decks: dict[str, dict] = {}
    for m in result:
        if m.deck not in decks:
            try:
                decks[m.deck] = deck_settings(m.deck, table)
            except DeckError as e:
                raise StudyError(_place(path, f"member {m.name}: {e}")) from None
        for k in varied:
            default = RUN_OPTIONS[k][2] if k in RUN_OPTIONS else table[k].default
            m.values[k] = m.settings.get(k, decks[m.deck].get(k, default))
    return study


def _measured(path: str, here: str, table, days: int, decks: list[str]) -> Measured:
    if not isinstance(table, dict):
        raise StudyError(_place(path, "measured: a table [measured] with profile = \"FILE.csv\""))
    for key in table:
        if key not in MEASURED_KEYS:
            raise StudyError(_place(path, f"[measured] '{key}' is not a setting of the survey "
                                          f"(settings: {', '.join(sorted(MEASURED_KEYS))})"))
    profile = table.get("profile")
    if not isinstance(profile, str):
        raise StudyError(_place(path, "[measured] profile: the survey's CSV file in quotes"))
    day = table.get("day")
    if day is not None:
        if isinstance(day, bool) or not isinstance(day, (int, float)):
            raise StudyError(_place(path, "[measured] day: the model day of the survey, a number"))
        if not 0 < day <= abs(days):
            raise StudyError(_place(path, f"[measured] day: {day} is not a day of the run "
                                          f"(after 0, at most {abs(days)})"))
        day = float(day)
    # The survey must lie on every member's grid; the shortest one counts.
    extent, shortest = None, None
    for d in dict.fromkeys(decks):
        try:
            e = profile_extent(_read_text(d))
        except OSError:
            e = None
        if e is not None and (extent is None or e[1] < extent[1]):
            extent, shortest = e, d
    where = f"the profile of {os.path.basename(shortest)}" if shortest else "the profile"
    try:
        survey = read_survey(_resolve(here, profile), extent, where)
    except SurveyError as e:
        raise StudyError(_place(path, f"[measured] {e}")) from None
    return Measured(survey=survey, day=day)


def make_member(study: Study, name: str, settings: dict, origin: str = "calibrate") -> Member:
    """A member of the study's base deck with the [set] settings and these
    (a calibration's trial), with its deck text and hash."""
    member = Member(name=name, settings={**study.common, **settings}, deck=study.deck,
                    origin=origin, values=dict(settings))
    _prepare(study, member, study.table, study.series)
    return member


def _prepare(study: Study, member: Member, table: KeywordTable, series: str | None) -> None:
    """The member's deck text, its series file and the hash of what its run
    depends on."""
    project = os.path.splitext(os.path.basename(member.deck))[0]
    if not project or len(project) > 20 or " " in project:
        raise StudyError(_place(study.path, f"member {member.name}: the deck's name "
                                            f"'{project}' is not a project id (1 to 20 "
                                            "characters, no blank)"))
    keywords = {k: v for k, v in member.settings.items() if k not in RUN_OPTIONS}
    member.options = []
    for k, v in member.settings.items():
        if k in RUN_OPTIONS:
            member.options += [RUN_OPTIONS[k][0], repr(float(v))]
    try:
        member.deck_text = deck_text(_read_text(member.deck), keywords, table, member.deck)
    except (DeckError, OSError) as e:
        raise StudyError(_place(study.path, f"member {member.name}: {e}")) from None
    name = series_file_name(member.deck_text)
    if name is not None:
        source = series or os.path.join(os.path.dirname(member.deck), name)
        # Only a series read by the run (table > 0) must be there; a
        # writing run (table < 0) makes its own.
        if os.path.isfile(source):
            member.series, member.series_name = source, os.path.basename(name)
    h = hashlib.sha256()
    h.update(member.deck_text.encode("latin-1"))
    h.update(b"\0days=%d\0" % study.days)
    if member.options:
        h.update(("\0options=" + " ".join(member.options) + "\0").encode())
    if member.series:
        with open(member.series, "rb") as f:
            h.update(f.read())
    if study.measured is not None:
        # The survey's record in the program's NetCDF file is part of the
        # run: a member recorded without it is not finished.
        h.update(b"\0netcdf every=%d\0" % (study.measured.netcdf_every or 0))
    member.hash = h.hexdigest()
