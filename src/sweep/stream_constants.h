// Run constants of the sediment and the bed roughness: the roughness base
// C0, the reduced gravity, the critical-velocity coefficients of currents and
// waves, the grain parameter D* and the coefficients of suspended load, bed
// load and mud transport, together with the keyword values and factors the
// per-point formulas of the sweep read. They are computed once before the
// time loop, in one record that every process of the sweep takes; the two
// wave constants that depend on the peak period are renewed every step.
#pragma once

#include <cstdint>

#include "model/model_parameters.h"

namespace braxlin {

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

    // Keyword values and factors of the per-point formulas.
    float rnp_half = 0.0f;      // exponent of the depth ratio of the along-berm velocity
    float game_wave = 0.0f;     // 0.4 game: weight of the orbital velocity in UME
    float gamsl10 = 0.0f;       // 10 gamsl: slope weight of the bed-slope factor
    float two_pi_d90 = 0.0f;    // 2 pi d90 (m)
    float alfad = 0.0f;         // adaptation factor of the suspended loads
    float wsand = 0.0f;         // fall velocity of sand (m/s)
    float rncr = 0.0f;          // exponent of the mud effect on the critical velocity
    float ucsand = 0.0f;        // critical velocity of sand given by the user, 0 = computed (m/s)
    float d50 = 0.0f;           // median grain diameter (m)
    float log10_d50 = 0.0f;     // its log10
    float wsmud = 0.0f;         // fall velocity of mud (m/s)
    float ucmud = 0.0f;         // critical velocity of mud (m/s)
    int32_t iswr = 0;           // 1: the equilibrium loads enter at the inflow point
    bool grain_formula = false; // first bed-load formula (Shields parameter of current and waves)
    bool slope_on = false;      // the bed-slope factor is in use
    bool mud_on = false;        // mud transport is computed
};

// Constants of one time step that follow from the peak period Tp.
struct WaveStepConstants {
    float lk = 0.0f;   // deep-water wave length over 2 pi, 1.56 Tp^2 / 2 pi (m)
    float ucrw = 0.0f; // critical orbital velocity of the sand bed (m/s)
};

StreamConstants compute_stream_constants(const ModelParameters& params);

WaveStepConstants wave_step_constants(float tp, const StreamConstants& sc);

} // namespace braxlin
