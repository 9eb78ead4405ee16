"""Helpers of the study tests: a braxlin that holds chosen members until
the test lets them go (a study stopped at a known point, whatever the
machine's speed), and the TCP addresses a process tree listens on."""

from __future__ import annotations

import os

import programs


def gated(folder, let_through) -> str:
    """A braxlin that runs the named members at once and holds the others
    until the file `gate` in folder exists."""
    gate = folder / "gate"
    script = folder / "gated-braxlin"
    names = "|".join(f"*/{n}/.attempt-*" for n in let_through)
    script.write_text(f"""#!/bin/sh
case "$PWD" in
  {names}) ;;
  *) while [ ! -e '{gate}' ]; do sleep 0.05; done ;;
esac
exec '{programs.braxlin()}' "$@"
""")
    script.chmod(0o755)
    return str(script)


def _descendants(pid: int) -> set[int]:
    children: dict[int, list[int]] = {}
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                with open(f"/proc/{entry}/stat") as f:
                    ppid = int(f.read().rsplit(")", 1)[1].split()[1])
            except (OSError, IndexError, ValueError):
                continue
            children.setdefault(ppid, []).append(int(entry))
    found, todo = set(), [pid]
    while todo:
        p = todo.pop()
        found.add(p)
        todo += children.get(p, [])
    return found


def _hex_address(text: str) -> tuple[str, int]:
    host, port = text.split(":")
    if len(host) == 8:
        ip = ".".join(str(int(host[i:i + 2], 16)) for i in (6, 4, 2, 0))
    else:
        ip = "ipv6:" + host
    return ip, int(port, 16)


def listening_addresses(pid: int) -> set[tuple[str, int]]:
    """The (address, port) of every TCP socket the process and its
    descendants listen on."""
    inodes = set()
    for p in _descendants(pid):
        try:
            fds = os.listdir(f"/proc/{p}/fd")
        except OSError:
            continue
        for fd in fds:
            try:
                link = os.readlink(f"/proc/{p}/fd/{fd}")
            except OSError:
                continue
            if link.startswith("socket:["):
                inodes.add(link[8:-1])
    found = set()
    # Each process's own tables: those of its network namespace.
    for p in _descendants(pid):
        for table in (f"/proc/{p}/net/tcp", f"/proc/{p}/net/tcp6"):
            try:
                with open(table) as f:
                    lines = f.readlines()[1:]
            except OSError:
                continue
            for line in lines:
                cols = line.split()
                if cols[3] == "0A" and cols[9] in inodes:
                    found.add(_hex_address(cols[1]))
    return found
