// Grid generation: cell counts and linear profiles along the segments, the
// grid size limit, and the mud-fraction rule.
#include "setup/grid_generation.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "common/run_stop.h"

namespace braxlin {
namespace {

// One table row; spacing is the cell size from this row to the next, so the last row's spacing has
// no segment to apply to.
struct Row {
    float x, bed, hard, width, spacing, mud;
};

// A table as the traject table reader leaves it (spacings already fitted).
TrajectTable table_of(std::initializer_list<Row> rows) {
    // Rows count from 1. The x of row i is stored as the end of segment i - 1, so the first row's
    // x is dropped and the profile starts at 0.
    TrajectTable t;
    int32_t i = 0;
    for (const Row& r : rows) {
        ++i;
        if (i > 1) t.x_end[i - 1] = r.x;
        t.spacing[i] = r.spacing;
        t.bed_depth[i] = r.bed;
        t.hard_depth[i] = r.hard;
        t.width[i] = r.width;
        t.mud_fraction[i] = r.mud;
    }
    t.n = i;
    t.spacing[i] = 0.0f;
    return t;
}

TEST(GridGeneration, SegmentsSpreadLinearly) {
    auto s = std::make_unique<ProfileState>();
    int32_t nx = 0;
    // 100 m in cells of 10 m gives 10 cells and so 11 points. The bed falls 0.2 per cell, from 5
    // to 4 at point 6, and the width grows by 1 per cell.
    genblk(table_of({{0, 5, 8, 10, 10, 0}, {100, 3, 6, 20, 0, 0}}), false, NMAX, nx, *s);
    ASSERT_EQ(nx, 11);
    EXPECT_EQ(s->X[1], 0.0f);
    EXPECT_FLOAT_EQ(s->X[11], 100.0f);
    EXPECT_FLOAT_EQ(s->ZB0[6], 4.0f);
    EXPECT_FLOAT_EQ(s->HARD[11], 6.0f);
    EXPECT_FLOAT_EQ(s->BS[2], 11.0f);

    // 50/5 = 10 cells and 30/10 = 3 cells make 14 points, because the two segments share point 11,
    // the middle row.
    genblk(table_of({{0, 5, 8, 10, 5, 0}, {50, 4, 8, 10, 10, 0}, {80, 2, 8, 10, 0, 0}}), false,
           NMAX, nx, *s);
    ASSERT_EQ(nx, 14);
    EXPECT_FLOAT_EQ(s->X[2] - s->X[1], 5.0f);
    EXPECT_FLOAT_EQ(s->X[11], 50.0f);
    EXPECT_FLOAT_EQ(s->X[12] - s->X[11], 10.0f);
    EXPECT_FLOAT_EQ(s->ZB0[11], 4.0f);
    EXPECT_FLOAT_EQ(s->ZB0[14], 2.0f);
}

TEST(GridGeneration, EveryPointAddsItsStepToThePointBefore) {
    // 3 cells of 10/3 m, then 7 cells of 100/7 m: the sums differ from
    // multiples of the spacing in the last digits.
    const float s1 = 10.0f / 3.0f;
    const float s2 = 100.0f / 7.0f;
    auto s = std::make_unique<ProfileState>();
    int32_t nx = 0;
    genblk(table_of({{0, 1.0f, 2, 3, s1, 0}, {10, 1.7f, 2, 3, s2, 0}, {110, 0.3f, 2, 3, 0, 0}}),
           false, NMAX, nx, *s);
    ASSERT_EQ(nx, 11);
    float x = 0.0f;
    float z = 1.0f;
    for (int32_t i = 2; i <= nx; ++i) {
        // Points 2 to 4 close the three cells of the first segment. Neither sum is reset at the
        // middle row, so rounding carries over into the second segment, and the exact comparisons
        // below hold only if genblk adds in this same order.
        x += i <= 4 ? s1 : s2;
        z += i <= 4 ? (1.7f - 1.0f) / 3.0f : (0.3f - 1.7f) / 7.0f;
        EXPECT_EQ(s->X[i], x) << i;
        EXPECT_EQ(s->ZB0[i], z) << i;
    }
}

TEST(GridGeneration, GridOfAtMostNmaxPoints) {
    auto s = std::make_unique<ProfileState>();
    int32_t nx = 0;
    // 9999 cells of 1 m need 10000 points, the largest grid accepted; one more metre gives 10001
    // and the stop.
    genblk(table_of({{0, 5, 8, 10, 1, 0}, {9999, 5, 8, 10, 0, 0}}), false, NMAX, nx, *s);
    EXPECT_EQ(nx, 10000);
    EXPECT_FLOAT_EQ(s->X[10000], 9999.0f);

    nx = 0;
    try {
        genblk(table_of({{0, 5, 8, 10, 1, 0}, {10000, 5, 8, 10, 0, 0}}), false, NMAX, nx, *s);
        FAIL() << "no stop";
    } catch (const RunStop& stop) {
        EXPECT_EQ(stop.message, "genblk: nx > NMAX");
    }
    EXPECT_EQ(nx, 10001); // handed back before the stop
}

TEST(GridGeneration, MudFractionRule) {
    // The first row's mud value picks the rule: -0.25 puts 0.25 at every point, even over the 0.9
    // of the second row.
    struct Case {
        const char* what;
        float mud[4];
        bool flag;
        float pmud;
        float pmud_at[4]; // PMUD at the grid points of the rows
    } cases[] = {
        {"below -1: none", {-2.0f, 0.5f, 0.5f, 0.5f}, false, 0.7f, {0, 0, 0, 0}},
        {"-1: one everywhere", {-1.0f, 0, 0, 0}, true, -1.0f, {1, 1, 1, 1}},
        {"-0.25 everywhere", {-0.25f, 0.9f, 0, 0}, true, -1.0f, {0.25f, 0.25f, 0.25f, 0.25f}},
        {"one row above the threshold", {0, 0, 0.5f, 0}, true, -1.0f, {0, 0, 0.5f, 0}},
        {"all at or below 0.000001", {5e-7f, 5e-7f, 5e-7f, 1e-6f}, false, 0.7f, {0, 0, 0, 0}},
    };
    auto s = std::make_unique<ProfileState>();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Segments of 40 m in 10 m cells put the rows at points 1, 5, 9 and 13, hence the index 1
        // + 4 * row.
        TrajectTable t = table_of({{0, 5, 8, 10, 10, c.mud[0]},
                                   {40, 5, 8, 10, 10, c.mud[1]},
                                   {80, 5, 8, 10, 10, c.mud[2]},
                                   {120, 5, 8, 10, 0, c.mud[3]}});
        ModelParameters p;
        // A start value other than -1 shows whether the rule switched mud on (-1) or left the
        // keyword's value alone (0.7).
        p.pmud = 0.7f;
        const bool flag = apply_mud_fraction_rule(t, p);
        EXPECT_EQ(flag, c.flag);
        EXPECT_EQ(p.pmud, c.pmud);
        // The filler 9 exposes any checked point genblk leaves unwritten; without mud it must
        // still store 0.
        std::fill(s->PMUD, s->PMUD + NPROFILE, 9.0f);
        int32_t nx = 0;
        genblk(t, flag, NMAX, nx, *s);
        ASSERT_EQ(nx, 13);
        for (int32_t row = 0; row < 4; ++row)
            EXPECT_NEAR(s->PMUD[1 + 4 * row], c.pmud_at[row], 1e-6f);
        // Between the rows the fraction runs linearly.
        EXPECT_NEAR(s->PMUD[7], (c.pmud_at[1] + c.pmud_at[2]) / 2.0f, 1e-6f);
    }
}

} // namespace
} // namespace braxlin
