// The value columns of a profile table row, X to NEWZB, with the units and
// long names under which other outputs store them, and the values of one
// row as the report prints them (levels positive upward, the flow direction
// on the sign of UM, transports as magnitudes, the new bed lightly
// smoothed), at full single precision.
#pragma once

#include <cstdint>

#include "model/model_types.h"

namespace braxlin {

struct ReportColumn {
    const char* name;      // as in the report's column header (U* as USTAR)
    const char* units;     // CF units
    const char* long_name; // what the column holds
    int32_t decimals;      // printed decimals
};

// X and the 21 columns after it, in the report's order.
inline constexpr int32_t ROW_VALUES = 22;
extern const ReportColumn REPORT_COLUMNS[ROW_VALUES];

// The values of row i (1..nx) of the table of `state`; gamsb smooths the
// printed new bed level.
void row_values(const ProfileState& state, int32_t nx, int32_t i, float gamsb,
                float values[ROW_VALUES]);

} // namespace braxlin
