// The bed of one step as the bed phases see it: the profile's arrays the
// check and the update of the layers read and write, the regimes the sweep
// marked, and the step's constants of the mass balance. A plain record of
// pointers, so that a phase takes one argument instead of a dozen arrays
// and a test can point it at arrays of its own.
#pragma once

#include <cstdint>

namespace braxlin {

// 1-based arrays of points 1..nx.
struct BedView {
    int32_t nx = 0;
    float rhod = 0.0f;     // dry bulk density of the bed (kg/m3)
    float deltat = 0.0f;   // time step (s)
    float velocity = 0.0f; // velocity of the step: > 0 takes the interval behind each point
    // Read.
    const float* X = nullptr;        // coordinate along the profile (m)
    const float* BSEFF = nullptr;    // effective width of the streamtube (m)
    const float* HARD = nullptr;     // depth of the hard layer (m)
    const float* QSAND = nullptr;    // sand transport of the step (kg/s)
    const float* MLT = nullptr;      // mud transport of the step (kg/s)
    const float* DEPTH = nullptr;    // water depth of the step (m)
    const uint8_t* REGIME = nullptr; // POINT_DEEP, POINT_DRY or POINT_SHALLOW per point
    // Written by the update.
    float* NEWZB = nullptr; // bed depth (m)
    float* FSAND = nullptr; // unmet share of the sand erosion demand (-)
    float* DSAND = nullptr; // sand layer (m)
    float* DMUD = nullptr;  // mud layer (m)
    float* PMUD = nullptr;  // mud fraction (-)
};

} // namespace braxlin
