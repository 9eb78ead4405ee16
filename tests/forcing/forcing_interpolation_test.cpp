// The forcing lookup: interpolation between neighbouring lines, the cyclic
// repetition, the tolerance of the search, line 1 before the first time,
// groups of equal times, the angle limit and a cycle too short to advance.
#include "forcing/forcing_interpolation.h"

#include <cmath>
#include <initializer_list>
#include <memory>

#include <gtest/gtest.h>

#include "common/run_stop.h"
#include "model/model_constants.h"

namespace braxlin {
namespace {

struct Row {
    float time, level, velocity, alfa_f, alfa_e, hs, tp;
};

std::unique_ptr<ForcingSeries> make_series(std::initializer_list<Row> rows) {
    auto s = std::make_unique<ForcingSeries>();
    int32_t i = 0;
    for (const Row& r : rows) {
        ++i;
        s->time[i] = r.time;
        s->level[i] = r.level;
        s->velocity[i] = r.velocity;
        s->alfa_f[i] = r.alfa_f;
        s->alfa_e[i] = r.alfa_e;
        s->hs[i] = r.hs;
        s->tp[i] = r.tp;
    }
    s->n = i;
    return s;
}

float sin_deg(float a) {
    return std::sin(a * DEGRAD);
}
float cos_deg(float a) {
    return std::cos(a * DEGRAD);
}

TEST(ForcingInterpolation, LinesMeansAndTheSecondCycle) {
    const auto s = make_series({{0, 0.0f, 0.5f, 80, 90, 1.0f, 6.0f},
                                {60, 1.0f, 0.0f, 90, 70, 2.0f, 8.0f},
                                {120, 0.0f, -0.5f, 90, 90, 1.0f, 6.0f}});
    ForcingLookup lookup;

    // Model time 0: line 1 as it stands.
    ForcingSample f = sample_forcing(lookup, 1, s->n, 0.0f, *s);
    EXPECT_EQ(f.level, 0.0f);
    EXPECT_EQ(f.velocity, 0.5f);
    EXPECT_EQ(f.sin_f, sin_deg(80));
    EXPECT_EQ(f.cos_f, cos_deg(80));
    EXPECT_EQ(f.sin_e, 1.0f);
    EXPECT_EQ(f.cos_e, 0.0f);
    EXPECT_EQ(f.hs, 1.0f);
    EXPECT_EQ(f.tp, 6.0f);

    // Halfway between lines 1 and 2 (30 min), and 30 min into the second
    // cycle (150 min = 9000 s): the mean of the two lines, the angles
    // averaged before their sine and cosine are taken.
    for (const float t : {1800.0f, 9000.0f}) {
        f = sample_forcing(lookup, t == 1800.0f ? 2 : 3, s->n, t, *s);
        EXPECT_EQ(f.level, 0.5f) << t;
        EXPECT_EQ(f.velocity, 0.25f) << t;
        EXPECT_EQ(f.sin_f, sin_deg(85)) << t;
        EXPECT_EQ(f.cos_f, cos_deg(85)) << t;
        EXPECT_EQ(f.sin_e, sin_deg(80)) << t;
        EXPECT_EQ(f.cos_e, cos_deg(80)) << t;
        EXPECT_EQ(f.hs, 1.5f) << t;
        EXPECT_EQ(f.tp, 7.0f) << t;
    }
    EXPECT_EQ(lookup.k, 2);
    EXPECT_EQ(lookup.cycle_start, 120.0f);

    // Step 1 starts the search again from the first cycle.
    f = sample_forcing(lookup, 1, s->n, 5400.0f, *s);
    EXPECT_EQ(lookup.cycle_start, 0.0f);
    EXPECT_EQ(lookup.k, 3);
    EXPECT_EQ(f.level, 0.5f);
    EXPECT_EQ(f.velocity, -0.25f);
}

TEST(ForcingInterpolation, CycleOfTheExampleFile) {
    // Lines at 0, 360 and 720 min: at 1080 min the forcing is that of
    // minute 360.
    const auto s = make_series({{0, 0.0f, 0.5f, 90, 90, 1.0f, 6.0f},
                                {360, 1.0f, 0.0f, 90, 90, 1.0f, 6.0f},
                                {720, 0.0f, -0.5f, 90, 90, 1.0f, 6.0f}});
    ForcingLookup lookup;
    sample_forcing(lookup, 1, s->n, 60.0f, *s);
    const ForcingSample f = sample_forcing(lookup, 2, s->n, 1080.0f * 60.0f, *s);
    EXPECT_EQ(f.level, 1.0f);
    EXPECT_EQ(f.velocity, 0.0f);
    EXPECT_EQ(lookup.cycle_start, 720.0f);
}

TEST(ForcingInterpolation, LinePassedOnlyBeyondTheTolerance) {
    const auto s = make_series(
        {{0, 0.0f, 0, 90, 90, 0, 0}, {60, 1.0f, 0, 90, 90, 0, 0}, {120, 0.0f, 0, 90, 90, 0, 0}});
    ForcingLookup lookup;
    // 60.005 min: line 2 is still the upper line, its weight just above 1.
    ForcingSample f = sample_forcing(lookup, 1, s->n, 3600.3f, *s);
    EXPECT_EQ(lookup.k, 2);
    EXPECT_GT(f.level, 1.0f);
    EXPECT_LT(f.level, 1.0002f);
    // 60.02 min: line 2 is passed.
    f = sample_forcing(lookup, 2, s->n, 3601.2f, *s);
    EXPECT_EQ(lookup.k, 3);
    EXPECT_LT(f.level, 1.0f);
}

TEST(ForcingInterpolation, LineOneHoldsBeforeTheFirstTime) {
    const auto s =
        make_series({{10, 3.0f, 0.2f, 30, 40, 1.0f, 5.0f}, {70, 5.0f, 0.4f, 50, 60, 2.0f, 7.0f}});
    ForcingLookup lookup;
    ForcingSample f = sample_forcing(lookup, 1, s->n, 300.0f, *s); // 5 min
    EXPECT_EQ(f.level, 3.0f);
    EXPECT_EQ(f.velocity, 0.2f);
    EXPECT_EQ(f.sin_f, sin_deg(30));
    EXPECT_EQ(f.cos_e, cos_deg(40));
    EXPECT_EQ(f.tp, 5.0f);
    f = sample_forcing(lookup, 2, s->n, 2400.0f, *s); // 40 min
    EXPECT_EQ(f.level, 4.0f);
    EXPECT_EQ(f.sin_f, sin_deg(40));
    // 75 min lies 5 min into the second cycle, before its first line: no
    // interpolation across the wrap.
    f = sample_forcing(lookup, 3, s->n, 4500.0f, *s);
    EXPECT_EQ(lookup.cycle_start, 70.0f);
    EXPECT_EQ(f.level, 3.0f);
    EXPECT_EQ(f.hs, 1.0f);
}

TEST(ForcingInterpolation, SingleLineHoldsForTheWholeRun) {
    const auto s = make_series({{30, 2.0f, -0.3f, 45, 89.9f, 1.5f, 9.0f}});
    ForcingLookup lookup;
    for (int32_t step = 1; step <= 3 * 144; ++step) {
        const ForcingSample f =
            sample_forcing(lookup, step, s->n, static_cast<float>(step) * 600.0f, *s);
        ASSERT_EQ(f.level, 2.0f) << step;
        ASSERT_EQ(f.velocity, -0.3f) << step;
        ASSERT_EQ(f.sin_f, sin_deg(45)) << step;
        ASSERT_EQ(f.sin_e, 1.0f) << step;
        ASSERT_EQ(f.hs, 1.5f) << step;
        ASSERT_EQ(f.tp, 9.0f) << step;
    }
    EXPECT_EQ(lookup.k, 1);
}

TEST(ForcingInterpolation, AngleLimit) {
    // At 30 min the flood angle is 89.6 (along X), the ebb angle 89.5 (not).
    const auto s = make_series({{0, 0, 0, 89.2f, 89.0f, 0, 0}, {60, 0, 0, 90.0f, 90.0f, 0, 0}});
    ForcingLookup lookup;
    const ForcingSample f = sample_forcing(lookup, 1, s->n, 1800.0f, *s);
    EXPECT_EQ(f.sin_f, 1.0f);
    EXPECT_EQ(f.cos_f, 0.0f);
    EXPECT_EQ(f.sin_e, sin_deg(89.5f));
    EXPECT_EQ(f.cos_e, cos_deg(89.5f));
    EXPECT_GT(f.cos_e, 0.008f);
}

TEST(ForcingInterpolation, EqualTimesNeverPairUp) {
    // A written series with a time step below a minute repeats each whole
    // minute; the level numbers the lines.
    const auto s = make_series({{0, 1, 0, 90, 90, 0, 0},
                                {0, 2, 0, 90, 90, 0, 0},
                                {0, 3, 0, 90, 90, 0, 0},
                                {1, 4, 0, 90, 90, 0, 0},
                                {1, 5, 0, 90, 90, 0, 0},
                                {1, 6, 0, 90, 90, 0, 0},
                                {2, 7, 0, 90, 90, 0, 0},
                                {2, 8, 0, 90, 90, 0, 0}});
    ForcingLookup lookup;
    ForcingSample f = sample_forcing(lookup, 1, s->n, 30.0f, *s);
    EXPECT_EQ(lookup.k, 4);
    EXPECT_EQ(f.level, 3.5f);
    f = sample_forcing(lookup, 2, s->n, 90.0f, *s);
    EXPECT_EQ(lookup.k, 7);
    EXPECT_EQ(f.level, 6.5f);
    // Every step of 4 s over several cycles gives finite values between the
    // levels of a pair (a little beyond within the tolerance).
    for (int32_t step = 1; step <= 200; ++step) {
        f = sample_forcing(lookup, step, s->n, static_cast<float>(step) * 4.0f, *s);
        ASSERT_TRUE(std::isfinite(f.level)) << step;
        ASSERT_GE(f.level, 1.0f) << step;
        ASSERT_LE(f.level, 7.01f) << step;
    }
}

// The lookup position walked line by line, as the forcing is defined: the
// fast path that steps over whole passed cycles must reach the same line and
// cycle offset at every step.
void walk_line_by_line(ForcingLookup& lk, int32_t step, int32_t n, float t,
                       const ForcingSeries& sr) {
    const float now = t / 60.0f;
    if (step == 1) lk = ForcingLookup{};
    while ((lk.cycle_start + 0.01f) + sr.time[lk.k] <= now) {
        if (++lk.k > n) {
            lk.k = 1;
            lk.cycle_start = lk.cycle_start + sr.time[n];
        }
    }
}

TEST(ForcingInterpolation, ShortCycleOfManyLinesIsSteppedOverExactly) {
    // Many lines within a fraction of a minute: a time step passes
    // hundreds of whole cycles.
    auto s = std::make_unique<ForcingSeries>();
    const int32_t n = 5000;
    for (int32_t i = 1; i <= n; ++i) {
        s->time[i] = i < n ? 0.0f : 0.0001f * 7.0f;
        s->level[i] = static_cast<float>(i % 7);
        s->velocity[i] = 0.1f;
        s->alfa_f[i] = s->alfa_e[i] = 90.0f;
        s->hs[i] = 1.0f;
        s->tp[i] = 6.0f;
    }
    s->time[n - 1] = 0.0003f;
    s->n = n;
    ForcingLookup fast;
    ForcingLookup slow;
    for (int32_t step = 1; step <= 300; ++step) {
        const float t = static_cast<float>(step) * 4.0f;
        const ForcingSample a = sample_forcing(fast, step, n, t, *s);
        walk_line_by_line(slow, step, n, t, *s);
        ASSERT_EQ(fast.k, slow.k) << step;
        ASSERT_EQ(fast.cycle_start, slow.cycle_start) << step;
        ASSERT_TRUE(std::isfinite(a.level)) << step;
    }
}

TEST(ForcingInterpolation, CycleTooShortStopsInsteadOfHanging) {
    const auto s = make_series({{0, 1, 0, 90, 90, 0, 0}, {0.001f, 2, 0, 90, 90, 0, 0}});
    ForcingLookup lookup;
    // One day still moves the cycle offset at every wrap.
    const ForcingSample f = sample_forcing(lookup, 1, s->n, 86400.0f, *s);
    EXPECT_TRUE(std::isfinite(f.level));
    EXPECT_GT(lookup.cycle_start, 1439.9f);
    // Beyond about 22.7 days (32768 min) adding 0.001 min leaves the offset
    // unchanged: the search would repeat the cycle forever.
    std::string stop = "<no stop>";
    try {
        sample_forcing(lookup, 2, s->n, 40.0f * 86400.0f, *s);
    } catch (const RunStop& e) {
        stop = e.message;
    }
    EXPECT_EQ(stop, "cycle of time series is too short for the length of the run");
}

} // namespace
} // namespace braxlin
