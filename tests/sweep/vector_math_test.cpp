// The inline vector math of the vector path against the float functions of
// the C library, which the scalar path uses: the largest difference in
// units in the last place over dense sweeps of the arguments the model
// gives each function, and the values at the ends of their ranges. Skipped
// where the vector path is not available.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

#include "sweep/sweep_path.h"
#include "sweep/sweep_vector.h"

namespace braxlin {
namespace {

// The floats in order as integers: neighbours differ by 1, and -0 and +0
// coincide.
int64_t ordinal(float x) {
    int32_t i = 0;
    std::memcpy(&i, &x, sizeof i);
    return i < 0 ? -static_cast<int64_t>(i & 0x7fffffff) : i;
}
float from_ordinal(int64_t o) {
    const uint32_t u = o < 0 ? static_cast<uint32_t>(-o) | 0x80000000u : static_cast<uint32_t>(o);
    float x = 0.0f;
    std::memcpy(&x, &u, sizeof x);
    return x;
}

using LibFunction = float (*)(float);

struct Range {
    const char* what;
    VectorFunction f;
    LibFunction lib;
    float lo, hi;
    int64_t max_ulps;
};

// About 2^22 arguments evenly spaced in ordinal over lo..hi (every float of
// a narrow range).
TEST(VectorMath, WithinItsUlpsOfTheFloatFunctions) {
    if (!vector_sweep_available()) GTEST_SKIP() << "no vector path in this build or processor";
    const Range ranges[] = {
        // Powers exp(a ln x) and the wave terms: the whole finite range.
        {"exp", VectorFunction::exp, expf, -103.0f, 88.7f, 1},
        {"exp near 0", VectorFunction::exp, expf, -1.0f, 1.0f, 1},
        // Bases of powers: mobility, wave ratios, mud fractions.
        {"ln", VectorFunction::log, logf, 1e-30f, 1e30f, 1},
        {"ln near 1", VectorFunction::log, logf, 0.5f, 2.0f, 1},
        // Water depths and grain sizes.
        {"log10", VectorFunction::log10, log10f, 1e-6f, 1e4f, 2},
        {"log10 of depths", VectorFunction::log10, log10f, 0.01f, 100.0f, 2},
        // The sine of the current's angle.
        {"asin", VectorFunction::asin, asinf, -1.0f, 1.0f, 2},
    };
    constexpr int64_t COUNT = int64_t{1} << 22;
    std::vector<float> x(COUNT);
    std::vector<float> y(COUNT);
    for (const Range& r : ranges) {
        const int64_t lo = ordinal(r.lo);
        const int64_t span = ordinal(r.hi) - lo;
        for (int64_t k = 0; k < COUNT; ++k)
            x[k] = from_ordinal(lo + span * k / (COUNT - 1));
        vector_math_apply(r.f, x.data(), y.data(), static_cast<int32_t>(COUNT));
        int64_t worst = 0;
        float worst_at = 0.0f;
        for (int64_t k = 0; k < COUNT; ++k) {
            const int64_t ulps = std::llabs(ordinal(y[k]) - ordinal(r.lib(x[k])));
            if (ulps > worst) {
                worst = ulps;
                worst_at = x[k];
            }
        }
        EXPECT_LE(worst, r.max_ulps) << r.what << ": " << worst << " ulps at " << worst_at;
    }
}

TEST(VectorMath, EndsOfTheRangesAsTheFloatFunctions) {
    if (!vector_sweep_available()) GTEST_SKIP() << "no vector path in this build or processor";
    constexpr float INF = std::numeric_limits<float>::infinity();
    constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        VectorFunction f;
        LibFunction lib;
        float x[8];
    };
    const Case cases[] = {
        // Overflow, underflow to subnormals and to 0.
        {VectorFunction::exp, expf, {NaN, INF, -INF, 88.73f, 1000.0f, -103.9f, -104.5f, -1e30f}},
        // 0, negative (a bed above the water), subnormal, infinite, NaN.
        {VectorFunction::log, logf, {0.0f, -0.0f, -1.0f, 1e-40f, 1.4e-45f, INF, NaN, 1.0f}},
        {VectorFunction::log10, log10f, {0.0f, -0.0f, -2.5f, 1e-40f, 1.4e-45f, INF, NaN, 1.0f}},
        {VectorFunction::asin, asinf, {1.0f, -1.0f, 1.0001f, -1.5f, 0.0f, -0.0f, NaN, 0.5f}},
    };
    for (const Case& c : cases) {
        float y[8];
        vector_math_apply(c.f, c.x, y, 8);
        for (int k = 0; k < 8; ++k) {
            const float want = c.lib(c.x[k]);
            if (std::isnan(want))
                EXPECT_TRUE(std::isnan(y[k])) << "at " << c.x[k] << ": " << y[k];
            else
                EXPECT_LE(std::llabs(ordinal(y[k]) - ordinal(want)), 1)
                    << "at " << c.x[k] << ": " << y[k] << ", want " << want;
        }
    }
}

} // namespace
} // namespace braxlin
