"""The wave height of a run over time, from its deck: the wave climate of
the keywords (analytic forcing) or the Hs column of the time-series file
(series forcing). Only what the forcing plot needs; numbers are read the
way the deck gives them."""

from __future__ import annotations

import os

import numpy as np

from .deck import _words, read_keyword_section, series_file_name


def _raw_settings(text: str, path: str) -> dict[str, str]:
    section = read_keyword_section(text, path)
    out: dict[str, str] = {}
    for e in section.entries:
        if e.name is not None and e.name.rstrip() not in out:
            out[e.name.rstrip()] = e.value_text
    return out


def _list(text: str | None) -> list[float]:
    """A list value: its count, then the values; one negative number is
    itself."""
    words = _words(text or "")
    if not words:
        return []
    n = int(float(words[0]))
    if n < 0:
        return [float(n)]
    return [float(w) for w in words[1:n + 1]]


def _series_hs(path: str) -> tuple[np.ndarray, np.ndarray] | None:
    """Time (s) and Hs of the data lines of a time-series file."""
    try:
        with open(path, encoding="latin-1") as f:
            lines = f.read().splitlines()
    except OSError:
        return None
    star = next((i for i, ln in enumerate(lines) if ln.startswith("*")), None)
    if star is None:
        return None
    rest = [ln for ln in lines[star + 1:]]
    try:
        count = int(_words(rest[0])[0])
        rows = [_words(ln) for ln in rest[2:2 + count]]
        t = np.array([float(r[0]) for r in rows]) * 60.0
        hs = np.array([float(r[5]) for r in rows])
    except (IndexError, ValueError):
        return None
    return t, hs


def wave_height(deck_path: str, run_seconds: float) -> tuple[np.ndarray, np.ndarray] | None:
    """(times in s, Hs in m) over the run, or None when the deck or its
    series cannot be read."""
    try:
        with open(deck_path, encoding="latin-1") as f:
            text = f.read()
        raw = _raw_settings(text, deck_path)
        table = int(float(_words(raw.get("table", "0"))[0]))
    except (OSError, ValueError, IndexError, Exception):
        return None
    end = max(float(run_seconds), 1.0)
    if table > 0:
        name = series_file_name(text)
        if not name:
            return None
        series = _series_hs(os.path.join(os.path.dirname(deck_path), name))
        if series is None or series[0].size == 0:
            return None
        t, hs = series
        cycle = float(t[-1])
        if cycle <= 0:
            return np.array([0.0, end]), np.array([hs[0], hs[0]])
        reps = int(np.ceil(end / cycle))
        tt = np.concatenate([t + k * cycle for k in range(reps)])
        hh = np.tile(hs, reps)
        keep = tt <= end
        return tt[keep], hh[keep]
    try:
        hsa = _list(raw.get("hsa"))
        nwav = [int(v) for v in _list(raw.get("nwav"))]
    except ValueError:
        return None
    classes = min(len(hsa), len(nwav))
    if classes == 0:
        return None
    # The wave class of day d: the first whose last day is d or later, the
    # last class after its day.
    days = int(np.ceil(end / 86400.0))
    t = np.arange(days + 1) * 86400.0
    hs = []
    for d in range(1, days + 2):
        j = next((j for j in range(classes) if d <= nwav[j]), classes - 1)
        hs.append(hsa[j])
    t[-1] = max(t[-1], end)
    return np.minimum(t, end), np.array(hs[: t.size])
