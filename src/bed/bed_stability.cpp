// The stability check of a bed update step.
#include "bed/bed_stability.h"

#include <cmath>
#include <cstdio>

#include "bed/bed_faces.h"
#include "sweep/sweep_state.h"

namespace braxlin {

// Finds the first wet interior point where a step breaks one of the two limits of point_limits,
// and words that finding as the stop message. The scan decides with the same products as the bed
// update's own pass, so both agree on whether a step is unsound, and it works out the quotients
// only for the point it reports.
BedStepCheck check_bed_step(int32_t nx, float rhod, float deltat, const float* X,
                            const float* BSEFF, float velocity, const float* QSAND,
                            const float* MLT, const uint8_t* REGIME, const float* DEPTH) {
    return check_bed_step_part(nx, 1, nx, rhod, deltat, X, BSEFF, velocity, QSAND, MLT, REGIME,
                               DEPTH);
}

BedStepCheck check_bed_step_part(int32_t nx, int32_t lo, int32_t hi, float rhod, float deltat,
                                 const float* X, const float* BSEFF, float velocity,
                                 const float* QSAND, const float* MLT, const uint8_t* REGIME,
                                 const float* DEPTH) {
    BedStepCheck check;
    // The end points are left out because each point reads its neighbours on both sides. A grid of
    // 2 points gives from = 2 and to = 1, so the loop does not run.
    const int32_t from = lo < 2 ? 2 : lo;
    const int32_t to = hi > nx - 1 ? nx - 1 : hi;
    // The faces and interval of each point as the bed update takes them.
    const bool flood = velocity > 0.0f;
    const int32_t ahead = flood ? 0 : 1; // the interval runs to point j + ahead
    const FaceInputs faces{QSAND, MLT, DEPTH, REGIME, flood};

    // The first unsound point and its value.
    for (int32_t j = from; j <= to; ++j) {
        if ((REGIME[j] & POINT_DRY) != 0) continue;
        const FaceTransport a = face_transport(faces, j);
        const FaceTransport b = face_transport(faces, j - 1);
        const PointLimits l = point_limits(j, ahead, rhod, deltat, X, BSEFF, faces, a, b);
        if (l.change_ok != 0 && l.courant_ok != 0) continue;
        const float dx = X[j + ahead] - X[j + ahead - 1];
        const float h = DEPTH[j];
        check.point = j;
        // When both limits fail, the bed change is the one reported.
        if (l.change_ok == 0) {
            const float w = (dx * rhod) * BSEFF[j];
            const float h_ref = h > SEDIMENT_DEPTH ? h : SEDIMENT_DEPTH;
            // This is the comparison of point_limits divided through by w and h_ref: a demanded
            // change of 0.3 m with h_ref = 2 m gives 0.15, over the limit of 0.1.
            check.value = std::fabs(((a.sand + a.mud) - (b.sand + b.mud)) * deltat / w) / h_ref;
        } else {
            check.courant = true;
            const float load = std::fabs(QSAND[j] + MLT[j]);
            // For example, a load of 500 kg/s over 600 s with density 1500, width 10, depth 1 and
            // dx 50 gives 1200000 / 750000 = 1.6, over the limit of 1.
            check.value = LOAD_VELOCITY_POWER * load * deltat / (rhod * BSEFF[j] * h * dx);
        }
        return check;
    }
    return check;
}

// Needs a result whose point is not 0, since the point indexes the 1-based X.
std::string unstable_step_message(double t, const BedStepCheck& check, const float* X) {
    // snprintf cuts a longer text to fit and still terminates it.
    char text[256];
    if (check.courant)
        std::snprintf(text, sizeof text,
                      "unstable bed at model time %.0f s, point %d (X = %.2f m): morphological "
                      "Courant number %.4g (at most %.3g); lower deltat",
                      t, check.point, static_cast<double>(X[check.point]),
                      static_cast<double>(check.value),
                      static_cast<double>(MAX_MORPHOLOGICAL_COURANT));
    else
        std::snprintf(text, sizeof text,
                      "unstable bed at model time %.0f s, point %d (X = %.2f m): the step would "
                      "change the bed by %.4g of the water depth (at most %.3g); lower deltat",
                      t, check.point, static_cast<double>(X[check.point]),
                      static_cast<double>(check.value), static_cast<double>(MAX_BED_CHANGE));
    return text;
}

} // namespace braxlin
