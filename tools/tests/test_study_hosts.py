"""A study across hosts: the scheduler, two workers and braxlin-study each
in a network namespace of its own, joined by a bridge in a namespace of the
test's, so that they reach one another only through the addresses the test
gives them (they share the file system, as machines of a cluster would).
Skipped where network namespaces cannot be made."""

from __future__ import annotations

import json
import os
import shutil
import subprocess

import pytest

import programs
from held_runs import listening_addresses

SCRIPT = os.path.join(programs.TOOLS, "braxlin-study")
DUNE1 = os.path.join(programs.REPO, "examples", "dune1", "dune1.inp")
STUDY = 'deck = "dune1.inp"\ndays = 1\n[grid]\nd50 = [0.0002, 0.0003]\nhstorm = [0.0, 1.0]\n'
# Every process the test starts ends within these (seconds).
START_TIMEOUT, STUDY_TIMEOUT, STOP_TIMEOUT = 60, 180, 30


def ip(*args, check=True):
    return subprocess.run(["ip", *args], capture_output=True, text=True, timeout=30, check=check)


class Hosts:
    """Namespaces `<tag>-hub` (the bridge) and one per host, each host's
    veth end on the bridge, host k at 10.231.0.k/24."""

    def __init__(self, tag: str, hosts: list[str]):
        self.tag, self.names, self.made = tag, {}, []
        hub = f"{tag}-hub"
        self._add(hub)
        ip("-n", hub, "link", "add", "br0", "type", "bridge")
        ip("-n", hub, "link", "set", "br0", "up")
        for k, host in enumerate(hosts, start=1):
            ns = f"{tag}-{host}"
            self._add(ns)
            ip("-n", ns, "link", "set", "lo", "up")
            # One end in the host's namespace, the other on the hub's bridge.
            ip("-n", hub, "link", "add", f"v{k}", "type", "veth", "peer", "name", "eth0",
               "netns", ns)
            ip("-n", hub, "link", "set", f"v{k}", "master", "br0", "up")
            ip("-n", ns, "addr", "add", f"10.231.0.{k}/24", "dev", "eth0")
            ip("-n", ns, "link", "set", "eth0", "up")
            self.names[host] = (ns, f"10.231.0.{k}")

    def _add(self, ns: str):
        ip("netns", "add", ns)
        self.made.append(ns)

    def command(self, host: str, *args) -> list[str]:
        return ["ip", "netns", "exec", self.names[host][0], *args]

    def address(self, host: str) -> str:
        return self.names[host][1]

    def remove(self):
        for ns in reversed(self.made):
            ip("netns", "del", ns, check=False)


@pytest.fixture
def hosts():
    if shutil.which("ip") is None or shutil.which("dask-scheduler") is None:
        pytest.skip("needs ip (iproute2) and dask-scheduler")
    tag = f"brx{os.getpid() % 100000}"
    try:
        made = Hosts(tag, ["scheduler", "worker1", "worker2", "client"])
    except (subprocess.CalledProcessError, OSError) as e:
        why = getattr(e, "stderr", "") or str(e)
        ip("netns", "del", f"{tag}-hub", check=False)
        for host in ("scheduler", "worker1", "worker2", "client"):
            ip("netns", "del", f"{tag}-{host}", check=False)
        pytest.skip(f"cannot make network namespaces here: {why.strip()}")
    yield made
    made.remove()


def stop(processes):
    for p in processes:
        if p.poll() is None:
            p.terminate()
    for p in processes:
        try:
            p.wait(timeout=STOP_TIMEOUT)
        except subprocess.TimeoutExpired:
            p.kill()
            p.wait()


def test_a_study_on_a_cluster_of_three_hosts(hosts, tmp_path):
    shutil.copy(DUNE1, tmp_path / "dune1.inp")
    (tmp_path / "hosts.toml").write_text(STUDY)
    env = {k: v for k, v in os.environ.items() if k != "PYTHONPATH"}
    scheduler_address = f"tcp://{hosts.address('scheduler')}:8786"
    started = []
    try:
        started.append(subprocess.Popen(
            hosts.command("scheduler", "dask-scheduler", "--host", hosts.address("scheduler"),
                          "--port", "8786", "--dashboard-address", "127.0.0.1:8787"),
            cwd=tmp_path, stdout=subprocess.DEVNULL,
            stderr=open(tmp_path / "scheduler.log", "w"), env=env))
        for w in ("worker1", "worker2"):
            started.append(subprocess.Popen(
                hosts.command(w, "dask-worker", scheduler_address, "--host", hosts.address(w),
                              "--nthreads", "1", "--no-nanny", "--dashboard-address",
                              "127.0.0.1:0",
                              "--local-directory", str(tmp_path / w)),
                cwd=tmp_path, stdout=subprocess.DEVNULL,
                stderr=open(tmp_path / f"{w}.log", "w"), env=env))
        # The two workers have joined when the scheduler says so (asked from
        # the client's namespace, as the study will).
        probe = ("import sys; from distributed import Client\n"
                 f"c = Client('{scheduler_address}', timeout='{START_TIMEOUT}s')\n"
                 f"c.wait_for_workers(2, timeout={START_TIMEOUT}); c.close()")
        subprocess.run(hosts.command("client", "/usr/bin/python3", "-c", probe), env=env,
                       check=True, capture_output=True, timeout=2 * START_TIMEOUT)
        run = subprocess.run(
            hosts.command("client", SCRIPT, str(tmp_path / "hosts.toml"), "--scheduler",
                          scheduler_address),
            capture_output=True, text=True, timeout=STUDY_TIMEOUT,
            env=dict(os.environ, BRAXLIN=programs.braxlin(),
                     BRAXLIN_CHECK=programs.braxlin_check()))
        assert run.returncode == 0, run.stdout + run.stderr
        assert "hosts: 4 members, 4 done" in run.stdout
        # Every member ran on one of the two workers; each process listened on
        # its namespace's address, its status pages on its loopback address
        # (the README's recipe).
        pids = {p.pid for p in started[1:]}
        ran = {int(json.loads((tmp_path / "hosts" / m / "member.json").read_text())["worker"]
                   .rsplit(":", 1)[1]) for m in ("g1", "g2", "g3", "g4")}
        assert ran <= pids
        for p, host in zip(started, ("scheduler", "worker1", "worker2")):
            listening = {a for a, _ in listening_addresses(p.pid)}
            assert listening == {hosts.address(host), "127.0.0.1"}, (host, listening)
        assert (tmp_path / "hosts" / "hosts.nc").is_file()
    finally:
        stop(started)
