// Mud transport at a point of the sweep: the equilibrium mud transport and
// concentration, and the adaptation step of the mud load towards its
// equilibrium over the path from the previous point.
#pragma once

#include <cstdint>

#include "model/model_types.h"
#include "sweep/sweep_state.h"

namespace braxlin {

// The local part of the mud transport at point i (after the sand transport
// of the point, whose adaptation base factor it uses): writes MLTEQ and
// CMUDE, and the adaptation step Am to the scratch arrays.
void mud_transport(int32_t i, const SweepConstants& rc, const SweepStep& st, ProfileState& ps,
                   SweepScratch& sw);

} // namespace braxlin
