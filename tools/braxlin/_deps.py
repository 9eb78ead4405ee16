"""The Python modules the tools need, and the one-line refusal when one is
missing: the module's name and the Debian package that provides it, before
anything is written."""

from __future__ import annotations

import importlib
import sys

# Module -> the Debian package that provides it.
DEBIAN_PACKAGES = {
    "numpy": "python3-numpy",
    "matplotlib": "python3-matplotlib",
    "netCDF4": "python3-netcdf4",
    "xarray": "python3-xarray",
    "distributed": "python3-distributed",
    "dask": "python3-dask",
}

EXIT_MISSING = 2


class MissingDependency(Exception):
    """A module the asked-for feature needs cannot be imported."""

    def __init__(self, module: str, reason: str = ""):
        self.module = module
        package = DEBIAN_PACKAGES.get(module, f"python3-{module.lower()}")
        why = f" ({reason})" if reason else ""
        super().__init__(
            f"needs the Python module {module}{why}; on Debian: apt-get install {package}"
        )


def require(*modules: str) -> None:
    """Imports each module, so that a missing one is found before any work."""
    for name in modules:
        try:
            importlib.import_module(name)
        except ImportError as e:
            # A module that is there but fails to load names its own cause.
            missing = getattr(e, "name", None)
            reason = "" if missing in (None, name) else str(e)
            raise MissingDependency(name, reason) from None


def require_or_exit(prog: str, *modules: str) -> None:
    try:
        require(*modules)
    except MissingDependency as e:
        print(f"{prog}: {e}", file=sys.stderr)
        raise SystemExit(EXIT_MISSING) from None
