// The output schedule driven over every step of a run: which model times are
// reported in each mode, the start of the last complete tidal cycle, entries
// that are never matched (past entries, duplicates, a time step as long as
// the spacing), and the warning of an invalid mode.
#include "report/output_schedule.h"

#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace braxlin {
namespace {

ModelParameters schedule_params(int32_t mode, std::vector<int32_t> cycles = {}, float deltat = 4.0f,
                                float t_per = 12.0f) {
    ModelParameters p;
    p.schedule_mode = mode;
    for (size_t n = 0; n < cycles.size(); ++n)
        p.resfle[n + 1] = cycles[n];
    p.deltat = deltat;
    p.t_per = t_per;
    return p;
}

// The steps of the run as the time loop takes them: nsteps from the days and
// the time step, t = k * deltat.
int32_t steps_of(int32_t days, float deltat) {
    return static_cast<int32_t>(static_cast<float>(days) * 86400.0f / deltat);
}

// Model times at which output_due answers true, over every step of the run.
std::vector<float> reported_times(OutputSchedule& s, const ModelParameters& p, int32_t days,
                                  std::FILE* console = nullptr) {
    const int32_t nsteps = steps_of(days, p.deltat);
    std::vector<float> times;
    for (int32_t k = 1; k <= nsteps; ++k) {
        const double t = static_cast<double>(k) * static_cast<double>(p.deltat);
        if (output_due(s, p, k, t, days, nsteps, console)) times.push_back(static_cast<float>(t));
    }
    return times;
}

std::vector<float> reported_times(const ModelParameters& p, int32_t days) {
    OutputSchedule s;
    return reported_times(s, p, days);
}

// `count` times from `first`, `spacing` seconds apart.
std::vector<float> every(float first, float spacing, int32_t count) {
    std::vector<float> v;
    v.reserve(static_cast<size_t>(count));
    for (int32_t j = 0; j < count; ++j)
        v.push_back(first + spacing * static_cast<float>(j));
    return v;
}

std::vector<float> join(std::initializer_list<std::vector<float>> parts) {
    std::vector<float> v;
    for (const auto& part : parts)
        v.insert(v.end(), part.begin(), part.end());
    return v;
}

TEST(OutputSchedule, HourlyFirstDayAndLastCycleOverTwoDays) {
    const ModelParameters p = schedule_params(-3);
    OutputSchedule s;
    // Step 1, every whole hour of the first day, every whole hour from the
    // start of the last cycle (129600 s) to the end of the run (172800 s).
    const std::vector<float> expected =
        join({{4.0f}, every(3600.0f, 3600.0f, 24), every(129600.0f, 3600.0f, 13)});
    EXPECT_EQ(reported_times(s, p, 2), expected);
    EXPECT_EQ(s.entries, 37);
    // A second run with the same schedule state starts afresh at step 1.
    EXPECT_EQ(reported_times(s, p, 2), expected);
}

TEST(OutputSchedule, FirstDayModesOverOneDayNeverReachTheFinalBlock) {
    // Over one day the last cycle starts at 43200 s, inside the first day:
    // once the first-day entries are used it is already past.
    struct Case {
        int32_t mode;
        float spacing;
        int32_t first_day;
        int32_t entries;
    };
    const Case cases[] = {{-1, 900.0f, 96, 145}, {-2, 1800.0f, 48, 73}, {-3, 3600.0f, 24, 37}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        OutputSchedule s;
        const std::vector<float> times = reported_times(s, schedule_params(c.mode), 1);
        EXPECT_EQ(times, join({{4.0f}, every(c.spacing, c.spacing, c.first_day)}));
        EXPECT_EQ(s.entries, c.entries);
        EXPECT_EQ(s.table[c.first_day + 1], 43200.0);
        EXPECT_EQ(s.table[c.entries], 43200.0 + 43200.0);
    }
}

TEST(OutputSchedule, StartOfTheLastCompleteTidalCycle) {
    // The number of whole cycles is truncated; a run shorter than one period
    // has none and puts the final block one period before the start.
    struct Case {
        int32_t days;
        float t_per;
        double start;
    };
    // 12.42 h in single precision is 12.4200000763 h: its cycle starts are
    // that many hours exactly.
    const Case cases[] = {
        {2, 12.0f, 129600.0},
        {2, 12.42f, 89424.0005493164},
        {3, 12.42f, 178848.0010986328},
        {1, 30.0f, -108000.0},
        {1, 24.0f, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.t_per);
        const ModelParameters p = schedule_params(-3, {}, 4.0f, c.t_per);
        OutputSchedule s;
        ASSERT_TRUE(output_due(s, p, 1, 4.0f, c.days, steps_of(c.days, 4.0f), nullptr));
        EXPECT_DOUBLE_EQ(s.table[25], c.start);
        EXPECT_DOUBLE_EQ(s.table[37], c.start + 43200.0);
    }
    // With 12.42 h the last cycle of two days starts off the hour grid and
    // is still matched step by step.
    EXPECT_EQ(reported_times(schedule_params(-3, {}, 4.0f, 12.42f), 2),
              join({{4.0f}, every(3600.0f, 3600.0f, 24), every(89424.0f, 3600.0f, 13)}));
    // A final block before the start of the run is never matched.
    EXPECT_EQ(reported_times(schedule_params(-3, {}, 4.0f, 30.0f), 1),
              join({{4.0f}, every(3600.0f, 3600.0f, 24)}));
}

TEST(OutputSchedule, TimeStepAsLongAsTheEntrySpacingReportsOnlyStepOne) {
    // Step 1 uses no entry; at step 2 the first entry lies deltat or more
    // behind and blocks the table.
    struct Case {
        int32_t mode;
        float deltat;
    };
    const Case cases[] = {{-3, 3600.0f}, {-3, 5000.0f}, {-1, 900.0f}, {-2, 1800.0f}, {1, 3600.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        const std::vector<float> times = reported_times(schedule_params(c.mode, {3}, c.deltat), 2);
        EXPECT_EQ(times, std::vector<float>{c.deltat});
    }
    // Just below the spacing, step k catches entry k - 1: 3600 s at 7198 s.
    const std::vector<float> times = reported_times(schedule_params(-3, {}, 3599.0f), 1);
    ASSERT_EQ(times.size(), 24u);
    EXPECT_EQ(times[1], 7198.0f);
    EXPECT_EQ(times.back(), 24.0f * 3599.0f);
}

TEST(OutputSchedule, ListedTidalCycles) {
    struct Case {
        const char* name;
        std::vector<int32_t> cycles;
        int32_t days;
        std::vector<float> expected;
    };
    const std::vector<float> first_half_day = join({{4.0f}, every(3600.0f, 3600.0f, 12)});
    const Case cases[] = {
        {"one cycle, then the last cycle of four days",
         {3},
         4,
         join({first_half_day, every(86400.0f, 3600.0f, 13), every(302400.0f, 3600.0f, 13)})},
        {"three cycles, the largest table",
         {3, 5, 7},
         5,
         join({first_half_day, every(86400.0f, 3600.0f, 13), every(172800.0f, 3600.0f, 13),
               every(259200.0f, 3600.0f, 13), every(388800.0f, 3600.0f, 13)})},
        // Cycle 3 ends at 129600 s; cycle 2 then starts in the past.
        {"cycles out of order block at the earlier one",
         {3, 2},
         3,
         join({first_half_day, every(86400.0f, 3600.0f, 13)})},
        // Cycle 1 starts at 0, already past when it becomes next.
        {"cycle 1 is never reached", {1}, 2, first_half_day},
        {"cycle 0 lies before the run", {0}, 2, first_half_day},
        // The last block of cycle 5 ends at 216000 s, where the final block
        // of three days begins: the second copy is never matched.
        {"final block starting on the end of a listed block",
         {3, 5},
         3,
         join({first_half_day, every(86400.0f, 3600.0f, 13), every(172800.0f, 3600.0f, 13)})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ModelParameters p =
            schedule_params(static_cast<int32_t>(c.cycles.size()), c.cycles, 4.0f, 12.0f);
        OutputSchedule s;
        EXPECT_EQ(reported_times(s, p, c.days), c.expected);
        EXPECT_EQ(s.entries, 12 + 13 * static_cast<int32_t>(c.cycles.size()) + 13);
    }
}

TEST(OutputSchedule, DuplicateEntryIsUsedOnlyByALaterStepWithinDeltat) {
    // Cycle 2 starts at 43200 s, the time of the last first-12-hours entry.
    // With steps falling exactly on it, the copy is never matched.
    const ModelParameters exact = schedule_params(1, {2}, 4.0f);
    EXPECT_EQ(reported_times(exact, 2), join({{4.0f}, every(3600.0f, 3600.0f, 12)}));

    // With a step of 7 s, 43197 s uses the first copy and 43204 s (4 s past,
    // within 7 s) the second; the schedule then goes on to the end.
    const ModelParameters off_grid = schedule_params(1, {2}, 7.0f);
    const std::vector<float> times = reported_times(off_grid, 2);
    ASSERT_EQ(times.size(), 1u + 12u + 13u + 13u);
    EXPECT_EQ(times[12], 43197.0f);
    EXPECT_EQ(times[13], 43204.0f);
    EXPECT_EQ(times.back(), 172795.0f); // the last step, within 7 s of 172800 s
}

TEST(OutputSchedule, ModeZeroReportsFirstAndLastStep) {
    const ModelParameters p = schedule_params(0);
    OutputSchedule s;
    EXPECT_EQ(reported_times(s, p, 1), (std::vector<float>{4.0f, 86400.0f}));
    // A run of one step: that step once.
    EXPECT_TRUE(output_due(s, p, 1, 4.0f, 1, 1, nullptr));
}

TEST(OutputSchedule, InvalidModesScheduleNothing) {
    for (int32_t mode : {4, 5, -4, -100}) {
        SCOPED_TRACE(mode);
        std::FILE* console = std::tmpfile();
        ASSERT_NE(console, nullptr);
        OutputSchedule s;
        const ModelParameters p = schedule_params(mode, {1, 2, 3, 4, 5}, 3600.0f);
        EXPECT_TRUE(reported_times(s, p, 1, console).empty());
        std::rewind(console);
        std::string text;
        for (int ch = std::fgetc(console); ch != EOF; ch = std::fgetc(console))
            text.push_back(static_cast<char>(ch));
        std::fclose(console);
        // Above 3 the warning comes at every one of the 24 steps, step 1
        // included; below -3 the schedule is silent.
        std::string expected;
        if (mode > 3)
            for (int k = 0; k < 24; ++k)
                expected += " wrong value of resfle\n";
        EXPECT_EQ(text, expected);
    }
}

TEST(OutputSchedule, AbsurdRunLengthsStayDefined) {
    // The hours of the run and the cycle counts do not overflow.
    ModelParameters p = schedule_params(-3, {}, 4.0f, 12.0f);
    OutputSchedule s;
    EXPECT_TRUE(output_due(s, p, 1, 4.0f, INT32_MAX, INT32_MAX, nullptr));
    EXPECT_GT(s.table[25], 1.0e13f);
    p.t_per = 0.0f;
    EXPECT_TRUE(output_due(s, p, 1, 4.0f, 2, 43200, nullptr));
    p = schedule_params(1, {INT32_MIN}, 4.0f, 12.0f);
    EXPECT_TRUE(output_due(s, p, 1, 4.0f, 2, 43200, nullptr));
    EXPECT_LT(s.table[13], -1.0e13f);
}

TEST(OutputSchedule, AVeryLongRunKeepsItsLastBlockOnItsSpacing) {
    // 100000 days: the last cycle starts at 8639956800 s, where single
    // precision steps by 1024 s. Every entry of the final block is matched
    // at its own time, 900 s apart, and the last step of the run is the
    // block's last entry.
    const int32_t days = 100000;
    const ModelParameters p = schedule_params(-1, {}, 300.0f);
    const int32_t nsteps = steps_of(days, p.deltat);
    OutputSchedule s;
    std::vector<double> final_block;
    for (int32_t k = 1; k <= nsteps; ++k) {
        const double t = static_cast<double>(k) * 300.0;
        if (output_due(s, p, k, t, days, nsteps, nullptr) && t > 86400.0) final_block.push_back(t);
    }
    ASSERT_EQ(final_block.size(), 49u);
    for (size_t j = 0; j < final_block.size(); ++j)
        EXPECT_EQ(final_block[j], 8639956800.0 + 900.0 * static_cast<double>(j)) << "entry " << j;
    EXPECT_EQ(final_block.back(), static_cast<double>(nsteps) * 300.0);
}

} // namespace
} // namespace braxlin
