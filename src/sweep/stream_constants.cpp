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
    sc.delta_g = (params.rhos / params.rhow - 1.0f) * 9.81f;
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
    return sc;
}

WaveStepConstants wave_step_constants(float tp, const StreamConstants& sc) {
    WaveStepConstants wc;
    wc.lk = 1.56f * (tp * tp) / TWO_PI;
    wc.ucrw = sc.aw * powf(tp, sc.pw);
    return wc;
}

} // namespace braxlin
