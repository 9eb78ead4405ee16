// The simulation driver: the number of steps, the initial bed, dry points,
// and whole runs in the three forcing modes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "common/run_stop.h"
#include "common/text_file.h"
#include "forcing/time_series_file.h"
#include "model/messages.h"
#include "run/thread_count.h"
#include "run/time_loop.h"
#include "support/simulation_fixture.h"
#include "support/test_support.h"

namespace braxlin {
namespace {

TEST(SimTimeLoop, NumberOfSteps) {
    struct Case {
        int32_t days;
        float deltat;
        int32_t steps;
    };
    const Case cases[] = {
        {1, 4.0f, 21600}, {1, 7.0f, 12342},   {0, 4.0f, 0}, {1, 90000.0f, 0},
        {2, 86400.0f, 2}, {1, -4.0f, -21600}, {0, 0.0f, 0}, {24855, 1.0f, 2147472000},
    };
    for (const Case& c : cases)
        EXPECT_EQ(number_of_steps(c.days, c.deltat), c.steps) << c.days;

    for (float deltat : {4.0f, 0.0f}) {
        try {
            number_of_steps(2147483647, deltat);
            ADD_FAILURE() << "no stop for deltat " << deltat;
        } catch (const RunStop& stop) {
            EXPECT_EQ(stop.kind, StopKind::steps_too_many) << stop.message;
        }
    }
    EXPECT_THROW(number_of_steps(24856, 1.0f), RunStop);
}

TEST(SimTimeLoop, InitialBedLiftedToHardLayer) {
    auto ps = std::make_unique<ProfileState>();
    ps->ZB0[1] = 3.0f;
    ps->HARD[1] = 5.0f;
    ps->PMUD[1] = 0.25f;
    ps->ZB0[2] = 7.0f; // below the hard layer
    ps->HARD[2] = 6.0f;
    ps->PMUD[2] = 0.5f;
    ps->FSAND[1] = ps->SLOPE[1] = 0.3f;
    initialise_bed(2, *ps);
    EXPECT_EQ(ps->ZB[1], 3.0f);
    EXPECT_EQ(ps->NEWZB[1], 3.0f);
    EXPECT_EQ(ps->DSAND[1], 1.5f);
    EXPECT_EQ(ps->DMUD[1], 0.5f);
    EXPECT_EQ(ps->FSAND[1], 0.0f);
    EXPECT_EQ(ps->SLOPE[1], 0.0f);
    EXPECT_EQ(ps->ZB[2], 6.0f);
    EXPECT_EQ(ps->NEWZB[2], 6.0f);
    EXPECT_EQ(ps->DSAND[2], 0.0f);
    EXPECT_EQ(ps->DMUD[2], 0.0f);
}

TEST(SimTimeLoop, DryPointsCarryNothing) {
    // Five points 2 m deep with a shoal at point 3; at level -0.5 the shoal
    // is dry and no load passes it.
    test::SweepBench b;
    b.grid(5, 10.0f, 2.0f, 6.0f, 10.0f);
    b.ps->ZB0[3] = 0.3f;
    b.params.pmud = -1.0f;
    for (int32_t i = 1; i <= 5; ++i)
        b.ps->PMUD[i] = 0.2f;
    b.set_up();
    b.sweep(-0.5f, 0.7f, 0.5f, 5.0f);
    const ProfileState& ps = *b.ps;
    const SweepScratch& sw = *b.sw;
    EXPECT_EQ(sw.regime[3], POINT_DRY);
    EXPECT_EQ(ps.UM[3], 0.0f);
    EXPECT_EQ(ps.UMAX[3], 0.0f);
    EXPECT_EQ(ps.UME[3], 0.0f);
    EXPECT_EQ(ps.USTAR[3], 0.0f);
    EXPECT_EQ(ps.BLTEQ[3], 0.0f);
    EXPECT_EQ(ps.SLT[3], 0.0f);
    EXPECT_EQ(ps.QSAND[3], 0.0f);
    EXPECT_EQ(ps.MLT[3], 0.0f);
    EXPECT_GT(ps.QSAND[2], 0.0f);
    // Downstream of the dry point the loads start again from 0.
    EXPECT_EQ(ps.BLTEQ[4], 0.0f);
    const float a4 = b.point(4).sand.adapt_sand;
    EXPECT_EQ(ps.SLT[4], a4 * ps.SLTEQ[4] / (1.0f + a4));
    EXPECT_GT(ps.MLT[4], 0.0f);

    // A dry point 1 leaves the step without current.
    b.ps->NEWZB[1] = 0.3f;
    b.sweep(-0.5f, 0.7f, 0.5f, 5.0f);
    EXPECT_FALSE(b.st.current);
    EXPECT_EQ(b.st.c_inflow, 0.0f);
    for (int32_t i = 1; i <= 5; ++i)
        EXPECT_EQ(ps.UM[i], 0.0f) << i;
}

// Everything the report and the next step read is finite at points 1..nx.
void expect_finite_state(const ProfileState& ps, int32_t nx) {
    const float* arrays[] = {ps.ZB,    ps.NEWZB, ps.DSAND, ps.DMUD, ps.PMUD,  ps.DEPTH,
                             ps.UM,    ps.FI,    ps.UME,   ps.R,    ps.UMAX,  ps.USTAR,
                             ps.BSEFF, ps.BLTEQ, ps.SLTEQ, ps.SLT,  ps.QSAND, ps.MLTEQ,
                             ps.MLT,   ps.CMUDE, ps.FSAND, ps.SLOPE};
    for (const float* a : arrays)
        for (int32_t i = 1; i <= nx; ++i)
            ASSERT_TRUE(std::isfinite(a[i])) << i;
}

struct RunBench {
    ModelParameters params = test::default_parameters();
    std::unique_ptr<ProfileState> ps = std::make_unique<ProfileState>();
    std::unique_ptr<ForcingSeries> series = std::make_unique<ForcingSeries>();
    int32_t nx = 0;
    OutputFile report;
    SeriesFile series_file;
    std::FILE* console = std::tmpfile();

    ~RunBench() {
        close_output(report);
        close_output(series_file.out);
        close_input(series_file.in);
        std::fclose(console);
    }

    // The grid of the three-row traject table: 0 m (2.0 m deep, hard 6 m),
    // 100 m (1.0, 5.0), 150 m (0.5, 4.0), width 50 m, cells of 10 m and 5 m.
    void traject_grid() {
        nx = 21;
        for (int32_t i = 1; i <= nx; ++i) {
            const bool first = i <= 11;
            const float c = static_cast<float>(first ? i - 1 : i - 11);
            ps->X[i] = first ? 10.0f * c : 100.0f + 5.0f * c;
            ps->ZB0[i] = first ? 2.0f - 0.1f * c : 1.0f - 0.05f * c;
            ps->HARD[i] = first ? 6.0f - 0.1f * c : 5.0f - 0.1f * c;
            ps->BS[i] = 50.0f;
        }
    }

    void run(int32_t days) {
        ASSERT_TRUE(open_output(report, "run.out"));
        SimulationOutput out;
        out.report = &report;
        out.series = &series_file;
        out.console = console;
        run_simulation(out, params, *ps, *series, nx, days);
        flush_output(report);
        if (series_file.out.fp != nullptr) flush_output(series_file.out);
    }

    std::string console_text() {
        std::fflush(console);
        std::rewind(console);
        std::string text;
        char buf[256];
        while (std::fgets(buf, sizeof buf, console) != nullptr)
            text += buf;
        return text;
    }
};

TEST(SimTimeLoop, TrajectProfileFallingDryRunsADay) {
    // Under the default 1 m tide the shallow end of this profile falls dry at
    // low water.
    for (int32_t with_waves : {0, 1}) {
        test::TempDir dir;
        RunBench r;
        r.traject_grid();
        r.params.schedule_mode = -3;
        r.params.gamsl = 0.05f;
        if (with_waves) {
            r.params.wave_classes = 1;
            r.params.nwav[1] = 1;
            r.params.hsa[1] = 0.5f;
            r.params.tsa[1] = 5.0f;
        }
        r.run(1);
        expect_finite_state(*r.ps, r.nx);
        const std::string report = test::read_file("run.out");
        EXPECT_EQ(report.find("NaN"), std::string::npos);
        EXPECT_EQ(report.find("Inf"), std::string::npos);
        const size_t balance = report.find("*** sediment balance: ");
        ASSERT_NE(balance, std::string::npos);
        EXPECT_EQ(report.find("*** sediment balance: ", balance + 1), std::string::npos);
        EXPECT_NE(report.find("*** out-in boundaries:"), std::string::npos);
        // The bed has moved, and the slope follows it.
        bool moved = false;
        for (int32_t i = 2; i < r.nx; ++i)
            moved = moved || r.ps->NEWZB[i] != r.ps->ZB[i];
        EXPECT_TRUE(moved);
        EXPECT_NE(r.ps->SLOPE[5], 0.0f);
    }
}

TEST(SimTimeLoop, DryBedStaysAsItWas) {
    // A constant flood over a profile with a point above the water: the dry
    // point's bed does not change while its neighbours' beds do.
    test::TempDir dir;
    RunBench r;
    r.nx = 7;
    for (int32_t i = 1; i <= 7; ++i) {
        r.ps->X[i] = 10.0f * static_cast<float>(i - 1);
        r.ps->ZB0[i] = 2.0f;
        r.ps->HARD[i] = 6.0f;
        r.ps->BS[i] = 10.0f;
    }
    r.ps->ZB0[4] = -0.5f;
    r.params.amp_h = 0.0f;
    r.params.amp_v = 0.0f;
    r.params.vcons = 0.8f;
    r.params.deltat = 60.0f;
    r.params.iswr = 0; // so the bed erodes behind the inflow point
    r.run(1);
    expect_finite_state(*r.ps, r.nx);
    EXPECT_EQ(r.ps->NEWZB[4], -0.5f);
    EXPECT_EQ(r.ps->DSAND[4], 6.5f);
    EXPECT_EQ(r.ps->FSAND[4], 0.0f);
    EXPECT_NE(r.ps->NEWZB[3], 2.0f);
    EXPECT_NE(r.ps->NEWZB[5], 2.0f);
    // The slope effect is off: the slope is never computed.
    for (int32_t i = 1; i <= 7; ++i)
        EXPECT_EQ(r.ps->SLOPE[i], 0.0f) << i;
}

TEST(SimTimeLoop, NoStepsWritesNothing) {
    test::TempDir dir;
    RunBench r;
    r.traject_grid();
    r.run(0);
    EXPECT_EQ(test::read_file("run.out"), "");
}

TEST(SimTimeLoop, SeriesModeReadsSeriesEvenWithoutSteps) {
    test::TempDir dir;
    test::write_file("series.txt", "free text\n*\n3\ntime level velocity\n"
                                   "0 0.0 0.5 90 90 1.0 6.0\n"
                                   "360 1.0 0.0 90 90 1.0 6.0\n"
                                   "720 0.0 -0.5 90 90 1.0 6.0\n");
    RunBench r;
    r.traject_grid();
    r.params.table = 1;
    r.params.forcing_mode = 1;
    r.params.hstorm = 0.5f;
    r.series_file.mode = 1;
    ASSERT_TRUE(open_input(r.series_file.in, "series.txt"));
    r.run(0);
    EXPECT_EQ(r.series->n, 3);
    EXPECT_EQ(r.params.hstorm, -1.0f);
    const std::string console = r.console_text();
    EXPECT_EQ(console.rfind(" number of read lines: ", 0), 0u) << console;
    EXPECT_NE(console.find(" 3\n"), std::string::npos) << console;
    EXPECT_EQ(test::read_file("run.out"), "");
}

TEST(SimTimeLoop, WrittenForcingIsTheMainComponent) {
    test::TempDir dir;
    RunBench r;
    r.traject_grid();
    r.params.table = -1;
    r.params.forcing_mode = -1;
    r.params.deltat = 3600.0f;
    r.params.amp_h2 = 0.3f;
    r.params.amp_v2 = 0.1f;
    r.params.t_per2 = 6.0f;
    // No sediment moves: an hour's step would make the bed unstable.
    r.params.gams = 0.0f;
    r.params.gamb = 0.0f;
    r.series_file.mode = -1;
    ASSERT_TRUE(open_output(r.series_file.out, "forcing.txt"));
    r.run(1);
    const std::string text = test::read_file("forcing.txt");
    ASSERT_EQ(text.rfind("*\n     24\n", 0), 0u) << text;
    size_t lines = 0;
    for (char c : text)
        lines += c == '\n';
    EXPECT_EQ(lines, 3u + 24u);
    // The first data line: minute 60, level sin(pi/6) of the main component
    // alone (the second component would add 0.3 sin(pi/3)).
    const size_t first = text.find('\n', text.find('\n', text.find('\n') + 1) + 1) + 1;
    float minutes = 0.0f;
    float level = 0.0f;
    ASSERT_EQ(std::sscanf(text.c_str() + first, "%f %f", &minutes, &level), 2);
    EXPECT_EQ(minutes, 60.0f);
    EXPECT_NEAR(level, 0.5f, 1e-3f);
}

// A call of the log below: its letter and step ("f3": the forcing of step 3).
std::string call(char what, int32_t step) {
    std::string text(1, what);
    text += std::to_string(step);
    return text;
}

// An output that writes down what the loop hands it, in the order it comes.
class CallLog final : public RunRecorder {
  public:
    std::vector<std::string> calls;
    std::vector<int32_t> asked; // the steps whose record was asked for, in order
    int32_t every = 1;          // records every this many steps

    void start(const RunStartView& run) override {
        std::string text = "start ";
        text += std::to_string(run.first_step);
        text += "..";
        text += std::to_string(run.nsteps);
        calls.push_back(text);
    }
    void forcing(const ForcingView& v) override { calls.push_back(call('f', v.step)); }
    bool due(int32_t k, double, bool) override {
        asked.push_back(k);
        return k % every == 0;
    }
    void settled(const SettledView& v) override { calls.push_back(call('s', v.run_step)); }
    void record(const StepView& v) override { calls.push_back(call('r', v.step)); }
    void balance(const BalanceView&) override { calls.push_back("balance"); }
    void end() override { calls.push_back("end"); }
};

TEST(SimTimeLoop, OutputsSeeTheStepsOneAfterTheOtherOnAnyThreadCount) {
    // Each step's forcing once the step before is settled, its record once
    // it is settled itself, the balance after the last record; the same
    // sequence however many threads run ahead. Hourly steps over a day,
    // recorded every fifth step.
    std::vector<std::string> expected = {"start 1..24"};
    for (int32_t k = 1; k <= 24; ++k) {
        expected.push_back(call('f', k));
        expected.push_back(call('s', k));
        if (k % 5 == 0) expected.push_back(call('r', k));
    }
    expected.insert(expected.end(), {"balance", "end"});
    for (int32_t threads : {1, 3}) {
        test::TempDir dir;
        set_thread_count(threads);
        RunBench r;
        r.traject_grid();
        r.params.deltat = 3600.0f;
        r.params.gams = 0.0f; // no sediment moves: an hour's step would be unstable
        r.params.gamb = 0.0f;
        CallLog log;
        log.every = 5;
        ASSERT_TRUE(open_output(r.report, "run.out"));
        SimulationOutput out;
        out.report = &r.report;
        out.series = &r.series_file;
        out.console = r.console;
        out.recorder = &log;
        run_simulation(out, r.params, *r.ps, *r.series, r.nx, 1);
        set_thread_count(-1);
        EXPECT_EQ(log.calls, expected) << threads << " threads";
        ASSERT_EQ(log.asked.size(), 24u);
        for (int32_t k = 1; k <= 24; ++k)
            EXPECT_EQ(log.asked[static_cast<size_t>(k - 1)], k);
    }
}

} // namespace
} // namespace braxlin
