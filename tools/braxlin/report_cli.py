"""The command line of braxlin-report."""

from __future__ import annotations

import argparse
import os
import sys

from ._cli import HelpFormatter
from ._deps import require_or_exit
from ._files import REPORT_TOOL, NotOurFile, check_replaceable

PROG = "braxlin-report"

# What the tool needs, checked before anything is read or written.
NEEDED = ("numpy", "matplotlib", "netCDF4", "xarray")


def output_names(stem: str) -> dict[str, str]:
    """The result files of a report <stem>.out. The NetCDF file is not
    <stem>.nc, the name a run's own NetCDF file usually has."""
    return {
        "csv": f"{stem}.csv",
        "netcdf": f"{stem}_report.nc",
        "bed": f"{stem}_bed.png",
        "transport": f"{stem}_transport.png",
        "bedchange": f"{stem}_bedchange.png",
        "forcing": f"{stem}_forcing.png",
    }


def _made_by_this_tool(kind: str):
    """The test that a file of one of the kinds of output_names carries the
    tool's mark."""
    if kind == "csv":
        from .tables import is_report_csv
        return is_report_csv
    if kind == "netcdf":
        from .dataset import is_report_netcdf
        return is_report_netcdf
    from .plots import plot_made_by
    return lambda path: plot_made_by(path, REPORT_TOOL)


def _parser() -> argparse.ArgumentParser:
    p = argparse.ArgumentParser(
        prog=PROG,
        formatter_class=HelpFormatter,
        epilog="Existing results are replaced only when braxlin-report wrote them; any other "
        "file of one of their names is refused and nothing is written. Exit status: 0 the "
        "results are written, 1 they could not be written, 2 the report or a result's name "
        "could not be used, or a Python module is missing.",
        description="Reads a braxlin report file (<id>.out) and writes its profile tables as a "
        "tidy CSV, a CF NetCDF file and PNG plots of the bed, the transports, the bed change "
        "and the forcing.",
    )
    p.add_argument("report", help="the report file written by braxlin, e.g. dune1.out")
    p.add_argument(
        "--outdir",
        metavar="DIR",
        help="folder for the results (created when missing); default: the report's folder",
    )
    p.add_argument(
        "--start-date",
        metavar="DATE",
        help="date and time of the start of the run, YYYY-MM-DD[THH:MM:SS], the reference of "
        "the NetCDF time axis (default 2000-01-01 00:00:00)",
    )
    p.add_argument(
        "--per-metre",
        action="store_true",
        help="plot the transports per metre of streamtube width (kg/m/s) instead of through "
        "the whole streamtube (kg/s)",
    )
    p.add_argument(
        "--deck",
        metavar="FILE",
        help="the input deck of the run, for the wave height of the forcing plot "
        "(default: <id>.inp beside the report)",
    )
    return p


def main(argv: list[str] | None = None) -> int:
    args = _parser().parse_args(argv)
    require_or_exit(PROG, *NEEDED)

    from .dataset import DEFAULT_START_DATE, parse_start_date, write_netcdf
    from .report_reader import ReportError, read_report

    start = DEFAULT_START_DATE
    if args.start_date:
        try:
            start = parse_start_date(args.start_date)
        except ValueError as e:
            print(f"{PROG}: --start-date: {e}", file=sys.stderr)
            return 2
    try:
        report = read_report(args.report)
    except ReportError as e:
        print(f"{PROG}: {e}", file=sys.stderr)
        return 2
    if report.balance is None:
        print(f"{PROG}: warning: {args.report} has no sediment balance (the run did not finish?)",
              file=sys.stderr)

    outdir = args.outdir if args.outdir else (os.path.dirname(args.report) or ".")
    stem = os.path.splitext(os.path.basename(args.report))[0]
    names = {k: os.path.join(outdir, v) for k, v in output_names(stem).items()}
    deck = args.deck or os.path.join(os.path.dirname(args.report) or ".", f"{stem}.inp")
    from . import forcing, plots, tables

    # Every result is checked before the first is written: when a file of
    # one of the names is not this tool's (the run's own NetCDF file, a
    # user's plot), it stays, and so does everything else.
    try:
        for key, path in names.items():
            check_replaceable(path, REPORT_TOOL, _made_by_this_tool(key))
    except NotOurFile as e:
        print(f"{PROG}: {e}; nothing was written (move it away or choose another --outdir)",
              file=sys.stderr)
        return 2
    try:
        os.makedirs(outdir, exist_ok=True)
        rows = tables.write_csv(report, names["csv"])
        write_netcdf(report, names["netcdf"], start)
        plots.plot_bed(report, names["bed"])
        plots.plot_transport(report, names["transport"], per_metre=args.per_metre)
        plots.plot_bed_change(report, names["bedchange"])
        hs = forcing.wave_height(deck, float(report.times.max())) if os.path.isfile(deck) else None
        plots.plot_forcing(report, names["forcing"], hs)
    except NotOurFile as e:  # made in the meantime
        print(f"{PROG}: {e}", file=sys.stderr)
        return 2
    except OSError as e:
        name = os.fsdecode(e.filename) if e.filename else ""
        where = f": {name}" if name else ""
        print(f"{PROG}: cannot write the results{where} ({e.strerror})", file=sys.stderr)
        return 1

    print(f"{args.report}: {report.ntimes} reported times, {report.nx} points")
    print(f"  {names['csv']} ({rows} rows)")
    for key in ("netcdf", "bed", "transport", "bedchange", "forcing"):
        print(f"  {names[key]}")
    return 0
