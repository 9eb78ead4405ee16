// The sediment balance of a run: the transport summed over the steps where
// it passes the two boundaries of the domain, and at the end the volumes of
// bed grown above and eroded below the initial bed. As an output of the run
// it takes the loads of every settled step and closes the balance the
// report and the other outputs show.
#pragma once

#include <cstdint>

#include "model/model_types.h"
#include "model/run_recorder.h"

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

// The bed volume (m3) of the boundary flux summed over steps of deltat
// seconds: the mass that passed (kg) over the dry bulk density rhod (kg/m3).
inline float boundary_volume(float flux_sum, float deltat, float rhod) {
    return flux_sum * deltat / rhod;
}

// The balance of one run: the boundary flux of its settled steps, from 0
// (after a restart the balance counts from the saved bed).
class SedimentBalance final : public RunRecorder {
  public:
    void start(const RunStartView& run) override;
    void settled(const SettledView& step) override;
    // The volumes after the last step, and the boundary volume.
    BalanceView closing(const ProfileState& ps) const;
    float flux_sum() const { return flux_sum_; }

  private:
    int32_t nx_ = 0;
    float deltat_ = 0.0f;
    float rhod_ = 0.0f;
    float flux_sum_ = 0.0f;
};

} // namespace braxlin
