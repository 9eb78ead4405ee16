// The stability of the explicit bed update: a time step that would move the
// bed by a large share of the water depth, or whose morphological Courant
// number exceeds 1, makes the bed oscillate and run away from step to step
// instead of following the transports. The time loop checks every step
// before the bed update and stops the run at the first unsound one.
#pragma once

#include <cmath>
#include <cstdint>

#include "bed/bed_faces.h"
#include "bed/bed_view.h"
#include "common/run_stop.h"
#include "model/model_constants.h"

namespace braxlin {

// The largest share of the local water depth one step may change the bed by
// (of the sediment threshold depth where the water is shallower).
inline constexpr float MAX_BED_CHANGE = 0.1f;

// The largest morphological Courant number c deltat / dx of a step, with the
// celerity c = n |q| / (rhod BSEFF h) of a bed disturbance under a load q
// (kg/s) that grows with the n-th power of the velocity.
inline constexpr float MAX_MORPHOLOGICAL_COURANT = 1.0f;

// The power n of the velocity the loads grow with: the suspended load grows
// with about the 3.4th power of the velocity well above its critical
// velocity (UM T^2.4), the bed load with a lower one; 4 leaves a margin.
inline constexpr float LOAD_VELOCITY_POWER = 4.0f;

// The first unsound point of a step, or point 0 when the step is sound.
struct BedStepCheck {
    int32_t point = 0;
    bool courant = false; // the Courant number is too high (else the bed change)
    float value = 0.0f;   // the share of the depth, or the Courant number
    // The largest of the check's values against its limit over the points
    // checked (infinite where a value is not a number). Both values grow in
    // proportion to the bed's time step, so a step split into ceil(worst)
    // sub-steps of the same transports would pass.
    float worst = 0.0f;
    int32_t worst_point = 0; // the point of the worst value
};

// The first unsound point of two parts of a step (the one nearer point 1)
// and the larger of their worst values, in `into`.
inline void merge_unsound(BedStepCheck& into, const BedStepCheck& other) {
    if (other.point == 0) return;
    const bool other_worse = other.worst > into.worst;
    const float worst = other_worse ? other.worst : into.worst;
    const int32_t worst_point = other_worse ? other.worst_point : into.worst_point;
    if (into.point == 0 || other.point < into.point) into = other;
    into.worst = worst;
    into.worst_point = worst_point;
}

// The two limits at interior point j whose interval runs to point
// j + ahead, with the transports a and b through its faces ahead and
// behind, as products (no division, so that a pass over the points runs on
// vector lanes): the demanded bed change against MAX_BED_CHANGE times the
// reference depth, and the Courant number against its limit. 0 for a value
// that is not a number.
struct PointLimits {
    int32_t change_ok; // 1 or 0
    int32_t courant_ok;
};

[[gnu::always_inline]] inline PointLimits point_limits(int32_t j, int32_t ahead, float rhod,
                                                       float deltat, const float* X,
                                                       const float* BSEFF, const FaceInputs& faces,
                                                       FaceTransport a, FaceTransport b) {
    const float dx = X[j + ahead] - X[j + ahead - 1];
    const float w = (dx * rhod) * BSEFF[j];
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

// The first unsound point of a step: checks the step's transports at the
// wet interior points 2..nx-1 with the faces of the bed update (bed_faces.h,
// with the regimes and water depths of the step's sweep): the bed change
// the transports demand against MAX_BED_CHANGE times the water depth, and
// the morphological Courant number against MAX_MORPHOLOGICAL_COURANT. A
// value that is not a number counts as unsound.
BedStepCheck first_unsound_point(const BedView& bed);

// The same of the points lo..hi of the grid (a segment of a thread). The
// bed update's screening of a step (screen_bed_part, bed_update.h) tells
// cheaply whether there is an unsound point; this finds the first and its
// value, for the stop, and the worst value of lo..hi, for the split.
BedStepCheck first_unsound_point_part(const BedView& bed, int32_t lo, int32_t hi);

// The stop of an unsound step at model time t (s): its line names the
// point and its X, the value and its limit, and the remedy: the time step
// `deltat` / `split` (s) that would pass, `split` sub-steps of the step.
RunStop unstable_step_stop(double t, const BedStepCheck& check, const float* X, float deltat,
                           int32_t split);

// The number of sub-steps a step whose worst value is `worst` is split
// into: the smallest count at which every value would keep its limit, at
// least 2; `most` + 1 when more than `most` would be needed (a worst value
// that is not finite among them).
int32_t split_count(float worst, int32_t most);

} // namespace braxlin
