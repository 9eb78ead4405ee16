// Run constants of the sediment and the bed roughness: the roughness base
// C0, the reduced gravity, the critical-velocity coefficients of currents and
// waves, the grain parameter D* and the coefficients of suspended load, bed
// load and mud transport. They are computed once before the time loop; the
// two wave constants that depend on the peak period are renewed every step.
#pragma once

#include "model/model_parameters.h"

namespace braxlin {

inline constexpr float PI = 3.1415927f;
inline constexpr float TWO_PI = 6.2831855f;

struct StreamConstants {
    float c0 = 0.0f;      // roughness base: C' = 5.75 log10(h) + c0
    float delta_g = 0.0f; // reduced gravity (rhos/rhow - 1) g (m/s2)
    float km = 0.0f;      // mud transport coefficient, 0 with the mud switch off (kg s/m3)
    float rhod = 0.0f;    // dry bulk density of the bed (kg/m3)
    float ac = 0.0f;      // critical velocity of currents: ac log10(h) + bc (m/s)
    float bc = 0.0f;
    float aw = 0.0f; // critical orbital velocity of waves: aw Tp^pw (m/s)
    float pw = 0.0f;
    float us = 0.0f;      // velocity scale of the mobility parameter (m/s)
    float dstar = 0.0f;   // dimensionless grain size D* (-)
    float kss = 0.0f;     // suspended load coefficient (kg/m2)
    float kb = 0.0f;      // bed load coefficient
    float theta_d = 0.0f; // Shields scale of the first bed-load formula, else 0 (m2/s2)
};

// Constants of one time step that follow from the peak period Tp.
struct WaveStepConstants {
    float lk = 0.0f;   // deep-water wave length over 2 pi, 1.56 Tp^2 / 2 pi (m)
    float ucrw = 0.0f; // critical orbital velocity of the sand bed (m/s)
};

StreamConstants compute_stream_constants(const ModelParameters& params);

WaveStepConstants wave_step_constants(float tp, const StreamConstants& sc);

} // namespace braxlin
