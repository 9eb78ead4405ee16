// The simulation driver: the set-up of the run (run constants, number of
// steps, initial bed, the forcing source and the outputs) and the time loop.
// Each step takes its forcing from the source, sweeps the grid in the
// direction of the current, updates the bed and hands the step to the
// outputs: the report when the output schedule asks for it and at the last
// step, after which the sediment balance closes it.
#include "run/time_loop.h"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "bed/bed_stability.h"
#include "bed/sediment_balance.h"
#include "common/run_stop.h"
#include "common/zeroed_record.h"
#include "forcing/forcing_source.h"
#include "model/messages.h"
#include "model/model_clock.h"
#include "report/output_schedule.h"
#include "report/text_report.h"
#include "report/written_series.h"
#include "run/grid_threads.h"
#include "run/progress.h"
#include "run/range_warnings.h"
#include "run/run_summary.h"
#include "run/thread_count.h"
#include "setup/input_rules.h"
#include "sweep/flow_and_waves.h"
#include "sweep/stream_constants.h"
#include "sweep/sweep.h"
#include "sweep/sweep_state.h"

namespace braxlin {

namespace {

// Places the saved profile; returns the steps done before. The saved bed is
// the initial bed of this run: the report's ZB and its sediment balance
// count from the restart.
int32_t continue_from(const SavedState& saved, ProfileState& ps) {
    give_profile(saved, ps);
    for (int32_t i = 1; i <= saved.nx; ++i)
        ps.ZB[i] = ps.NEWZB[i];
    return saved.loop.step;
}

// The set-up's input rules on the forcing a source reads, before any step;
// their warnings go to the error stream.
class ForcingRules final : public ForcingInputChecks {
  public:
    ForcingRules(const ModelParameters& params, const ProfileState& ps, int32_t nx,
                 std::FILE* warnings)
        : params_(params), ps_(ps), nx_(nx), warnings_(warnings) {}

    void check_series(const ForcingSeries& series, const int32_t* line_of,
                      const std::string& file) override {
        RuleInput rules;
        rules.params = &params_;
        rules.series = &series;
        rules.series_line = line_of;
        rules.series_file = file;
        rules.grid = &ps_;
        rules.nx = nx_;
        std::vector<Finding> warnings;
        apply_input_rules(rules, RulePhase::series, warnings);
        for (const Finding& w : warnings) {
            if (warnings_ == nullptr) break;
            std::fprintf(warnings_, "%s\n", finding_text(w).c_str());
        }
    }

  private:
    const ModelParameters& params_;
    const ProfileState& ps_;
    int32_t nx_;
    std::FILE* warnings_;
};

// The steps of the time loop as the run shows them. On several threads a
// step is settled while later ones run: its bed update may still be under
// way and its soundness unknown when the next steps start. Everything the
// run shows of a step comes in the order of one step after the other: its
// forcing and schedule line once the step before is settled, its stop and
// its settling (the boundary flux, the progress) once it is. A reporting
// step and the last one are settled before their record, and every step
// before a turn of the current before the step after it is set up.
struct SettledSteps {
    GridThreads& grid;
    const RecorderList& recorders;
    const ModelParameters& params;
    std::FILE* console;
    const ProfileState& ps;
    int32_t k0;          // steps done before this run
    int32_t started = 0; // steps started
    int32_t settled = 0; // steps settled
    int32_t lined = 0;   // steps whose lines are written
    struct Shown {
        double time = 0.0;         // model time (s)
        ForcingSample series_line; // the forcing as a series line holds it
    };
    Shown shown[GridThreads::STEPS_UNSETTLED + 1] = {};

    Shown& shown_of(int32_t k) { return shown[k % (GridThreads::STEPS_UNSETTLED + 1)]; }

    // The lines of the started steps whose step before is settled.
    void write_lines() {
        while (lined < started && lined <= settled) {
            ++lined;
            const Shown& m = shown_of(lined);
            const ForcingView view{k0 + lined, lined, m.time, m.series_line};
            for (RunRecorder* r : recorders)
                r->forcing(view);
            write_schedule_complaint(params, console);
        }
    }

    // Settles the oldest step under way: the run stops at an unsound step,
    // whose bed changes nothing shown.
    void settle() {
        const StepOutcome o = grid.settle();
        ++settled;
        if (o.unsound.point != 0)
            stop_run(unstable_step_stop(shown_of(settled).time, o.unsound, ps.X));
        const SettledView view{settled, o.loads.in, o.loads.out, o.tally};
        for (RunRecorder* r : recorders)
            r->settled(view);
        write_lines();
    }
};

// What the steps of a run share.
struct RunSteps {
    ModelParameters& params;
    ProfileState& ps;
    const StreamConstants& sc;
    SweepScratch& sw;
    ForcingSource& source;
    const RecorderList& recorders;
    SedimentBalance& balance;
    std::FILE* console;
    int32_t nx;
    int32_t days;
    int32_t nsteps;
    int32_t k0; // steps done before this run
};

// Steps 1..nsteps of the run.
void step_through(const RunSteps& run) {
    const ModelParameters& params = run.params;
    const ProfileState& ps = run.ps;
    const StreamConstants& sc = run.sc;
    SweepScratch* const sw = &run.sw;
    const int32_t nx = run.nx;
    const int32_t nsteps = run.nsteps;
    const int32_t k0 = run.k0;
    // The threads that share the grid live through the time loop.
    GridThreads grid(nx, threads_for_grid(nx));
    OutputSchedule schedule;
    SettledSteps steps{grid, run.recorders, params, run.console, ps, k0, 0, 0, 0, {}};
    const int32_t ahead = grid.threads() > 1 ? GridThreads::STEPS_UNSETTLED - 1 : 0;
    bool last_flood = true;
    for (int32_t k = 1; k <= nsteps; ++k) {
        // After a restart the step count goes on from the saved state's; the
        // schedule and the report's blocks count the steps of this run.
        const double time = model_time(k0 + k, params.deltat);
        const StepForcing step_forcing = run.source.at_step(k0 + k, time);
        const ForcingSample& forcing = step_forcing.sample;
        const WaveStepConstants wc = wave_step_constants(forcing.tp, sc);
        steps.shown_of(k) = {time, step_forcing.series_line};

        // The schedule depends only on the step and its time; asking it
        // before the sweep tells the sweep whether this step is reported,
        // and every output whether it records the step in full (one bit
        // each in `recording`).
        const bool due = output_due(schedule, params, k, model_time(k, params.deltat), run.days,
                                    nsteps, nullptr);
        const bool report = due || k == nsteps;
        uint32_t recording = 0;
        for (int32_t r = 0; r < run.recorders.count; ++r)
            if (run.recorders.items[r]->due(k0 + k, time, report)) recording |= 1u << r;
        const bool record = recording != 0;

        // The references of a step whose current runs the other way read
        // what the last segment of the step before wrote.
        const bool flood = forcing.velocity >= 0.0f;
        if (flood != last_flood)
            while (steps.settled < steps.started)
                steps.settle();
        last_flood = flood;
        // The phases of the step, on the grid's segments.
        const SweepStep st = step_references(nx, forcing, wc, sc, ps, *sw);
        StepWork work;
        work.nx = nx;
        work.stream = &sc;
        work.refs = st;
        work.profile = &run.ps;
        work.scratch = sw;
        work.reporting = report || record;
        work.deltat = params.deltat;
        work.velocity = forcing.velocity;
        grid.start_step(work);
        steps.started = k;
        steps.write_lines();
        if (!work.reporting) {
            while (steps.started - steps.settled > ahead)
                steps.settle();
            continue;
        }

        while (steps.settled < k)
            steps.settle();
        const StepView view{k0 + k,     k,          time,     forcing.level,      params.hstorm,
                            forcing.hs, forcing.tp, sc.dstar, sw->ucr[st.inflow], st.c_inflow,
                            nx,         &ps};
        for (int32_t r = 0; r < run.recorders.count; ++r)
            if ((recording >> r) & 1u) run.recorders.items[r]->record(view);
        if (k == nsteps) {
            const BalanceView closing = run.balance.closing(ps);
            for (RunRecorder* r : run.recorders)
                r->balance(closing);
        }
    }
    for (RunRecorder* r : run.recorders)
        r->end();
}

} // namespace

int32_t number_of_steps(int32_t days, float deltat) {
    const float steps = static_cast<float>(days) * 86400.0f / deltat;
    if (steps >= 2147483648.0f) stop_run(msg::steps_too_many());
    // A negative count (a negative time step) and 0 days with a zero time
    // step both mean no step.
    if (!(steps > -2147483648.0f)) return 0;
    return static_cast<int32_t>(steps);
}

void initialise_bed(int32_t nx, ProfileState& ps) {
    for (int32_t i = 1; i <= nx; ++i) {
        const float zb = ps.ZB0[i] < ps.HARD[i] ? ps.ZB0[i] : ps.HARD[i];
        ps.ZB[i] = zb;
        ps.NEWZB[i] = zb;
        ps.FSAND[i] = 0.0f;
        ps.SLOPE[i] = 0.0f;
        ps.DSAND[i] = (1.0f - ps.PMUD[i]) * (ps.HARD[i] - zb);
        ps.DMUD[i] = ps.PMUD[i] * (ps.HARD[i] - zb);
        ps.MLTEQ[i] = 0.0f;
        ps.MLT[i] = 0.0f;
        ps.CMUDE[i] = 0.0f;
    }
}

void run_simulation(SimulationOutput& out, ModelParameters& params, ProfileState& ps,
                    ForcingSeries& series, int32_t nx, int32_t days) {
    // The degree-to-radian factor is the constant DEGRAD, fixed before any
    // other work by construction. The forcing source is chosen once, here.
    SeriesFile no_series;
    SeriesFile& series_file = out.series != nullptr ? *out.series : no_series;
    const std::unique_ptr<ForcingSource> source = make_forcing_source(params, series_file, series);
    const StreamConstants sc = compute_stream_constants(params);
    const int32_t nsteps = number_of_steps(days, params.deltat);
    initialise_bed(nx, ps);

    // Steps done before this run: those of the saved state it continues.
    int32_t k0 = 0;
    if (out.restart != nullptr) {
        k0 = continue_from(*out.restart, ps);
        source->resume(out.restart->loop.forcing);
        if (nsteps > INT32_MAX - k0) stop_run(msg::steps_too_many());
    }

    // The sweep's scratch arrays live for the whole run.
    const auto sw = make_zeroed_record<SweepScratch>();
    set_up_sweep_geometry(nx, params, ps, *sw);

    ForcingRules rules(params, ps, nx, out.warnings);
    source->start({&params, &rules, out.console, out.information, out.restart != nullptr});

    // The outputs, in the order they are served: the balance sums a step's
    // flux before anything shows it, the report's lines come before those
    // of an extra output. A series file the set-up opened for writing (the
    // analytic-and-written mode) receives the forcing of every step.
    SedimentBalance balance;
    TextReport text(*out.report);
    WrittenSeries written(series_file);
    ProgressLine progress(out.progress);
    RangeWarnings range(out.warnings);
    RunSummary summary(out.summary);
    RecorderList recorders;
    recorders.add(&balance);
    recorders.add(&text);
    if (series_file.mode < 0) recorders.add(&written);
    recorders.add(&progress);
    recorders.add(out.recorder);
    recorders.add(&range);
    if (out.summary != nullptr) recorders.add(&summary);
    const RunStartView start{nx, k0 + 1, k0 + nsteps, nsteps, sc.rhod, &params, &ps};
    for (RunRecorder* r : recorders)
        r->start(start);

    if (out.end_state != nullptr) {
        out.end_state->step = k0 + (nsteps > 0 ? nsteps : 0);
        out.end_state->deltat = params.deltat;
        out.end_state->forcing = source->position();
        out.end_state->flux_sum = out.restart != nullptr ? out.restart->loop.flux_sum : 0.0f;
    }
    if (nsteps < 1) return;

    step_through(
        {params, ps, sc, *sw, *source, recorders, balance, out.console, nx, days, nsteps, k0});
    if (out.end_state != nullptr) {
        out.end_state->forcing = source->position();
        out.end_state->flux_sum += balance.flux_sum();
    }
}

} // namespace braxlin
