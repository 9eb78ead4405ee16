// The written series, in whole runs: the analytic forcing written step by
// step without the second tidal component, a run of zero steps, a written
// series read back by a series run whose water levels follow the analytic
// run, and the files a written series never replaces.
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/record_writer.h"
#include "forcing/forcing_interpolation.h"
#include "forcing/time_series_file.h"
#include "model/model_types.h"
#include "support/golden_support.h"
#include "support/test_support.h"

namespace braxlin {
namespace {

using test::exists;
using test::read_file;
using test::run_in_process;
using test::TempDir;
using test::write_file;

// A deck with a three-point grid, one wave class and the analytic tide of
// the defaults (amp_h 1 m, amp_v 0.7 m/s, phase 2 h, t_per 12 h); `extra`
// adds keyword lines. The series file is named after "<tab_2".
std::string deck(const std::string& table, const std::string& extra = "",
                 const std::string& deltat = "4.0") {
    return "'deltat' " + deltat +
           "\n"
           "'resfle' -3\n"
           "'table ' " +
           table +
           "\n"
           "'hsa   ' 1 1.0\n"
           "'tsa   ' 1 6.0\n"
           "'nwav  ' 1 30\n" +
           extra +
           "end\n"
           "<tab_1\n"
           "2\n"
           "x zb hard bs dx mud\n"
           "0 5 8 10 50 0\n"
           "100 5 8 10 50 0\n"
           "<tab_2\n"
           "'rt series.txt'\n";
}

// The model time (s) and the water-level field of every report block.
struct ReportedLevel {
    float t;
    std::string level; // the six characters of the printed level
};
std::vector<ReportedLevel> reported_levels(const std::string& report) {
    std::vector<ReportedLevel> out;
    const std::string level_head = "*** WATER LEVEL TO MSL = ";
    float t = -1.0f;
    for (const std::string& line : test::split_lines(report)) {
        int d = 0, h = 0, m = 0, s = 0;
        if (std::sscanf(line.c_str(), "*** MODEL TIME: %d d %d h %d m %d s", &d, &h, &m, &s) == 4)
            t = static_cast<float>(((d * 24 + h) * 60 + m) * 60 + s);
        if (line.compare(0, level_head.size(), level_head) == 0)
            out.push_back({t, line.substr(level_head.size(), 6)});
    }
    return out;
}

TEST(WrittenSeries, WrittenSeriesOfOneDay) {
    TempDir dir;
    write_file("a.inp", deck("-1"));
    const auto r = run_in_process("a\n1\n");
    ASSERT_EQ(r.status, 0) << r.err;
    const auto lines = test::split_lines(read_file("rt series.txt"));
    // The header announces exactly the 21600 steps of a day of 4 s.
    ASSERT_EQ(lines.size(), 3u + 21600u);
    EXPECT_EQ(lines[0], "*");
    EXPECT_EQ(lines[1], "  21600");
    EXPECT_EQ(lines[2], "  time     level   velocity   alfa_f alfa_e   Hs     Tp");
    // Step k is written at minute k/15 rounded: steps 1-7 at minute 0, then
    // groups of fifteen; the last step is minute 1440.
    for (size_t k = 1; k <= 21600; ++k) {
        const std::string& line = lines[2 + k];
        ASSERT_EQ(line.size(), 56u) << k;
        const int minute = static_cast<int>((k + 7) / 15);
        char head[16];
        std::snprintf(head, sizeof head, "%6d.", minute);
        ASSERT_EQ(line.substr(0, 7), head) << k;
    }
    // Step 1 (t = 4 s): level sin(omega*4) with its three decimals, the
    // velocity leading by 2 h of 12 (sin(pi/3)), angles 90, Hs 1, Tp 6.
    EXPECT_EQ(lines[3], "     0.     0.001    0.606     90.0   90.0   1.00   6.00");
}

TEST(WrittenSeries, WrittenLineLeavesOutTheSecondComponent) {
    TempDir dir;
    write_file("one.inp", deck("-1"));
    ASSERT_EQ(run_in_process("one\n1\n").status, 0);
    const std::string single = read_file("rt series.txt");
    write_file("two.inp", deck("-1", "'amp_h2' 0.5\n't_per2' 6.0\n'amp_v2' 0.3\n"));
    ASSERT_EQ(run_in_process("two\n1\n").status, 0);
    // Identical forcing lines, but the model's levels differ.
    EXPECT_EQ(read_file("rt series.txt"), single);
    const auto one = reported_levels(read_file("one.out"));
    const auto two = reported_levels(read_file("two.out"));
    ASSERT_EQ(one.size(), two.size());
    ASSERT_FALSE(one.empty());
    int differ = 0;
    for (size_t i = 0; i < one.size(); ++i)
        differ += one[i].level != two[i].level;
    EXPECT_GT(differ, 0);
}

TEST(WrittenSeries, ZeroStepsLeaveTheFileEmpty) {
    TempDir dir;
    write_file("rt series.txt", "an old series\n");
    write_file("z.inp", deck("-1"));
    const auto r = run_in_process("z\n0\n");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(exists("rt series.txt"));
    EXPECT_EQ(read_file("rt series.txt"), "");
}

TEST(WrittenSeries, WrittenSeriesReadBackFollowsTheAnalyticRun) {
    TempDir dir;
    write_file("ana.inp", deck("-1"));
    const auto a = run_in_process("ana\n1\n");
    ASSERT_EQ(a.status, 0) << a.err;
    write_file("ser.inp", deck("1"));
    const auto s = run_in_process("ser\n1\n");
    ASSERT_EQ(s.status, 0) << s.err;

    // The series run reads the count that the header announced.
    const size_t count_line = s.out.find(" number of read lines:");
    ASSERT_NE(count_line, std::string::npos) << s.out;
    const std::string count_text =
        s.out.substr(count_line, s.out.find('\n', count_line) - count_line);
    EXPECT_NE(count_text.find(" 21600"), std::string::npos) << count_text;
    // Its report drops the storm set-up line; the analytic one shows it.
    EXPECT_NE(read_file("ana.out").find("*** STORM SETUP"), std::string::npos);
    EXPECT_EQ(read_file("ser.out").find("*** STORM SETUP"), std::string::npos);

    const auto ana = reported_levels(read_file("ana.out"));
    const auto ser = reported_levels(read_file("ser.out"));
    ASSERT_EQ(ana.size(), ser.size());
    ASSERT_GT(ana.size(), 20u);

    // The series run reports exactly the interpolated level of the file.
    auto series = std::make_unique<ForcingSeries>();
    SeriesFile file;
    ASSERT_TRUE(open_input(file.in, "rt series.txt"));
    ASSERT_EQ(read_time_series(file, *series), 21600);
    close_input(file.in);
    static const EditList level_field = parse_edit_list("(F6.2)");
    ForcingLookup lookup;
    int32_t step = 1;
    for (const ReportedLevel& rl : ser) {
        const ForcingSample f = sample_forcing(lookup, step++, series->n, rl.t, *series);
        EXPECT_EQ(rl.level, format_to_string(level_field, {f.level})) << "t = " << rl.t;
    }

    // Bound on the difference of the printed levels of the two runs. The
    // analytic level is amp_h sin(w1 t), whose slope is at most amp_h w1
    // (amp_h = 1 m, w1 = 2 pi / 12 h). The series lookup at minute T takes
    // two consecutive lines of whole minutes m-1 and m, each holding the
    // level of a step that lies within deltat of minute m - 1/2; T lies from
    // m-1 + 0.01 to m + 0.01, so the levels used belong to times at most
    // 0.51 min + deltat = 34.6 s away from T. The interpolation weights are
    // at most 1.01 within the tolerance and sum to 1. So:
    //   time shift        amp_h w1 34.6 s        = 0.00503 m
    //   written rounding  1.02 x 0.0005 m        = 0.00051 m
    //   printed rounding  2 x 0.005 m (F6.2 in both reports)
    // plus 0.0001 m for single-precision arithmetic: 0.0156 m. Printed
    // levels differ in steps of 0.01 m, so at most one step apart.
    const float w1 = 6.2831855f / (3600.0f * 12.0f);
    const float bound = 1.0f * w1 * 34.6f + 1.02f * 0.0005f + 2.0f * 0.005f + 0.0001f;
    float largest = 0.0f;
    for (size_t i = 0; i < ana.size(); ++i) {
        ASSERT_EQ(ana[i].t, ser[i].t);
        const float diff = std::fabs(std::stof(ana[i].level) - std::stof(ser[i].level));
        EXPECT_LE(diff, bound) << "t = " << ana[i].t << ": " << ana[i].level << " vs "
                               << ser[i].level;
        largest = std::fmax(largest, diff);
    }
    EXPECT_LT(largest, 0.011f);
}

// A written series named like the run's own report would write both into
// one file: the run stops before the series is opened and the report keeps
// its complete head.
TEST(WrittenSeries, WrittenSeriesNeverReplacesTheReport) {
    test::TempDir dir;
    std::string text = deck("-1");
    text.replace(text.find("'rt series.txt'"), 15, "p.out");
    test::write_file("p.inp", text);
    const auto r = test::run_in_process("p\n1\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "time series file would replace the report file p.out\n");
    EXPECT_EQ(test::read_file("p.out"), test::VERSION_LINE + "\n");
}

// A run in the written mode that stops during its set-up (here: a grid of
// more than 10000 points) leaves an existing series file as it was.
TEST(WrittenSeries, SetUpStopKeepsAnEarlierSeries) {
    test::TempDir dir;
    std::string text = deck("-1");
    text.replace(text.find("0 5 8 10 50 0\n100 5 8 10 50 0\n"), 30,
                 "0 5 8 10 1 0\n10001 5 8 10 1 0\n");
    test::write_file("p.inp", text);
    test::write_file("rt series.txt", "*\n1\nheading\n0 0 0 90 90 0 6\n");
    const auto r = test::run_in_process("p\n1\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "genblk: nx > NMAX\n");
    EXPECT_EQ(test::read_file("rt series.txt"), "*\n1\nheading\n0 0 0 90 90 0 6\n");
}

} // namespace
} // namespace braxlin
