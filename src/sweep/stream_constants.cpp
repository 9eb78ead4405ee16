// The run constants of sediment and roughness, and the per-step wave
// constants.
#include "sweep/stream_constants.h"

#include <cmath>

#include "model/model_constants.h"

namespace braxlin {

StreamConstants compute_stream_constants(const ModelParameters& params) {
    StreamConstants sc;
    // The first bed-load formula works with the grain roughness d90, the
    // second with the bed roughness height rks.
    const bool grain_formula = params.ibedtr == 2;
    const float ks = grain_formula ? params.d90 : params.rks;
    // The roughness value grows with the logarithm of the depth over the
    // roughness height: C' = 5.75 log10(12 h / ks) = 5.75 log10(h) + c0.
    sc.c0 = 5.75f * log10f(12.0f / ks);
    // Gravity reduced by the buoyancy of the grains in the water.
    sc.delta_g = (params.rhos / params.rhow - 1.0f) * GRAVITY;
    // The mud load is km UME (UME - ucmud) per unit width, and only with the
    // mud switch on; km falls with the square root of the reduced gravity.
    sc.km = params.pmud < 0.0f ? 0.5f * params.gammud * sqrtf(3.1e-5f / sc.delta_g) * params.rhos
                               : 0.0f;
    // Mass of sediment in a cubic metre of bed, the pores left out.
    sc.rhod = (1.0f - params.por) * params.rhos;

    // The critical velocities of the sand bed, by grain size: fine sand
    // below 0.5 mm, coarse sand from 0.5 mm on. Under a current of depth h
    // it is ac log10(h) + bc = ac log10(4 h / d90), rising with the depth;
    // under waves of peak period Tp it is the orbital velocity aw Tp^pw,
    // which grows with the reduced gravity and the grain size.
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

    // The velocity scale of the grain, sqrt(reduced gravity d50): the
    // mobility is the excess velocity over the critical one in this unit.
    sc.us = sqrtf(sc.delta_g * params.d50);
    // Kinematic viscosity from the water temperature (1e-6 m2/s at 20 C).
    const float nu = 4e-5f / (20.0f + params.te);
    // The dimensionless grain size D*: d50 over the length at which the
    // grain's weight and the viscosity balance.
    sc.dstar = params.d50 * cbrtf(sc.delta_g / (nu * nu));
    // The equilibrium suspended load is kss UM T^2.4 per unit width of a
    // sand bed, T the mobility: it grows with d50 and falls with D*^0.6.
    sc.kss = 0.012f * params.gams * params.rhos * params.d50 / powf(sc.dstar, 0.6f);
    if (grain_formula) {
        // The first bed-load formula, kb theta^1.5 exp(-0.05 / theta^1.5) per
        // unit width, is driven by the Shields parameter theta of current
        // and waves: the bed shear velocity squared over theta_d. kb is the
        // grain's mass flux scale rhos d50 sqrt(reduced gravity d50).
        sc.kb = 13.0f * params.gamb * params.rhos * params.d50 * sqrtf(sc.delta_g * params.d50);
        sc.theta_d = sc.delta_g * params.d50;
    } else {
        // The second bed-load formula, kb UM h T^1.5 (d50 / h)^1.2 per unit
        // width, is driven by the mobility T.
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
    // The deep-water wave length is 1.56 Tp^2 (m); the dispersion of the
    // waves works with it over 2 pi.
    wc.lk = 1.56f * (tp * tp) / TWO_PI;
    // The critical orbital velocity of the sand bed under waves of period Tp.
    wc.ucrw = sc.aw * powf(tp, sc.pw);
    return wc;
}

} // namespace braxlin
