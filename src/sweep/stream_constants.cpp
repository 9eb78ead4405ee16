// The run constants of sediment and roughness, and the per-step wave
// constants.
#include "sweep/stream_constants.h"

#include <cmath>

namespace braxlin {

StreamConstants compute_stream_constants(const ModelParameters& params) {
    StreamConstants sc;
    // The first bed-load formula works with the grain roughness d90, the
    // second with the bed roughness height rks.
    const bool grain_formula = params.ibedtr == 2;
    const float ks = grain_formula ? params.d90 : params.rks;
    sc.c0 = 5.75f * log10f(12.0f / ks);
    sc.delta_g = (params.rhos / params.rhow - 1.0f) * GRAVITY;
    sc.km = params.pmud < 0.0f ? 0.5f * params.gammud * sqrtf(3.1e-5f / sc.delta_g) * params.rhos
                               : 0.0f;
    sc.rhod = (1.0f - params.por) * params.rhos;

    // Fine sand below 0.5 mm, coarse sand from 0.5 mm on.
    if (params.d50 < 0.0005f) {
        sc.ac = 0.19f * powf(params.d50, 0.1f);
        sc.aw = 0.24f * powf(sc.delta_g, 0.66f) * powf(params.d50, 0.33f);
        sc.pw = 0.33f;
    } else {
        sc.ac = 8.5f * powf(params.d50, 0.6f);
        sc.aw = 0.95f * powf(sc.delta_g, 0.57f) * powf(params.d50, 0.43f);
        sc.pw = 0.14f;
    }
    sc.bc = sc.ac * log10f(4.0f / params.d90);

    sc.us = sqrtf(sc.delta_g * params.d50);
    // Kinematic viscosity from the water temperature (1e-6 m2/s at 20 C).
    const float nu = 4e-5f / (20.0f + params.te);
    sc.dstar = params.d50 * cbrtf(sc.delta_g / (nu * nu));
    sc.kss = 0.012f * params.gams * params.rhos * params.d50 / powf(sc.dstar, 0.6f);
    if (grain_formula) {
        sc.kb = 13.0f * params.gamb * params.rhos * params.d50 * sqrtf(sc.delta_g * params.d50);
        sc.theta_d = sc.delta_g * params.d50;
    } else {
        sc.kb = 0.015f * params.gamb * params.rhos;
        sc.theta_d = 0.0f;
    }

    sc.rnp_half = params.rnp / 2.0f;
    sc.game_wave = 0.4f * params.game;
    sc.gamsl10 = 10.0f * params.gamsl;
    sc.two_pi_d90 = TWO_PI * params.d90;
    sc.alfad = params.alfad;
    sc.wsand = params.wsand;
    sc.rncr = params.rncr;
    sc.ucsand = params.ucsand;
    sc.d50 = params.d50;
    sc.log10_d50 = log10f(params.d50);
    sc.wsmud = params.wsmud;
    sc.ucmud = params.ucmud;
    sc.iswr = params.iswr;
    sc.grain_formula = grain_formula;
    sc.slope_on = params.gamsl > 0.0f;
    sc.mud_on = params.pmud < 0.0f;
    return sc;
}

WaveStepConstants wave_step_constants(float tp, const StreamConstants& sc) {
    WaveStepConstants wc;
    wc.lk = 1.56f * (tp * tp) / TWO_PI;
    wc.ucrw = sc.aw * powf(tp, sc.pw);
    return wc;
}

} // namespace braxlin
