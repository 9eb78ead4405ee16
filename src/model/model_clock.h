// The model clock: the model time of a step, from the step count and the
// time step alone. Every part of the run that needs the time of a step (the
// time loop, the output schedule, the NetCDF file, the saved state) takes
// it from here, so that they all agree to the last bit.
#pragma once

#include <cstdint>

namespace braxlin {

// Model time (s) at the end of step `step`: the step count times the time
// step, formed in double precision so that it stays exact over any run
// length (both factors convert to double without rounding). The formulas
// of a step take it in single precision.
inline double model_time(int32_t step, float deltat) {
    return static_cast<double>(step) * static_cast<double>(deltat);
}

} // namespace braxlin
