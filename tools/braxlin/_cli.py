"""What the tools' command lines share: the layout of their help, which
their manual pages are made from (by help2man, which takes the synopsis
from a line starting "Usage:")."""

from __future__ import annotations

import argparse


class HelpFormatter(argparse.HelpFormatter):
    def add_usage(self, usage, actions, groups, prefix=None):
        super().add_usage(usage, actions, groups, "Usage: " if prefix is None else prefix)
