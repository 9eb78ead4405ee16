"""The table exports of a report: a tidy CSV and a CF NetCDF file."""

from __future__ import annotations

import datetime
import os

import numpy as np

from .report_reader import BALANCE_RECORDS, COLUMN_NAMES, COLUMNS, VALUE_COLUMNS, ProfileReport

CSV_HEADER = ("TIME", "WATER_LEVEL") + COLUMN_NAMES

TIME_UNITS = "seconds since start of run"

# The water level, storm set-up and run constants of each block, as NetCDF
# variables on the time axis: name (also the report's attribute), units,
# long name.
BLOCK_VARIABLES = (
    ("water_level", "m", "water level relative to mean sea level"),
    ("storm_setup", "m", "storm set-up"),
    ("dstar", "1", "dimensionless grain size D*"),
    ("ucr", "m s-1", "critical velocity of sand at the inflow point"),
    ("chezy", "m0.5 s-1", "Chezy coefficient at the inflow point"),
)

STANDARD_NAMES = {
    "water_level": "sea_surface_height_above_mean_sea_level",
    "DEPTH": "sea_floor_depth_below_sea_surface",
}


def write_csv(report: ProfileReport, path: str) -> int:
    """One row per reported time and point, in report order, each value with
    the decimals of its report field (so the CSV repeats the printed digits)
    and a missing value left empty. Returns the number of data rows."""
    # NaN is the only value that formats as "nan"; no other text of a row
    # holds those letters.
    row_format = ",".join(f"%.{c.decimals}f" for c in VALUE_COLUMNS) + "\n"
    with open(path, "w", encoding="ascii", newline="") as f:
        f.write(",".join(CSV_HEADER) + "\n")
        for k in range(report.ntimes):
            level = "%.2f" % report.water_level[k]
            prefix = f"{report.times[k]},{'' if level == 'nan' else level},"
            block = np.column_stack([report.values[c.name][k] for c in VALUE_COLUMNS]).tolist()
            f.writelines(
                (prefix + str(i) + "," + row_format % tuple(row)).replace("nan", "")
                for i, row in enumerate(block, start=1)
            )
    return report.ntimes * report.nx


def write_netcdf(report: ProfileReport, path: str) -> None:
    import netCDF4

    ds = netCDF4.Dataset(path, "w", format="NETCDF4")
    try:
        ds.createDimension("time", report.ntimes)
        ds.createDimension("x", report.nx)

        time = ds.createVariable("time", "f8", ("time",))
        time.units = TIME_UNITS
        time.long_name = "model time"
        time.axis = "T"
        time[:] = report.times.astype(np.float64)

        x = ds.createVariable("x", "f8", ("x",))
        x.units = "m"
        x.long_name = COLUMNS[1].long_name
        x.axis = "X"
        x[:] = report.x

        point = ds.createVariable("I", "i4", ("x",))
        point.units = "1"
        point.long_name = COLUMNS[0].long_name
        point[:] = np.arange(1, report.nx + 1, dtype=np.int32)

        for name, units, long_name in BLOCK_VARIABLES:
            data = getattr(report, name)
            if name == "storm_setup" and not report.has_storm_setup:
                continue
            v = ds.createVariable(name, "f8", ("time",), fill_value=np.nan)
            v.units = units
            v.long_name = long_name
            if name in STANDARD_NAMES:
                v.standard_name = STANDARD_NAMES[name]
            v[:] = data

        for c in VALUE_COLUMNS[1:]:  # X is the coordinate x
            v = ds.createVariable(
                c.nc_name, "f8", ("time", "x"), fill_value=np.nan, zlib=True, complevel=4
            )
            v.units = c.cf_unit
            v.long_name = c.long_name
            if c.name in STANDARD_NAMES:
                v.standard_name = STANDARD_NAMES[c.name]
            v[:, :] = report.values[c.name]

        ds.Conventions = "CF-1.8"
        stem = os.path.splitext(os.path.basename(report.path))[0]
        ds.title = f"braxlin profile report {stem}"
        ds.source = f"braxlin, version {report.version}"
        stamp = datetime.datetime.now(datetime.timezone.utc).strftime("%Y-%m-%dT%H:%M:%SZ")
        ds.history = f"{stamp} braxlin-report {os.path.basename(report.path)}"
        ds.comment = (
            "ZB, HARD and NEWZB are levels, positive upward. Transports are magnitudes; "
            "their direction is that of UM (positive in flood, towards increasing x). "
            "Missing values are fields the report could not print (asterisks, NaN, Inf)."
        )
        if report.balance is not None:
            for key, _ in BALANCE_RECORDS:
                ds.setncattr(f"sediment_balance_{key}_m3", report.balance[key])
        if report.elapsed is not None:
            ds.elapsed_time = report.elapsed
        if report.iret is not None:
            ds.iret = np.int32(report.iret)
    finally:
        ds.close()
