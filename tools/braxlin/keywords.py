"""The program's keyword table, as braxlin-check exports it
(braxlin-check --keywords-json): the names, types, defaults, units and
sensible ranges of the 46 settings of a deck's keyword section. The deck
writer and the study file are checked against it, so the names, types and
ranges have one source: the program itself."""

from __future__ import annotations

import difflib
import json
import os
import shutil
import subprocess
from dataclasses import dataclass
from functools import lru_cache

TYPES = ("int", "real", "int list", "real list")


class KeywordTableError(Exception):
    """The keyword table cannot be had from braxlin-check."""


@dataclass(frozen=True)
class Keyword:
    name: str
    type: str  # one of TYPES
    default: float | int | None  # None: the keyword has no default
    unit: str
    min: float | None  # the sensible range, advisory
    max: float | None
    description: str

    @property
    def is_list(self) -> bool:
        return self.type.endswith("list")

    @property
    def is_integer(self) -> bool:
        return self.type.startswith("int")

    @property
    def padded(self) -> str:
        """The name as a keyword line spells it: six characters."""
        return self.name.ljust(6)


class KeywordTable:
    def __init__(self, keywords: list[Keyword]):
        self.keywords = list(keywords)
        self.by_name = {k.name: k for k in self.keywords}

    def __contains__(self, name: str) -> bool:
        return name in self.by_name

    def __getitem__(self, name: str) -> Keyword:
        return self.by_name[name]

    def __iter__(self):
        return iter(self.keywords)

    def __len__(self) -> int:
        return len(self.keywords)

    def suggestion(self, name: str) -> str | None:
        close = difflib.get_close_matches(name.strip().lower(), list(self.by_name), n=1,
                                          cutoff=0.6)
        return close[0] if close else None

    def unknown_text(self, name: str) -> str:
        hint = self.suggestion(name)
        return f"'{name}' is not a keyword" + (f" (did you mean '{hint}'?)" if hint else "")


def parse_keywords_json(text: str) -> KeywordTable:
    try:
        items = json.loads(text)
    except json.JSONDecodeError as e:
        raise KeywordTableError(f"the keyword table is not JSON ({e})") from None
    if not isinstance(items, list) or not items:
        raise KeywordTableError("the keyword table is not a list of keywords")
    keywords = []
    for item in items:
        try:
            kw = Keyword(
                name=str(item["name"]),
                type=str(item["type"]),
                default=item.get("default"),
                unit=str(item.get("unit", "")),
                min=item.get("min"),
                max=item.get("max"),
                description=str(item.get("description", "")),
            )
        except (KeyError, TypeError):
            raise KeywordTableError(f"a keyword of the table lacks its name or type: {item!r}")
        if kw.type not in TYPES or not kw.name or len(kw.name) > 6:
            raise KeywordTableError(f"keyword {kw.name!r} of the table has type {kw.type!r}")
        keywords.append(kw)
    return KeywordTable(keywords)


def find_braxlin_check(braxlin_exe: str | None = None) -> str:
    """braxlin-check: $BRAXLIN_CHECK, else beside the braxlin executable,
    else on PATH."""
    env = os.environ.get("BRAXLIN_CHECK")
    if env:
        return env
    if braxlin_exe:
        beside = os.path.join(os.path.dirname(os.path.abspath(braxlin_exe)), "braxlin-check")
        if os.path.isfile(beside) and os.access(beside, os.X_OK):
            return beside
    found = shutil.which("braxlin-check")
    if not found:
        raise KeywordTableError(
            "braxlin-check not found (set BRAXLIN_CHECK, or put it on PATH or beside braxlin)")
    return found


@lru_cache(maxsize=8)
def _load(check: str) -> KeywordTable:
    try:
        run = subprocess.run([check, "--keywords-json"], capture_output=True, text=True,
                             timeout=120)
    except OSError as e:
        raise KeywordTableError(f"cannot run {check} ({e.strerror})") from None
    if run.returncode != 0:
        why = run.stderr.strip().splitlines()[-1:] or [f"exit status {run.returncode}"]
        raise KeywordTableError(f"{check} --keywords-json failed: {why[0]}")
    return parse_keywords_json(run.stdout)


def keyword_table(braxlin_check: str | None = None, braxlin_exe: str | None = None) -> KeywordTable:
    """The program's keyword table, from braxlin_check (found as
    find_braxlin_check does when not given)."""
    return _load(braxlin_check or find_braxlin_check(braxlin_exe))
