"""A Dask cluster of real processes for the tests: a dask-scheduler and
dask-worker processes, started and stopped by the test."""

from __future__ import annotations

import json
import os
import subprocess
import time


class DaskCluster:
    """A dask-scheduler and dask-worker processes on the loopback address,
    started and stopped by the test. The workers run without a nanny, so
    that each is one process that can be killed."""

    def __init__(self, folder, workers=2):
        self.folder = folder
        self.scheduler_file = folder / "scheduler.json"
        self.worker_env = {k: v for k, v in os.environ.items() if k != "PYTHONPATH"}
        self.scheduler = subprocess.Popen(
            ["dask-scheduler", "--host", "127.0.0.1", "--port", "0", "--no-dashboard",
             "--scheduler-file", str(self.scheduler_file)],
            cwd=folder, stdout=subprocess.DEVNULL, stderr=open(folder / "scheduler.log", "w"),
            env=self.worker_env)
        self.workers = []
        try:
            self.address = self._wait_for_address()
            for k in range(workers):
                self.workers.append(subprocess.Popen(
                    ["dask-worker", self.address, "--nthreads", "1", "--no-nanny",
                     "--no-dashboard", "--local-directory", str(folder / f"w{k}")],
                    cwd=folder, stdout=subprocess.DEVNULL,
                    stderr=open(folder / f"worker{k}.log", "w"), env=self.worker_env))
            self._wait_for_workers(workers)
        except BaseException:
            self.stop()
            raise

    def _wait_for_address(self):
        while not self.scheduler_file.exists() or not self.scheduler_file.read_text():
            assert self.scheduler.poll() is None, (self.folder / "scheduler.log").read_text()
            time.sleep(0.05)
        return json.loads(self.scheduler_file.read_text())["address"]

    def _wait_for_workers(self, n):
        from distributed import Client

        with Client(self.address, timeout="60s") as client:
            client.wait_for_workers(n)

    def stop(self):
        for p in self.workers + [self.scheduler]:
            if p.poll() is None:
                p.terminate()
        for p in self.workers + [self.scheduler]:
            try:
                p.wait(timeout=30)
            except subprocess.TimeoutExpired:
                p.kill()
                p.wait()
