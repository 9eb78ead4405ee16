// Forcing at model time from a series: forward-only lookup with cyclic
// repetition, linear interpolation between neighbouring lines, and the sine
// and cosine of the two current angles.
#pragma once

#include <cstdint>

#include "model/model_types.h"

namespace braxlin {

// Lookup position kept from step to step: the line just after the model
// time in the current cycle, and the start time of that cycle (min).
struct ForcingLookup {
    int32_t k = 1;
    float cycle_start = 0.0f;
};

// The forcing at model time t (s) of step `step`; step 1 resets the lookup.
// The series needs n >= 1 lines with times that do not decrease and a last
// time above 0 (read_time_series makes sure of that). Stops the run when a
// new cycle no longer moves the cycle offset: the cycle is then too short
// for single precision at this model time and the search could not end.
ForcingSample sample_forcing(ForcingLookup& lookup, int32_t step, int32_t n, float t,
                             const ForcingSeries& series);

} // namespace braxlin
