// Shared records of the model: capacities, the per-point profile arrays, the
// forcing series and the forcing of one time step. Every array is numbered
// from 1 (point 1 .. nx); index 0 is unused and a few entries of padding at
// the end let a vector loop read past nx without leaving the array.
#pragma once

#include <cstdint>

namespace braxlin {

// Largest number of grid points.
inline constexpr int32_t NMAX = 10000;
// Room for the lines of a forcing time series.
inline constexpr int32_t NSERIES = 110000;
// Room for the rows of the traject table.
inline constexpr int32_t NTRAJECT = 300;
// Entries of a profile array: index 0 unused, 1..NMAX, then padding.
inline constexpr int32_t NPROFILE = NMAX + 17;

// Per-point state of the streamtube. Depths are positive downward from the
// reference level; transports are signed along X (positive towards larger X).
struct ProfileState {
    alignas(64) float X[NPROFILE];     // coordinate along the profile (m)
    alignas(64) float ZB0[NPROFILE];   // initial bed depth from the grid (m)
    alignas(64) float HARD[NPROFILE];  // depth of the hard layer (m)
    alignas(64) float BS[NPROFILE];    // width of the streamtube (m)
    alignas(64) float PMUD[NPROFILE];  // mud fraction above the hard layer (-)
    alignas(64) float ZB[NPROFILE];    // initial bed depth of the run (m)
    alignas(64) float NEWZB[NPROFILE]; // current bed depth (m)
    alignas(64) float DSAND[NPROFILE]; // thickness of the sand layer (m)
    alignas(64) float DMUD[NPROFILE];  // thickness of the mud layer (m)
    alignas(64) float DEPTH[NPROFILE]; // water depth to the current bed (m)
    alignas(64) float UM[NPROFILE];    // magnitude of the mean velocity (m/s)
    alignas(64) float FI[NPROFILE];    // angle with the berm line, + flood, - ebb (deg)
    alignas(64) float UME[NPROFILE];   // effective velocity (m/s)
    alignas(64) float R[NPROFILE];     // turbulence coefficient (-)
    alignas(64) float UMAX[NPROFILE];  // orbital velocity at the bed (m/s)
    alignas(64) float USTAR[NPROFILE]; // bed shear velocity U* (m/s)
    alignas(64) float BSEFF[NPROFILE]; // effective width of the streamtube (m)
    alignas(64) float BLTEQ[NPROFILE]; // bed load (kg/s)
    alignas(64) float SLTEQ[NPROFILE]; // equilibrium suspended load (kg/s)
    alignas(64) float SLT[NPROFILE];   // adapted suspended load (kg/s)
    alignas(64) float QSAND[NPROFILE]; // total sand transport (kg/s)
    alignas(64) float MLTEQ[NPROFILE]; // equilibrium mud transport (kg/s)
    alignas(64) float MLT[NPROFILE];   // adapted mud transport (kg/s)
    alignas(64) float CMUDE[NPROFILE]; // equilibrium mud concentration (kg/m3)
    alignas(64) float FSAND[NPROFILE]; // unmet share of the last sand erosion demand (-)
    alignas(64) float SLOPE[NPROFILE]; // smoothed slope of NEWZB along X (-)
};

// Forcing read from (or written to) a time-series file: n lines of seven
// columns, numbered from 1.
struct ForcingSeries {
    int32_t n = 0;
    float time[NSERIES + 1];     // min since the start of the run
    float level[NSERIES + 1];    // m relative to mean sea level
    float velocity[NSERIES + 1]; // m/s, positive for flood
    float alfa_f[NSERIES + 1];   // degree
    float alfa_e[NSERIES + 1];   // degree
    float hs[NSERIES + 1];       // m
    float tp[NSERIES + 1];       // s
};

// Forcing of one time step.
struct ForcingSample {
    float level = 0.0f;    // m
    float velocity = 0.0f; // m/s, signed
    float sin_f = 1.0f;    // sine and cosine of the flood angle alfa_f
    float cos_f = 0.0f;
    float sin_e = 1.0f; // sine and cosine of the ebb angle alfa_e
    float cos_e = 0.0f;
    float hs = 0.0f; // m
    float tp = 0.0f; // s
};

} // namespace braxlin
