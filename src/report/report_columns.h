// The columns of the report's profile table, written once in ROW_COLUMNS:
// the row's edit list, the legend, the column header and units lines of
// the report, the NetCDF variables, the Python reader's column module
// (tools/braxlin/report_columns.py) and the README's column table are all
// made from it. Also the values of one row as the report prints them
// (levels positive upward, the flow direction on the sign of UM,
// transports as magnitudes, the new bed lightly smoothed), at full single
// precision.
#pragma once

#include <cstdint>
#include <string>

#include "model/model_types.h"

namespace braxlin {

struct ReportColumn {
    const char* header;      // as the column header prints it ("U*")
    const char* name;        // the variable in other outputs ("USTAR")
    const char* report_unit; // as the units line prints it, without brackets; "" for none
    const char* units;       // CF units ("m s-1")
    int32_t blanks;          // blanks before the field in a row
    int32_t width;           // width of the field
    int32_t decimals;        // printed decimals; -1 for the integer point number
    // Where the name in the header line and the unit in the units line end,
    // counted from the end of the field (-1: one character before it). The
    // report has always placed them so; they follow no single rule.
    int32_t header_shift;
    int32_t unit_shift;
    const char* legend;    // the meaning in the report's legend; nullptr for none
    const char* long_name; // what the column holds (README, NetCDF)
};

// Every column of a table row: the point number I, then X to NEWZB. The
// table is a constant of the program, so that the row writer can be made
// for its layout at compile time.
inline constexpr int32_t ROW_COLUMN_COUNT = 23;
// clang-format off
inline constexpr ReportColumn ROW_COLUMNS[ROW_COLUMN_COUNT] = {
    // header  name     unit     CF units blanks width dec  header unit
    {"I",     "I",     "",      "1",      0, 5, -1, -1,  0, nullptr,
     "grid point number"},
    {"X",     "X",     "m",     "m",      1, 9,  2, -1,  0, "COORDINATE",
     "distance along the profile from point 1"},
    {"ZB",    "ZB",    "m",     "m",      1, 8,  3, -2, -2, "INITIAL BED LEVEL",
     "initial bed level (positive upward)"},
    {"HARD",  "HARD",  "m",     "m",      1, 8,  3, -1, -2, "LEVEL OF HARD LAYER",
     "level of the hard layer (positive upward)"},
    {"DEPTH", "DEPTH", "m",     "m",      1, 7,  3, -1, -2, "WATER DEPTH TO CURRENT BED",
     "water depth to the current bed"},
    {"BS",    "BS",    "m",     "m",      1, 7,  3, -1, -1, "WIDTH OF STREAMTUBE",
     "width of the streamtube"},
    {"UM",    "UM",    "m/s",   "m s-1",  1, 6,  3, -2,  0, "MEAN VELOCITY VECTOR +: FLOOD, -: EBB",
     "mean velocity (positive in flood, negative in ebb)"},
    {"FI",    "FI",    "deg",   "degree", 1, 5,  1, -1,  0, "ANGLE OF VELOCITY VECTOR >0, <=90",
     "angle of the velocity with the berm line (90 is along X)"},
    {"UME",   "UME",   "m/s",   "m s-1",  1, 6,  3, -1,  0, "EFFECTIVE MEAN VELOCITY VECTOR",
     "effective mean velocity (current, turbulence and waves)"},
    {"R",     "R",     "-",     "1",      1, 4,  2, -1,  0,
     "TURBULENCE COEFFICIENT (R=1 MEANS NO EXTRA TURBULENCE)",
     "turbulence coefficient (1 means no extra turbulence)"},
    {"UMAX",  "UMAX",  "m/s",   "m s-1",  1, 5,  2,  0,  0, "MAXIMUM ORBITAL VELOCITY",
     "maximum orbital velocity of the waves at the bed"},
    {"U*",    "USTAR", "m/s",   "m s-1",  1, 6,  3, -1,  0, "BED SHEAR VELOCITY",
     "bed shear velocity"},
    {"BLTEQ", "BLTEQ", "kg/s",  "kg s-1", 1, 8,  3,  0,  0, "EQUILIBRIUM BED LOAD TRANSPORT VECTOR",
     "equilibrium bed load transport (magnitude)"},
    {"SLTEQ", "SLTEQ", "kg/s",  "kg s-1", 1, 9,  3,  0,  0,
     "EQUILIBRIUM SUSPENDED LOAD TRANSPORT VECTOR",
     "equilibrium suspended load transport (magnitude)"},
    {"SLT",   "SLT",   "kg/s",  "kg s-1", 1, 9,  3, -1,  0, "SUSPENDED LOAD TRANSPORT VECTOR",
     "suspended load transport (magnitude)"},
    {"TLT",   "TLT",   "kg/s",  "kg s-1", 1, 9,  3, -1,  0, "TOTAL TRANSPORT VECTOR",
     "total sand transport (magnitude)"},
    {"CMUDE", "CMUDE", "kg/m3", "kg m-3", 1, 7,  3,  0,  0, "EQUILIBRIUM MUD CONCENTRATION",
     "equilibrium mud concentration"},
    {"MLTEQ", "MLTEQ", "kg/s",  "kg s-1", 1, 7,  3,  0,  0, "EQUILIBRIUM MUD LOAD TRANSPORT VECTOR",
     "equilibrium mud load transport (magnitude)"},
    {"MLT",   "MLT",   "kg/s",  "kg s-1", 1, 7,  3, -1,  1, "MUD LOAD TRANSPORT VECTOR",
     "mud load transport (magnitude)"},
    {"DMUD",  "DMUD",  "m",     "m",      1, 7,  3,  0, -1, "THICKNESS OF MUD FRACTION LAYER",
     "thickness of the mud layer"},
    {"DSAND", "DSAND", "m",     "m",      1, 7,  3,  0, -1, "THICKNESS OF SAND FRACTION LAYER",
     "thickness of the sand layer"},
    {"PMUD",  "PMUD",  "-",     "1",      2, 5,  3,  0, -1, "MUD FRACTION",
     "mud fraction of the bed"},
    {"NEWZB", "NEWZB", "m",     "m",      1, 8,  3, -1, -2, "NEW BED LEVEL",
     "current bed level, lightly smoothed (positive upward)"},
};
// clang-format on

// The value columns, X and the 21 after it, in the report's order.
inline constexpr int32_t ROW_VALUES = ROW_COLUMN_COUNT - 1;
inline constexpr const ReportColumn* REPORT_COLUMNS = &ROW_COLUMNS[1];

// The values of row i (1..nx) of the table of `state`; gamsb smooths the
// printed new bed level.
void row_values(const ProfileState& state, int32_t nx, int32_t i, float gamsb,
                float values[ROW_VALUES]);

// The edit list of a table row: "(I5, 1X, F9.2, ...)".
std::string row_edit_list();

// The column header line and the units line of a block, without line end.
std::string column_header_line();
std::string column_units_line();

// The legend line of a column ("X     (m)        = COORDINATE"), without
// the blank the record puts before it.
std::string legend_line(const ReportColumn& column);

// The generated files: the Python module tools/braxlin/report_columns.py,
// and the README's column table (the lines between README_COLUMNS_BEGIN
// and README_COLUMNS_END, those markers included).
std::string report_columns_python();
std::string report_columns_markdown();

inline constexpr const char* README_COLUMNS_BEGIN =
    "<!-- report columns: generated from src/report/report_columns.h by"
    " `build/braxlin-columns .`; do not edit -->";
inline constexpr const char* README_COLUMNS_END = "<!-- end of report columns -->";

// `readme` with its column table (markers included) replaced by
// `table`; empty when the markers are missing or out of order.
std::string replace_readme_columns(const std::string& readme, const std::string& table);

} // namespace braxlin
