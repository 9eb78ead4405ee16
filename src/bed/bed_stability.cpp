// The stability check of a bed update step.
#include "bed/bed_stability.h"

#include <cmath>
#include <cstdio>

#include "bed/bed_faces.h"
#include "sweep/sweep_state.h"

namespace braxlin {

BedStepCheck check_bed_step(int32_t nx, float rhod, float deltat, const float* X,
                            const float* BSEFF, float velocity, const float* QSAND,
                            const float* MLT, const uint8_t* REGIME, const float* DEPTH) {
    return check_bed_step_part(nx, 1, nx, rhod, deltat, X, BSEFF, velocity, QSAND, MLT, REGIME,
                               DEPTH);
}

namespace {

// The two limits at point j, as products (no division, so that the common
// pass over a sound step runs on vector lanes): the demanded bed change
// against MAX_BED_CHANGE times the reference depth, and the Courant number
// against its limit. False for a value that is not a number.
struct PointLimits {
    int32_t change_ok; // 1 or 0
    int32_t courant_ok;
};

inline PointLimits point_limits(int32_t j, int32_t ahead, float rhod, float deltat, const float* X,
                                const float* BSEFF, const FaceInputs& faces) {
    const float dx = X[j + ahead] - X[j + ahead - 1];
    const float w = (dx * rhod) * BSEFF[j];
    const FaceTransport a = face_transport(faces, j);
    const FaceTransport b = face_transport(faces, j - 1);
    const float moved = std::fabs(((a.sand + a.mud) - (b.sand + b.mud)) * deltat);
    // Below the sediment threshold depth the transports taper and what
    // arrives settles: the change there is measured against that depth.
    const float h = faces.DEPTH[j];
    const float h_ref = pick(h > SEDIMENT_DEPTH, h, SEDIMENT_DEPTH);
    const float load = std::fabs(faces.QSAND[j] + faces.MLT[j]);
    PointLimits l;
    l.change_ok = moved <= MAX_BED_CHANGE * h_ref * w;
    l.courant_ok = LOAD_VELOCITY_POWER * load * deltat <=
                   MAX_MORPHOLOGICAL_COURANT * (rhod * BSEFF[j] * h * dx);
    return l;
}

// The common case: every wet point of from..to within both limits.
#if defined(__x86_64__) && !defined(__SANITIZE_THREAD__)
__attribute__((target_clones("avx2", "default")))
#endif
bool any_unsound(int32_t from, int32_t to, int32_t ahead, float rhod, float deltat, const float* X,
                 const float* BSEFF, const FaceInputs& faces) {
    int32_t unsound = 0;
    for (int32_t j = from; j <= to; ++j) {
        const int32_t wet = static_cast<int32_t>((faces.REGIME[j] & POINT_DRY) == 0);
        const PointLimits l = point_limits(j, ahead, rhod, deltat, X, BSEFF, faces);
        unsound |= wet & (1 - (l.change_ok & l.courant_ok));
    }
    return unsound != 0;
}

} // namespace

BedStepCheck check_bed_step_part(int32_t nx, int32_t lo, int32_t hi, float rhod, float deltat,
                                 const float* X, const float* BSEFF, float velocity,
                                 const float* QSAND, const float* MLT, const uint8_t* REGIME,
                                 const float* DEPTH) {
    BedStepCheck check;
    const int32_t from = lo < 2 ? 2 : lo;
    const int32_t to = hi > nx - 1 ? nx - 1 : hi;
    // The faces and interval of each point as the bed update takes them.
    const bool flood = velocity > 0.0f;
    const int32_t ahead = flood ? 0 : 1; // the interval runs to point j + ahead
    const FaceInputs faces{QSAND, MLT, DEPTH, REGIME, flood};

    if (!any_unsound(from, to, ahead, rhod, deltat, X, BSEFF, faces)) return check;

    // The first unsound point and its value.
    for (int32_t j = from; j <= to; ++j) {
        if ((REGIME[j] & POINT_DRY) != 0) continue;
        const PointLimits l = point_limits(j, ahead, rhod, deltat, X, BSEFF, faces);
        if (l.change_ok != 0 && l.courant_ok != 0) continue;
        const float dx = X[j + ahead] - X[j + ahead - 1];
        const float h = DEPTH[j];
        check.point = j;
        if (l.change_ok == 0) {
            const FaceTransport a = face_transport(faces, j);
            const FaceTransport b = face_transport(faces, j - 1);
            const float w = (dx * rhod) * BSEFF[j];
            const float h_ref = h > SEDIMENT_DEPTH ? h : SEDIMENT_DEPTH;
            check.value = std::fabs(((a.sand + a.mud) - (b.sand + b.mud)) * deltat / w) / h_ref;
        } else {
            check.courant = true;
            const float load = std::fabs(QSAND[j] + MLT[j]);
            check.value = LOAD_VELOCITY_POWER * load * deltat / (rhod * BSEFF[j] * h * dx);
        }
        return check;
    }
    return check;
}

std::string unstable_step_message(double t, const BedStepCheck& check, const float* X) {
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
