"""The Python modules the tools need, and the one-line refusal when one is
missing, before anything is written: the module, the interpreter that could
not import it (a python3 first on PATH, such as a pyenv or conda one, often
lacks the system's packages) and how to run the tool with one that has
them."""

from __future__ import annotations

import importlib
import os
import shlex
import subprocess
import sys

# Module -> the Debian package that provides it.
DEBIAN_PACKAGES = {
    "numpy": "python3-numpy",
    "matplotlib": "python3-matplotlib",
    "netCDF4": "python3-netcdf4",
    "xarray": "python3-xarray",
    "distributed": "python3-distributed",
    "dask": "python3-dask",
    "optuna": "python3-optuna",
    "bokeh": "python3-bokeh",
}

# The interpreter Debian's packages install their modules for.
SYSTEM_PYTHON = "/usr/bin/python3"

EXIT_MISSING = 2


def debian_package(module: str) -> str:
    return DEBIAN_PACKAGES.get(module, f"python3-{module.lower()}")


def _is_system_python(executable: str) -> bool:
    """Whether the interpreter is Debian's own (not a virtual environment
    made from it, whose modules are its own)."""
    return (os.path.realpath(executable) == os.path.realpath(SYSTEM_PYTHON)
            and sys.prefix == sys.base_prefix)


def _system_python_has(modules) -> bool:
    if not os.access(SYSTEM_PYTHON, os.X_OK):
        return False
    try:
        probe = subprocess.run([SYSTEM_PYTHON, "-c", "import " + ", ".join(modules)],
                               stdin=subprocess.DEVNULL, capture_output=True, timeout=120)
    except (OSError, subprocess.SubprocessError):
        return False
    return probe.returncode == 0


def _listed(names) -> str:
    names = list(names)
    return names[0] if len(names) == 1 else ", ".join(names[:-1]) + " and " + names[-1]


class MissingDependency(Exception):
    """A module the asked-for feature needs cannot be imported by the
    interpreter that runs. `needed` lists every module of the feature and
    `command` the command line that started the tool, for the advice of how
    to run it with another interpreter."""

    def __init__(self, module: str, reason: str = "", needed=(), command=None):
        self.module = module
        self.executable = sys.executable or "python3"
        needed = tuple(needed) or (module,)
        why = f" ({reason})" if reason else ""
        head = f"needs the Python module {module}{why}, which {self.executable} cannot import"
        package = debian_package(module)
        if _is_system_python(self.executable):
            advice = f"on Debian: apt-get install {package}"
        else:
            command = list(command) if command else ["TOOL"]
            if _system_python_has(needed):
                advice = (f"Debian's {SYSTEM_PYTHON} has what the tool needs: run "
                          + shlex.join([SYSTEM_PYTHON] + command))
            else:
                advice = (f"install it for that interpreter, or run the tool with a python3 that "
                          f"has {_listed(needed)}: " + shlex.join(["PYTHON"] + command)
                          + f" (on Debian: apt-get install {package} for {SYSTEM_PYTHON})")
        super().__init__(f"{head}; {advice}")


def _tool_command() -> list[str]:
    """The command line that started the tool, its script as a full path."""
    script = sys.argv[0] if sys.argv and sys.argv[0] else ""
    if script and os.path.isfile(script):
        script = os.path.abspath(script)
    return [script or "TOOL"] + sys.argv[1:]


def require(*modules: str, command=None) -> None:
    """Imports each module, so that a missing one is found before any work."""
    for name in modules:
        try:
            importlib.import_module(name)
        except ImportError as e:
            # A module that is there but fails to load names its own cause.
            missing = getattr(e, "name", None)
            reason = "" if missing in (None, name) else str(e)
            raise MissingDependency(name, reason, needed=modules, command=command) from None


def require_or_exit(prog: str, *modules: str) -> None:
    try:
        require(*modules, command=_tool_command())
    except MissingDependency as e:
        print(f"{prog}: {e}", file=sys.stderr)
        raise SystemExit(EXIT_MISSING) from None
