"""The command line of braxlin-report."""

from __future__ import annotations

import argparse
import os
import sys

from .report_reader import ReportError, read_report

PROG = "braxlin-report"


def output_names(stem: str) -> dict[str, str]:
    return {
        "csv": f"{stem}.csv",
        "netcdf": f"{stem}.nc",
        "bed": f"{stem}_bed.png",
        "transport": f"{stem}_transport.png",
        "bedchange": f"{stem}_bedchange.png",
    }


def _parser() -> argparse.ArgumentParser:
    p = argparse.ArgumentParser(
        prog=PROG,
        description="Reads a braxlin report file (<id>.out) and writes its profile tables as a "
        "tidy CSV, a CF NetCDF file and PNG plots of the bed, the transports and the bed change.",
    )
    p.add_argument("report", help="the report file written by braxlin, e.g. dune1.out")
    p.add_argument(
        "--outdir",
        metavar="DIR",
        help="folder for the results (created when missing); default: the report's folder",
    )
    return p


def main(argv: list[str] | None = None) -> int:
    args = _parser().parse_args(argv)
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
    try:
        os.makedirs(outdir, exist_ok=True)
        # Imported here so that a bad report is refused without loading them.
        from . import plots, tables

        rows = tables.write_csv(report, names["csv"])
        tables.write_netcdf(report, names["netcdf"])
        plots.plot_bed(report, names["bed"])
        plots.plot_transport(report, names["transport"])
        plots.plot_bed_change(report, names["bedchange"])
    except OSError as e:
        name = os.fsdecode(e.filename) if e.filename else ""
        where = f": {name}" if name else ""
        print(f"{PROG}: cannot write the results{where} ({e.strerror})", file=sys.stderr)
        return 1

    print(f"{args.report}: {report.ntimes} reported times, {report.nx} points")
    print(f"  {names['csv']} ({rows} rows)")
    for key in ("netcdf", "bed", "transport", "bedchange"):
        print(f"  {names[key]}")
    return 0
