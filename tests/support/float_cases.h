// Floats that catch the faults of a number formatter, for the tests of the
// report's field writers.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

namespace braxlin::test {

// Values where a formatter goes wrong: ties of the decimal rounding, the
// edges where a field fills up or overflows, below 1 (the leading zero),
// signed zeros and the non-finite values.
inline std::vector<float> edge_values() {
    std::vector<float> v = {0.0f,
                            -0.0f,
                            0.125f,
                            -0.125f,
                            0.375f,
                            2.5f,
                            3.5f,
                            0.0625f,
                            0.5f,
                            -0.5f,
                            0.0005f,
                            -0.0004f,
                            0.9995f,
                            0.99949997f,
                            9.9995f,
                            99.995f,
                            999.9995f,
                            9999.995f,
                            -999.9995f,
                            1e-7f,
                            1e-45f,
                            4294.9673f,
                            4294967.0f,
                            4.2949673e9f,
                            1e10f,
                            3.4e38f,
                            -3.4e38f,
                            std::numeric_limits<float>::infinity(),
                            -std::numeric_limits<float>::infinity(),
                            std::numeric_limits<float>::quiet_NaN()};
    for (int e = -4; e <= 9; ++e)
        for (float m : {1.0f, 9.99f, 9.999999f, 5.0f})
            for (float sign : {1.0f, -1.0f})
                v.push_back(sign * m * std::pow(10.0f, static_cast<float>(e)));
    return v;
}

// The edge values, then `count` each of random bit patterns, values of the
// report's range (-2000 to 2000), their ties at three decimals and values
// on a grid of sixteenths (ties at every number of decimals).
inline std::vector<float> formatter_values(uint32_t seed, int32_t count) {
    std::vector<float> values = edge_values();
    std::mt19937 rng(seed);
    std::uniform_int_distribution<uint32_t> bits;
    std::uniform_real_distribution<float> uniform(-2000.0f, 2000.0f);
    for (int32_t n = 0; n < count; ++n) {
        const uint32_t b = bits(rng);
        float f = 0.0f;
        std::memcpy(&f, &b, sizeof f);
        values.push_back(f);
        const float u = uniform(rng);
        values.push_back(u);
        values.push_back(std::round(u * 1000.0f) / 1000.0f + 0.0005f);
        values.push_back(std::ldexp(std::round(std::ldexp(u, 4)), -4));
    }
    return values;
}

} // namespace braxlin::test
