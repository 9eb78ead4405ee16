"""A small report written the way braxlin writes one: version line, echo,
iret line, legend and title, two blocks of four points, the sediment balance
and the elapsed time. It keeps the printed text of every table field, so the
tests can compare what the reader made of it with what was printed."""

from __future__ import annotations

import math
import os

# The table row, as its edit list.
ROW_EDIT_LIST = (
    "I5, 1X, F9.2, 1X, F8.3, 1X, F8.3, 1X, F7.3, 1X, F7.3, 1X, F6.3, 1X, F5.1, 1X, F6.3,"
    " 1X, F4.2, 1X, F5.2, 1X, F6.3, 1X, F8.3, 1X, F9.3, 1X, F9.3, 1X, F9.3, 1X, F7.3,"
    " 1X, F7.3, 1X, F7.3, 1X, F7.3, 1X, F7.3, 2X, F5.3, 1X, F8.3"
)


def row_fields() -> list[tuple[int, int, int]]:
    """(start, width, decimals) of every field of the row; decimals -1 for I."""
    fields, pos = [], 0
    for item in ROW_EDIT_LIST.split(","):
        item = item.strip()
        if item.endswith("X"):
            pos += int(item[:-1])
        elif item[0] == "I":
            fields.append((pos, int(item[1:]), -1))
            pos += int(item[1:])
        else:
            w, d = item[1:].split(".")
            fields.append((pos, int(w), int(d)))
            pos += int(w)
    assert pos == 182 and len(fields) == 23
    return fields


def fixed(value: float, width: int, decimals: int) -> str:
    """Fw.d: right-justified, rounded; the zero before the point only when
    it fits; asterisks when the value does not fit."""
    if math.isnan(value):
        return "NaN".rjust(width)
    if math.isinf(value):
        return ("Infinity" if value > 0 else "-Infinity").rjust(width)
    digits = f"{abs(value):.{decimals}f}"
    sign = "-" if math.copysign(1.0, value) < 0 else ""
    if digits.startswith("0.") and len(sign) + len(digits) > width:
        digits = digits[1:]
    text = sign + digits
    return "*" * width if len(text) > width else text.rjust(width)


def integer(value: int, width: int) -> str:
    text = str(value)
    return "*" * width if len(text) > width else text.rjust(width)


LEGEND = [
    "X     (m)        = COORDINATE",
    "ZB    (m)        = INITIAL BED LEVEL",
    "HARD  (m)        = LEVEL OF HARD LAYER",
    "DEPTH (m)        = WATER DEPTH TO CURRENT BED",
    "BS    (m)        = WIDTH OF STREAMTUBE",
    "UM    (m/s)      = MEAN VELOCITY VECTOR +: FLOOD, -: EBB",
    "FI    (deg)      = ANGLE OF VELOCITY VECTOR >0, <=90",
    "UME   (m/s)      = EFFECTIVE MEAN VELOCITY VECTOR",
    "R     (-)        = TURBULENCE COEFFICIENT (R=1 MEANS NO EXTRA TURBULENCE)",
    "UMAX  (m/s)      = MAXIMUM ORBITAL VELOCITY",
    "U*    (m/s)      = BED SHEAR VELOCITY",
    "BLTEQ (kg/s)     = EQUILIBRIUM BED LOAD TRANSPORT VECTOR",
    "SLTEQ (kg/s)     = EQUILIBRIUM SUSPENDED LOAD TRANSPORT VECTOR",
    "SLT   (kg/s)     = SUSPENDED LOAD TRANSPORT VECTOR",
    "TLT   (kg/s)     = TOTAL TRANSPORT VECTOR",
    "CMUDE (kg/m3)    = EQUILIBRIUM MUD CONCENTRATION",
    "MLTEQ (kg/s)     = EQUILIBRIUM MUD LOAD TRANSPORT VECTOR",
    "MLT   (kg/s)     = MUD LOAD TRANSPORT VECTOR",
    "DMUD  (m)        = THICKNESS OF MUD FRACTION LAYER",
    "DSAND (m)        = THICKNESS OF SAND FRACTION LAYER",
    "PMUD  (-)        = MUD FRACTION",
    "NEWZB (m)        = NEW BED LEVEL",
]

HEADER = (
    "   I" + " " * 9 + "X" + " " * 6 + "ZB" + " " * 6 + "HARD" + " " * 3 + "DEPTH" + " " * 6
    + "BS" + " " * 4 + "UM " + " " * 4 + "FI " + " " * 3 + "UME" + " " * 4 + "R" + " " * 3
    + "UMAX" + " " * 4 + "U*" + " " * 5 + "BLTEQ" + " " * 5 + "SLTEQ" + " " * 6 + "SLT"
    + " " * 7 + "TLT" + " " * 4 + "CMUDE" + " " * 3 + "MLTEQ" + " " * 4 + "MLT" + " " * 5
    + "DMUD" + " " * 3 + "DSAND" + " " * 3 + "PMUD" + " " * 3 + "NEWZB"
)
UNITS = (
    " " * 12 + "(m)    (m)      (m)     (m)      (m) " + "  (m/s)"
    + " (deg)  (m/s)  (-) (m/s)  (m/s)   (kg/s)    (kg/s)" + " " * 4 + "(kg/s)" + " " * 4
    + "(kg/s) (kg/m3)  (kg/s) " + "  (kg/s)   (m)     (m)" + "    (-)     (m)"
)
assert len(HEADER) == 181 and len(UNITS) == 180

# The values of the two blocks, one row per point, in column order X .. NEWZB
# (as the report prints them: levels positive upward, UM signed, transports
# as magnitudes). The first block is a flood step at the start of the run,
# the second an ebb step a day later: UM negative, a suspended load that
# fills its whole field, and at point 3 of the first block a turbulence
# coefficient R of 12.5, too wide for its field F4.2 (printed as asterisks).
# At point 4 of the second block UMAX is NaN and SLTEQ infinite.
BLOCKS = [
    dict(
        seconds=4,
        level=0.0187,
        storm=0.0,
        dstar=6.32,
        ucr=0.2812,
        chezy=54.871,
        rows=[
            [0.0, -5.0, -8.0, 5.019, 10.0, 0.351, 90.0, 0.402, 1.0, 0.45, 0.0213, 0.0021, 0.0112, 0.0094, 0.0115, 0.0, 0.0, 0.0, 0.0, 3.0, 0.0, -5.0],
            [50.0, -4.0, -8.0, 4.019, 10.0, 0.4125, 90.0, 0.478, 1.37, 0.51, 0.0251, 0.0034, 0.0207, 0.0168, 0.0202, 0.0, 0.0, 0.0, 0.0, 4.0, 0.0, -4.0],
            [100.0, -3.0, -8.0, 3.019, 10.0, 0.5004, 90.0, 0.583, 12.5, 0.58, 0.0305, 0.0061, 0.0433, 0.0371, 0.0432, 0.0, 0.0, 0.0, 0.0, 5.0, 0.0, -3.0],
            [150.0, -2.0, -8.0, 2.019, 10.0, 0.5711, 90.0, 0.702, 1.0, 0.66, 0.0349, 0.0093, 0.0798, 0.0654, 0.0747, 0.0, 0.0, 0.0, 0.0, 6.0, 0.0, -2.0],
        ],
    ),
    dict(
        seconds=93784,
        level=-0.6423,
        storm=0.0,
        dstar=6.32,
        ucr=0.2812,
        chezy=52.3306,
        rows=[
            [0.0, -5.0, -8.0, 4.358, 10.0, -0.2875, 90.0, 0.331, 1.0, 0.47, 0.0175, 1.2504, 2.1061, 1.9987, 3.2491, 0.0, 0.0, 0.0, 0.0, 3.0, 0.0, -5.0],
            [50.0, -4.0, -8.0, 3.3622, 10.0, -0.3512, 90.0, 0.405, 1.0, 0.53, 0.0214, 2.4017, 12345.678, 8.5533, 10.955, 0.0, 0.0, 0.0, 0.0, 4.0002, 0.0, -3.9977],
            [100.0, -3.0, -8.0, 2.3561, 10.0, -0.4404, 90.0, 0.511, 1.0, 0.61, 0.0268, 3.8105, 21.3372, 15.6204, 19.4309, 0.0, 0.0, 0.0, 0.0, 4.9941, 0.0, -3.0062],
            [150.0, -2.0, -8.0, 1.3577, 10.0, -0.5133, 90.0, 0.621, 1.0, math.nan, 0.0312, 5.9918, math.inf, 24.7176, 30.7094, 0.0, 0.0, 0.0, 0.0, 6.0, 0.0, -1.9999],
        ],
    ),
]

BALANCE = [
    ("*** above initial bed (sedimentation): ", 13.46),
    ("*** beneath initial bed (erosion):     ", 7.05),
    ("*** total remains inside:              ", 6.41),
    ("*** out-in boundaries:                 ", -2.3),
]

ECHO = [" deltat= 4.0", " resfle= -3", " hsa   = 1.0", " pmud   NOT FOUND, ASSUMED= 0.0"]


def model_time_line(seconds: int) -> str:
    d, r = divmod(seconds, 86400)
    return (
        "*** MODEL TIME: " + integer(d, 5) + " d  " + integer(r // 3600, 2) + " h  "
        + integer(r % 3600 // 60, 2) + " m  " + integer(r % 60, 2) + " s"
    )


def row_text(number: int, values: list[float]) -> tuple[str, list[str]]:
    fields = row_fields()
    printed = [integer(number, 5)]
    printed += [fixed(v, w, d) for v, (_, w, d) in zip(values, fields[1:])]
    line = ""
    for text, (start, _, _) in zip(printed, fields):
        line = line.ljust(start) + text
    assert len(line) == 182
    return line, printed


def report_text(storm: bool = True, echo: bool = True, blocks=None) -> tuple[str, list[list[list[str]]]]:
    """The report's text and the printed fields of every block, row and column."""
    blocks = BLOCKS if blocks is None else blocks
    out = ["BRAXLIN-MS version: 23-09-2026"]
    if echo:
        out += ["", "", "ECHO INPUT:", ""] + ECHO
        out.append(" iret = 5")
    printed_blocks = []
    for k, block in enumerate(blocks):
        if k == 0:
            out += ["", "", "      ****** LEGENDA ******", ""] + [" " + t for t in LEGEND]
            out += ["", " OUTPUT ALONG X-AXIS (PERPENDICULAR TO BERM)", " " + "=" * 43, "", ""]
        out.append(model_time_line(block["seconds"]))
        out.append("*** WATER LEVEL TO MSL = " + fixed(block["level"], 6, 2) + " (m)")
        if storm:
            out.append("*** STORM SETUP = " + fixed(block["storm"], 6, 2) + " (m)")
        out.append("*** D* = " + fixed(block["dstar"], 7, 2) + " (-)")
        out.append("*** Ucr = " + fixed(block["ucr"], 5, 2) + " (m/s)")
        out.append("*** Ch = " + fixed(block["chezy"], 6, 2) + " (m**0.5/s)")
        out += ["", "", HEADER, UNITS, ""]
        printed_rows = []
        for i, values in enumerate(block["rows"], start=1):
            line, printed = row_text(i, values)
            out.append(line)
            printed_rows.append(printed)
        printed_blocks.append(printed_rows)
        out += ["", "", ""]
    out += ["", "*** sediment balance: "]
    for label, value in BALANCE:
        out += ["", label + fixed(value, 12, 2) + " (m**3)"]
    out += ["", "elapsed time:   0 d   0 h   0 m   1 s   "]
    return "\n".join(out) + "\n", printed_blocks


def write_report(folder, name: str = "sample.out", **kwargs) -> str:
    """Writes report_text(**kwargs) as name in folder; returns its path."""
    text, _ = report_text(**kwargs)
    path = os.path.join(str(folder), name)
    with open(path, "w") as f:
        f.write(text)
    return path
