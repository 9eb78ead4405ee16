"""The tidy CSV of a report's profile tables."""

from __future__ import annotations


import numpy as np

from ._files import whole_file
from .report_reader import COLUMN_NAMES, VALUE_COLUMNS, ProfileReport

CSV_HEADER = ("TIME", "WATER_LEVEL") + COLUMN_NAMES


def write_csv(report: ProfileReport, path: str) -> int:
    """One row per reported time and point, in report order, each value with
    the decimals of its report field (so the CSV repeats the printed digits)
    and a missing value left empty. Returns the number of data rows. An
    existing file is replaced only once the new one is complete."""
    # NaN is the only value that formats as "nan"; no other text of a row
    # holds those letters.
    row_format = ",".join(f"%.{c.decimals}f" for c in VALUE_COLUMNS) + "\n"
    with whole_file(path) as tmp, open(tmp, "w", encoding="ascii", newline="") as f:
        f.write(",".join(CSV_HEADER) + "\n")
        for k in range(report.ntimes):
            level = "%.2f" % report.water_level[k]
            prefix = f"{report.times[k]},{'' if level == 'nan' else level},"
            block = np.column_stack([report.values[c.name][k] for c in VALUE_COLUMNS]).tolist()
            f.writelines(
                (prefix + str(i) + "," + row_format % tuple(row)).replace("nan", "")
                for i, row in enumerate(block, start=1)
            )
    return report.ntimes * report.nx
