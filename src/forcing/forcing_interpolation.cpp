// Forcing from a series at model time: the forward-only search for the line
// just after the model time, the cyclic repetition of the series, the linear
// interpolation between two neighbouring lines and the sine and cosine of
// the flood and ebb angles.
#include "forcing/forcing_interpolation.h"

#include <cmath>

#include "common/run_stop.h"
#include "forcing/angle_factors.h"
#include "model/messages.h"

namespace braxlin {

namespace {

// A line counts as passed only once the model time lies this many minutes
// beyond it.
constexpr float TOLERANCE_MIN = 0.01f;

} // namespace

ForcingSample sample_forcing(ForcingLookup& lookup, int32_t step, int32_t n, float t,
                             const ForcingSeries& series) {
    const float now = t / 60.0f;
    if (step == 1) {
        lookup.k = 1;
        lookup.cycle_start = 0.0f;
    }
    int32_t k = lookup.k;
    float start = lookup.cycle_start;

    // Walk forward to the first line that the model time has not yet passed,
    // starting a new cycle after the last line.
    while ((start + TOLERANCE_MIN) + series.time[k] <= now) {
        // A whole cycle that the model time has passed is stepped over at
        // once: the times do not decrease, so each of its lines is passed,
        // and a very short cycle of many lines costs no more than one line.
        if (k == 1 && (start + TOLERANCE_MIN) + series.time[n] <= now) k = n;
        ++k;
        if (k > n) {
            k = 1;
            const float next_start = start + series.time[n];
            // A cycle too short to move the offset would repeat forever.
            if (next_start == start) stop_run(msg::series_cycle_too_short());
            start = next_start;
        }
    }
    lookup.k = k;
    lookup.cycle_start = start;

    ForcingSample s;
    float alfa_f;
    float alfa_e;
    if (k == 1) {
        // Before the first line of a cycle the series is not interpolated
        // across the wrap: line 1 holds.
        s.level = series.level[1];
        s.velocity = series.velocity[1];
        alfa_f = series.alfa_f[1];
        alfa_e = series.alfa_e[1];
        s.hs = series.hs[1];
        s.tp = series.tp[1];
    } else {
        // The search stops at the first line of a group of equal times and
        // the line before it was passed, so the interval is never zero.
        const int32_t j = k - 1;
        const float d = series.time[k] - series.time[j];
        const float w1 = ((series.time[k] - now) + start) / d;
        const float w2 = ((now - start) - series.time[j]) / d;
        s.level = series.level[j] * w1 + series.level[k] * w2;
        s.velocity = series.velocity[j] * w1 + series.velocity[k] * w2;
        alfa_f = series.alfa_f[j] * w1 + series.alfa_f[k] * w2;
        alfa_e = series.alfa_e[j] * w1 + series.alfa_e[k] * w2;
        s.hs = series.hs[j] * w1 + series.hs[k] * w2;
        s.tp = series.tp[j] * w1 + series.tp[k] * w2;
    }
    angle_factors(alfa_f, s.sin_f, s.cos_f);
    angle_factors(alfa_e, s.sin_e, s.cos_e);
    return s;
}

} // namespace braxlin
