// How many threads a run takes: the request, the environment, the grid's
// blocks and the processors other work leaves idle.
#include "run/thread_count.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

namespace braxlin {
namespace {

// Gives the thread count back after each test.
class ThreadCount : public ::testing::Test {
  protected:
    void TearDown() override { set_thread_count(-1); }
};

TEST_F(ThreadCount, FollowsRequestGridAndProcessors) {
    const int32_t cpus = usable_processors();
    ASSERT_GE(cpus, 1);
    set_thread_count(1);
    EXPECT_EQ(threads_for_grid(10000), 1);
    set_thread_count(7);
    EXPECT_EQ(threads_for_grid(10000), 7);
    EXPECT_EQ(threads_for_grid(21), 3); // three blocks of points
    EXPECT_EQ(threads_for_grid(5), 1);
    set_thread_count(0); // automatic: small grids on one thread, never past the processors
    EXPECT_EQ(threads_for_grid(100), 1);
    EXPECT_EQ(threads_for_grid(AUTO_MIN_POINTS - 1), 1);
    EXPECT_GE(threads_for_grid(10000), 1);
    EXPECT_LE(threads_for_grid(10000), std::min(cpus, AUTO_THREADS));
    EXPECT_GE(busy_processors(), 0);
    // The automatic count for grid points, usable and busy processors.
    struct Case {
        int32_t nx, usable, busy, threads;
    };
    for (const Case& c : {Case{AUTO_MIN_POINTS - 1, 15, 0, 1}, Case{AUTO_MIN_POINTS, 15, 0, 8},
                          Case{10000, 15, 4, 8}, Case{10000, 15, 10, 5}, Case{10000, 15, 14, 1},
                          Case{10000, 15, 13, 2}, Case{10000, 15, 40, 1}, Case{10000, 4, 0, 4},
                          Case{10000, 1, 0, 1}, Case{10000, 8, -3, 8}})
        EXPECT_EQ(automatic_thread_count(c.nx, c.usable, c.busy), c.threads)
            << c.nx << " points, " << c.usable << " usable, " << c.busy << " busy";

    // The environment gives the count when no call did; nonsense is ignored.
    set_thread_count(-1);
    setenv("BRAXLIN_THREADS", "1", 1);
    EXPECT_EQ(threads_for_grid(10000), 1);
    setenv("BRAXLIN_THREADS", "3", 1);
    EXPECT_EQ(threads_for_grid(10000), 3);
    setenv("BRAXLIN_THREADS", "three", 1);
    EXPECT_EQ(requested_thread_count(), 0);
    unsetenv("BRAXLIN_THREADS");
    EXPECT_EQ(requested_thread_count(), 0);
}

} // namespace
} // namespace braxlin
