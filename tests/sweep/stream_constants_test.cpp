// Run constants of sediment and roughness, and the per-step wave constants.
#include <gtest/gtest.h>

#include <cmath>

#include "support/simulation_fixture.h"
#include "sweep/stream_constants.h"

namespace braxlin {
namespace {

TEST(SimStreamConstants, DefaultsGiveFineSandConstants) {
    const ModelParameters p = test::default_parameters();
    const StreamConstants sc = compute_stream_constants(p);
    EXPECT_NEAR(sc.delta_g, 15.552f, 1e-3f);
    EXPECT_NEAR(sc.dstar, 6.24f, 5e-3f);
    EXPECT_NEAR(sc.c0, 11.955f, 1e-3f); // ks = rks = 0.1 m
    EXPECT_FLOAT_EQ(sc.pw, 0.33f);
    EXPECT_FLOAT_EQ(sc.rhod, 1590.0f);
    EXPECT_FLOAT_EQ(sc.km, 0.0f); // mud switch off
    EXPECT_FLOAT_EQ(sc.theta_d, 0.0f);
    EXPECT_FLOAT_EQ(sc.kb, 0.015f * 2650.0f);
    // Ucr,c = Ac log10(h) + Bc equals Ac log10(4 h / d90).
    EXPECT_NEAR(sc.ac * log10f(5.0f) + sc.bc, sc.ac * log10f(4.0f * 5.0f / p.d90), 1e-6f);
}

TEST(SimStreamConstants, GrainSizeBoundaryAndFormulaSwitches) {
    ModelParameters p = test::default_parameters();
    p.d50 = 0.0005f; // exactly 0.5 mm takes the coarse-sand row
    const StreamConstants coarse = compute_stream_constants(p);
    EXPECT_FLOAT_EQ(coarse.pw, 0.14f);
    EXPECT_FLOAT_EQ(coarse.ac, 8.5f * powf(0.0005f, 0.6f));

    p = test::default_parameters();
    p.ibedtr = 2; // grain roughness d90 and the first bed-load formula
    const StreamConstants grain = compute_stream_constants(p);
    EXPECT_NEAR(grain.c0, 5.75f * log10f(12.0f / 0.0005f), 1e-4f);
    EXPECT_NEAR(grain.theta_d, 15.552f * 0.00025f, 1e-6f);
    EXPECT_NEAR(grain.kb, 13.0f * 2650.0f * 0.00025f * sqrtf(15.552f * 0.00025f), 1e-3f);

    p = test::default_parameters();
    p.gammud = 3.0f;
    EXPECT_FLOAT_EQ(compute_stream_constants(p).km, 0.0f); // pmud >= 0
    p.pmud = -1.0f;
    EXPECT_GT(compute_stream_constants(p).km, 0.0f);
}

TEST(SimStreamConstants, WaveStepConstants) {
    const StreamConstants sc = compute_stream_constants(test::default_parameters());
    const WaveStepConstants wc = wave_step_constants(6.0f, sc);
    EXPECT_NEAR(wc.lk, 8.938f, 1e-3f);
    EXPECT_NEAR(wc.ucrw, 0.1718f, 1e-4f);
}

} // namespace
} // namespace braxlin
