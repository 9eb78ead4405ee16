// The analytic tide, storm set-up and wave climate.
#include <gtest/gtest.h>

#include <cmath>

#include "forcing/analytic_forcing.h"
#include "model/model_constants.h"
#include "support/simulation_fixture.h"

namespace braxlin {
namespace {

TEST(SimAnalyticForcing, WaveClassSequence) {
    ModelParameters p = test::default_parameters();
    p.wave_classes = 2;
    p.nwav[1] = 2;
    p.nwav[2] = 5;
    p.hsa[1] = 0.5f;
    p.tsa[1] = 5.0f;
    p.hsa[2] = 1.5f;
    p.tsa[2] = 8.0f;
    // Model time, and the class expected there when stepping from the start.
    struct Case {
        float t;
        float hs;
        float tp;
    };
    const Case cases[] = {
        {4.0f, 0.5f, 5.0f},                   // day 1
        {2.0f * 86400.0f - 4.0f, 0.5f, 5.0f}, // day 2, still class 1
        {2.0f * 86400.0f, 1.5f, 8.0f},        // day 3 moves to class 2
        {6.0f * 86400.0f, 1.5f, 8.0f},        // beyond the last class: it stays
        {30.0f * 86400.0f, 1.5f, 8.0f},
    };
    int32_t wave_class = 1;
    for (const Case& c : cases) {
        float hs = -1.0f;
        float tp = -1.0f;
        wave_class_of_step(p, c.t, wave_class, hs, tp);
        EXPECT_EQ(hs, c.hs) << c.t;
        EXPECT_EQ(tp, c.tp) << c.t;
    }
    EXPECT_EQ(wave_class, 2);

    // The index moves on by one class per step: a first step on day 9 with
    // classes ending at days 2, 5 and 8 takes class 2, the next one class 3.
    p.wave_classes = 3;
    p.nwav[3] = 8;
    p.hsa[3] = 2.5f;
    wave_class = 1;
    float hs = 0.0f;
    float tp = 0.0f;
    wave_class_of_step(p, 8.5f * 86400.0f, wave_class, hs, tp);
    EXPECT_EQ(hs, 1.5f);
    wave_class_of_step(p, 8.5f * 86400.0f + 4.0f, wave_class, hs, tp);
    EXPECT_EQ(hs, 2.5f);
}

TEST(SimAnalyticForcing, NoWaveClassesMeansNoWaves) {
    ModelParameters p = test::default_parameters();
    p.wave_classes = 0;
    p.hsa[1] = 3.0f; // not a class: no nwav value given
    int32_t wave_class = 1;
    float hs = -1.0f;
    float tp = -1.0f;
    wave_class_of_step(p, 86400.0f, wave_class, hs, tp);
    EXPECT_EQ(hs, 0.0f);
    EXPECT_EQ(tp, 1.0f);
}

TEST(SimAnalyticForcing, AngleRule) {
    struct Case {
        float angle;
        float sine;
        float cosine;
    };
    const Case cases[] = {
        {90.0f, 1.0f, 0.0f},
        {89.6f, 1.0f, 0.0f},
        {89.5f, sinf(89.5f * DEGRAD), cosf(89.5f * DEGRAD)},
        {30.0f, sinf(30.0f * DEGRAD), cosf(30.0f * DEGRAD)},
    };
    for (const Case& c : cases) {
        float s = -2.0f;
        float co = -2.0f;
        angle_factors(c.angle, s, co);
        EXPECT_EQ(s, c.sine) << c.angle;
        EXPECT_EQ(co, c.cosine) << c.angle;
    }
    EXPECT_LT(cosf(89.5f * DEGRAD), 0.01f);
    EXPECT_GT(cosf(89.5f * DEGRAD), 0.0f);
}

TEST(SimAnalyticForcing, TideStormSetUpAndSecondComponent) {
    ModelParameters p = test::default_parameters();
    p.hstorm = 0.8f;
    p.vcons = 0.1f;
    p.amp_v2 = 0.3f; // no effect while amp_h2 = 0
    TidalSetUp tide = tidal_set_up(p);
    EXPECT_FLOAT_EQ(tide.omega1, 6.2831855f / 43200.0f);
    EXPECT_FLOAT_EQ(tide.phi, 6.2831855f * 2.0f / 12.0f);
    EXPECT_EQ(tide.omega2, 0.0f);
    int32_t wave_class = 1;
    const float t = 3.0f * 3600.0f; // a quarter period: level at its peak
    ForcingSample f = analytic_forcing(p, tide, t, wave_class);
    EXPECT_NEAR(f.level, 1.0f + 0.8f, 1e-6f);
    EXPECT_NEAR(f.velocity, 0.7f * sinf(tide.omega1 * t + tide.phi) + 0.1f, 1e-6f);
    const ForcingSample main = f;
    add_second_component(p, tide, t, f);
    EXPECT_EQ(f.level, main.level);
    EXPECT_EQ(f.velocity, main.velocity);

    p.amp_h2 = 0.2f;
    p.t_per2 = 24.0f;
    tide = tidal_set_up(p);
    add_second_component(p, tide, 6.0f * 3600.0f, f); // sin(omega2 t) = 1
    EXPECT_NEAR(f.level, main.level + 0.2f, 1e-6f);
    EXPECT_NEAR(f.velocity, main.velocity + 0.3f, 1e-6f);
}

} // namespace
} // namespace braxlin
