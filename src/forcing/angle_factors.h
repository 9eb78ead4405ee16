// Sine and cosine of a current angle with the berm line. An angle above
// 89.5 degrees counts as exactly along X: sine 1 and cosine 0, so that a
// current meant along X has no along-berm component at all.
#pragma once

#include <cmath>

#include "model/model_constants.h"

namespace braxlin {

inline void angle_factors(float angle, float& sine, float& cosine) {
    if (angle > ANGLE_ALONG_X) {
        sine = 1.0f;
        cosine = 0.0f;
        return;
    }
    const float radians = angle * DEGRAD;
    sine = std::sin(radians);
    cosine = std::cos(radians);
}

} // namespace braxlin
