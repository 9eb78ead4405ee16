// Sand transport at a point of the sweep: the critical velocity of the sand
// bed, the mobility, the bed-slope factor, the equilibrium suspended load and
// bed load, and the adaptation step of the suspended load towards its
// equilibrium over the path from the previous point.
#pragma once

#include <cstdint>

#include "model/model_types.h"
#include "sweep/point_processes.h"
#include "sweep/sweep_state.h"

namespace braxlin {

// The local part of the sand transport at point i (after flow and waves of
// the point): writes SLTEQ, and the adaptation base factor a, the critical
// velocity, the equilibrium bed load BE, the carry weight of the bed load and
// the adaptation step A to the scratch arrays. At a dry point the loads are
// 0 and the carried loads are set to 0 by the carry pass (carry weight 1, an
// infinite adaptation step).
void sand_transport(int32_t i, const SweepConstants& rc, const SweepStep& st, ProfileState& ps,
                    SweepScratch& sw);

// The flow and waves of point i as the flow pass of the scalar sweep left
// them in the profile and scratch arrays.
FlowAtPoint<float> stored_flow(int32_t i, const ProfileState& ps, const SweepScratch& sw);

} // namespace braxlin
