// The math of one lane of the per-point formulas. The formulas of flow,
// waves and transport are written once, as templates over a lane type: a
// `float` lane computes one point with the single-precision library
// functions (the reference results), the vector lane of the vector path
// computes eight points at once with the same names. A branch on a property
// of the point (dry, slack water) is written as a `select` of both outcomes,
// so that the formula reads the same for one point and for eight.
//
// A few helpers name a power whose vector form takes a cheaper route than a
// general power: `pow_1_25_` and `pow_1_5_` (roots), and `pow_ratio_`, the
// power of a quotient of two values whose base-10 logarithms are already
// known. The float lane evaluates each exactly as written in the formula.
#pragma once

#include <cmath>

namespace braxlin::lane {

inline float select(bool take_a, float a, float b) {
    return take_a ? a : b;
}
// The larger and the smaller of a and b: a where it is the larger (the
// smaller), else b, so b where either is NaN. A clamp written with them
// keeps its NaN case in the order of the arguments.
inline float max_(float a, float b) {
    return a > b ? a : b;
}
inline float min_(float a, float b) {
    return a < b ? a : b;
}
inline float abs_(float x) {
    return std::fabs(x);
}
inline float sqrt_(float x) {
    return sqrtf(x);
}
inline float log10_(float x) {
    return log10f(x);
}
inline float exp_(float x) {
    return expf(x);
}
inline float pow_(float x, float a) {
    return powf(x, a);
}
inline float pow_1_25_(float x) {
    return powf(x, 1.25f);
}
inline float pow_1_5_(float x) {
    return powf(x, 1.5f);
}
// (x / y)^a, given also log10 x and log10 y.
inline float pow_ratio_(float x, float /*log10_x*/, float y, float /*log10_y*/, float a) {
    return powf(x / y, a);
}
inline float sinh_(float x) {
    return sinhf(x);
}
inline float asin_(float x) {
    return asinf(x);
}

} // namespace braxlin::lane
