// One sweep of a time step over the grid points, in two passes: the local
// pass computes at every point what depends only on the point and the step
// (flow and waves, the local sand and mud transport formulas); the carry
// pass then follows the current from the inflow point and carries the bed
// load and the adapted suspended and mud loads from point to point.
#pragma once

#include <cstdint>

#include "model/model_types.h"
#include "sweep/sweep_state.h"

namespace braxlin {

void sweep_local(int32_t nx, const StreamConstants& rc, const SweepStep& st, ProfileState& ps,
                 SweepScratch& sw);

// Writes BLTEQ, SLT, QSAND and (with the mud switch on) MLT at every point.
void sweep_carry(int32_t nx, const StreamConstants& rc, const SweepStep& st, ProfileState& ps,
                 const SweepScratch& sw);

// Lists the interior dry points of the step with their beds before the
// update (the bed update knows nothing of dry points; their beds are put
// back after it).
void keep_dry_beds(int32_t nx, const ProfileState& ps, SweepScratch& sw);
void restore_dry_beds(ProfileState& ps, const SweepScratch& sw);

// The sweep of a time step as the time loop runs it: the vector path when it
// is available and not overridden by set_sweep_path, else the scalar path's
// two passes; both list the interior dry points. `full` marks a reporting
// step: the vector path then also writes the values that only the report
// shows, which the scalar path writes in every step.
void sweep_step(int32_t nx, const StreamConstants& rc, const SweepStep& st, ProfileState& ps,
                SweepScratch& sw, bool full);

} // namespace braxlin
