// The vector path of the sweep against the scalar path: one sweep on small
// grids that reach every branch of the per-point formulas (dry points, slack
// water, no waves, the grain formula, a given critical velocity, mud, ebb,
// oblique currents, no inflow), and whole runs of the example and benchmark
// decks whose reports must agree field by field within one unit of the last
// printed decimal. Skipped where the vector path is not available.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bed/bed_slope.h"
#include "run/time_loop.h"
#include "support/report_compare.h"
#include "support/simulation_fixture.h"
#include "support/test_support.h"
#include "sweep/sweep.h"
#include "sweep/sweep_path.h"

namespace braxlin {
namespace {

namespace fs = std::filesystem;

// Restores the automatic choice after each test.
class SweepPaths : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!vector_sweep_available()) GTEST_SKIP() << "no vector path in this build or processor";
    }
    void TearDown() override { set_sweep_path(SweepPath::automatic); }
};

// A grid of 21 points over a shoal that falls dry at low water, with mud in
// part of the bed, a turbulence source and a slope in the bed.
void shoal_grid(test::SweepBench& b) {
    b.grid(21, 10.0f, 3.0f, 8.0f, 12.0f);
    for (int32_t i = 1; i <= 21; ++i) {
        b.ps->ZB0[i] = 3.0f - 0.1f * static_cast<float>(i);
        b.ps->PMUD[i] = i > 10 ? 0.05f * static_cast<float>(i - 10) : 0.0f;
        b.ps->BS[i] = 12.0f - 0.2f * static_cast<float>(i);
    }
    b.ps->ZB0[9] = 0.4f; // the shoal
    b.params.pmud = -1.0f;
    b.params.bh = 1.0f;
    b.params.xrfld = 35.0f;
    b.params.xrebb = 150.0f;
    b.params.gamsl = 0.05f;
}

struct StepCase {
    const char* name;
    float level, velocity, hs, tp, sin_a, cos_a;
    int32_t ibedtr;
    float ucsand;
    int32_t iswr;
};

void expect_close(const float* scalar, const float* vector, int32_t nx, const char* what,
                  const char* name) {
    for (int32_t i = 1; i <= nx; ++i) {
        const float tol = 2e-5f * std::max(std::fabs(scalar[i]), 1.0f);
        EXPECT_NEAR(vector[i], scalar[i], tol) << name << ": " << what << " at point " << i;
    }
}

TEST_F(SweepPaths, OneSweepAgreesWithScalar) {
    const StepCase cases[] = {
        {"flood with waves", 0.0f, 0.7f, 1.0f, 6.0f, 1.0f, 0.0f, 1, 0.0f, 1},
        {"ebb, oblique", 0.3f, -0.6f, 0.8f, 5.0f, 0.866f, 0.5f, 1, 0.0f, 1},
        {"low water, shoal dry", -1.2f, 0.5f, 0.5f, 4.0f, 0.94f, 0.342f, 1, 0.0f, 1},
        {"slack water", 0.2f, 0.0f, 0.6f, 5.0f, 1.0f, 0.0f, 1, 0.0f, 1},
        {"slack without waves", 0.2f, 0.0f, 0.0f, 5.0f, 0.9f, 0.436f, 1, 0.0f, 1},
        {"no waves", 0.5f, 0.9f, 0.0f, 6.0f, 0.7f, 0.714f, 1, 0.0f, 0},
        {"grain formula", 0.1f, -0.8f, 1.2f, 7.0f, 0.8f, 0.6f, 2, 0.0f, 1},
        {"given critical velocity", 0.0f, 0.6f, 0.4f, 3.0f, 1.0f, 0.0f, 1, 0.3f, 1},
        {"oblique, held at the inflow point", -2.6f, 2.5f, 0.5f, 4.0f, 0.8f, 0.6f, 1, 0.0f, 1},
    };
    for (const StepCase& c : cases) {
        test::SweepBench ref;
        test::SweepBench vec;
        for (test::SweepBench* b : {&ref, &vec}) {
            shoal_grid(*b);
            b->params.ibedtr = c.ibedtr;
            b->params.ucsand = c.ucsand;
            b->params.iswr = c.iswr;
            b->set_up();
            // A previous step's sand deficit at a few points.
            for (int32_t i = 1; i <= b->nx; ++i)
                b->ps->FSAND[i] = i % 4 == 0 ? 0.5f : (i == 1 || i == b->nx ? 1.0f : 0.0f);
            bed_slope(b->nx, b->ps->NEWZB, b->ps->X, b->ps->SLOPE, c.velocity >= 0.0f);
        }
        ForcingSample f;
        f.level = c.level;
        f.velocity = c.velocity;
        f.sin_f = f.sin_e = c.sin_a;
        f.cos_f = f.cos_e = c.cos_a;
        f.hs = c.hs;
        f.tp = c.tp;
        const WaveStepConstants wc = wave_step_constants(c.tp, ref.sc);
        set_sweep_path(SweepPath::scalar);
        const SweepStep st_ref = step_references(ref.nx, f, wc, ref.sc, *ref.ps, *ref.sw);
        sweep_step(ref.nx, ref.sc, st_ref, *ref.ps, *ref.sw, true);
        set_sweep_path(SweepPath::automatic);
        const SweepStep st_vec = step_references(vec.nx, f, wc, vec.sc, *vec.ps, *vec.sw);
        sweep_step(vec.nx, vec.sc, st_vec, *vec.ps, *vec.sw, true);

        const ProfileState& a = *ref.ps;
        const ProfileState& v = *vec.ps;
        const int32_t nx = ref.nx;
        expect_close(a.DEPTH, v.DEPTH, nx, "DEPTH", c.name);
        expect_close(a.UM, v.UM, nx, "UM", c.name);
        expect_close(a.FI, v.FI, nx, "FI", c.name);
        expect_close(a.UME, v.UME, nx, "UME", c.name);
        expect_close(a.R, v.R, nx, "R", c.name);
        expect_close(a.UMAX, v.UMAX, nx, "UMAX", c.name);
        expect_close(a.USTAR, v.USTAR, nx, "U*", c.name);
        expect_close(a.BSEFF, v.BSEFF, nx, "BSEFF", c.name);
        expect_close(a.BLTEQ, v.BLTEQ, nx, "BLTEQ", c.name);
        expect_close(a.SLTEQ, v.SLTEQ, nx, "SLTEQ", c.name);
        expect_close(a.SLT, v.SLT, nx, "SLT", c.name);
        expect_close(a.QSAND, v.QSAND, nx, "QSAND", c.name);
        expect_close(a.MLTEQ, v.MLTEQ, nx, "MLTEQ", c.name);
        expect_close(a.MLT, v.MLT, nx, "MLT", c.name);
        expect_close(a.CMUDE, v.CMUDE, nx, "CMUDE", c.name);
        EXPECT_NEAR(vec.sw->ucr[st_vec.inflow], ref.sw->ucr[st_ref.inflow], 1e-5f) << c.name;
        // Both mark the same regimes for the bed update.
        for (int32_t i = 1; i <= nx; ++i)
            EXPECT_EQ(vec.sw->regime[i], ref.sw->regime[i]) << c.name << ": regime at point " << i;
    }
}

// A step that is not reported keeps the angle of the two end points, which
// the next step's inflow point falls back on in slack water.
TEST_F(SweepPaths, EndPointAnglesKeptOnSilentSteps) {
    test::SweepBench b;
    shoal_grid(b);
    b.set_up();
    ForcingSample f;
    f.level = 0.3f;
    f.velocity = 0.6f;
    f.sin_f = f.sin_e = 0.8f;
    f.cos_f = f.cos_e = 0.6f;
    f.hs = 0.5f;
    f.tp = 5.0f;
    const WaveStepConstants wc = wave_step_constants(f.tp, b.sc);
    const SweepStep st = step_references(b.nx, f, wc, b.sc, *b.ps, *b.sw);
    sweep_step(b.nx, b.sc, st, *b.ps, *b.sw, false);
    EXPECT_NEAR(b.ps->FI[1], st.fi_inflow, 1e-4f);
    EXPECT_GT(b.ps->FI[b.nx], 0.0f);
    EXPECT_LT(b.ps->FI[b.nx], 90.0f);
}

// Every line has the same layout; a fixed-point field may differ by one
// unit of its last decimal, everything else must be identical.
void expect_same_report(const std::string& scalar, const std::string& vector,
                        const std::string& deck) {
    const std::string faults = test::within_one_unit(scalar, vector, "scalar", "vector");
    EXPECT_TRUE(faults.empty()) << deck << ":\n" << faults;
}

using test::Deck;

// The reports of the decks (see test::run_decks) on one sweep path.
std::vector<std::string> run_decks(const std::vector<Deck>& decks, const fs::path& folder,
                                   SweepPath path) {
    set_sweep_path(path);
    std::vector<std::string> reports = test::run_decks(decks, folder);
    set_sweep_path(SweepPath::automatic);
    return reports;
}

void compare_paths(const std::vector<Deck>& decks, const fs::path& folder) {
    const std::vector<std::string> scalar = run_decks(decks, folder, SweepPath::scalar);
    const std::vector<std::string> vector = run_decks(decks, folder, SweepPath::automatic);
    for (size_t k = 0; k < decks.size(); ++k)
        expect_same_report(scalar[k], vector[k], decks[k].id);
}

// Every example deck, one day each; writing decks (table < 0) first.
TEST_F(SweepPaths, ExampleReportsAgree) {
    int32_t count = 0;
    for (const auto& [folder, decks] : test::example_decks()) {
        count += static_cast<int32_t>(decks.size());
        compare_paths(decks, folder);
    }
    EXPECT_GT(count, 0);
}

// The benchmark decks of 100 and 1000 points (four chunks of the vector
// path in either direction), shortened to a time step of 1 min and reported
// at the first and the last step, with the tidal current lowered from 0.8 to
// 0.3 m/s (the full current's loads pass a morphological Courant number of
// 1 at this step and the run stops). A much longer step makes the explicit
// bed update amplify any difference of rounding from step to step.
TEST_F(SweepPaths, BenchmarkDeckReportsAgree) {
    std::vector<Deck> decks;
    for (const char* id : {"bench100", "bench1000"}) {
        std::string text;
        ASSERT_NO_FATAL_FAILURE(test::short_step_bench_deck(id, &text));
        decks.push_back({id, text});
    }
    compare_paths(decks, test::source_path("bench/decks"));
}

} // namespace
} // namespace braxlin
