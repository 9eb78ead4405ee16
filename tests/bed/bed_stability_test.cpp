// The stability check of a bed update step: the bed change a step demands
// against the water depth, the morphological Courant number, dry points,
// the reference depth of shallow water, and the stop line.
#include "bed/bed_stability.h"

#include <gtest/gtest.h>

#include "sweep/sweep_state.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace braxlin {
namespace {

// Five points 10 m apart, 1 m wide, a dry density of 1000 kg/m3, a 10 s
// step and water 2 m deep: a transport difference of 1 kg/s changes the bed
// by 1e-3 m, a load of 1 kg/s gives a Courant number 4 * 1 * 10 / (1000 * 2
// * 10) = 2e-3.
struct Step {
    std::vector<float> X{0, 0, 10, 20, 30, 40};
    std::vector<float> BSEFF = std::vector<float>(6, 1.0f);
    std::vector<float> DEPTH = std::vector<float>(6, 2.0f);
    std::vector<float> QSAND = std::vector<float>(6, 0.0f);
    std::vector<float> MLT = std::vector<float>(6, 0.0f);
    std::vector<uint8_t> DRY = std::vector<uint8_t>(6, 0);
    float velocity = 1.0f;
    BedStepCheck run() const {
        BedView bed;
        bed.nx = 5;
        bed.rhod = 1000.0f;
        bed.deltat = 10.0f;
        bed.velocity = velocity;
        bed.X = X.data();
        bed.BSEFF = BSEFF.data();
        bed.QSAND = QSAND.data();
        bed.MLT = MLT.data();
        bed.DEPTH = DEPTH.data();
        bed.REGIME = DRY.data();
        return first_unsound_point(bed);
    }
};

TEST(BedStability, FirstUnsoundPointAndItsValue) {
    struct Case {
        const char* name;
        std::vector<float> q, m; // sand and mud loads of points 1..5
        float depth3;            // water depth at point 3
        bool dry3;
        float velocity;
        int32_t point; // expected: 0 for a sound step
        bool courant;
        float value;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const std::vector<float> none(5, 0.0f);
    const Case cases[] = {
        {"sound", {100, 100, 150, 150, 150}, none, 2.0f, false, 1.0f, 0, false, 0.0f},
        // Point 3 loses 250 kg/s more than it receives: 0.25 m of 2 m.
        {"bed change", {0, 0, 250, 250, 250}, none, 2.0f, false, 1.0f, 3, false, 0.125f},
        // In ebb point 2 takes the interval ahead: 250 - 0.
        {"ebb interval", {0, 0, 250, 250, 250}, none, 2.0f, false, -1.0f, 2, false, 0.125f},
        {"mud counts",
         {0, 0, 150, 150, 150},
         {0, 0, 100, 100, 100},
         2.0f,
         false,
         1.0f,
         3,
         false,
         0.125f},
        // A dry point (here above the water) is not checked, and nothing
        // passes the face to it.
        {"dry point", {0, 250, 0, 0, 0}, none, -0.5f, true, 1.0f, 0, false, 0.0f},
        // In 0.1 m of water the change counts against 0.25 m.
        {"shallow", {0, 0, 60, 60, 60}, none, 0.1f, false, 1.0f, 3, false, 0.24f},
        // No bed change, but 600 kg/s in 2 m of water: Courant 1.2.
        {"courant", {600, 600, 600, 600, 600}, none, 2.0f, false, 1.0f, 2, true, 1.2f},
        {"not a number", {0, 0, nan, 0, 0}, none, 2.0f, false, 1.0f, 3, false, nan},
    };
    for (const Case& c : cases) {
        Step s;
        for (int32_t i = 1; i <= 5; ++i) {
            s.QSAND[i] = c.q[i - 1];
            s.MLT[i] = c.m[i - 1];
        }
        s.DEPTH[3] = c.depth3;
        s.DRY[3] = c.dry3 ? POINT_DRY : POINT_DEEP;
        s.velocity = c.velocity;
        const BedStepCheck r = s.run();
        SCOPED_TRACE(c.name);
        EXPECT_EQ(r.point, c.point);
        if (c.point == 0) continue;
        EXPECT_EQ(r.courant, c.courant);
        if (std::isnan(c.value))
            EXPECT_TRUE(std::isnan(r.value));
        else
            EXPECT_NEAR(r.value, c.value, 1e-4f * c.value);
    }
}

TEST(BedStability, StopLineNamesTimePointValueAndRemedy) {
    const float X[] = {0, 0, 10, 20};
    BedStepCheck c;
    c.point = 2;
    c.value = 0.1234f;
    EXPECT_EQ(unstable_step_stop(24840.0, c, X).message,
              "unstable bed at model time 24840 s, point 2 (X = 10.00 m): the step would change "
              "the bed by 0.1234 of the water depth (at most 0.1); lower deltat");
    c.courant = true;
    c.point = 3;
    c.value = 1.5f;
    EXPECT_EQ(unstable_step_stop(600.0, c, X).message,
              "unstable bed at model time 600 s, point 3 (X = 20.00 m): morphological Courant "
              "number 1.5 (at most 1); lower deltat");
}

} // namespace
} // namespace braxlin
