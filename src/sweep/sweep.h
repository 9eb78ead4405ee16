// One sweep of a time step over the grid points, in two passes: the local
// pass computes at every point what depends only on the point and the step
// (flow and waves, the local sand and mud transport formulas, local_pass.h);
// the carry pass then follows the current from the inflow point and carries
// the bed load and the adapted suspended and mud loads from point to point
// (carry_pass.h). Both mark the regime of every point for the bed update.
#pragma once

#include <cstdint>

#include "model/model_types.h"
#include "sweep/carry_pass.h"
#include "sweep/stream_constants.h"
#include "sweep/sweep_state.h"

namespace braxlin {

// The scalar path's local pass over points 1..nx: writes DEPTH, R, UM, FI,
// BSEFF, UMAX, UME, U*, SLTEQ (and with the mud switch on MLTEQ, CMUDE),
// and the regime, critical velocity and carry factors of every point.
void sweep_local(int32_t nx, const StreamConstants& stream, const SweepStep& st, ProfileState& ps,
                 SweepScratch& sw);

// The scalar path's carry pass: writes BLTEQ, SLT, QSAND and (with the mud
// switch on) MLT at every point.
void sweep_carry(int32_t nx, const StreamConstants& stream, const SweepStep& st, ProfileState& ps,
                 SweepScratch& sw);

// The sweep of the points lo..hi of a step in its two halves, for a grid
// cut into segments. The local half depends only on the segment's points;
// the carry half continues the loads `c` of the segment upstream (ignored
// when the segment holds the inflow point) and leaves in `c` the loads at
// its last point in the direction of the current. Running the carry halves
// of consecutive segments in the direction of the current gives exactly the
// results of one sweep over the whole grid. A segment other than the last
// starts at a point 1 + 8 m and holds a multiple of 8 points, so that the
// vector path never writes past it. Both take the path sweep_step takes.
void sweep_local_part(int32_t lo, int32_t hi, int32_t nx, const StreamConstants& stream,
                      const SweepStep& st, ProfileState& ps, SweepScratch& sw, bool reporting);
void sweep_carry_part(int32_t lo, int32_t hi, const StreamConstants& stream, const SweepStep& st,
                      ProfileState& ps, SweepScratch& sw, CarriedLoads& c, bool reporting);

// Both halves of the sweep of lo..hi, taken in short chunks in the direction
// of the current so that the values handed from the local to the carry half
// stay in the first-level cache: for a segment whose upstream loads are
// already known (the one with the inflow point, or a whole grid).
void sweep_part(int32_t lo, int32_t hi, int32_t nx, const StreamConstants& stream,
                const SweepStep& st, ProfileState& ps, SweepScratch& sw, CarriedLoads& c,
                bool reporting);

// The sweep of a time step as the time loop runs it: the vector path when it
// is available and not overridden by set_sweep_path, else the scalar path's
// two passes; both leave the regime of every point in sw.regime. `reporting` marks
// a reporting step: the vector path then also writes the values that only
// the report shows, which the scalar path writes in every step.
void sweep_step(int32_t nx, const StreamConstants& stream, const SweepStep& st, ProfileState& ps,
                SweepScratch& sw, bool reporting);

} // namespace braxlin
