"""A run as an xarray.Dataset, in the one NetCDF layout of a run (see
docs/netcdf.md): built from a report, written to NetCDF, or read back from
a NetCDF file (the program's own or one made from a report)."""

from __future__ import annotations

import datetime
import os

import numpy as np

from ._files import REPORT_TOOL, whole_file
from .report_reader import BALANCE_RECORDS, COLUMNS, VALUE_COLUMNS, ProfileReport, read_report

# The model has no calendar; its time is written as seconds since this
# reference date, which stands for the start of the run.
DEFAULT_START_DATE = datetime.datetime(2000, 1, 1)

# The water level, storm set-up and run constants of each block, as
# variables on the time axis: name (also the ProfileReport field), units,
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

# The profile variables: every table column but I and X (which are the
# point number and the coordinate x).
PROFILE_VARIABLES = tuple(c.nc_name for c in VALUE_COLUMNS[1:])

COMMENT = (
    "ZB, HARD and NEWZB are levels, positive upward. Transports are magnitudes "
    "through the whole streamtube (kg/s over its width BS); their direction is that "
    "of UM (positive in flood, towards increasing x). Missing values are fields the "
    "report could not print (asterisks, NaN, Inf)."
)


def parse_start_date(text: str) -> datetime.datetime:
    """YYYY-MM-DD, optionally followed by a time HH:MM[:SS] after 'T' or a blank."""
    try:
        value = datetime.datetime.fromisoformat(text.strip())
    except ValueError:
        raise ValueError(f"'{text}' is not a date YYYY-MM-DD or YYYY-MM-DDTHH:MM:SS") from None
    if value.tzinfo is not None:
        value = value.astimezone(datetime.timezone.utc).replace(tzinfo=None)
    return value


def time_units(start: datetime.datetime) -> str:
    return f"seconds since {start:%Y-%m-%d %H:%M:%S}"


def encoded_dataset(report: ProfileReport, start_date: datetime.datetime = DEFAULT_START_DATE,
                    command: str = "braxlin-report"):
    """The report in the NetCDF layout as stored: time in seconds with its
    units, not yet decoded to dates."""
    import xarray as xr

    start = time_units(start_date)
    coords = {
        "time": ("time", report.times.astype(np.float64),
                 {"units": start, "calendar": "standard", "long_name": "model time", "axis": "T"}),
        "x": ("x", report.x.astype(np.float64),
              {"units": "m", "long_name": COLUMNS[1].long_name, "axis": "X"}),
    }
    data = {
        "I": ("x", np.arange(1, report.nx + 1, dtype=np.int32),
              {"units": "1", "long_name": COLUMNS[0].long_name}),
    }
    for name, units, long_name in BLOCK_VARIABLES:
        if name == "storm_setup" and not report.has_storm_setup:
            continue
        attrs = {"units": units, "long_name": long_name}
        if name in STANDARD_NAMES:
            attrs["standard_name"] = STANDARD_NAMES[name]
        data[name] = ("time", np.asarray(getattr(report, name), dtype=np.float64), attrs)
    for c in VALUE_COLUMNS[1:]:
        attrs = {"units": c.cf_unit, "long_name": c.long_name}
        if c.name in STANDARD_NAMES:
            attrs["standard_name"] = STANDARD_NAMES[c.name]
        data[c.nc_name] = (("time", "x"), report.values[c.name].astype(np.float64), attrs)

    stem = os.path.splitext(os.path.basename(report.path))[0]
    stamp = datetime.datetime.now(datetime.timezone.utc).strftime("%Y-%m-%dT%H:%M:%SZ")
    attrs = {
        "Conventions": "CF-1.8",
        "title": f"braxlin profile report {stem}",
        "source": f"braxlin, version {report.version}",
        "history": f"{stamp} {command} {os.path.basename(report.path)}",
        "comment": COMMENT,
        "time_reference": f"{start_date:%Y-%m-%d %H:%M:%S}",
    }
    if report.balance is not None:
        for key, _ in BALANCE_RECORDS:
            attrs[f"sediment_balance_{key}_m3"] = float(report.balance[key])
    if report.elapsed is not None:
        attrs["elapsed_time"] = report.elapsed
    if report.iret is not None:
        attrs["iret"] = np.int32(report.iret)
    return xr.Dataset(data, coords=coords, attrs=attrs)


def netcdf_encoding(ds) -> dict:
    """How each variable is stored: NaN as the fill value of the doubles,
    the profile variables compressed, no fill value on the coordinates."""
    enc: dict = {}
    for name, v in ds.variables.items():
        if name in ds.dims:
            enc[name] = {"_FillValue": None}
        elif v.dtype.kind == "f":
            enc[name] = {"_FillValue": np.nan}
            if v.ndim >= 2:
                enc[name].update(zlib=True, complevel=4)
    return enc


# The global attribute that names the tool which wrote a NetCDF file.
WRITTEN_BY = "written_by"


def written_by(path: str) -> str | None:
    """The tool named by a NetCDF file's written_by attribute; None for a
    file without it (the program's own output) or one that is no NetCDF."""
    try:
        if not is_netcdf(path):
            return None
        import netCDF4

        with netCDF4.Dataset(path) as nc:
            value = nc.__dict__.get(WRITTEN_BY)
    except (OSError, RuntimeError):
        return None
    return value if isinstance(value, str) else None


def is_report_netcdf(path: str) -> bool:
    return written_by(path) == REPORT_TOOL


def write_netcdf(report: ProfileReport, path: str,
                 start_date: datetime.datetime = DEFAULT_START_DATE) -> None:
    """Writes the report's NetCDF file, marked as braxlin-report's. An
    existing file is replaced only once the new one is complete, and only
    when braxlin-report wrote it (NotOurFile otherwise: the program's own
    NetCDF file of a run is never replaced by one made from its report)."""
    ds = encoded_dataset(report, start_date)
    ds.attrs[WRITTEN_BY] = REPORT_TOOL
    with whole_file(path, tool=REPORT_TOOL, ours=is_report_netcdf) as tmp:
        _to_netcdf(ds, tmp)


def write_dataset(ds, path: str) -> None:
    with whole_file(path) as tmp:
        _to_netcdf(ds, tmp)


def _to_netcdf(ds, path: str) -> None:
    ds.to_netcdf(path, format="NETCDF4", engine="netcdf4", encoding=netcdf_encoding(ds))


def is_netcdf(path: str) -> bool:
    with open(path, "rb") as f:
        head = f.read(8)
    return head.startswith(b"CDF") or head.startswith(b"\x89HDF\r\n\x1a\n")


def open_dataset(path, start_date: datetime.datetime | None = None, decode_times: bool = True):
    """A run as an xarray.Dataset, from a report (<id>.out) or a NetCDF file
    in the layout of docs/netcdf.md (made by braxlin-report or written by
    the program). Both give the same variables, units and attributes; the
    time axis is decoded to dates (start_date for a report, default
    2000-01-01) unless decode_times is False. The data are loaded and the
    file closed."""
    import xarray as xr

    path = os.fspath(path)
    if is_netcdf(path):
        with xr.open_dataset(path, decode_times=decode_times) as ds:
            return ds.load()
    ds = encoded_dataset(read_report(path), start_date or DEFAULT_START_DATE,
                         command="braxlin.open_dataset")
    return xr.decode_cf(ds) if decode_times else ds


def model_seconds(ds) -> np.ndarray:
    """The model time of each reported time, in seconds from the start of
    the run, whether the time axis is decoded or not."""
    t = ds["time"]
    if np.issubdtype(t.dtype, np.datetime64):
        units = t.encoding.get("units") or t.attrs.get("units")
        start = np.datetime64(units.split("since", 1)[1].strip().replace(" ", "T"), "ns")
        return ((t.values - start) / np.timedelta64(1, "s")).astype(np.float64)
    return t.values.astype(np.float64)
