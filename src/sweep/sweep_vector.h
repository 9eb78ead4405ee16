// The vector path of the sweep: the local pass eight points at a time and
// the carry pass, in chunks of the grid that follow the current. Built only
// with Highway's headers, run only on processors with AVX2, FMA, BMI1 and
// BMI2.
#pragma once

#include <cstdint>

#include "model/model_types.h"
#include "sweep/carry_pass.h"
#include "sweep/sweep_state.h"

namespace braxlin {

// True when this build holds the vector path.
bool sweep_vector_built();

// The functions of the vector path's inline math (vector_math.h).
enum class VectorFunction { exp, log, log10, asin };

// y[k] = f(x[k]) for k < n, n a multiple of 8, by the vector path's inline
// math, for the test of its accuracy; call it only where
// vector_sweep_available(). Does nothing where the build has no vector path.
void vector_math_apply(VectorFunction f, const float* x, float* y, int32_t n);

// The halves of the sweep of the points lo..hi (see sweep_local_part,
// sweep_carry_part and sweep_part in sweep.h). The local half writes DEPTH,
// BSEFF, SLTEQ and, with the mud switch on, MLTEQ at every point, FI where
// lo..hi holds an end point of the grid, and the regime and carry factors of
// every point; the carry half writes QSAND and MLT. With `reporting` set (a
// reporting step) they also write every other value the report shows (R,
// UM, FI, UMAX, UME, U*, BLTEQ, SLT, CMUDE) and the critical velocities.
void vector_local_part(int32_t lo, int32_t hi, int32_t nx, const StreamConstants& stream,
                       const SweepStep& st, ProfileState& ps, SweepScratch& sw, bool reporting);
void vector_carry_part(int32_t lo, int32_t hi, const StreamConstants& stream, const SweepStep& st,
                       ProfileState& ps, SweepScratch& sw, CarriedLoads& c, bool reporting);
void vector_part(int32_t lo, int32_t hi, int32_t nx, const StreamConstants& stream,
                 const SweepStep& st, ProfileState& ps, SweepScratch& sw, CarriedLoads& c,
                 bool reporting);

} // namespace braxlin
