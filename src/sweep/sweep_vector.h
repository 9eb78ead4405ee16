// The vector path of the sweep: the local pass eight points at a time and
// the carry pass, in chunks of the grid that follow the current. Built only
// with the SLEEF library, run only on processors with AVX2 and FMA.
#pragma once

#include <cstdint>

#include "model/model_types.h"
#include "sweep/sweep_state.h"

namespace braxlin {

// True when this build holds the vector path.
bool sweep_vector_built();

// One sweep of the step: writes BSEFF, SLTEQ, QSAND and, with the mud switch
// on, MLTEQ and MLT at every point, FI at the two end points, and the dry
// mark of every point. With `full` set (a reporting
// step) it also writes every other value the report shows (DEPTH, R, UM,
// FI, UMAX, UME, U*, BLTEQ, SLT, CMUDE) and the critical velocities.
void sweep_vector(int32_t nx, const StreamConstants& rc, const SweepStep& st, ProfileState& ps,
                  SweepScratch& sw, bool full);

} // namespace braxlin
