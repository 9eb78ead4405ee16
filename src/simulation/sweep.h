// One sweep of a time step over the grid points, in two passes: the local
// pass computes at every point what depends only on the point and the step
// (flow and waves, the local sand and mud transport formulas); the carry
// pass then follows the current from the inflow point and carries the bed
// load and the adapted suspended and mud loads from point to point.
#pragma once

#include <cstdint>

#include "common/model_types.h"
#include "simulation/sweep_state.h"

namespace braxlin {

void sweep_local(int32_t nx, const SweepConstants& rc, const SweepStep& st, ProfileState& ps,
                 SweepScratch& sw);

// Writes BLTEQ, SLT, QSAND and (with the mud switch on) MLT at every point.
void sweep_carry(int32_t nx, const SweepConstants& rc, const SweepStep& st, ProfileState& ps,
                 const SweepScratch& sw);

} // namespace braxlin
