"""The deck writer, driven by the program's keyword table: a written deck
keeps the base deck's comments and everything it does not change, reads
back with the new values, and passes braxlin-check; values the program
could not read as given are refused naming the keyword."""

from __future__ import annotations

import os
import shutil
import subprocess

import pytest

import programs
from braxlin import NotOurFile
from braxlin.deck import DeckError, deck_settings, deck_text, real_text, write_deck
from braxlin.keywords import keyword_table

DUNE1 = os.path.join(programs.REPO, "examples", "dune1", "dune1.inp")


@pytest.fixture(scope="module")
def table():
    return keyword_table(programs.braxlin_check())


def test_keyword_table_comes_from_the_program(table):
    assert len(table) == 46
    assert table["d50"].type == "real" and table["table"].type == "int"
    assert table["hsa"].type == "real list" and table["hsa"].is_list
    assert table["hstorm"].min == -1.0


def test_written_deck_keeps_comments_and_passes_the_checker(tmp_path, table):
    changes = {"d50": 0.0003, "hstorm": 0.5, "hsa": [0.5, 1.0, 1.5], "tsa": [5.0, 6.0, 7.0],
               "nwav": [1, 2, 3]}
    out = tmp_path / "dune1.inp"
    text = write_deck(DUNE1, out, changes, table)
    with open(DUNE1) as f:
        base = f.read().splitlines()
    assert text.splitlines()[0] == "* written by braxlin.write_deck from dune1.inp"
    new = text.splitlines()[1:]
    # d50 has its new value and its comment where it was.
    d50 = next(ln for ln in new if ln.startswith("'d50   '"))
    old = next(ln for ln in base if ln.startswith("'d50   '"))
    assert d50.startswith("'d50   ' 0.0003 ") and d50.index("*") == old.index("*")
    assert d50[d50.index("*"):] == old[old.index("*"):]
    assert next(ln for ln in new if ln.startswith("'hsa   '")).startswith("'hsa   ' 3 0.5 1.0 1.5 ")
    # hstorm, not in the base deck, is added just before the end line.
    end = next(i for i, ln in enumerate(new) if ln.startswith("end"))
    assert new[end - 1] == "'hstorm' 0.5"
    # Every other line is the base deck's.
    changed = {"'d50   '", "'hsa   '", "'tsa   '", "'nwav  '"}
    assert [ln for ln in new if ln[:8] not in changed and ln != "'hstorm' 0.5"] == \
        [ln for ln in base if ln[:8] not in changed]
    expected = deck_settings(DUNE1, table) | {k: v for k, v in changes.items()}
    assert deck_settings(str(out), table) == expected
    check = subprocess.run([programs.braxlin_check(), str(out)], capture_output=True, text=True)
    assert check.returncode == 0, check.stdout + check.stderr


def test_a_written_deck_replaces_only_a_deck_written_so(tmp_path, table):
    first = tmp_path / "first.inp"
    write_deck(DUNE1, first, {"d50": 0.0003}, table)
    # Its own deck is replaced; one from it carries one note, naming its base.
    text = write_deck(DUNE1, first, {"d50": 0.0004}, table)
    again = write_deck(first, tmp_path / "second.inp", {"hstorm": 0.5}, table)
    assert again.splitlines()[0] == "* written by braxlin.write_deck from first.inp"
    assert [ln for ln in again.splitlines()[1:] if ln != "'hstorm' 0.5"] == text.splitlines()[1:]
    # A deck written by hand, the base deck itself included, stays.
    hand = tmp_path / "hand.inp"
    shutil.copy(DUNE1, hand)
    for target in (hand, DUNE1):
        before = open(target, "rb").read()
        with pytest.raises(NotOurFile):
            write_deck(DUNE1, target, {"d50": 0.0003}, table)
        assert open(target, "rb").read() == before


def test_continuation_lines_and_line_ends(table):
    base = ("'hsa   ' 3 0.5 1.0    * three wave heights\r\n"
            "          1.5         * ... continued\r\n"
            "'tsa   ' 1 6.0\r\n"
            "'hsa   ' 1 9.0        * a second entry, not read\r\n"
            "end\r\n"
            "<tab_1\r\n")
    text = deck_text(base, {"hsa": [2.0]}, table)
    lines = text.split("\r\n")
    assert lines[0] == "'hsa   ' 1 2.0        * three wave heights"
    # The old values of the continuation line are gone, its comment stays.
    assert lines[1] == " " * 22 + "* ... continued"
    assert lines[2:] == base.split("\r\n")[2:]
    assert "\n" not in text.replace("\r\n", "")


def test_long_list_is_wrapped_within_the_read_columns(table):
    heights = [round(0.1 * k, 1) for k in range(1, 61)]
    text = deck_text("'deltat' 4.0\nend\n", {"hsa": heights}, table)
    lines = text.splitlines()[:-1]
    assert len(lines) > 1 and all(len(ln) <= 118 for ln in lines)
    assert lines[1].startswith("'hsa   ' 60 0.1 0.2 ")
    assert all(ln.startswith(" " * 9) and ln[9] != " " for ln in lines[2:])
    read = " ".join(ln[9:] for ln in lines[1:]).split()
    assert read == ["60"] + [real_text(h) for h in heights]


@pytest.mark.parametrize("name, value, fragment", [
    ("D50", 0.0003, "'D50' is not a keyword (did you mean 'd50'?)"),
    ("resfle", 1.5, "resfle: 1.5 is not an integer"),
    ("resfle", 2**40, "does not fit a 32-bit integer"),
    ("d50", [0.1, 0.2], "a list where one value belongs"),
    ("d50", float("inf"), "not a finite single-precision number"),
    ("d50", 1e39, "not a finite single-precision number"),
    ("tsa", [6.0, "7"], "is not a number"),
    ("d50", "0.3", "is not a number"),
    ("d50", True, "is not a number"),
])
def test_values_the_program_cannot_take_are_refused(table, name, value, fragment):
    with pytest.raises(DeckError) as e:
        deck_text("'d50   ' 0.00025\nend\n", {name: value}, table)
    assert fragment in str(e.value)


@pytest.mark.parametrize("value, text", [
    (0.1, "0.1"), (0.00025, "0.00025"), (4.0, "4.0"), (-1.0, "-1.0"), (1e-07, "0.0000001"),
])
def test_reals_are_written_as_single_precision_reads_them(value, text):
    assert real_text(value) == text
