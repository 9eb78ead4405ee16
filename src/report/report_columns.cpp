// The value columns of a profile table row.
#include "report/report_columns.h"

#include <cmath>

namespace braxlin {

const ReportColumn REPORT_COLUMNS[ROW_VALUES] = {
    {"X", "m", "distance along the profile from point 1", 2},
    {"ZB", "m", "initial bed level (positive upward)", 3},
    {"HARD", "m", "level of the hard layer (positive upward)", 3},
    {"DEPTH", "m", "water depth to the current bed", 3},
    {"BS", "m", "width of the streamtube", 3},
    {"UM", "m s-1", "mean velocity (positive in flood, negative in ebb)", 3},
    {"FI", "degree", "angle of the velocity with the berm line (90 is along X)", 1},
    {"UME", "m s-1", "effective mean velocity (current, turbulence and waves)", 3},
    {"R", "1", "turbulence coefficient (1 means no extra turbulence)", 2},
    {"UMAX", "m s-1", "maximum orbital velocity of the waves at the bed", 2},
    {"USTAR", "m s-1", "bed shear velocity", 3},
    {"BLTEQ", "kg s-1", "equilibrium bed load transport (magnitude)", 3},
    {"SLTEQ", "kg s-1", "equilibrium suspended load transport (magnitude)", 3},
    {"SLT", "kg s-1", "suspended load transport (magnitude)", 3},
    {"TLT", "kg s-1", "total sand transport (magnitude)", 3},
    {"CMUDE", "kg m-3", "equilibrium mud concentration", 3},
    {"MLTEQ", "kg s-1", "equilibrium mud load transport (magnitude)", 3},
    {"MLT", "kg s-1", "mud load transport (magnitude)", 3},
    {"DMUD", "m", "thickness of the mud layer", 3},
    {"DSAND", "m", "thickness of the sand layer", 3},
    {"PMUD", "1", "mud fraction of the bed", 3},
    {"NEWZB", "m", "current bed level, lightly smoothed (positive upward)", 3},
};

void row_values(const ProfileState& s, int32_t nx, int32_t i, float gamsb,
                float values[ROW_VALUES]) {
    // Column 23 shows the new bed smoothed with the unsmoothed neighbours,
    // H(i) = NEWZB(i) + c*((NEWZB(i+1) - 2*NEWZB(i)) + NEWZB(i-1)) with
    // c = gamsb/2; the end points are shown as they are.
    const float c = 0.5f * gamsb;
    float h = s.NEWZB[i];
    if (i > 1 && i < nx)
        h = s.NEWZB[i] + c * ((s.NEWZB[i + 1] - 2.0f * s.NEWZB[i]) + s.NEWZB[i - 1]);
    // The flow direction is kept in the sign of FI; the report shows it on
    // UM and prints the angle as a magnitude.
    const float um = s.FI[i] < 0.0f ? -std::fabs(s.UM[i]) : std::fabs(s.UM[i]);
    // The total transport is the sum of the signed loads.
    const float tlt = std::fabs(s.BLTEQ[i] + s.SLT[i]);
    const float v[ROW_VALUES] = {
        s.X[i],
        -s.ZB[i],
        -s.HARD[i],
        s.DEPTH[i],
        s.BS[i],
        um,
        std::fabs(s.FI[i]),
        s.UME[i],
        s.R[i],
        s.UMAX[i],
        s.USTAR[i],
        std::fabs(s.BLTEQ[i]),
        std::fabs(s.SLTEQ[i]),
        std::fabs(s.SLT[i]),
        tlt,
        s.CMUDE[i],
        std::fabs(s.MLTEQ[i]),
        std::fabs(s.MLT[i]),
        s.DMUD[i],
        s.DSAND[i],
        s.PMUD[i],
        -h,
    };
    for (int32_t k = 0; k < ROW_VALUES; ++k)
        values[k] = v[k];
}

} // namespace braxlin
