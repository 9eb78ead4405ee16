// The stability check of a bed update step.
#include "bed/bed_stability.h"

#include <cmath>

#include "bed/bed_faces.h"
#include "model/messages.h"
#include "model/model_constants.h"
#include "sweep/sweep_state.h"

namespace braxlin {

// Finds where a bed step breaks its stability limits and how badly, and turns that into a sub-step
// count and a stop message. One pass over the wet interior points tracks two separate results: the
// first point that fails point_limits, and the largest ratio of a value to its limit. The ratio
// feeds split_count, while the first point and its value feed unstable_step_stop.
BedStepCheck first_unsound_point(const BedView& bed) {
    return first_unsound_point_part(bed, 1, bed.nx);
}

BedStepCheck first_unsound_point_part(const BedView& bed, int32_t lo, int32_t hi) {
    BedStepCheck check;
    const int32_t nx = bed.nx;
    const float rhod = bed.rhod;
    const float deltat = bed.deltat;
    const float* const X = bed.X;
    const float* const BSEFF = bed.BSEFF;
    const float* const QSAND = bed.QSAND;
    const float* const MLT = bed.MLT;
    const float* const DEPTH = bed.DEPTH;
    const uint8_t* const REGIME = bed.REGIME;
    // Each point reads j - 1 and j + ahead, so the grid's end points are left out; with nx below 3
    // the loop does not run and point stays 0.
    const int32_t from = lo < 2 ? 2 : lo;
    const int32_t to = hi > nx - 1 ? nx - 1 : hi;
    // The faces and interval of each point as the bed update takes them.
    const bool flood = bed.velocity > 0.0f;
    const int32_t ahead = flood ? 0 : 1; // the interval runs to point j + ahead
    const FaceInputs faces{QSAND, MLT, DEPTH, REGIME, flood};

    // The first unsound point and its value, and the worst value of all.
    float worst = 0.0f;
    for (int32_t j = from; j <= to; ++j) {
        if ((REGIME[j] & POINT_DRY) != 0) continue;
        const FaceTransport ahead_face = face_transport(faces, j);
        const FaceTransport behind_face = face_transport(faces, j - 1);
        const float dx = X[j + ahead] - X[j + ahead - 1];
        const float depth = DEPTH[j];
        const float mass = (dx * rhod) * BSEFF[j];
        const float h_ref = depth > SEDIMENT_DEPTH ? depth : SEDIMENT_DEPTH;
        const float change =
            std::fabs(((ahead_face.sand + ahead_face.mud) - (behind_face.sand + behind_face.mud)) *
                      deltat / mass) /
            h_ref;
        const float load = std::fabs(QSAND[j] + MLT[j]);
        const float courant = LOAD_VELOCITY_POWER * load * deltat / (rhod * BSEFF[j] * depth * dx);
        const float change_ratio = change / MAX_BED_CHANGE;
        const float courant_ratio = courant / MAX_MORPHOLOGICAL_COURANT;
        // NaN fails every comparison, so the branch below would pass over it; it is recorded as
        // infinite instead, keeping the first point that reached infinity.
        if (std::isnan(change_ratio) || std::isnan(courant_ratio)) {
            if (worst != INFINITY) check.worst_point = j;
            worst = INFINITY;
        } else if (worst < change_ratio || worst < courant_ratio) {
            worst = change_ratio > courant_ratio ? change_ratio : courant_ratio;
            check.worst_point = j;
        }
        // Only the search for the first point ends here; the worst value still needs the remaining
        // points.
        if (check.point != 0) continue;
        // The verdict comes from the same products as the screening, since the quotients above can
        // round to the other side of a limit.
        const PointLimits limits =
            point_limits(j, ahead, rhod, deltat, X, BSEFF, faces, ahead_face, behind_face);
        if (limits.change_ok != 0 && limits.courant_ok != 0) continue;
        check.point = j;
        // When both limits fail, the bed change is the one reported.
        check.courant = limits.change_ok != 0;
        check.value = check.courant ? courant : change;
    }
    // A point the products find unsound is so by at least its limit.
    if (check.point != 0 && !(worst > 1.0f)) worst = 1.0f;
    check.worst = worst;
    return check;
}

int32_t split_count(float worst, int32_t most) {
    // Written negated so that NaN also lands here, and before the cast, which is undefined for
    // infinity.
    if (!(worst <= static_cast<float>(most))) return most + 1;
    const auto k = static_cast<int32_t>(std::ceil(worst));
    // With most = 8, a worst of 2.3 gives 3, 1.0 gives 2 and 8.1 gives 9.
    return k < 2 ? 2 : k;
}

RunStop unstable_step_stop(double t, const BedStepCheck& check, const float* X, float deltat,
                           int32_t split) {
    // Needs a check with a nonzero point, as X is 1-based, and a nonzero split.
    return msg::unstable_bed(t, check.point, X[check.point], check.courant, check.value,
                             check.courant ? MAX_MORPHOLOGICAL_COURANT : MAX_BED_CHANGE,
                             static_cast<double>(deltat) / split, split);
}

} // namespace braxlin
