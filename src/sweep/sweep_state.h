// What the sweep over the grid points works with besides the run constants
// (stream_constants.h): the references of one time step, and the per-point
// scratch values handed from the local pass (everything that depends only on
// the point and the step) to the short sequential pass that carries the bed
// load and the adapted suspended and mud loads along the current.
#pragma once

#include <cstdint>

#include "model/model_constants.h"
#include "model/model_parameters.h"
#include "model/model_types.h"
#include "sweep/stream_constants.h"

namespace braxlin {

// The regime of a point in a step, as the sweep marks it for the bed update
// (bit flags; a dry point is only dry). A point whose current is held is
// also shallow: the bed update reads only POINT_DRY and POINT_SHALLOW, the
// step's results count the points marked POINT_HELD.
inline constexpr uint8_t POINT_DEEP = 0;    // the transports as the formulas give them
inline constexpr uint8_t POINT_DRY = 1;     // no current, waves or transport
inline constexpr uint8_t POINT_SHALLOW = 2; // transports tapered, or the current held at sqrt(g h)
inline constexpr uint8_t POINT_HELD = 4;    // the current held at sqrt(g h) (with POINT_SHALLOW)

// Below this velocity (m/s) the current counts as practically zero.
inline constexpr float SLACK_VELOCITY = 1e-6f;

// References of one time step, fixed before the sweep starts.
struct SweepStep {
    bool flood = true;  // velocity 0 or more
    float s = 1.0f;     // +1 in flood, -1 in ebb
    int32_t inflow = 1; // first point of the sweep: 1 in flood, nx in ebb
    float level = 0.0f;
    float velocity = 0.0f;
    float velocity_cos = 0.0f; // velocity times cos a
    float sin_a = 1.0f;        // angle factors of the phase
    float cos_a = 0.0f;
    float path_slack = 1.0f; // 1 / sin a: path factor of a point without current
    float hs = 0.0f;
    float tp = 1.0f;
    float pi_hs = 0.0f; // pi Hs
    bool waves = true;  // false when Hs = 0: the orbital velocity is 0 everywhere
    float lk = 0.0f;
    float ucrw = 0.0f;
    float q = 0.0f;            // discharge through the streamtube (m3/s)
    float c1 = 0.0f;           // roughness value C' of point 1
    float href = 0.0f;         // reference depth of the along-berm velocity
    float log10_href = 0.0f;   // its log10
    bool current = true;       // false when a reference point is dry: no current this step
    bool along_berm = false;   // the current has a component along the berm this step
    float fi_inflow = 0.0f;    // angle of the current at the inflow point (deg)
    float c_inflow = 0.0f;     // C' of the inflow point, 0 when it is dry
    const float* r = nullptr;  // turbulence coefficient of the phase, per point
    const float* dx = nullptr; // distance to the previous point of the sweep, per point
};

// Per-point arrays of the sweep (1-based like the profile arrays). They live
// for the whole run; nothing is allocated in the time loop.
struct SweepScratch {
    // Fixed for the run.
    alignas(64) float r_flood[NPROFILE];  // turbulence coefficient in flood
    alignas(64) float r_ebb[NPROFILE];    // turbulence coefficient in ebb
    alignas(64) float dx_flood[NPROFILE]; // |X(i) - X(i-1)|
    alignas(64) float dx_ebb[NPROFILE];   // |X(i) - X(i+1)|

    // From the local pass to the carry pass, the report and the bed update.
    alignas(64) uint8_t regime[NPROFILE]; // POINT_DEEP, POINT_DRY, POINT_SHALLOW (and POINT_HELD)
    alignas(64) float ucr[NPROFILE];      // critical velocity of the sand bed (m/s)
    // Equilibrium bed load (kg/s); the carry pass reads it at the inflow
    // point only, and the vector path leaves it only there.
    alignas(64) float be[NPROFILE];
    alignas(64) float b_keep[NPROFILE]; // carry factors of the scalar path (carry_pass.h)
    alignas(64) float b_add[NPROFILE];
    alignas(64) float s_one[NPROFILE];
    alignas(64) float s_two[NPROFILE];
    alignas(64) float m_one[NPROFILE];
    alignas(64) float m_two[NPROFILE];
};

} // namespace braxlin
