"""Files written whole: under a temporary name beside the target, renamed
over it only once complete, so that a result is the new one or the old
one, never half of one."""

from __future__ import annotations

import os
from contextlib import contextmanager


@contextmanager
def whole_file(path: str, suffix: str = ""):
    """Yields the temporary name to write; on leaving the block it replaces
    path. When the block fails, the temporary file is removed and path is
    left as it was. suffix keeps a file type that a writer takes from the
    name (".png")."""
    tmp = f"{path}.part{os.getpid()}{suffix}"
    try:
        yield tmp
        os.replace(tmp, path)
    finally:
        if os.path.exists(tmp):
            os.remove(tmp)
