"""braxlin: the Python side of the braxlin bed-profile model.

- read_report(path) -> ProfileReport: the tables of a report (<id>.out) as arrays.
- open_dataset(path) -> xarray.Dataset: a report or a NetCDF file of a run
  (made by braxlin-report or written by the program) in one layout
  (docs/netcdf.md).
- write_deck(base, out, changes, table): a deck from a base deck with keyword
  values changed; keyword_table() gives the program's keyword table.

A file is written whole, and replaces only a file of the same kind that the
same tool wrote (NotOurFile otherwise).

The names are loaded on first use, so that a missing module is reported
only by the feature that needs it."""

from __future__ import annotations

import importlib

_EXPORTS = {
    "COLUMNS": "report_reader",
    "ProfileReport": "report_reader",
    "ReportError": "report_reader",
    "read_report": "report_reader",
    "open_dataset": "dataset",
    "DEFAULT_START_DATE": "dataset",
    "write_deck": "deck",
    "deck_text": "deck",
    "deck_settings": "deck",
    "DeckError": "deck",
    "keyword_table": "keywords",
    "KeywordTable": "keywords",
    "load_study": "study_file",
    "StudyError": "study_file",
    "run_study": "study",
    "MissingDependency": "_deps",
    "NotOurFile": "_files",
}

__all__ = sorted(_EXPORTS)


def __getattr__(name: str):
    module = _EXPORTS.get(name)
    if module is None:
        raise AttributeError(f"module 'braxlin' has no attribute {name!r}")
    value = getattr(importlib.import_module(f".{module}", __name__), name)
    globals()[name] = value
    return value
