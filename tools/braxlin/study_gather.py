"""The study file, written member by member: each member's run (the
program's own NetCDF file, at full precision; the report where a member
has no such file) is read, placed on the study's union of times and
points, and written into its slice of the member dimension before the next
member is read. The driver so holds about one member at a time, whatever
the number of members; the summary and the plots take what they need
(volumes, the final bed) on the way."""

from __future__ import annotations

import datetime
import math
import os
from dataclasses import dataclass, field

import numpy as np

from ._files import whole_file
from .study_file import Member, Study

BALANCE_KEYS = ("sedimentation", "erosion", "remains_inside", "out_in_boundaries")
BALANCE_LABELS = {"sedimentation": "above initial bed (sedimentation)",
                  "erosion": "beneath initial bed (erosion)",
                  "remains_inside": "total remains inside",
                  "out_in_boundaries": "out-in boundaries"}
# Chunks of a profile variable hold one member, and at most about this many
# values (a long record of a large grid is split along time).
CHUNK_VALUES = 1 << 20
SKIPPED_ATTRS = ("_FillValue", "missing_value")


class MemberRun:
    """One member's run as read for the study file: from the program's
    NetCDF file, or from its report."""

    def __init__(self, path: str, native: bool):
        self.path, self.native = path, native
        self.balance: dict[str, float] = {}
        self.version = None
        if native:
            import netCDF4

            self._nc = netCDF4.Dataset(path)
            self._nc.set_auto_mask(False)
            self.times = self._nc["time"][:].astype(np.float64)
            self.x = self._nc["x"][:].astype(np.float64)
            attrs = self._nc.__dict__
            for k in BALANCE_KEYS:
                v = attrs.get(f"sediment_balance_{k}_m3")
                if v is not None:
                    self.balance[k] = float(v)
            source = str(attrs.get("source", ""))
            self.version = source.split("version", 1)[1].strip() if "version" in source else None
        else:
            from .dataset import encoded_dataset
            from .report_reader import read_report

            report = read_report(path)
            self._ds = encoded_dataset(report, command="braxlin-study")
            self.times = self._ds["time"].values.astype(np.float64)
            self.x = self._ds["x"].values.astype(np.float64)
            if report.balance:
                self.balance = {k: float(report.balance[k]) for k in BALANCE_KEYS}
            self.version = report.version

    def variables(self) -> dict[str, tuple]:
        """Name -> (dims, dtype, attrs) of the data variables."""
        out = {}
        source = self._nc.variables if self.native else self._ds.data_vars
        for name, v in source.items():
            if name in ("time", "x"):
                continue
            dims = tuple(v.dimensions) if self.native else tuple(v.dims)
            attrs = ({k: v.getncattr(k) for k in v.ncattrs()} if self.native else dict(v.attrs))
            out[name] = (dims, np.dtype(v.dtype), attrs)
        return out

    def read(self, name: str) -> np.ndarray:
        return self._nc[name][:] if self.native else self._ds[name].values

    def close(self) -> None:
        if self.native:
            self._nc.close()


def open_member(study: Study, member: Member, record: dict) -> MemberRun | None:
    """The member's run, from its NetCDF file or else its report; None for
    a member without a readable one."""
    from .report_reader import ReportError

    if record.get("status") not in ("done", "failed"):
        return None
    folder = os.path.join(study.output, member.name)
    for name, native in ((record.get("netcdf"), True), (record.get("report"), False)):
        if not name or not os.path.isfile(os.path.join(folder, name)):
            continue
        try:
            run = MemberRun(os.path.join(folder, name), native)
        except (OSError, ReportError, KeyError, ValueError):
            continue
        if run.times.size:
            return run
        run.close()
    return None


@dataclass
class Gathered:
    """What the summary and the plots need, gathered on the way."""

    x: np.ndarray
    beds: np.ndarray  # (member, x) the bed NEWZB at the last record, NaN without a run
    initial: np.ndarray  # (member, x) ZB
    hard: np.ndarray  # (member, x) HARD
    balance: dict = field(default_factory=dict)  # key -> (member,) m3
    max_change: np.ndarray = None  # (member,) m


def _union(arrays) -> np.ndarray:
    arrays = list(arrays)
    if not arrays:
        return np.zeros(0)
    first = arrays[0]
    if all(a.shape == first.shape and np.array_equal(a, first) for a in arrays):
        return first
    return np.unique(np.concatenate(arrays))


def _last_valid(field_: np.ndarray) -> np.ndarray | None:
    rows = np.flatnonzero(np.isfinite(field_).any(axis=1))
    return field_[rows[-1]] if rows.size else None


def _empty_gathered(n: int, nx: int, x_axis) -> Gathered:
    return Gathered(x=x_axis, beds=np.full((n, nx), np.nan), initial=np.full((n, nx), np.nan),
                    hard=np.full((n, nx), np.nan),
                    balance={k: np.full(n, np.nan) for k in BALANCE_KEYS},
                    max_change=np.full(n, np.nan))


def _create(nc, study: Study, time_axis, x_axis, layout: dict, same_grid: bool,
            start: datetime.datetime) -> dict:
    """The dimensions, coordinates and profile variables of a new study
    file; returns name -> (variable, dims, fill value)."""
    import netCDF4

    from .dataset import time_units

    n, nt, nx = len(study.members), time_axis.size, x_axis.size
    nc.createDimension("member", n)
    nc.createDimension("time", nt)
    nc.createDimension("x", nx)
    v = nc.createVariable("member", str, ("member",))
    v.long_name = "member of the study (its folder)"
    v[:] = np.array([m.name for m in study.members], dtype=object)
    t = nc.createVariable("time", "f8", ("time",))
    t.setncatts({"units": time_units(start), "calendar": "standard",
                 "long_name": "model time", "axis": "T"})
    t[:] = time_axis
    xv = nc.createVariable("x", "f8", ("x",))
    xv.setncatts({"units": "m", "axis": "X",
                  "long_name": "distance along the profile from point 1"})
    xv[:] = x_axis
    out = {}
    for name, (dims, dtype, attrs) in layout.items():
        if name == "I":
            continue
        if dtype.kind == "f":
            fill = np.array(np.nan, dtype=dtype)
        elif dtype.kind in "iu":
            dtype, fill = np.dtype(np.int32), np.int32(netCDF4.default_fillvals["i4"])
        else:
            continue
        shape = [1] + [nt if d == "time" else nx for d in dims]
        if len(dims) == 2:
            shape[1] = max(1, min(nt, CHUNK_VALUES // max(nx, 1)))
        chunks = [max(s, 1) for s in shape]
        # A member's chunk is written once and never read back: a cache of
        # two chunks, not the library's default of many megabytes per
        # variable, keeps the driver's memory small.
        cache = 2 * int(np.prod(chunks)) * dtype.itemsize
        var = nc.createVariable(name, dtype, ("member",) + dims, fill_value=fill, zlib=True,
                                complevel=1, shuffle=True, chunksizes=chunks, chunk_cache=cache)
        var.setncatts({k: a for k, a in attrs.items() if k not in SKIPPED_ATTRS})
        out[name] = (var, dims, fill)
    if same_grid and nx:
        iv = nc.createVariable("I", "i4", ("x",))
        iv.setncatts({"units": "1", "long_name": "grid point number"})
        iv[:] = np.arange(1, nx + 1, dtype=np.int32)
    return out


def _close(nc, study: Study, records: dict, gathered: Gathered, extra: dict, version,
           start: datetime.datetime) -> None:
    from .dataset import COMMENT

    try:
        _member_variables(nc, study, records, gathered, extra)
        stamp = datetime.datetime.now(datetime.timezone.utc).strftime("%Y-%m-%dT%H:%M:%SZ")
        nc.setncatts({
            "Conventions": "CF-1.8",
            "title": f"braxlin study {study.name}",
            "source": f"braxlin, version {version}" if version else "braxlin",
            "history": f"{stamp} braxlin-study {os.path.basename(study.path)}",
            "comment": COMMENT,
            "time_reference": f"{start:%Y-%m-%d %H:%M:%S}",
        })
    finally:
        nc.close()


class StudyFile:
    """The study file written while the members run: it is made on the
    times, points and variables of the first member's run to finish, and
    each member's run goes into its slice as it finishes. A member whose
    run has other times, points or variables (its own deck) leaves the
    rest to write_study_file, which puts every member on the union."""

    def __init__(self, study: Study, path: str, start: datetime.datetime):
        self.study, self.path, self.start = study, path, start
        self.tmp = f"{path}.part{os.getpid()}"
        self.nc = self.out = self.times = self.x = self.gathered = None
        self.written: set[int] = set()
        self.index = {m.name: i for i, m in enumerate(study.members)}
        self.mismatch = False
        self.version = None

    def add(self, member: Member, record: dict) -> None:
        """Writes a finished member's run (of a member just run, or found
        finished)."""
        import netCDF4

        if self.mismatch:
            return
        run = open_member(self.study, member, record)
        if run is None:
            return
        try:
            layout = run.variables()
            if self.nc is None:
                os.makedirs(os.path.dirname(os.path.abspath(self.path)), exist_ok=True)
                self.nc = netCDF4.Dataset(self.tmp, "w", format="NETCDF4")
                self.times, self.x = run.times, run.x
                self.out = _create(self.nc, self.study, run.times, run.x, layout, True,
                                   self.start)
                self.gathered = _empty_gathered(len(self.study.members), run.x.size, run.x)
            elif not (np.array_equal(run.times, self.times) and np.array_equal(run.x, self.x)
                      and all(k in self.out or k == "I" or v[1].kind not in "fiu"
                              for k, v in layout.items())):
                self.mismatch = True
                return
            i = self.index[member.name]
            _write_member(run, i, self.out, self.times, self.x, self.gathered,
                          record.get("status") == "done")
            self.written.add(i)
            self.version = self.version or run.version
        finally:
            run.close()

    def finish(self, records: dict, extra: dict) -> Gathered:
        """Completes the file (or writes it anew on the union of the
        members' grids); returns what the summary and plots need."""
        missing = [i for i, m in enumerate(self.study.members)
                   if i not in self.written and open_member(self.study, m, records.get(m.name, {}))
                   is not None]
        if self.nc is None or self.mismatch or missing:
            self.abort()
            return write_study_file(self.study, records, self.path, self.start, extra)
        nc, self.nc = self.nc, None
        try:
            _close(nc, self.study, records, self.gathered, extra, self.version, self.start)
            os.replace(self.tmp, self.path)
        finally:
            if os.path.exists(self.tmp):
                os.remove(self.tmp)
        return self.gathered

    def abort(self) -> None:
        if self.nc is not None:
            self.nc.close()
            self.nc = None
        if os.path.exists(self.tmp):
            os.remove(self.tmp)


def write_study_file(study: Study, records: dict[str, dict], path: str,
                     start: datetime.datetime, extra: dict | None = None) -> Gathered:
    """Writes the study file on the union of the members' times and points,
    in two passes (the coordinates, then member by member); returns what
    the summary and plots need. extra: further variables on member, name
    -> (values, attrs)."""
    import netCDF4

    members = study.members
    # First pass: the coordinates and variables of every member's run.
    layout: dict[str, tuple] = {}
    times, xs, has_run = [], [], []
    version = None
    for m in members:
        run = open_member(study, m, records.get(m.name, {}))
        has_run.append(run is not None)
        if run is None:
            continue
        times.append(run.times)
        xs.append(run.x)
        for name, (dims, dtype, attrs) in run.variables().items():
            if name not in layout or (dtype.kind == "f"
                                      and dtype.itemsize > layout[name][1].itemsize):
                layout[name] = (dims, dtype, attrs)
        version = version or run.version
        run.close()
    time_axis, x_axis = _union(times), _union(xs)
    same_grid = all(a.shape == x_axis.shape and np.array_equal(a, x_axis) for a in xs)
    gathered = _empty_gathered(len(members), x_axis.size, x_axis)
    with whole_file(path) as tmp:
        nc = netCDF4.Dataset(tmp, "w", format="NETCDF4")
        try:
            out = _create(nc, study, time_axis, x_axis, layout, same_grid, start)
            # Second pass: member by member.
            for i, m in enumerate(members):
                run = open_member(study, m, records.get(m.name, {})) if has_run[i] else None
                if run is None:
                    continue
                try:
                    _write_member(run, i, out, time_axis, x_axis, gathered,
                                  records.get(m.name, {}).get("status") == "done")
                finally:
                    run.close()
        except BaseException:
            nc.close()
            raise
        _close(nc, study, records, gathered, extra or {}, version, start)
    return gathered


def _write_member(run: MemberRun, i: int, out: dict, time_axis, x_axis, gathered: Gathered,
                  done: bool) -> None:
    ti = None if np.array_equal(run.times, time_axis) else np.searchsorted(time_axis, run.times)
    xi = None if np.array_equal(run.x, x_axis) else np.searchsorted(x_axis, run.x)
    present = run.variables()
    for name, (var, dims, fill) in out.items():
        if name not in present:
            continue
        values = np.asarray(run.read(name)).astype(var.dtype, copy=False)
        if ti is not None or xi is not None:
            # On the union of the times and points, missing where the member
            # has none.
            at = {"time": np.arange(time_axis.size) if ti is None else ti,
                  "x": np.arange(x_axis.size) if xi is None else xi}
            full = np.full(tuple(time_axis.size if d == "time" else x_axis.size for d in dims),
                           fill, dtype=var.dtype)
            full[np.ix_(*[at[d] for d in dims])] = values
            values = full
        var[i, ...] = values
        if name in ("NEWZB", "ZB", "HARD") and dims == ("time", "x"):
            last = _last_valid(values.astype(np.float64))
            if last is None:
                continue
            if name == "NEWZB" and done:
                gathered.beds[i] = last
            elif name == "ZB":
                gathered.initial[i] = values[0]
            elif name == "HARD":
                gathered.hard[i] = values[0]
    for k, v in run.balance.items():
        gathered.balance[k][i] = v
    if done and np.isfinite(gathered.beds[i]).any():
        with np.errstate(invalid="ignore"):
            d = np.abs(gathered.beds[i] - gathered.initial[i])
        gathered.max_change[i] = float(np.nanmax(d)) if np.isfinite(d).any() else math.nan


def setting_value(value):
    """A varied setting as a coordinate value: a number, or the list as text."""
    if isinstance(value, (list, tuple)):
        return " ".join(str(v) for v in value)
    return value


def _member_variables(nc, study: Study, records: dict, gathered: Gathered, extra: dict) -> None:
    members = study.members
    coordinates = []
    for k in study.varied:
        values = [setting_value(m.values.get(k)) for m in members]
        if all(isinstance(v, (int, np.integer)) and not isinstance(v, bool) for v in values):
            var = nc.createVariable(k, "i8", ("member",))
            var[:] = np.array(values, dtype=np.int64)
        elif all(isinstance(v, (int, float)) and not isinstance(v, bool) for v in values):
            var = nc.createVariable(k, "f8", ("member",))
            var[:] = np.array(values, dtype=np.float64)
        else:
            var = nc.createVariable(k, str, ("member",))
            var[:] = np.array([str(v) for v in values], dtype=object)
        var.long_name = f"keyword {k}"
        if study.units.get(k) not in (None, "", "-"):
            var.units = study.units[k]
        coordinates.append(k)

    def get(m, key, default):
        return records.get(m.name, {}).get(key, default)

    for name, values, attrs in (
            ("status", [get(m, "status", "error") for m in members],
             {"long_name": "done, failed (the model stopped) or error"}),
            ("message", [get(m, "message", "") or "" for m in members],
             {"long_name": "stop message of a failed member"})):
        var = nc.createVariable(name, str, ("member",))
        var[:] = np.array(values, dtype=object)
        var.setncatts(attrs)
    doubles = {"run_time": ([get(m, "run_time", np.nan) for m in members],
                            {"units": "s", "long_name": "wall-clock time of the member's run"})}
    for k in BALANCE_KEYS:
        doubles[f"sediment_balance_{k}"] = (gathered.balance[k],
                                            {"units": "m3", "long_name": BALANCE_LABELS[k]})
    doubles.update(extra)
    for name, (values, attrs) in doubles.items():
        var = nc.createVariable(name, "f8", ("member",), fill_value=np.nan)
        var[:] = np.array(values, dtype=np.float64)
        var.setncatts(attrs)
    if coordinates:
        # Every variable on member carries the settings as its coordinates.
        for name, var in nc.variables.items():
            if var.dimensions and var.dimensions[0] == "member" and name not in coordinates \
                    and name != "member":
                var.coordinates = " ".join(coordinates)
