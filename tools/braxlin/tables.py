"""The tidy CSV of a report's profile tables."""

from __future__ import annotations

import numpy as np

from ._files import REPORT_TOOL, whole_file
from .report_reader import COLUMN_NAMES, VALUE_COLUMNS, ProfileReport

CSV_HEADER = ("TIME", "WATER_LEVEL") + COLUMN_NAMES
# The first line of the file, which marks it as a table of braxlin-report.
HEADER_LINE = ",".join(CSV_HEADER) + "\n"


def is_report_csv(path: str) -> bool:
    """Whether the file starts with the header line of the tool's table."""
    try:
        with open(path, "rb") as f:
            head = f.read(len(HEADER_LINE) + 1)
    except OSError:
        return False
    return head[:len(HEADER_LINE)] == HEADER_LINE.encode("ascii")


def write_csv(report: ProfileReport, path: str) -> int:
    """One row per reported time and point, in report order, each value with
    the decimals of its report field (so the CSV repeats the printed digits)
    and a missing value left empty. Returns the number of data rows. An
    existing file is replaced only once the new one is complete, and only
    when it is such a table itself (NotOurFile otherwise)."""
    # NaN is the only value that formats as "nan"; no other text of a row
    # holds those letters.
    row_format = ",".join(f"%.{c.decimals}f" for c in VALUE_COLUMNS) + "\n"
    with whole_file(path, tool=REPORT_TOOL, ours=is_report_csv) as tmp, \
            open(tmp, "w", encoding="ascii", newline="") as f:
        f.write(HEADER_LINE)
        for k in range(report.ntimes):
            level = "%.2f" % report.water_level[k]
            prefix = f"{report.times[k]},{'' if level == 'nan' else level},"
            block = np.column_stack([report.values[c.name][k] for c in VALUE_COLUMNS]).tolist()
            f.writelines(
                (prefix + str(i) + "," + row_format % tuple(row)).replace("nan", "")
                for i, row in enumerate(block, start=1)
            )
    return report.ntimes * report.nx
