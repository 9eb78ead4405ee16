// The longest sound time step of a deck, estimated from its first tidal
// cycle: the flow and the transports of every step of the cycle on the
// initial bed (the bed is not moved), each step's worst value of the bed
// check against its limit. Both values of the check grow in proportion to
// the bed's time step, so the deck's deltat over the worst of them is the
// longest step the check passes on that bed. braxlin-check says it.
#pragma once

#include <cstdint>

#include "model/model_parameters.h"
#include "model/model_types.h"

namespace braxlin {

struct StableStep {
    bool limited = false; // some step of the cycle moves the bed (else no limit was found)
    float deltat = 0.0f;  // the longest sound time step (s)
    int32_t point = 0;    // the point that limits it
    float x = 0.0f;       // its X (m)
    double time = 0.0;    // the model time of the step that limits it (s)
    double cycle = 0.0;   // the length of the cycle looked at (s)
};

// The estimate for the grid of nx points in `grid` (X, ZB0, HARD, BS and
// PMUD as the set-up builds them) under the deck's forcing: the analytic
// tide, or the series of `lines` lines in `series` (table > 0).
StableStep estimate_stable_step(const ModelParameters& params, const ProfileState& grid, int32_t nx,
                                const ForcingSeries* series, int32_t lines);

} // namespace braxlin
