// The analytic tide, storm set-up and wave climate.
#include "forcing/analytic_forcing.h"

#include <cmath>

#include "model/model_constants.h"

namespace braxlin {

// Computes water level, current and waves at time t from formulas. Periods and phase in hours
// become radians once, in tidal_set_up; analytic_forcing uses them for each sample, to which
// add_second_component then adds. The caller keeps wave_class between calls.
TidalSetUp tidal_set_up(const ModelParameters& params) {
    TidalSetUp tide;
    angle_factors(params.alfa_f, tide.sin_f, tide.cos_f);
    angle_factors(params.alfa_e, tide.sin_e, tide.cos_e);
    tide.omega1 = TWO_PI / (3600.0f * params.t_per);
    tide.phi = TWO_PI * params.phase / params.t_per;
    // The second period defaults to 0, so the amplitude test also prevents a division by zero.
    tide.omega2 = params.amp_h2 > 0.0f ? TWO_PI / (3600.0f * params.t_per2) : 0.0f;
    return tide;
}

void wave_class_of_step(const ModelParameters& params, float t, int32_t& wave_class, float& hs,
                        float& tp) {
    int32_t classes = params.wave_classes;
    if (classes > WAVE_CLASS_CAPACITY) classes = WAVE_CLASS_CAPACITY;
    if (classes < 1) {
        hs = 0.0f;
        // A period of 0 would leave the orbital velocity undefined.
        tp = 1.0f;
        return;
    }
    if (wave_class < 1) wave_class = 1;
    if (wave_class > classes) wave_class = classes;
    const int32_t day = static_cast<int32_t>(t / 86400.0f) + 1;
    // Moves on at most one class per call. With nwav[1] = 1, t = 86400 gives day 2 and class 2;
    // the last class stays in force after its day.
    if (day > params.nwav[wave_class] && wave_class < classes) ++wave_class;
    hs = params.hsa[wave_class];
    tp = params.tsa[wave_class];
}

ForcingSample analytic_forcing(const ModelParameters& params, const TidalSetUp& tide, float t,
                               int32_t& wave_class) {
    ForcingSample sample;
    const float wt = tide.omega1 * t;
    sample.level = params.amp_h * sinf(wt) + params.hstorm;
    sample.velocity = params.amp_v * sinf(wt + tide.phi) + params.vcons;
    sample.sin_f = tide.sin_f;
    sample.cos_f = tide.cos_f;
    sample.sin_e = tide.sin_e;
    sample.cos_e = tide.cos_e;
    wave_class_of_step(params, t, wave_class, sample.hs, sample.tp);
    return sample;
}

void add_second_component(const ModelParameters& params, const TidalSetUp& tide, float t,
                          ForcingSample& sample) {
    // The same test as in tidal_set_up, so omega2 is set whenever it is used.
    if (!(params.amp_h2 > 0.0f)) return;
    const float s2 = sinf(tide.omega2 * t);
    sample.level = sample.level + params.amp_h2 * s2;
    sample.velocity = sample.velocity + params.amp_v2 * s2;
}

} // namespace braxlin
