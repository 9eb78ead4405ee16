"""Reading the keyword section of an input deck and writing a deck from a
base deck with keyword values changed.

The keyword section is read by columns, as the program reads it: a line
starting with an apostrophe is a keyword line (name in columns 2-7, value
from column 10), a line starting with a blank (or an empty line) continues
the entry above it, a line starting with 'e' or 'E' (after the first) ends
the section, and a line starting with anything else begins an entry that is
skipped. In columns 10-119 an asterisk starts a comment. Of two entries for
one keyword the first holds.

The writer changes only the entries of the keywords it is given: their
value goes into column 10 of the keyword line, the comments of the entry
stay where they were, and everything else of the deck (other keywords,
notes, the traject table, the series file name) is copied unchanged. A
keyword the base deck does not give is added just before the end line."""

from __future__ import annotations

import math
import os
import re
from dataclasses import dataclass, field
from typing import Mapping

import numpy as np

from ._files import whole_file
from .keywords import Keyword, KeywordTable

VALUE_COLUMN = 10  # the value of a keyword line starts in this column
LAST_COLUMN = 119  # columns beyond are not read
VALUE_ROOM = LAST_COLUMN - VALUE_COLUMN + 1  # 110 characters
VALUE_TEXT_LIMIT = 700  # characters of one entry's value text
INT32 = (-(2**31), 2**31 - 1)


class DeckError(Exception):
    """A deck that cannot be read or a value that cannot be written; the
    message names the file (and line) or the keyword."""


@dataclass
class Entry:
    name: str | None  # the six characters of columns 2-7; None for a skipped entry
    lines: list[int] = field(default_factory=list)  # 0-based line numbers
    value_text: str = ""


@dataclass
class KeywordSection:
    lines: list[str]  # the deck's lines, each with its line end
    entries: list[Entry]
    end_line: int  # 0-based number of the end line

    def first_entry(self, name: str) -> Entry | None:
        """The entry that holds the keyword's value: its first one."""
        padded = name.ljust(6)
        for e in self.entries:
            if e.name == padded:
                return e
        return None


def _columns(line: str) -> str:
    """A line without its line end."""
    return line.rstrip("\r\n")


def kept_text(line: str) -> str:
    """The value part of a keyword or continuation line: columns 10-119 up
    to a comment asterisk."""
    field_ = _columns(line)[VALUE_COLUMN - 1:LAST_COLUMN]
    star = field_.find("*")
    return field_ if star < 0 else field_[:star]


def _comment_start(line: str) -> int:
    """0-based position of the comment asterisk of a line, -1 if none."""
    text = _columns(line)
    star = text.find("*", VALUE_COLUMN - 1, LAST_COLUMN)
    return star


def read_keyword_section(text: str, path: str = "<deck>") -> KeywordSection:
    lines = text.splitlines(keepends=True)
    if not lines:
        raise DeckError(f"{path}: the deck is empty")
    entries: list[Entry] = []
    current: Entry | None = None
    end_line = -1
    for n, line in enumerate(lines):
        first = line[:1]
        if n > 0 and first in ("e", "E"):
            end_line = n
            break
        if first == "'":
            current = Entry(name=_columns(line)[1:7].ljust(6), lines=[n],
                            value_text=kept_text(line))
            entries.append(current)
        elif first in (" ", "\n", "\r", "") and current is not None:
            current.lines.append(n)
            current.value_text += kept_text(line)
        elif first in (" ", "\n", "\r", ""):
            current = Entry(name=None, lines=[n])  # lines before the first keyword
            entries.append(current)
        else:
            current = Entry(name=None, lines=[n])
            entries.append(current)
    if end_line < 0:
        raise DeckError(f"{path}: the keyword section has no end line (a line starting with 'e')")
    return KeywordSection(lines=lines, entries=entries, end_line=end_line)


_NUMBER_SPLIT = re.compile(r"[ ,]+")


def _words(value_text: str) -> list[str]:
    return [w for w in _NUMBER_SPLIT.split(value_text.strip()) if w]


def parse_value(kw: Keyword, value_text: str, where: str = ""):
    """A value text read as the keyword's type: an int, a float, or a list
    (a list given as one negative number is that number)."""
    words = _words(value_text)
    label = f"{where}: " if where else ""

    def number(w: str, integer: bool):
        try:
            return int(w) if integer else float(w)
        except ValueError:
            kind = "an integer" if integer else "a number"
            raise DeckError(f"{label}{kw.name}: '{w}' is not {kind}") from None

    if not words:
        raise DeckError(f"{label}{kw.name}: no value")
    if not kw.is_list:
        return number(words[0], kw.is_integer)
    count = number(words[0], True)
    if count < 0:
        return count if kw.is_integer else float(count)
    if len(words) < count + 1:
        raise DeckError(f"{label}{kw.name}: {count} values announced, {len(words) - 1} given")
    return [number(w, kw.is_integer) for w in words[1:count + 1]]


def deck_settings(path: str, table: KeywordTable) -> dict:
    """The keywords a deck gives, with their values (the first entry of each)."""
    with open(path, encoding="latin-1") as f:
        section = read_keyword_section(f.read(), path)
    out: dict = {}
    for e in section.entries:
        if e.name is None:
            continue
        name = e.name.rstrip()
        if name in table and name not in out:
            line = e.lines[0] + 1
            out[name] = parse_value(table[name], e.value_text, f"{path}, line {line}")
    return out


def real_text(value: float) -> str:
    """A real as the program's single precision holds it: the shortest plain
    decimal text that reads back as the same single-precision value."""
    return np.format_float_positional(np.float32(value), unique=True, trim="0")


def _check_number(kw: Keyword, value, integer: bool) -> str:
    if isinstance(value, bool) or not isinstance(value, (int, float, np.integer, np.floating)):
        kind = "an integer" if integer else "a number"
        raise DeckError(f"{kw.name}: {value!r} is not {kind}")
    if integer:
        if isinstance(value, (float, np.floating)):
            raise DeckError(f"{kw.name}: {value!r} is not an integer ({kw.name} is an {kw.type})")
        if not INT32[0] <= int(value) <= INT32[1]:
            raise DeckError(f"{kw.name}: {value} does not fit a 32-bit integer")
        return str(int(value))
    if not math.isfinite(float(value)) or abs(float(value)) > float(np.finfo(np.float32).max):
        raise DeckError(f"{kw.name}: {value!r} is not a finite single-precision number")
    return real_text(float(value))


def value_text(kw: Keyword, value) -> str:
    """The text of a keyword's value in a deck. A list is written as its
    count and values; a single number for a list keyword is written as a
    one-value list, except 0 or a negative integer, which the program takes
    as they stand (an empty list, or the value itself)."""
    if not kw.is_list:
        if isinstance(value, (list, tuple)):
            raise DeckError(f"{kw.name}: a list where one value belongs ({kw.name} is a {kw.type})")
        return _check_number(kw, value, kw.is_integer)
    if isinstance(value, (list, tuple)):
        items = [_check_number(kw, v, kw.is_integer) for v in value]
        return " ".join([str(len(items))] + items)
    if isinstance(value, (int, np.integer)) and not isinstance(value, bool) and value <= 0:
        return _check_number(kw, value, True)
    text = _check_number(kw, value, kw.is_integer)
    return f"1 {text}"


def range_warning(kw: Keyword, value) -> str | None:
    """A note when a value lies outside the keyword's sensible range (the
    model takes it all the same)."""
    values = value if isinstance(value, (list, tuple)) else [value]
    if kw.is_list and not isinstance(value, (list, tuple)) and value <= 0:
        return None  # a count or a single negative value: not a setting to range-check
    for v in values:
        if kw.min is not None and v < kw.min or kw.max is not None and v > kw.max:
            return f"{kw.name} = {v} is outside its sensible range {kw.min} to {kw.max}"
    return None


def _wrapped(prefix: str, text: str) -> list[str]:
    """A value text over the keyword line and continuation lines, each piece
    within columns 10-118 so that a blank follows it inside the read columns."""
    room = VALUE_ROOM - 1
    pieces, line = [], ""
    for word in text.split(" "):
        if line and len(line) + 1 + len(word) > room:
            pieces.append(line)
            line = word
        else:
            line = f"{line} {word}" if line else word
    pieces.append(line)
    return [prefix + pieces[0]] + [" " * (VALUE_COLUMN - 1) + p for p in pieces[1:]]


def _with_comment(text: str, line: str) -> str:
    """text followed by the comment of the original line, at its column
    when there is room, else one blank after the value."""
    star = _comment_start(line)
    if star < 0:
        return text
    comment = _columns(line)[star:]
    return text.ljust(star) + comment if len(text) < star else f"{text} {comment}"


def _line_end(lines: list[str]) -> str:
    for ln in lines:
        if ln.endswith("\r\n"):
            return "\r\n"
        if ln.endswith("\n"):
            return "\n"
    return "\n"


def deck_text(base_text: str, changes: Mapping[str, object], table: KeywordTable,
              path: str = "<deck>") -> str:
    """The text of the base deck with the given keyword values."""
    section = read_keyword_section(base_text, path)
    nl = _line_end(section.lines)
    replace: dict[int, list[str]] = {}  # 0-based line -> its new lines
    added: list[str] = []
    for name, value in changes.items():
        if name not in table:
            raise DeckError(table.unknown_text(name))
        kw = table[name]
        text = value_text(kw, value)
        if len(text) > VALUE_TEXT_LIMIT - 1:
            raise DeckError(f"{name}: the value is longer than {VALUE_TEXT_LIMIT} characters")
        prefix = f"'{kw.padded}' "
        new = _wrapped(prefix, text)
        entry = section.first_entry(name)
        if entry is None:
            added += [ln + nl for ln in new]
            continue
        first = section.lines[entry.lines[0]]
        new[0] = _with_comment(new[0], first)
        replace[entry.lines[0]] = [ln.rstrip(" ") + nl for ln in new]
        for n in entry.lines[1:]:
            line = section.lines[n]
            star = _comment_start(line)
            if star >= 0:  # keep the comment, without the old values
                replace[n] = [" " * star + _columns(line)[star:] + nl]
            elif _columns(line).strip() == "":
                replace[n] = [line]
            else:
                replace[n] = []
    out: list[str] = []
    for n, line in enumerate(section.lines):
        if n == section.end_line:
            out += added
        out += replace.get(n, [line])
    if out and not out[-1].endswith("\n"):
        pass
    return "".join(out)


# The note that opens a deck written by write_deck (a line starting with
# '*' is an entry the program skips); write_deck replaces only a file that
# starts with it.
WRITTEN_MARK = "* written by braxlin.write_deck"


def is_written_deck(path: str) -> bool:
    try:
        with open(path, "rb") as f:
            return f.read(len(WRITTEN_MARK)) == WRITTEN_MARK.encode("latin-1")
    except OSError:
        return False


def _marked(text: str, base: str) -> str:
    """The deck text with the note of write_deck as its first line, in place
    of the note of a base deck that write_deck wrote itself."""
    lines = text.splitlines(keepends=True)
    nl = _line_end(lines)
    if lines and lines[0].startswith(WRITTEN_MARK):
        lines = lines[1:]
    return f"{WRITTEN_MARK} from {os.path.basename(base)}{nl}" + "".join(lines)


def write_deck(base: str | os.PathLike, out: str | os.PathLike, changes: Mapping[str, object],
               table: KeywordTable) -> str:
    """Writes to `out` the base deck with the keyword values of `changes`
    (keyword name -> int, float or list), opened by a note saying that
    write_deck made it; returns the text written. The file is complete or
    not there: it is written under a temporary name and renamed. An
    existing `out` is replaced only when write_deck wrote it (NotOurFile
    otherwise, a hand-written deck is never replaced)."""
    base, out = os.fspath(base), os.fspath(out)
    try:
        with open(base, encoding="latin-1", newline="") as f:
            text = f.read()
    except OSError as e:
        raise DeckError(f"{base}: cannot read the deck ({e.strerror})") from None
    new = _marked(deck_text(text, changes, table, base), base)
    with whole_file(out, tool="braxlin.write_deck", ours=is_written_deck) as tmp, \
            open(tmp, "w", encoding="latin-1", newline="") as f:
        f.write(new)
    return new


def series_file_name(text: str) -> str | None:
    """The time-series file name that follows the line starting '<tab_2',
    if the deck has one (a quoted name may hold blanks)."""
    lines = text.splitlines()
    for n, line in enumerate(lines):
        if line[:6] == "<tab_2":
            for following in lines[n + 1:]:
                s = following.strip()
                if not s:
                    continue
                if s[0] in "'\"":
                    close = s.find(s[0], 1)
                    return s[1:close] if close > 0 else s[1:]
                return re.split(r"[ ,/]", s, maxsplit=1)[0]
    return None
