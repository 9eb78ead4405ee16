"""The programs of the build the tests run: from the environment ctest sets
(BRAXLIN, BRAXLIN_CHECK, BRAXLIN_BUILD_DIR), else from build/ of the source
tree. A test that needs a program it cannot find is skipped."""

from __future__ import annotations

import os

import pytest

TOOLS = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
REPO = os.path.dirname(TOOLS)


def build_dir() -> str:
    found = os.environ.get("BRAXLIN_BUILD_DIR") or os.path.join(REPO, "build")
    if not os.path.isfile(os.path.join(found, "CMakeCache.txt")):
        pytest.skip("no build folder (set BRAXLIN_BUILD_DIR)")
    return found


def program(name: str) -> str:
    env = os.environ.get(name.upper().replace("-", "_"))
    path = env or os.path.join(REPO, "build", name)
    if not (os.path.isfile(path) and os.access(path, os.X_OK)):
        pytest.skip(f"{name} not built (set {name.upper().replace('-', '_')})")
    return os.path.abspath(path)


def braxlin() -> str:
    return program("braxlin")


def braxlin_check() -> str:
    return program("braxlin-check")
