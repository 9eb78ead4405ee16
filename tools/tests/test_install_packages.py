"""tools/install-packages, the one list of Debian packages: CI and the
README's two commands install through it, and it installs only what is
missing (through sudo when not root), updating the package lists only
then. apt-get, dpkg-query, sudo and id are stand-ins that log their calls."""

from __future__ import annotations

import os
import re
import shutil
import subprocess

import pytest

import programs

REPO = programs.REPO
SCRIPT = os.path.join(REPO, "tools", "install-packages")


def listed(*groups):
    run = subprocess.run([SCRIPT, "--list", *groups], capture_output=True, text=True)
    assert run.returncode == 0 and run.stderr == "", run.stderr
    return run.stdout.split()


def test_ci_and_the_readme_install_from_the_one_list():
    with open(os.path.join(REPO, ".ci", "run")) as f:
        ci = f.read()
    assert "apt-get" not in ci and "PACKAGES" not in ci
    assert re.search(r"^tools/install-packages ci$", ci, re.M)
    with open(os.path.join(REPO, "README.md")) as f:
        readme = f.read()
    commands = [ln.strip() for ln in readme.splitlines() if ln.startswith("    tools/install-")]
    assert len(commands) == 2
    assert commands[0].startswith("tools/install-packages build && cmake -S . -B build")
    assert commands[1].startswith("tools/install-packages test && cmake -S . -B build")
    # CI's test stage is the README's test command as a user types it.
    assert commands[1] + " || exit 1" in ci.splitlines()


def test_groups_build_on_one_another():
    build, test, ci = listed("build"), listed("test"), listed("ci")
    assert listed() == test and listed("build", "ci") == ci
    assert build == test[:len(build)] and test == ci[:len(test)]
    assert len(set(ci)) == len(ci)
    # What the configure step cannot do without, and the Python tools' needs.
    assert {"cmake", "g++", "libgtest-dev", "libcli11-dev"} <= set(build)
    assert {"python3-numpy", "python3-netcdf4", "python3-xarray", "python3-distributed",
            "python3-pytest", "python3-optuna"} <= set(test)
    assert {"python3-flake8", "clang-tidy"} <= set(ci) - set(test)


FAKES = {
    # Installed when named in FAKE_INSTALLED.
    "dpkg-query": 'for p; do :; done\n'
                  'case " $FAKE_INSTALLED " in *" $p "*) printf "install ok installed";;\n'
                  '*) echo "dpkg-query: no packages found matching $p" >&2; exit 1;; esac\n',
    "apt-get": 'echo "apt-get $* DEBIAN_FRONTEND=$DEBIAN_FRONTEND" >> "$FAKE_LOG"\n',
    "sudo": 'echo "sudo" >> "$FAKE_LOG"\nexec "$@"\n',
    "id": 'echo "$FAKE_UID"\n',
}


def run_with_fakes(tmp_path, installed, uid=0, without=(), groups=("build",)):
    fakes = tmp_path / "bin"
    fakes.mkdir()
    for name, body in FAKES.items():
        if name in without:
            continue
        (fakes / name).write_text("#!/bin/sh\n" + body)
        (fakes / name).chmod(0o755)
    for tool in ("awk", "sed", "env"):  # the only system programs it may find
        (fakes / tool).symlink_to(shutil.which(tool))
    log = tmp_path / "log"
    log.touch()
    env = {"PATH": str(fakes), "FAKE_INSTALLED": " ".join(installed), "FAKE_LOG": str(log),
           "FAKE_UID": str(uid)}
    run = subprocess.run(["/bin/sh", SCRIPT, *groups], capture_output=True, text=True, env=env)
    return run, log.read_text().splitlines()


BUILD = listed("build")
FLAGS = "-y --no-install-recommends"
# Each case: what is installed, the user id, the stand-ins left out, the exit
# status, the calls logged, a piece of standard error.
CASES = [
    ("all there", BUILD, 0, (), 0, [], ""),
    ("two missing, as root", BUILD[2:], 0, (), 0,
     ["apt-get update DEBIAN_FRONTEND=noninteractive",
      f"apt-get install {FLAGS} {BUILD[0]} {BUILD[1]} DEBIAN_FRONTEND=noninteractive"], ""),
    ("one missing, as a user", BUILD[1:], 1000, (), 0,
     ["sudo", "apt-get update DEBIAN_FRONTEND=noninteractive",
      "sudo", f"apt-get install {FLAGS} {BUILD[0]} DEBIAN_FRONTEND=noninteractive"], ""),
    ("all there, as a user without sudo", BUILD, 1000, ("sudo",), 0, [], ""),
    ("missing, as a user without sudo", BUILD[1:], 1000, ("sudo",), 1, [],
     f"needs root to install: {BUILD[0]} (no sudo found"),
    ("no apt-get", [], 0, ("apt-get", "dpkg-query"), 0, [], "no apt-get on this system"),
]


@pytest.mark.parametrize("installed, uid, without, status, calls, err", [c[1:] for c in CASES],
                         ids=[c[0] for c in CASES])
def test_installs_only_what_is_missing(tmp_path, installed, uid, without, status, calls, err):
    run, log = run_with_fakes(tmp_path, installed, uid, without)
    assert run.returncode == status, run.stderr
    assert log == calls
    assert err in run.stderr and run.stderr.count("\n") == (1 if err else 0), run.stderr
