"""The PNG plots of a report: the bed at every reported time, the transports
at the last time, a time-X map of the bed change and the forcing at the
inflow point."""

from __future__ import annotations

import os

import matplotlib

matplotlib.use("Agg")  # files only, no display needed

import matplotlib.pyplot as plt  # noqa: E402
import numpy as np  # noqa: E402
from matplotlib.colors import Normalize  # noqa: E402

from ._files import REPORT_TOOL, whole_file  # noqa: E402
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


# The PNG text chunk that names the tool which made a plot.
SOFTWARE_KEY = "Software"


def png_software(path: str) -> str | None:
    """The Software text of a PNG file (None when it has none or is no PNG):
    its text chunks come before the image data."""
    try:
        with open(path, "rb") as f:
            if f.read(8) != b"\x89PNG\r\n\x1a\n":
                return None
            while True:
                head = f.read(8)
                if len(head) < 8:
                    return None
                length, kind = int.from_bytes(head[:4], "big"), head[4:]
                if kind in (b"IDAT", b"IEND"):
                    return None
                data = f.read(length)
                f.seek(4, os.SEEK_CUR)  # the chunk's CRC
                if kind == b"tEXt":
                    key, _, text = data.partition(b"\0")
                    if key == SOFTWARE_KEY.encode("latin-1"):
                        return text.decode("latin-1")
    except OSError:
        return None


def plot_made_by(path: str, tool: str) -> bool:
    software = png_software(path)
    return software is not None and software.split(" ", 1)[0] == tool


def _save(fig, path: str, tool: str | None = None) -> None:
    """Writes the figure; an existing plot is replaced only by a complete
    one. With tool, the plot is marked as that tool's and replaces only a
    plot the tool made (NotOurFile otherwise)."""
    try:
        if tool is None:
            with whole_file(path, ".png") as tmp:
                fig.savefig(tmp, dpi=DPI)
        else:
            marked = {SOFTWARE_KEY: f"{tool} (matplotlib {matplotlib.__version__})"}
            with whole_file(path, ".png", tool=tool, ours=lambda p: plot_made_by(p, tool)) as tmp:
                fig.savefig(tmp, dpi=DPI, metadata=marked)
    finally:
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
    first, last = report.times.min() / scale, report.times.max() / scale
    norm = Normalize(vmin=first, vmax=max(last, first + 1e-9))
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
    _save(fig, path, REPORT_TOOL)


TRANSPORT_LINES = (
    ("BLTEQ", "BLTEQ: bed load", "#1f77b4", "-"),
    ("SLT", "SLT: suspended load", "#ff7f0e", "-"),
    ("TLT", "TLT: total sand load", "black", "--"),
    ("MLT", "MLT: mud load", "#8c564b", "-"),
)


def plot_transport(report: ProfileReport, path: str, per_metre: bool = False) -> None:
    """The transports along the profile at the last reported time. The
    report's transports are through the whole streamtube (kg/s over its
    width BS); per_metre divides them by BS."""
    x = report.x
    width = report.values["BS"][-1]
    um = report.values["UM"][-1]
    um = um[np.isfinite(um)]
    # The report prints transports as magnitudes and the flow direction as
    # the sign of UM; a step is either flood or ebb along the whole profile.
    phase = "ebb, towards decreasing X" if np.signbit(um).any() else "flood, towards increasing X"

    fig = _new_figure()
    ax = fig.add_subplot()
    marker = "o" if report.nx <= 60 else None
    for name, label, colour, style in TRANSPORT_LINES:
        values = report.values[name][-1]
        if per_metre:
            with np.errstate(divide="ignore", invalid="ignore"):
                values = np.where(width > 0, values / width, np.nan)
        ax.plot(x, values, color=colour, linestyle=style, marker=marker,
                markersize=3.5, linewidth=1.6, label=label)
    ax.set_xlabel("X along the profile (m)")
    if per_metre:
        ax.set_ylabel("transport per metre of streamtube width, magnitude (kg/m/s)")
    else:
        ax.set_ylabel("transport through the streamtube, magnitude (kg/s over its width BS)")
    ax.set_title(f"{_stem(report)}: transports at {model_time_text(report.times[-1])} ({phase})")
    ax.set_xlim(x.min(), x.max() if x.max() > x.min() else x.min() + 1.0)
    ax.set_ylim(bottom=0.0)
    ax.grid(True, alpha=0.3)
    ax.legend(loc="best")
    _save(fig, path, REPORT_TOOL)


def time_bands(times: np.ndarray) -> tuple[np.ndarray, list[int]]:
    """Bands on the time axis for a map of reports at uneven times (hourly
    on the first day, then nothing until the last tidal cycle; or only the
    first and the last step). Each report is drawn over its own time span:
    a band as wide as the usual reporting interval (the median gap between
    two reports), but never more than a fortieth of the run, around its
    time and kept within the run. Two reports closer than one and a half
    bands share the edge halfway between them; a wider gap is left blank,
    as no report. Returns the band edges and, for each band, the index of
    its report (-1 for a blank band)."""
    t = times.astype(np.float64)
    if t.size == 0:
        return np.array([0.0, 1.0]), [-1]
    end = float(t[-1])
    gaps = np.diff(t)
    gaps = gaps[gaps > 0]
    width = float(np.median(gaps)) if gaps.size else 3600.0
    if end > 0:
        width = min(width, end / 40.0)
    half = width / 2.0
    top = end if end > 0 else t[0] + half
    edges = [max(t[0] - half, 0.0)]
    index: list[int] = []
    for k in range(t.size):
        if k + 1 < t.size and t[k + 1] - t[k] <= 1.5 * width:
            edges.append(0.5 * (t[k] + t[k + 1]))
            index.append(k)
            continue
        edges.append(min(t[k] + half, top) if k + 1 == t.size else t[k] + half)
        index.append(k)
        if k + 1 < t.size:
            edges.append(t[k + 1] - half)
            index.append(-1)
    return np.array(edges), index


def _x_edges(x: np.ndarray) -> np.ndarray:
    """Cell edges halfway between the points; the end cells stop at the
    ends of the profile."""
    if x.size == 1:
        return np.array([x[0] - 0.5, x[0] + 0.5])
    return np.concatenate([[x[0]], 0.5 * (x[1:] + x[:-1]), [x[-1]]])


def plot_bed_change(report: ProfileReport, path: str) -> None:
    change = report.values["NEWZB"] - report.values["ZB"]
    scale, unit = _time_scale(report)
    edges, index = time_bands(report.times)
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
    ax.set_ylim(0.0, max(float(report.times.max()), 1.0) / scale)
    ax.set_title(f"{_stem(report)}: bed change NEWZB - ZB (grey: no report)")
    fig.colorbar(mesh, ax=ax, label="bed change (m): + sedimentation, - erosion")
    _save(fig, path, REPORT_TOOL)


def inflow_velocity(report: ProfileReport) -> np.ndarray:
    """UM at the inflow point of each reported time: point 1 in flood
    (UM >= 0 along the profile), the last point in ebb."""
    um = report.values["UM"]
    first, last = um[:, 0], um[:, -1]
    ebb = np.signbit(np.where(np.isfinite(first), first, last))
    return np.where(ebb, last, first)


def _broken_at_gaps(t: np.ndarray, v: np.ndarray) -> tuple[np.ndarray, np.ndarray]:
    """A line through the reported values, broken where reports are missing
    (a gap wider than twice the reporting interval)."""
    if t.size < 3:
        return t, v
    gaps = np.diff(t)
    step = gaps[gaps > 0].min() if (gaps > 0).any() else 1.0
    tt, vv = [t[0]], [v[0]]
    for k in range(1, t.size):
        if t[k] - t[k - 1] > 2 * step:
            tt.append(np.nan)
            vv.append(np.nan)
        tt.append(t[k])
        vv.append(v[k])
    return np.array(tt), np.array(vv)


def plot_forcing(report: ProfileReport, path: str, wave_height=None) -> None:
    """Water level, velocity and Hs at the inflow point over time. The water
    level and velocity are those of the reported times; wave_height is
    (times in s, Hs in m) from the deck's wave climate or time series, or
    None when the deck is not known."""
    scale, unit = _time_scale(report)
    t = report.times.astype(np.float64)
    fig = _new_figure()
    axes = fig.subplots(3, 1, sharex=True)
    series = (
        (report.water_level, "water level (m to MSL)", "#1f77b4"),
        (inflow_velocity(report), "velocity UM (m/s, + flood)", "#2ca02c"),
    )
    for ax, (values, label, colour) in zip(axes[:2], series):
        tt, vv = _broken_at_gaps(t, np.asarray(values, dtype=np.float64))
        ax.plot(tt / scale, vv, color=colour, marker="o", markersize=2.5, linewidth=1.2)
        ax.set_ylabel(label)
        ax.grid(True, alpha=0.3)
    axes[1].axhline(0.0, color="0.5", linewidth=0.8)
    ax = axes[2]
    if wave_height is not None:
        th, hs = wave_height
        ax.plot(np.asarray(th) / scale, hs, color="#d62728", linewidth=1.4, drawstyle="steps-post")
        ax.set_ylim(bottom=0.0)
    else:
        ax.text(0.5, 0.5, "Hs not known: no input deck beside the report", ha="center",
                va="center", transform=ax.transAxes, color="0.4")
    ax.set_ylabel("Hs (m)")
    ax.grid(True, alpha=0.3)
    ax.set_xlabel(f"model time ({unit})")
    ax.set_xlim(0.0, max(float(t.max()) if t.size else 0.0, 1.0) / scale)
    axes[0].set_title(f"{_stem(report)}: forcing at the inflow point (markers: reported times)")
    _save(fig, path, REPORT_TOOL)
