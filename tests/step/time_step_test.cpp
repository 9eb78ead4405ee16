// The time step: the signatures of the beds the benchmark decks leave, as
// the benchmark prints them, on 1, 2 and 8 threads and on both paths, so
// that a change meant to leave results as they were is checked to.
#include "step/time_step.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "run/grid_threads.h"
#include "stepped_run.h"
#include "support/test_support.h"
#include "sweep/sweep_path.h"

namespace braxlin {
namespace {

std::string hex(uint64_t v) {
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(v));
    return text;
}

class TimeStep : public ::testing::Test {
  protected:
    void TearDown() override { set_sweep_path(SweepPath::automatic); }
};

// The signature of the bed after the benchmark's steps of each deck. The
// vector path's values are those the benchmark printed; the scalar path's
// are the reference path's, where the golden reports hold byte for byte.
TEST_F(TimeStep, BenchmarkBedSignaturesOnAnyThreadCount) {
    struct Case {
        int points;
        const char* vector;
        const char* scalar;
    };
    const Case cases[] = {
        {1000, "c2265800e8aa7921", "e07b5bbe6c858296"},
        {2001, "045de0d009a06b81", "8c0e844492240445"},
        {10000, "859620abaf78d8a4", "d42fd34e411affe0"},
    };
    for (const SweepPath path : {SweepPath::automatic, SweepPath::scalar}) {
        // The automatic path is the vector path where there is one; the
        // scalar path's bits are those of the golden reports' build only.
        const bool vector = path == SweepPath::automatic;
        if (vector ? !vector_sweep_available() : !BRAXLIN_GOLDEN_BYTES) continue;
        set_sweep_path(path);
        for (const Case& c : cases) {
            const std::string deck =
                test::source_path("bench/decks/bench" + std::to_string(c.points) + ".inp");
            for (const int32_t threads : {1, 2, 8}) {
                bench::SteppedRun run(deck);
                GridThreads grid(run.nx, threads);
                run.run(grid, bench::signature_steps(c.points));
                EXPECT_EQ(hex(run.signature()), vector ? c.vector : c.scalar)
                    << c.points << " points on " << threads << " threads, "
                    << (vector ? "vector" : "scalar") << " path";
            }
        }
    }
}

} // namespace
} // namespace braxlin
