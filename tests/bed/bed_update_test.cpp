// The bed update: the interval each interior point takes by flow direction,
// deposition and erosion of the two layers, an exhausted sand layer, a bare
// point, the end points and tiny grids, and conservation of sediment.
#include "bed/bed_update.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "sweep/sweep_path.h"
#include "sweep/sweep_state.h"

namespace braxlin {
namespace {

constexpr float UNTOUCHED = -777.0f;

// The arrays of one bed_update call, 1-based with a guard entry on each
// side. Outputs start at UNTOUCHED where a test wants to see what is left.
struct Bed {
    int32_t nx;
    float rhod = 1590.0f;
    float deltat = 4.0f;
    std::vector<float> X, BSEFF, NEWZB, HARD, FSAND, QSAND, MLT, DSAND, DMUD, PMUD;
    std::vector<uint8_t> DRY; // the regime of each point
    std::vector<float> DEPTH;
    std::vector<float> scratch; // of the bed update, four arrays
    float outflow = 0.0f;       // what the last run returned
    explicit Bed(int32_t n)
        : nx(n), X(n + 2, 0.0f), BSEFF(n + 2, 1.0f), NEWZB(n + 2, UNTOUCHED), HARD(n + 2, 10.0f),
          FSAND(n + 2, UNTOUCHED), QSAND(n + 2, 0.0f), MLT(n + 2, 0.0f), DSAND(n + 2, 1.0f),
          DMUD(n + 2, 0.5f), PMUD(n + 2, UNTOUCHED), DRY(n + 2, POINT_DEEP), DEPTH(n + 2, 5.0f),
          scratch(4 * (n + 2), 0.0f) {
        for (int32_t k = 1; k <= n; ++k)
            X[k] = 10.0f * static_cast<float>(k - 1);
    }
    BedView view(float velocity) {
        return BedView{nx,           rhod,         deltat,      velocity,
                       X.data(),     BSEFF.data(), HARD.data(), QSAND.data(),
                       MLT.data(),   DEPTH.data(), DRY.data(),  NEWZB.data(),
                       FSAND.data(), DSAND.data(), DMUD.data(), PMUD.data()};
    }
    void run(float velocity) { outflow = bed_update(view(velocity), faces()); }
    BedScratch faces() {
        float* s = scratch.data();
        return BedScratch{s, s + nx + 2, s + 2 * (nx + 2), s + 3 * (nx + 2)};
    }
};

TEST(BedUpdate, ZeroTransportKeepsTheLayersAndRewritesTheBed) {
    Bed b(6);
    const float dsand[] = {0, 0.3f, 0.0f, 1.25f, 2.0f, 0.1f, 0.7f};
    const float dmud[] = {0, 0.1f, 0.2f, 0.0f, 0.75f, 0.0f, 0.4f};
    for (int32_t k = 1; k <= 6; ++k) {
        b.DSAND[k] = dsand[k];
        b.DMUD[k] = dmud[k];
        b.HARD[k] = 5.0f + 0.5f * static_cast<float>(k);
    }
    for (float velocity : {0.8f, -0.8f}) {
        b.run(velocity);
        for (int32_t k = 2; k <= 5; ++k) {
            SCOPED_TRACE(k);
            EXPECT_EQ(b.DSAND[k], dsand[k]);
            EXPECT_EQ(b.DMUD[k], dmud[k]);
            EXPECT_EQ(b.FSAND[k], 0.0f);
            EXPECT_EQ(b.NEWZB[k], (b.HARD[k] - dsand[k]) - dmud[k]);
            EXPECT_FLOAT_EQ(b.PMUD[k], dmud[k] / (dsand[k] + dmud[k]));
        }
        // The end points keep everything but FSAND.
        for (int32_t k : {1, 6}) {
            EXPECT_EQ(b.FSAND[k], 1.0f);
            EXPECT_EQ(b.NEWZB[k], UNTOUCHED);
            EXPECT_EQ(b.PMUD[k], UNTOUCHED);
            EXPECT_EQ(b.DSAND[k], dsand[k]);
            EXPECT_EQ(b.DMUD[k], dmud[k]);
        }
    }
}

TEST(BedUpdate, IntervalFollowsTheSignOfTheVelocity) {
    // Point 3 of 5 with different transport steps behind and ahead of it:
    // 1 kg/s of sand and 0.5 kg/s of mud are lost over the interval behind,
    // 3 and 2 kg/s over the interval ahead. With 10 m spacing, 1 m width,
    // 1590 kg/m3 and 4 s, a decrease of 1 kg/s deposits 4/15900 m.
    struct Case {
        float velocity;
        float sand_gain, mud_gain;
    };
    for (const Case c : {Case{0.3f, 4.0f / 15900.0f, 2.0f / 15900.0f},
                         Case{1e-6f, 4.0f / 15900.0f, 2.0f / 15900.0f},
                         Case{0.0f, 12.0f / 15900.0f, 8.0f / 15900.0f},
                         Case{-0.3f, 12.0f / 15900.0f, 8.0f / 15900.0f}}) {
        Bed b(5);
        b.DSAND[3] = 0.0f; // bare, so the new thicknesses are the deposits themselves
        b.DMUD[3] = 0.0f;
        b.BSEFF = {0, 5.0f, 2.0f, 1.0f, 4.0f, 5.0f}; // the width of point 3 counts
        b.QSAND = {0, 0, 1.0f, 0.0f, -3.0f, 0};
        b.MLT = {0, 0, 0.5f, 0.0f, -2.0f, 0};
        b.run(c.velocity);
        SCOPED_TRACE(c.velocity);
        EXPECT_EQ(b.DSAND[3], c.sand_gain);
        EXPECT_EQ(b.DMUD[3], c.mud_gain);
        EXPECT_EQ(b.FSAND[3], 0.0f);
        EXPECT_EQ(b.NEWZB[3], (10.0f - b.DSAND[3]) - b.DMUD[3]);
    }
}

TEST(BedUpdate, ErosionBeyondTheSandRecordsTheUnmetShare) {
    // Unit interval mass and time step: the transport steps are the demands
    // in metres.
    struct Case {
        float dsand, sand_demand;
        float fsand;
    };
    for (const Case c : {Case{0.1f, 0.3f, 0.2f / 0.3f}, // two thirds unmet
                         Case{0.0f, 0.3f, 1.0f},        // no sand before the step
                         Case{0.2f, 0.4f, 0.5f}}) {     // half of the demand met
        Bed b(3);
        b.rhod = 1.0f;
        b.deltat = 1.0f;
        b.X = {0, 0, 1.0f, 2.0f, 0};
        b.DSAND[2] = c.dsand;
        b.DMUD[2] = 0.5f;
        b.QSAND = {0, 0, 0, c.sand_demand, 0}; // ahead of point 2 at velocity < 0
        b.MLT = {0, 0, 0.1f, 0, 0};
        b.run(-1.0f);
        SCOPED_TRACE(c.dsand);
        EXPECT_EQ(b.DSAND[2], 0.0f);
        EXPECT_NEAR(b.FSAND[2], c.fsand, 1e-6f);
        EXPECT_FLOAT_EQ(b.DMUD[2], 0.6f);
        EXPECT_EQ(b.NEWZB[2], b.HARD[2] - b.DMUD[2]);
        EXPECT_EQ(b.PMUD[2], 1.0f);
    }
}

TEST(BedUpdate, MudFractionIsZeroOnceTheColumnIsBare) {
    // Velocity > 0 and unit interval mass: the erosion demands are the
    // transport increases from point 1 to point 2.
    struct Case {
        float dsand, dmud, sand_loss, mud_loss;
        float pmud;
    };
    for (const Case c : {Case{0.2f, 0.1f, 0.5f, 0.5f, 0.0f},      // both layers eroded away
                         Case{0.0f, 0.0f, 0.0f, 0.0f, 0.0f},      // bare and nothing moves
                         Case{0.0f, 4e-6f, 0.0f, 0.0f, 0.0f},     // only a trace of mud
                         Case{1e-5f, 1e-5f, 0.0f, 0.0f, 0.5f}}) { // just above the trace
        Bed b(3);
        b.rhod = 1.0f;
        b.deltat = 1.0f;
        b.X = {0, 0, 1.0f, 2.0f, 0};
        b.DSAND[2] = c.dsand;
        b.DMUD[2] = c.dmud;
        b.QSAND = {0, 0, c.sand_loss, 0, 0};
        b.MLT = {0, 0, c.mud_loss, 0, 0};
        b.run(1.0f);
        SCOPED_TRACE(c.dmud);
        EXPECT_GE(b.DSAND[2], 0.0f);
        EXPECT_GE(b.DMUD[2], 0.0f);
        EXPECT_EQ(b.PMUD[2], c.pmud);
        EXPECT_EQ(b.NEWZB[2], (b.HARD[2] - b.DSAND[2]) - b.DMUD[2]);
    }
}

TEST(BedUpdate, GridsWithoutInteriorOnlyMarkTheEnds) {
    for (int32_t nx : {1, 2}) {
        Bed b(nx);
        b.QSAND.assign(nx + 2, 5.0f);
        b.QSAND[1] = -5.0f;
        for (float velocity : {1.0f, -1.0f}) {
            b.run(velocity);
            SCOPED_TRACE(nx);
            for (int32_t k = 1; k <= nx; ++k) {
                EXPECT_EQ(b.FSAND[k], 1.0f);
                EXPECT_EQ(b.NEWZB[k], UNTOUCHED);
                EXPECT_EQ(b.PMUD[k], UNTOUCHED);
                EXPECT_EQ(b.DSAND[k], 1.0f);
                EXPECT_EQ(b.DMUD[k], 0.5f);
            }
            EXPECT_EQ(b.FSAND[0], UNTOUCHED);
            EXPECT_EQ(b.FSAND[nx + 1], UNTOUCHED);
        }
    }
}

TEST(BedUpdate, DryPointNeitherGainsNorLoses) {
    // Point 3 of 5 is dry. Its bed stays exactly as it was, and the faces
    // next to it carry nothing: in flood the load arriving at point 2 from
    // point 1 settles there, and point 4 only loses what it passes on.
    for (float velocity : {0.5f, -0.5f}) {
        Bed b(5);
        b.rhod = 1.0f;
        b.deltat = 1.0f;
        b.X = {0, 0, 1.0f, 2.0f, 3.0f, 4.0f, 0};
        const float s = velocity > 0.0f ? 1.0f : -1.0f;
        b.QSAND = {0, 0.3f * s, 0.2f * s, 0.0f, 0.1f * s, 0.4f * s, 0};
        b.MLT = {0, 0.05f * s, 0.02f * s, 0.0f, 0.01f * s, 0.03f * s, 0};
        b.DRY[3] = POINT_DRY;
        b.NEWZB[3] = 8.4f; // not (HARD - DSAND) - DMUD: must be kept as it is
        b.PMUD[3] = 0.3f;
        b.FSAND[3] = 0.7f;
        b.run(velocity);
        SCOPED_TRACE(velocity);
        EXPECT_EQ(b.NEWZB[3], 8.4f);
        EXPECT_EQ(b.PMUD[3], 0.3f);
        EXPECT_EQ(b.DSAND[3], 1.0f);
        EXPECT_EQ(b.DMUD[3], 0.5f);
        EXPECT_EQ(b.FSAND[3], 0.0f);
        if (velocity > 0.0f) {
            // Point 2 gains Q(1) and loses nothing, point 4 loses Q(4).
            EXPECT_FLOAT_EQ(b.DSAND[2], 1.0f + 0.3f);
            EXPECT_FLOAT_EQ(b.DMUD[2], 0.5f + 0.05f);
            EXPECT_FLOAT_EQ(b.DSAND[4], 1.0f - 0.1f);
            EXPECT_FLOAT_EQ(b.DMUD[4], 0.5f - 0.01f);
        } else {
            // Point 4 gains |Q(5)| and loses nothing, point 2 loses |Q(2)|.
            EXPECT_FLOAT_EQ(b.DSAND[4], 1.0f + 0.4f);
            EXPECT_FLOAT_EQ(b.DMUD[4], 0.5f + 0.03f);
            EXPECT_FLOAT_EQ(b.DSAND[2], 1.0f - 0.2f);
            EXPECT_FLOAT_EQ(b.DMUD[2], 0.5f - 0.02f);
        }
    }
}

TEST(BedUpdate, ShallowFacesFollowTheBedsCelerity) {
    // Flood up a beach of unit cells (depths 0.2, 0.15, 0.1, 0.08 m). In
    // deep water every face carries its left point's transport. Next to a
    // shallow point the face carries the transport of the point upstream in
    // the bed's sense: the right point where the transport falls with the
    // depth (tapered towards the dry depth), the left one where it rises.
    struct Case {
        const char* name;
        uint8_t regime;
        std::vector<float> q;
        float dsand2; // sand at point 2 after the step
    };
    const Case cases[] = {
        {"deep", POINT_DEEP, {0.4f, 0.35f, 0.15f, 0.1f}, 1.0f + 0.05f},
        {"shallow, tapered", POINT_SHALLOW, {0.4f, 0.35f, 0.15f, 0.1f}, 1.0f + 0.2f},
        {"shallow, rising", POINT_SHALLOW, {0.1f, 0.15f, 0.35f, 0.4f}, 1.0f - 0.05f},
    };
    for (const Case& c : cases) {
        Bed b(4);
        b.rhod = 1.0f;
        b.deltat = 1.0f;
        b.X = {0, 0, 1.0f, 2.0f, 3.0f, 0};
        b.DEPTH = {0, 0.2f, 0.15f, 0.1f, 0.08f, 0};
        b.QSAND = {0, c.q[0], c.q[1], c.q[2], c.q[3], 0};
        for (int32_t k = 2; k <= 3; ++k)
            b.DRY[k] = c.regime;
        b.run(1.0f);
        SCOPED_TRACE(c.name);
        EXPECT_FLOAT_EQ(b.DSAND[2], c.dsand2);
        // Whatever each face carries, the interior gains what its ends let in.
        const float gained = (b.DSAND[2] - 1.0f) + (b.DSAND[3] - 1.0f);
        EXPECT_NEAR(gained, -b.outflow, 1e-6f);
    }
}

TEST(BedUpdate, ExhaustedLayerPassesOnOnlyWhatItHeld) {
    // Flood over unit cells: point 2 holds 0.1 m of sand and 0.05 m of mud
    // but the transports would take 0.3 m and 0.2 m from it. It gives what
    // it held, so point 3 receives 0.1 m + what arrived at point 2, not the
    // full transport of point 2.
    Bed b(4);
    b.rhod = 1.0f;
    b.deltat = 1.0f;
    b.X = {0, 0, 1.0f, 2.0f, 3.0f, 0};
    b.DSAND[2] = 0.1f;
    b.DMUD[2] = 0.05f;
    b.QSAND = {0, 0.2f, 0.5f, 0.0f, 0.0f, 0};
    b.MLT = {0, 0.1f, 0.3f, 0.0f, 0.0f, 0};
    b.run(1.0f);
    EXPECT_EQ(b.DSAND[2], 0.0f);
    EXPECT_EQ(b.DMUD[2], 0.0f);
    EXPECT_NEAR(b.FSAND[2], 0.2f / 0.3f, 1e-6f);
    EXPECT_EQ(b.NEWZB[2], b.HARD[2]);
    EXPECT_FLOAT_EQ(b.DSAND[3], 1.0f + 0.2f + 0.1f);
    EXPECT_FLOAT_EQ(b.DMUD[3], 0.5f + 0.1f + 0.05f);
    EXPECT_EQ(b.FSAND[3], 0.0f);
}

TEST(BedUpdate, InteriorSedimentChangesByWhatCrossesItsEnds) {
    // Uniform spacing, constant width, random transports: the sediment
    // gained by the interior equals what enters across its ends during the
    // step (in flood between points 1 and nx-1, in ebb between points 2 and
    // nx), which is also what bed_update returns, with thick layers, with
    // dry points, and with layers that run out.
    const int32_t nx = 57;
    const double dx = 2.5, width = 1.5;
    struct Case {
        const char* name;
        float dsand, dmud; // layers before the step
        bool dry;          // a few dry points, two of them next to each other
    };
    const Case cases[] = {{"thick layers", 2.0f, 0.25f, false},
                          {"dry points", 2.0f, 0.25f, true},
                          {"layers run out", 0.002f, 0.0005f, false},
                          {"dry points and layers run out", 0.002f, 0.0005f, true}};
    for (const Case& c : cases) {
        for (float velocity : {0.6f, -0.6f}) {
            std::mt19937 rng(2024);
            std::uniform_real_distribution<float> transport(0.0f, 4.0f);
            const float s = velocity > 0.0f ? 1.0f : -1.0f;
            Bed b(nx);
            for (int32_t k = 1; k <= nx; ++k) {
                b.X[k] = static_cast<float>(dx) * static_cast<float>(k - 1);
                b.BSEFF[k] = static_cast<float>(width);
                b.QSAND[k] = s * transport(rng);
                b.MLT[k] = s * 0.25f * transport(rng);
                b.DSAND[k] = c.dsand;
                b.DMUD[k] = c.dmud;
                b.NEWZB[k] = (b.HARD[k] - b.DSAND[k]) - b.DMUD[k];
            }
            if (c.dry) {
                for (int32_t k : {1, 9, 10, 30, nx - 1}) {
                    b.DRY[k] = POINT_DRY;
                    b.QSAND[k] = 0.0f;
                    b.MLT[k] = 0.0f;
                }
            }
            const std::vector<float> sand0 = b.DSAND, mud0 = b.DMUD, bed0 = b.NEWZB;
            b.run(velocity);

            // Changes in kg, with a bound for the rounding of each stored
            // thickness (half a unit in the last place, plus the quotient's).
            const double mass = dx * width * static_cast<double>(b.rhod);
            double sand = 0.0, mud = 0.0, bed = 0.0, tol = 0.0;
            for (int32_t j = 2; j <= nx - 1; ++j) {
                const double ds = static_cast<double>(b.DSAND[j]) - sand0[j];
                const double dm = static_cast<double>(b.DMUD[j]) - mud0[j];
                sand += ds * mass;
                mud += dm * mass;
                bed += (static_cast<double>(b.NEWZB[j]) - bed0[j]) * mass;
                tol += (std::ldexp(static_cast<double>(b.DSAND[j]) + b.DMUD[j], -24) +
                        std::ldexp(std::fabs(ds) + std::fabs(dm), -21) +
                        std::ldexp(static_cast<double>(b.HARD[j]), -22)) *
                       mass;
                EXPECT_GE(b.DSAND[j], 0.0f) << j;
                EXPECT_GE(b.DMUD[j], 0.0f) << j;
                EXPECT_LE(b.NEWZB[j], b.HARD[j]) << j;
            }
            SCOPED_TRACE(std::string(c.name) + (velocity > 0.0f ? ", flood" : ", ebb"));
            const double gained = -static_cast<double>(b.outflow) * b.deltat;
            EXPECT_NEAR(sand + mud, gained, tol + std::ldexp(std::fabs(gained), -22));
            EXPECT_NEAR(-bed, sand + mud, 2.0 * tol);
            if (!c.dry && c.dsand > 1.0f) {
                // Nothing cut: the ends carry the transports of their points.
                const int32_t in = velocity > 0.0f ? 1 : 2;
                const int32_t out = velocity > 0.0f ? nx - 1 : nx;
                const double enters =
                    (static_cast<double>(b.QSAND[in]) + b.MLT[in] - b.QSAND[out] - b.MLT[out]) *
                    b.deltat;
                EXPECT_NEAR(gained, enters, std::ldexp(std::fabs(enters) + 1.0, -20));
                EXPECT_NEAR(sand, (static_cast<double>(b.QSAND[in]) - b.QSAND[out]) * b.deltat,
                            tol);
            }
        }
    }
}

// A grid cut into segments, each updated on its own (as the threads of a
// run do), gets the beds of the whole grid, in either direction and in slack
// water, with dry and shallow points next to the cuts; a layer that runs out is found
// in the segment that holds it.
TEST(BedUpdate, SegmentsGiveTheBedsOfTheWholeGrid) {
    std::mt19937 rng(4242);
    std::uniform_real_distribution<float> load(-0.05f, 0.05f);
    constexpr int32_t nx = 40;
    Bed start(nx);
    for (int32_t k = 1; k <= nx; ++k) {
        start.QSAND[k] = load(rng);
        start.MLT[k] = 0.1f * load(rng);
        start.BSEFF[k] = 5.0f + static_cast<float>(k % 7);
    }
    for (int32_t k : {3, 17, 18, 30})
        start.DRY[k] = POINT_DRY;
    // Shallow points next to cuts, whose faces compare both neighbours.
    for (int32_t k : {2, 16, 38, 39}) {
        start.DRY[k] = POINT_SHALLOW;
        start.DEPTH[k] = 0.05f + 0.01f * static_cast<float>(k % 5);
    }
    // Each segment has its own scratch of faces, from its check to its
    // update, as the threads have.
    auto check_part = [](Bed& b, int32_t lo, int32_t hi, float velocity, BedScratch faces) {
        return screen_bed_part(b.view(velocity), lo, hi, faces);
    };
    auto update_part = [](Bed& b, int32_t lo, int32_t hi, BedScratch faces) {
        bed_update_part(b.view(0.0f), lo, hi, faces);
    };
    Bed other_scratch(nx);
    const BedScratch other = other_scratch.faces();
    auto runs_out = [&](Bed& b, int32_t lo, int32_t hi, float velocity) {
        return check_part(b, lo, hi, velocity, other).runs_out;
    };
    for (float velocity : {0.7f, -0.7f, 0.0f}) {
        Bed whole = start;
        whole.run(velocity);
        for (int32_t cut : {1, 2, 3, 16, 17, 38, 39}) {
            Bed parts = start;
            // Both checks before either update, as the threads do them.
            ASSERT_FALSE(check_part(parts, 1, cut, velocity, parts.faces()).runs_out);
            ASSERT_FALSE(check_part(parts, cut + 1, nx, velocity, other).runs_out);
            update_part(parts, cut + 1, nx, other);
            update_part(parts, 1, cut, parts.faces());
            EXPECT_EQ(parts.NEWZB, whole.NEWZB) << velocity << " cut " << cut;
            EXPECT_EQ(parts.FSAND, whole.FSAND) << velocity << " cut " << cut;
            EXPECT_EQ(parts.DSAND, whole.DSAND) << velocity << " cut " << cut;
            EXPECT_EQ(parts.DMUD, whole.DMUD) << velocity << " cut " << cut;
            EXPECT_EQ(parts.PMUD, whole.PMUD) << velocity << " cut " << cut;
        }
        Bed thin = start;
        thin.DSAND[25] = 0.0f;
        thin.QSAND[velocity > 0.0f ? 25 : 26] = 1.0f; // more leaves point 25 than arrives
        thin.QSAND[velocity > 0.0f ? 24 : 25] = -1.0f;
        EXPECT_FALSE(runs_out(thin, 1, 24, velocity)) << velocity;
        EXPECT_TRUE(runs_out(thin, 25, 25, velocity)) << velocity;
        EXPECT_FALSE(runs_out(thin, 26, nx, velocity)) << velocity;
    }
}

// The check on vector lanes (eight points at a time, where the build and
// the processor have them) gives the bits of the scalar loop: the layers it
// leaves, whether a layer runs out and whether a point is unsound, on
// segments that start and end anywhere in a block of eight, with dry and
// shallow points, layers that run out, loads beyond the stability limits
// and loads that are not numbers.
TEST(BedUpdate, VectorCheckGivesTheScalarBits) {
    if (!vector_sweep_available()) GTEST_SKIP() << "no vector path in this build or processor";
    constexpr int32_t nx = 203;
    std::mt19937 rng(77);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    Bed start(nx);
    for (int32_t k = 1; k <= nx; ++k) {
        if (k > 1) start.X[k] = start.X[k - 1] + 5.0f + 10.0f * unit(rng);
        start.QSAND[k] = 0.02f * (unit(rng) - 0.5f);
        start.MLT[k] = 0.002f * (unit(rng) - 0.5f);
        start.BSEFF[k] = 2.0f + 8.0f * unit(rng);
        start.DEPTH[k] = 0.5f + 4.0f * unit(rng);
        start.DSAND[k] = unit(rng);
        start.DMUD[k] = 0.5f * unit(rng);
        const float r = unit(rng);
        start.DRY[k] = r < 0.1f ? POINT_DRY : (r < 0.3f ? POINT_SHALLOW : POINT_DEEP);
        if (start.DRY[k] == POINT_SHALLOW) start.DEPTH[k] = 0.2f * unit(rng);
        // Level faces, where the bed's celerity falls back on the current.
        if (k % 5 == 0) start.DEPTH[k] = start.DEPTH[k - 1];
    }
    struct Change {
        const char* name;
        int32_t point; // in deep water, its layers or loads changed as `what` says
        int what;      // 0 none, 1 no sand, 2 no mud, 3 a load beyond the limits, 4 not a number
        bool runs_out; // what the check of the whole grid finds
        bool unsound;
    };
    const Change changes[] = {{"sound", 0, 0, false, false},
                              {"sand runs out", 101, 1, true, false},
                              {"mud runs out", 9, 2, true, false},
                              {"load beyond the limits", 190, 3, true, true},
                              {"not a number", 57, 4, false, true}};
    const int32_t segments[][2] = {{1, nx}, {1, 9}, {10, 100}, {101, 117}, {118, nx}, {5, 5}};
    auto bits = [](const float* p, int32_t n) {
        std::vector<uint32_t> v(static_cast<size_t>(n));
        std::memcpy(v.data(), p, v.size() * sizeof(float));
        return v;
    };
    for (const Change& c : changes) {
        Bed base = start;
        const int32_t j = c.point;
        for (int32_t k = j - 1; k <= j + 1 && j > 0; ++k) {
            base.DRY[k] = POINT_DEEP;
            base.DEPTH[k] = 2.0f;
        }
        if (c.what == 1 || c.what == 2) {
            // More leaves the point than arrives, whichever way the current runs.
            float* loads = c.what == 1 ? base.QSAND.data() : base.MLT.data();
            (c.what == 1 ? base.DSAND : base.DMUD)[j] = 0.0f;
            loads[j - 1] = -0.05f;
            loads[j] = 0.0f;
            loads[j + 1] = 0.05f;
        } else if (c.what == 3) {
            base.QSAND[j] = 1e6f;
        } else if (c.what == 4) {
            base.QSAND[j] = std::nanf("");
        }
        for (float velocity : {0.7f, -0.7f}) {
            for (const auto& seg : segments) {
                Bed lanes = base;
                Bed scalar = base;
                auto check = [&](Bed& b) {
                    return screen_bed_part(b.view(velocity), seg[0], seg[1], b.faces());
                };
                const BedPartCheck v = check(lanes);
                set_sweep_path(SweepPath::scalar);
                const BedPartCheck s = check(scalar);
                set_sweep_path(SweepPath::automatic);
                SCOPED_TRACE(testing::Message() << c.name << ", velocity " << velocity
                                                << ", points " << seg[0] << ".." << seg[1]);
                if (seg[0] == 1 && seg[1] == nx) {
                    EXPECT_EQ(v.runs_out, c.runs_out);
                    EXPECT_EQ(v.unsound, c.unsound);
                }
                EXPECT_EQ(v.runs_out, s.runs_out);
                EXPECT_EQ(v.unsound, s.unsound);
                // Entry i is point max(lo, 2) + i, up to point min(hi, nx - 1).
                const int32_t n =
                    (seg[1] < nx - 1 ? seg[1] : nx - 1) - (seg[0] > 2 ? seg[0] : 2) + 1;
                EXPECT_EQ(bits(lanes.faces().sand_after, n), bits(scalar.faces().sand_after, n));
                EXPECT_EQ(bits(lanes.faces().mud_after, n), bits(scalar.faces().mud_after, n));
            }
        }
    }
}
} // namespace
} // namespace braxlin
