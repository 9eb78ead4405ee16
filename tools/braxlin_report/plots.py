"""The PNG plots of a report: the bed at every reported time, the transports
at the last time, and a time-X map of the bed change."""

from __future__ import annotations

import os

import matplotlib

matplotlib.use("Agg")  # files only, no display needed

import matplotlib.pyplot as plt  # noqa: E402
import numpy as np  # noqa: E402
from matplotlib.colors import Normalize  # noqa: E402

from .report_reader import ProfileReport  # noqa: E402

FIGSIZE_IN = (10.0, 6.0)
DPI = 100
PLOT_SIZE_PX = (int(FIGSIZE_IN[0] * DPI), int(FIGSIZE_IN[1] * DPI))  # width, height


def model_time_text(seconds: int) -> str:
    d, r = divmod(int(seconds), 86400)
    h, r = divmod(r, 3600)
    m, s = divmod(r, 60)
    return f"{d} d {h} h {m} m {s} s"


def _time_scale(report: ProfileReport) -> tuple[float, str]:
    """Hours for runs up to three days, days beyond."""
    span = float(report.times.max()) if report.ntimes else 0.0
    return (86400.0, "d") if span > 3 * 86400 else (3600.0, "h")


def _new_figure():
    return plt.figure(figsize=FIGSIZE_IN, dpi=DPI, layout="constrained")


def _save(fig, path: str) -> None:
    fig.savefig(path, dpi=DPI)
    plt.close(fig)


def _stem(report: ProfileReport) -> str:
    return os.path.splitext(os.path.basename(report.path))[0]


def plot_bed(report: ProfileReport, path: str) -> None:
    x = report.x
    zb = report.values["ZB"][0]
    hard = report.values["HARD"][0]
    newzb = report.values["NEWZB"]
    scale, unit = _time_scale(report)

    fig = _new_figure()
    ax = fig.add_subplot()
    levels = np.concatenate([zb, hard, newzb.ravel()])
    levels = levels[np.isfinite(levels)]
    low, high = (levels.min(), levels.max()) if levels.size else (-1.0, 0.0)
    pad = 0.08 * (high - low) if high > low else 0.5
    bottom = low - pad

    ax.fill_between(x, bottom, hard, color="#b9a27a", alpha=0.6, hatch="//", edgecolor="#7a6642",
                    linewidth=0.0, label="hard layer HARD")
    ax.plot(x, hard, color="#7a6642", linewidth=1.2)

    cmap = plt.get_cmap("viridis")
    norm = Normalize(vmin=report.times.min() / scale, vmax=max(report.times.max() / scale,
                                                                report.times.min() / scale + 1e-9))
    for k in range(report.ntimes):
        ax.plot(x, newzb[k], color=cmap(norm(report.times[k] / scale)), linewidth=0.9, alpha=0.8)
    ax.plot(x, newzb[-1], color="#c0392b", linewidth=2.2,
            label=f"bed NEWZB at the last time, {model_time_text(report.times[-1])}")
    ax.plot(x, zb, color="black", linestyle="--", linewidth=1.6, label="initial bed ZB")

    ax.set_ylim(bottom, high + pad)
    ax.set_xlim(x.min(), x.max() if x.max() > x.min() else x.min() + 1.0)
    ax.set_xlabel("X along the profile (m)")
    ax.set_ylabel("level (m, positive upward)")
    ax.set_title(f"{_stem(report)}: bed level at {report.ntimes} reported times")
    ax.grid(True, alpha=0.3)
    ax.legend(loc="best")
    sm = plt.cm.ScalarMappable(norm=norm, cmap=cmap)
    fig.colorbar(sm, ax=ax, label=f"model time of the bed lines NEWZB ({unit})")
    _save(fig, path)


TRANSPORT_LINES = (
    ("BLTEQ", "BLTEQ: bed load", "#1f77b4", "-"),
    ("SLT", "SLT: suspended load", "#ff7f0e", "-"),
    ("TLT", "TLT: total sand load", "black", "--"),
    ("MLT", "MLT: mud load", "#8c564b", "-"),
)


def plot_transport(report: ProfileReport, path: str) -> None:
    x = report.x
    um = report.values["UM"][-1]
    um = um[np.isfinite(um)]
    # The report prints transports as magnitudes and the flow direction as
    # the sign of UM; a step is either flood or ebb along the whole profile.
    phase = "ebb, towards decreasing X" if np.signbit(um).any() else "flood, towards increasing X"

    fig = _new_figure()
    ax = fig.add_subplot()
    marker = "o" if report.nx <= 60 else None
    for name, label, colour, style in TRANSPORT_LINES:
        ax.plot(x, report.values[name][-1], color=colour, linestyle=style, marker=marker,
                markersize=3.5, linewidth=1.6, label=label)
    ax.set_xlabel("X along the profile (m)")
    ax.set_ylabel("transport, magnitude (kg/s)")
    ax.set_title(f"{_stem(report)}: transports at {model_time_text(report.times[-1])} ({phase})")
    ax.set_xlim(x.min(), x.max() if x.max() > x.min() else x.min() + 1.0)
    ax.set_ylim(bottom=0.0)
    ax.grid(True, alpha=0.3)
    ax.legend(loc="best")
    _save(fig, path)


def _row_edges(times: np.ndarray) -> tuple[np.ndarray, list[int]]:
    """Cell edges on the time axis for a map whose reporting times are
    uneven (hourly on the first day, then nothing until the last tidal
    cycle). Each time gets a band no wider than the distance to its nearest
    neighbour, so a long gap between reports is left blank instead of being
    filled with the value of one report. Returns the edges and, for each
    band, the index of its time (-1 for a blank band). The bands stay
    within the run, from time 0 to the last report."""
    t = times.astype(np.float64)
    if t.size == 1:
        half = np.array([1800.0])
    else:
        gaps = np.diff(t)
        left = np.concatenate([[gaps[0]], gaps])
        right = np.concatenate([gaps, [gaps[-1]]])
        half = 0.5 * np.minimum(left, right)
    edges = [t[0] - half[0]]
    index: list[int] = []
    for k in range(t.size):
        if k > 0 and t[k] - half[k] > edges[-1]:
            edges.append(t[k] - half[k])
            index.append(-1)
        edges.append(t[k] + half[k])
        index.append(k)
    return np.clip(np.array(edges), 0.0, t[-1]), index


def _x_edges(x: np.ndarray) -> np.ndarray:
    """Cell edges halfway between the points; the end cells stop at the
    ends of the profile."""
    if x.size == 1:
        return np.array([x[0] - 0.5, x[0] + 0.5])
    return np.concatenate([[x[0]], 0.5 * (x[1:] + x[:-1]), [x[-1]]])


def plot_bed_change(report: ProfileReport, path: str) -> None:
    change = report.values["NEWZB"] - report.values["ZB"]
    scale, unit = _time_scale(report)
    edges, index = _row_edges(report.times)
    grid = np.full((len(index), report.nx), np.nan)
    for band, k in enumerate(index):
        if k >= 0:
            grid[band] = change[k]
    finite = np.abs(change[np.isfinite(change)])
    limit = float(finite.max()) if finite.size and finite.max() > 0 else 0.001

    fig = _new_figure()
    ax = fig.add_subplot()
    ax.set_facecolor("0.8")
    mesh = ax.pcolormesh(_x_edges(report.x), edges / scale, np.ma.masked_invalid(grid),
                         cmap="RdBu", vmin=-limit, vmax=limit, shading="flat")
    ax.set_xlabel("X along the profile (m)")
    ax.set_ylabel(f"model time ({unit})")
    ax.set_title(f"{_stem(report)}: bed change NEWZB - ZB (grey: no report)")
    fig.colorbar(mesh, ax=ax, label="bed change (m): + sedimentation, - erosion")
    _save(fig, path)
