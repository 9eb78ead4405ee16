// The stability of the explicit bed update: a time step that would move the
// bed by a large share of the water depth, or whose morphological Courant
// number exceeds 1, makes the bed oscillate and run away from step to step
// instead of following the transports. The time loop checks every step
// before the bed update and stops the run at the first unsound one.
#pragma once

#include <cstdint>
#include <string>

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
};

// Checks the step's transports at the wet interior points 2..nx-1 with the
// faces of the bed update (bed_faces.h, with the regimes and water depths of
// the step's sweep): the bed change the transports demand against
// MAX_BED_CHANGE times the water depth, and the morphological Courant number
// against MAX_MORPHOLOGICAL_COURANT. A value that is not a number counts as
// unsound.
BedStepCheck check_bed_step(int32_t nx, float rhod, float deltat, const float* X,
                            const float* BSEFF, float velocity, const float* QSAND,
                            const float* MLT, const uint8_t* REGIME, const float* DEPTH);

// The same check of the points lo..hi of the grid (a segment of a thread):
// the first unsound point there.
BedStepCheck check_bed_step_part(int32_t nx, int32_t lo, int32_t hi, float rhod, float deltat,
                                 const float* X, const float* BSEFF, float velocity,
                                 const float* QSAND, const float* MLT, const uint8_t* REGIME,
                                 const float* DEPTH);

// The one line of the stop: the model time t (s), the point and its X, the
// value and the remedy.
std::string unstable_step_message(double t, const BedStepCheck& check, const float* X);

} // namespace braxlin
