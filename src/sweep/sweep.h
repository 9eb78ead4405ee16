// One sweep of a time step over the grid points, in two passes: the local
// pass computes at every point what depends only on the point and the step
// (flow and waves, the local sand and mud transport formulas, local_pass.h);
// the carry pass then follows the current from the inflow point and carries
// the bed load and the adapted suspended and mud loads from point to point
// (carry_pass.h). Both mark the dry points of the step for the bed update.
#pragma once

#include <cstdint>

#include "model/model_types.h"
#include "sweep/stream_constants.h"
#include "sweep/sweep_state.h"

namespace braxlin {

// The scalar path's local pass over points 1..nx: writes DEPTH, R, UM, FI,
// BSEFF, UMAX, UME, U*, SLTEQ (and with the mud switch on MLTEQ, CMUDE),
// and the dry mark, critical velocity and carry factors of every point.
void sweep_local(int32_t nx, const StreamConstants& rc, const SweepStep& st, ProfileState& ps,
                 SweepScratch& sw);

// The scalar path's carry pass: writes BLTEQ, SLT, QSAND and (with the mud
// switch on) MLT at every point.
void sweep_carry(int32_t nx, const StreamConstants& rc, const SweepStep& st, ProfileState& ps,
                 SweepScratch& sw);

// The sweep of a time step as the time loop runs it: the vector path when it
// is available and not overridden by set_sweep_path, else the scalar path's
// two passes; both leave the dry mark of every point in sw.dry. `full` marks
// a reporting step: the vector path then also writes the values that only
// the report shows, which the scalar path writes in every step.
void sweep_step(int32_t nx, const StreamConstants& rc, const SweepStep& st, ProfileState& ps,
                SweepScratch& sw, bool full);

} // namespace braxlin
