"""The summary plots of a study: the spread of the final bed over the
initial profile, and the final sedimentation and erosion volumes against
each varied setting."""

from __future__ import annotations

import matplotlib

matplotlib.use("Agg")  # files only, no display needed

import matplotlib.pyplot as plt  # noqa: E402
import numpy as np  # noqa: E402

from .plots import DPI, FIGSIZE_IN, _save  # noqa: E402


def plot_final_bed(study, gathered, status: list[str], path: str) -> None:
    """The envelope and percentiles of the members' final beds over the
    initial bed and the hard layer."""
    fig = plt.figure(figsize=FIGSIZE_IN, dpi=DPI, layout="constrained")
    ax = fig.add_subplot()
    if not np.isfinite(gathered.initial).any():
        ax.text(0.5, 0.5, "no member has a report", ha="center", va="center",
                transform=ax.transAxes)
        _save(fig, path)
        return
    x = gathered.x
    beds = gathered.beds
    done = np.isfinite(beds).any(axis=1) & np.array([s == "done" for s in status], dtype=bool)
    with np.errstate(all="ignore"), _quiet():
        initial = np.nanmedian(gathered.initial, axis=0)
        hard_level = np.nanmedian(gathered.hard, axis=0)
    if np.isfinite(hard_level).any():
        low = np.nanmin(hard_level)
        ax.fill_between(x, low - 0.5, hard_level, color="#b9a27a", alpha=0.5, hatch="//",
                        edgecolor="#7a6642", linewidth=0.0, label="hard layer HARD")
    if done.any():
        b = beds[done]
        with _quiet():
            lo, hi = np.nanmin(b, axis=0), np.nanmax(b, axis=0)
            p10, p25, p50, p75, p90 = np.nanpercentile(b, [10, 25, 50, 75, 90], axis=0)
        ax.fill_between(x, lo, hi, color="#c6dbef", label=f"envelope of {done.sum()} members")
        ax.fill_between(x, p10, p90, color="#6baed6", label="10-90 %")
        ax.fill_between(x, p25, p75, color="#2171b5", label="25-75 %")
        ax.plot(x, p50, color="#08306b", linewidth=1.8, label="median final bed")
    ax.plot(x, initial, color="black", linestyle="--", linewidth=1.6, label="initial bed ZB")
    levels = np.concatenate([v[np.isfinite(v)] for v in (beds.ravel(), initial, hard_level)])
    if levels.size:
        pad = 0.08 * max(levels.max() - levels.min(), 0.5)
        ax.set_ylim(levels.min() - pad, levels.max() + pad)
    ax.set_xlim(x.min(), x.max() if x.max() > x.min() else x.min() + 1.0)
    ax.set_xlabel("X along the profile (m)")
    ax.set_ylabel("level (m, positive upward)")
    failed = int((~done).sum())
    note = f", {failed} without a finished run" if failed else ""
    ax.set_title(f"{study.name}: final bed NEWZB of {len(beds)} members{note}")
    ax.grid(True, alpha=0.3)
    ax.legend(loc="best")
    _save(fig, path)


class _quiet:
    """No warnings for columns where every member is missing."""

    def __enter__(self):
        import warnings

        self._w = warnings.catch_warnings()
        self._w.__enter__()
        warnings.simplefilter("ignore", RuntimeWarning)

    def __exit__(self, *exc):
        return self._w.__exit__(*exc)


def _numeric(values) -> bool:
    return all(isinstance(v, (int, float)) and not isinstance(v, bool) for v in values)


def plot_volumes(study, rows: list[dict], path: str) -> None:
    settings = [k for k in study.varied if _numeric([r[k] for r in rows])]
    n = max(len(settings), 1)
    fig = plt.figure(figsize=(max(FIGSIZE_IN[0], 4.0 * n), FIGSIZE_IN[1] * 0.75), dpi=DPI,
                     layout="constrained")
    axes = np.atleast_1d(fig.subplots(1, n, sharey=True))
    done = [r for r in rows if r["status"] == "done"]
    if not settings:
        axes[0].text(0.5, 0.5, "no numeric setting varies between the members", ha="center",
                     va="center", transform=axes[0].transAxes)
    for ax, k in zip(axes, settings):
        v = np.array([r[k] for r in done], dtype=np.float64)
        sed = np.array([r["sedimentation_m3"] for r in done], dtype=np.float64)
        ero = np.array([r["erosion_m3"] for r in done], dtype=np.float64)
        ax.scatter(v, sed, color="#2166ac", marker="o", label="sedimentation")
        ax.scatter(v, ero, color="#b2182b", marker="s", label="erosion")
        for values, colour in ((sed, "#2166ac"), (ero, "#b2182b")):
            xs = np.unique(v)
            if xs.size > 1:
                ax.plot(xs, [np.nanmedian(values[v == s]) for s in xs], color=colour,
                        linewidth=1.0, alpha=0.7)
        unit = study.units.get(k, "")
        ax.set_xlabel(f"{k} ({unit})" if unit and unit != "-" else k)
        ax.ticklabel_format(axis="x", style="sci", scilimits=(-2, 4), useMathText=True)
        ax.grid(True, alpha=0.3)
    axes[0].set_ylabel("final volume (m3): above / beneath the initial bed")
    axes[0].legend(loc="best")
    fig.suptitle(f"{study.name}: final sedimentation and erosion volumes of {len(done)} members "
                 "(lines: median)")
    _save(fig, path)


def plot_against_survey(measured, members, path: str, title: str) -> None:
    """The survey's points over the initial bed and the bed of each of the
    given members at the survey's time; members: (name, NetCDF file of its
    run, its scores), best first."""
    from .measured import survey_bed

    fig = plt.figure(figsize=FIGSIZE_IN, dpi=DPI, layout="constrained")
    ax = fig.add_subplot()
    initial = None
    colours = plt.cm.viridis(np.linspace(0.0, 0.85, max(len(members), 1)))
    for (name, nc, scores), colour in zip(members, colours):
        x, bed, initial_bed = survey_bed(nc, measured.seconds)
        if initial is None:
            initial = (x, initial_bed)
        ax.plot(x, bed, color=colour, linewidth=1.6,
                label=f"{name}: BSS {scores['bss']:.3f}, RMSE {scores['rmse']:.3f} m")
    if initial is not None:
        ax.plot(*initial, color="black", linestyle="--", linewidth=1.4, label="initial bed ZB")
    ax.plot(measured.survey.x, measured.survey.z, "o", color="#b2182b", markersize=4,
            label="survey")
    if not members:
        ax.text(0.5, 0.5, "no member has a finished run", ha="center", va="center",
                transform=ax.transAxes)
    when = "at the end of the run" if measured.day is None else f"on day {measured.day:g}"
    ax.set_title(f"{title} ({when})")
    ax.set_xlabel("X along the profile (m)")
    ax.set_ylabel("bed level (m, positive upward)")
    ax.grid(True, alpha=0.3)
    ax.legend(loc="best", fontsize="small")
    _save(fig, path)


def _scored(metric: str, rows: list[dict]):
    key = "bss" if metric == "bss" else "rmse_m"
    done = [r for r in rows if r["status"] == "done" and np.isfinite(r[key])]
    return key, done


def plot_trial_scores(name: str, metric: str, rows: list[dict], path: str) -> None:
    """The score of each trial against its number, with the best so far."""
    key, done = _scored(metric, rows)
    fig = plt.figure(figsize=FIGSIZE_IN, dpi=DPI, layout="constrained")
    ax = fig.add_subplot()
    if done:
        n = np.array([r["trial"] for r in done])
        v = np.array([r[key] for r in done], dtype=np.float64)
        best = np.maximum.accumulate(v) if metric == "bss" else np.minimum.accumulate(v)
        ax.plot(n, v, "o", color="#2166ac", label="trial")
        ax.step(n, best, where="post", color="#b2182b", linewidth=1.6, label="best so far")
    failed = [r["trial"] for r in rows if r not in done]
    for t in failed:
        ax.axvline(t, color="#999999", linewidth=0.8, alpha=0.6)
    ax.set_xlabel("trial")
    ax.set_ylabel("BSS against the survey" if metric == "bss" else "RMSE against the survey (m)")
    note = f"; grey: {len(failed)} failed" if failed else ""
    ax.set_title(f"{name}: the score of {len(rows)} trials{note}")
    ax.grid(True, alpha=0.3)
    if done:
        ax.legend(loc="best")
    _save(fig, path)


def plot_trial_settings(name: str, metric: str, settings: list[str], units: dict,
                        rows: list[dict], path: str) -> None:
    """Each fitted setting against the score, and for two or more the first
    two against each other coloured by the score: where the good trials
    lie."""
    key, done = _scored(metric, rows)
    panels = len(settings) + (1 if len(settings) > 1 else 0)
    fig = plt.figure(figsize=(max(FIGSIZE_IN[0], 4.0 * panels), FIGSIZE_IN[1] * 0.75), dpi=DPI,
                     layout="constrained")
    axes = np.atleast_1d(fig.subplots(1, panels))
    v = np.array([r[key] for r in done], dtype=np.float64)

    def label(k):
        unit = units.get(k, "")
        return f"{k} ({unit})" if unit and unit != "-" else k

    for ax, k in zip(axes, settings):
        ax.scatter([r[k] for r in done], v, c=v, cmap="viridis", s=18)
        ax.set_xlabel(label(k))
        ax.set_ylabel("BSS" if metric == "bss" else "RMSE (m)")
        ax.ticklabel_format(axis="x", style="sci", scilimits=(-2, 4), useMathText=True)
        ax.grid(True, alpha=0.3)
    if len(settings) > 1:
        ax = axes[-1]
        points = ax.scatter([r[settings[0]] for r in done], [r[settings[1]] for r in done], c=v,
                            cmap="viridis", s=22)
        ax.set_xlabel(label(settings[0]))
        ax.set_ylabel(label(settings[1]))
        ax.grid(True, alpha=0.3)
        fig.colorbar(points, ax=ax, label="BSS" if metric == "bss" else "RMSE (m)")
    fig.suptitle(f"{name}: the settings of {len(done)} finished trials")
    _save(fig, path)
