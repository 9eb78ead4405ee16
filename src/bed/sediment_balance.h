// The sediment balance of a run: the transport summed over the steps where
// it passes the two boundaries of the domain, and at the end the volumes of
// bed grown above and eroded below the initial bed.
#pragma once

#include <cstdint>

#include "common/text_file.h"
#include "model/model_types.h"

namespace braxlin {

// Adds the step's net outflow (kg/s) between points 3 and nx-2 to the sum.
// A grid of fewer than 3 points has no such points and adds 0.
void add_boundary_flux(float& flux_sum, int32_t nx, const ProfileState& ps);

// The same from the loads of a step taken while they stood (the threads of a
// run keep them, as the next step may rewrite the transports before the sum
// takes them): `in` the load (kg/s, sand and mud) at point
// BOUNDARY_IN_POINT, `out` the one at point boundary_out_point(nx).
inline constexpr int32_t BOUNDARY_IN_POINT = 3;
inline int32_t boundary_out_point(int32_t nx) {
    return nx - 2;
}
inline float boundary_load(const ProfileState& ps, int32_t j) {
    return ps.QSAND[j] + ps.MLT[j];
}
struct BoundaryLoads {
    float in = 0.0f;
    float out = 0.0f;
};
void add_boundary_flux(float& flux_sum, int32_t nx, const BoundaryLoads& loads);

struct BedVolumes {
    float sedimentation = 0.0f; // volume above the initial bed (m3)
    float erosion = 0.0f;       // volume below the initial bed (m3)
};

// Bed volumes over the inner points 2..nx-1, each standing for half the
// distance between its neighbours times its effective width.
BedVolumes bed_volumes(int32_t nx, const ProfileState& ps);

// Writes the five records of the balance: the heading, sedimentation,
// erosion, their difference and the boundary volume flux_sum deltat / rhod.
void write_sediment_balance(OutputFile& report, int32_t nx, const ProfileState& ps, float flux_sum,
                            float deltat, float rhod);

} // namespace braxlin
