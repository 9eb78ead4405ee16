// The threads of a run: how the grid is cut into segments, and whole runs of
// the example and benchmark decks whose reports must be the same byte for
// byte on 1, 2, 3, 7 and 8 threads.
#include "run/grid_threads.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "run/thread_count.h"
#include "support/golden_support.h"
#include "support/test_support.h"
#include "sweep/sweep_path.h"

namespace braxlin {
namespace {

namespace fs = std::filesystem;

// Gives the thread count and the sweep path back after each test.
class Threads : public ::testing::Test {
  protected:
    void TearDown() override {
        set_thread_count(-1);
        set_sweep_path(SweepPath::automatic);
    }
};

TEST_F(Threads, SegmentsCoverTheGridInWholeBlocks) {
    struct Case {
        int32_t nx, threads, expected;
    };
    const Case cases[] = {
        {1, 1, 1},     {7, 4, 1},     {8, 2, 1},    {9, 2, 2},     {21, 7, 3},      {100, 3, 3},
        {100, 13, 13}, {100, 64, 13}, {2001, 8, 8}, {10000, 7, 7}, {10000, 64, 64},
    };
    for (const Case& c : cases) {
        const std::vector<GridSegment> s = grid_segments(c.nx, c.threads);
        ASSERT_EQ(static_cast<int32_t>(s.size()), c.expected) << c.nx << " " << c.threads;
        int32_t next = 1;
        for (size_t k = 0; k < s.size(); ++k) {
            EXPECT_EQ(s[k].lo, next) << c.nx << " " << c.threads;
            EXPECT_EQ((s[k].lo - 1) % SEGMENT_BLOCK_POINTS, 0);
            EXPECT_GE(s[k].hi, s[k].lo);
            const int32_t len = s[k].hi - s[k].lo + 1;
            if (k + 1 < s.size()) {
                EXPECT_EQ(len % SEGMENT_BLOCK_POINTS, 0);
            }
            // Nearly even: within a block of an even share, but for the
            // first segment's extra points (the last, holding the grid's
            // last point, may be cut short).
            const int32_t share = c.nx / static_cast<int32_t>(s.size());
            if (k > 0 && k + 1 < s.size()) {
                EXPECT_LE(std::abs(len - share), SEGMENT_BLOCK_POINTS + 8)
                    << c.nx << " " << c.threads << " segment " << k;
            }
            next = s[k].hi + 1;
        }
        EXPECT_EQ(next, c.nx + 1) << c.nx << " " << c.threads;
    }
    // On a long grid the first segment, worked by the caller's thread, is a
    // little longer than the others.
    const std::vector<GridSegment> s = grid_segments(10000, 8);
    EXPECT_GT(s[0].hi - s[0].lo, s[1].hi - s[1].lo);
    EXPECT_LT(s[0].hi - s[0].lo + 1, 10000 / 8 + 2 * 64);
}

using test::Deck;

// The reports of the decks (see test::run_decks) on n threads, without
// their elapsed-time lines.
std::vector<std::string> run_decks(const std::vector<Deck>& decks, const fs::path& folder,
                                   int32_t n) {
    set_thread_count(n);
    std::vector<std::string> reports = test::run_decks(decks, folder);
    for (std::string& report : reports) {
        bool had_elapsed = false;
        report = test::drop_elapsed_line(report, &had_elapsed);
    }
    return reports;
}

void expect_same_on_any_thread_count(const std::vector<Deck>& decks, const fs::path& folder) {
    const std::vector<std::string> one = run_decks(decks, folder, 1);
    for (const int32_t n : {2, 3, 7, 8}) {
        const std::vector<std::string> many = run_decks(decks, folder, n);
        for (size_t k = 0; k < decks.size(); ++k)
            EXPECT_EQ(test::first_difference(one[k], many[k]), "")
                << decks[k].id << " on " << n << " threads";
    }
}

TEST_F(Threads, ExampleReportsIdenticalOnAnyThreadCount) {
    for (const SweepPath path : {SweepPath::automatic, SweepPath::scalar}) {
        set_sweep_path(path);
        for (const auto& [folder, decks] : test::example_decks())
            expect_same_on_any_thread_count(decks, folder);
    }
}

// The benchmark decks with a time step of 1 min, reported at the first and
// the last step, so that every reported value of every point is compared.
// The tidal current is lowered from 0.8 to 0.3 m/s: at 1 min the full
// current's loads give a morphological Courant number of 1 and the runs stop.
TEST_F(Threads, BenchmarkReportsIdenticalOnAnyThreadCount) {
    std::vector<Deck> decks;
    for (const char* id : {"bench100", "bench1000", "bench2001", "bench10000"}) {
        std::string text;
        ASSERT_NO_FATAL_FAILURE(test::short_step_bench_deck(id, &text));
        decks.push_back({id, text});
    }
    // The 1000-point deck on a hard layer 2 mm under the bed, where layers
    // run out and the bed update depends on the points along the current.
    std::string thin = decks[1].text;
    for (const auto& [row, thin_row] :
         {std::pair{"0      9.0    12.0", "0      9.0    9.002"},
          std::pair{"1998    3.0    5.0", "1998    3.0    3.002"},
          std::pair{"4995     6.0    9.0", "4995     6.0    6.002"}}) {
        const size_t at = thin.find(row);
        ASSERT_NE(at, std::string::npos) << row;
        thin.replace(at, std::string(row).size(), thin_row);
    }
    decks.push_back({"thin1000", thin});
    expect_same_on_any_thread_count(decks, test::source_path("bench/decks"));

    // The thin deck on a series whose current stops for half an hour at a
    // time between flood and ebb: a step of no current sweeps from point 1
    // but updates the bed from point nx, against the order of the segments.
    std::string slack = thin;
    const size_t table = slack.find("'table ' 0 ");
    ASSERT_NE(table, std::string::npos);
    slack.replace(table, 11, "'table ' 1 ");
    slack += "<tab_2 a series with slack water\nslack.tss\n";
    std::string series = "*\n   1440\n  time     level   velocity   alfa_f alfa_e   Hs     Tp\n";
    const char* velocity[] = {"0.300", "0.000", "-0.300", "0.000"};
    for (int32_t minute = 1; minute <= 1440; ++minute) {
        series += std::to_string(minute) + ".  0.200  " + velocity[(minute / 30) % 4] +
                  "  60.0  70.0  0.80  5.00\n";
    }
    test::TempDir folder;
    test::write_file("slack.tss", series);
    expect_same_on_any_thread_count({{"slack1000", slack}}, folder.path);
}

// The 2001-point benchmark deck at a time step of 1 min with its full
// current has steps too long for its bed. By default they run as sub-steps
// (on several threads the steps already under way are undone first): the
// run ends with the same console, report and series file on any thread
// count. With --fixed-step the run stops at the same step and point
// instead (each segment checks its own points, the first unsound point of
// the grid is the one named; the steps after the unsound one, which the
// threads may already have begun, show nothing). The run writes its forcing
// into a series file in one case and complains of its schedule at every
// step in another: both are written step by step.
TEST_F(Threads, UnsoundStepsSplitOrStopIdenticallyOnAnyThreadCount) {
    std::string deck = test::read_file(test::source_path("bench/decks/bench2001.inp"));
    const size_t dt = deck.find("'deltat' 4.0");
    ASSERT_NE(dt, std::string::npos);
    deck.replace(dt, 12, "'deltat' 60 ");
    std::string writing = deck;
    const size_t table = writing.find("'table ' 0 ");
    ASSERT_NE(table, std::string::npos);
    writing.replace(table, 11, "'table ' -1");
    writing += "<tab_2 the series written by the run\nunstable.tss\n";
    std::string complaining = deck;
    const size_t resfle = complaining.find("'resfle' -4");
    ASSERT_NE(resfle, std::string::npos);
    complaining.replace(resfle, 11, "'resfle' 4 3 4 5 6");
    for (const bool fixed : {false, true}) {
        SCOPED_TRACE(fixed ? "fixed step" : "split");
        for (const std::string* variant : {&deck, &writing, &complaining}) {
            // The split runs the whole day: the schedule's complaint adds
            // nothing to it.
            if (!fixed && variant == &complaining) continue;
            const std::string& text = *variant;
            test::ProgramResult one;
            std::string report_one, series_one;
            for (const int32_t n : {1, 2, 3, 7}) {
                test::TempDir dir;
                test::write_file("unstable.inp", text);
                std::vector<std::string> args = {"-q", "--threads", std::to_string(n)};
                if (fixed) args.emplace_back("--fixed-step");
                args.insert(args.end(), {"unstable", "1"});
                const test::ProgramResult r = test::run_with_arguments(args);
                EXPECT_EQ(r.status, fixed ? 1 : 0) << n << " threads: " << r.err;
                EXPECT_NE(r.err.find(fixed ? "unstable bed at model time "
                                           : "too long for the bed ran as sub-steps"),
                          std::string::npos)
                    << r.err;
                bool elapsed = false;
                const std::string report =
                    test::drop_elapsed_line(test::read_file("unstable.out"), &elapsed);
                const std::string series =
                    fs::exists("unstable.tss") ? test::read_file("unstable.tss") : "";
                if (n == 1) {
                    one = r;
                    report_one = report;
                    series_one = series;
                    continue;
                }
                EXPECT_EQ(r.err, one.err) << n << " threads";
                EXPECT_EQ(test::first_difference(one.out, r.out), "") << n << " threads";
                EXPECT_EQ(test::first_difference(report_one, report), "") << n << " threads";
                EXPECT_EQ(test::first_difference(series_one, series), "") << n << " threads";
            }
            EXPECT_EQ(series_one.empty(), variant != &writing);
            EXPECT_EQ(report_one.find("sediment balance") != std::string::npos, !fixed);
        }
    }
}

} // namespace
} // namespace braxlin
