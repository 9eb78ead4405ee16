"""Files written whole, and only over files of their own kind.

A result is written under a temporary name beside the target and renamed
over it only once complete, so that it is the new one or the old one, never
half of one. A tool replaces only a file it wrote itself: each kind of
result carries a mark of its tool (an attribute of a NetCDF file, a text
chunk of a PNG, the header of a CSV), and an existing file without it, such
as the program's own NetCDF file of the same name, is refused."""

from __future__ import annotations

import os
from contextlib import contextmanager
from typing import Callable

# The mark of the results of braxlin-report.
REPORT_TOOL = "braxlin-report"


class NotOurFile(Exception):
    """A file stands where a tool would write, and the tool did not write it."""

    def __init__(self, path: str, tool: str):
        self.path = path
        self.tool = tool
        super().__init__(f"{path} exists and was not written by {tool}")


def check_replaceable(path: str, tool: str, ours: Callable[[str], bool]) -> None:
    """Raises NotOurFile when something stands at path that ours() does not
    recognise as the tool's own (a folder or a link included)."""
    if os.path.lexists(path) and (os.path.islink(path) or not os.path.isfile(path)
                                  or not ours(path)):
        raise NotOurFile(path, tool)


@contextmanager
def whole_file(path: str, suffix: str = "", tool: str | None = None,
               ours: Callable[[str], bool] | None = None):
    """Yields the temporary name to write; on leaving the block it replaces
    path. When the block fails, the temporary file is removed and path is
    left as it was. suffix keeps a file type that a writer takes from the
    name (".png"). With tool and ours, an existing path is replaced only
    when ours(path) recognises it as that tool's (NotOurFile otherwise,
    before anything is written)."""
    if tool is not None and ours is not None:
        check_replaceable(path, tool, ours)
    tmp = f"{path}.part{os.getpid()}{suffix}"
    try:
        yield tmp
        os.replace(tmp, path)
    finally:
        if os.path.exists(tmp):
            os.remove(tmp)
