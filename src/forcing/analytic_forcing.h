// The analytic forcing of a run without a forcing series: the angle factors
// of the flood and ebb currents, a main tidal component with the storm
// set-up and a constant current, an optional second tidal component, and the
// wave climate of consecutive periods in days.
#pragma once

#include <cstdint>

#include "forcing/angle_factors.h"
#include "model/model_parameters.h"
#include "model/model_types.h"

namespace braxlin {

// Values of the analytic tide that are fixed for the run.
struct TidalSetUp {
    float sin_f = 1.0f; // sine and cosine of the flood angle alfa_f
    float cos_f = 0.0f;
    float sin_e = 1.0f; // sine and cosine of the ebb angle alfa_e
    float cos_e = 0.0f;
    float omega1 = 0.0f; // frequency of the main component (rad/s)
    float phi = 0.0f;    // lead of the velocity over the level (rad)
    float omega2 = 0.0f; // frequency of the second component, 0 when it is off (rad/s)
};

TidalSetUp tidal_set_up(const ModelParameters& params);

// Wave height and peak period of the step at model time t (s). The class
// index starts at 1 and moves on by at most one class per step, once the
// day of the step lies beyond the last day of its class; it never moves
// past the last class. Without any class there are no waves: Hs = 0 and a
// period of 1 s that keeps the wave formulas finite.
void wave_class_of_step(const ModelParameters& params, float t, int32_t& wave_class, float& hs,
                        float& tp);

// The forcing of the step at model time t (s) from the main tidal component,
// the angle factors and the wave climate; the second component is not yet
// included.
ForcingSample analytic_forcing(const ModelParameters& params, const TidalSetUp& tide, float t,
                               int32_t& wave_class);

// Adds the second tidal component (when amp_h2 > 0) to level and velocity.
void add_second_component(const ModelParameters& params, const TidalSetUp& tide, float t,
                          ForcingSample& sample);

} // namespace braxlin
