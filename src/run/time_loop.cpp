// The simulation driver: the set-up of the run (tidal set-up, run constants,
// number of steps, initial bed, turbulence profile, the forcing series in
// series mode) and the time loop. Each step takes its forcing, sweeps the
// grid in the direction of the current, sums the boundary flux, updates the
// bed and reports when the output schedule asks for it and at the last
// step, after which the sediment balance closes the report.
#include "run/time_loop.h"

#include <cstdio>
#include <memory>
#include <vector>

#include "bed/bed_stability.h"
#include "bed/sediment_balance.h"
#include "common/record_writer.h"
#include "common/run_stop.h"
#include "common/zeroed_record.h"
#include "forcing/analytic_forcing.h"
#include "forcing/forcing_interpolation.h"
#include "model/messages.h"
#include "report/output_schedule.h"
#include "report/profile_report.h"
#include "run/grid_threads.h"
#include "run/progress.h"
#include "setup/input_rules.h"
#include "sweep/flow_and_waves.h"
#include "sweep/stream_constants.h"
#include "sweep/sweep.h"
#include "sweep/sweep_state.h"
#include "sweep/sweep_threads.h"

namespace braxlin {

namespace {

void write_read_lines(std::FILE* console, int32_t lines) {
    static const EditList list = parse_edit_list("(A, I12)");
    if (console == nullptr) return;
    const std::string text = format_to_string(list, {msg::READ_LINES, lines});
    std::fputs(text.c_str(), console);
    std::fputc('\n', console);
    std::fflush(console);
}

// Places the saved profile and loop state; returns the steps done before.
// The saved bed is the initial bed of this run: the report's ZB and its
// sediment balance count from the restart.
int32_t continue_from(const SavedState& saved, ProfileState& ps, int32_t& wave_class,
                      ForcingLookup& lookup) {
    give_profile(saved, ps);
    for (int32_t i = 1; i <= saved.nx; ++i)
        ps.ZB[i] = ps.NEWZB[i];
    wave_class = saved.loop.wave_class;
    lookup = saved.loop.lookup;
    return saved.loop.step;
}

// Reads the forcing series of a run in series mode and puts its lines
// through the input rules before any step; returns the number of lines.
// The series' water level is used as it stands: no storm set-up.
int32_t read_series_for_run(SimulationOutput& out, ModelParameters& params, ForcingSeries& series,
                            const ProfileState& ps, int32_t nx) {
    std::vector<int32_t> line_of(NSERIES + 1);
    const int32_t lines = read_time_series(*out.series, series, line_of.data());
    RuleInput rules;
    rules.params = &params;
    rules.series = &series;
    rules.series_line = line_of.data();
    rules.series_file = out.series->in.name;
    rules.grid = &ps;
    rules.nx = nx;
    std::vector<Finding> warnings;
    apply_input_rules(rules, RulePhase::series, warnings);
    for (const Finding& w : warnings) {
        if (out.warnings == nullptr) break;
        std::fprintf(out.warnings, "%s\n", finding_text(w).c_str());
    }
    if (out.information) write_read_lines(out.console, lines);
    params.hstorm = -1.0f;
    return lines;
}

// The steps of the time loop as the run shows them. On several threads a
// step is settled while later ones run: its bed update may still be under
// way and its soundness unknown when the next steps start. Everything the
// run shows of a step comes in the order of one step after the other: its
// forcing line and schedule line once the step before is settled, its stop,
// boundary flux and progress once it is. A reporting step and the last one
// are settled before their report, and every step before a turn of the
// current before the step after it is set up.
struct SettledSteps {
    GridThreads& grid;
    SimulationOutput& out;
    const ModelParameters& params;
    const ProfileState& ps;
    Progress& progress;
    float& flux_sum;
    int32_t nx;
    int32_t nsteps;
    int32_t started = 0; // steps started
    int32_t settled = 0; // steps settled
    int32_t lined = 0;   // steps whose lines are written
    struct Shown {
        double time = 0.0;     // model time (s)
        ForcingSample written; // the forcing of the main component
    };
    Shown shown[GridThreads::STEPS_UNSETTLED + 1] = {};

    Shown& shown_of(int32_t k) { return shown[k % (GridThreads::STEPS_UNSETTLED + 1)]; }

    // The lines of the started steps whose step before is settled.
    void write_lines() {
        while (lined < started && lined <= settled) {
            ++lined;
            const Shown& m = shown_of(lined);
            if (params.forcing_mode < 0) {
                if (lined == 1) write_time_series_header(*out.series, nsteps);
                write_time_series_line(*out.series, static_cast<float>(m.time / 60.0),
                                       m.written.level, m.written.velocity, params.alfa_f,
                                       params.alfa_e, m.written.hs, m.written.tp);
            }
            write_schedule_complaint(params, out.console);
        }
    }

    // Settles the oldest step under way: the run stops at an unsound step,
    // whose bed changes nothing shown.
    void settle(bool with_progress) {
        const StepOutcome o = grid.settle();
        ++settled;
        if (o.unsound.point != 0)
            stop_run(unstable_step_stop(shown_of(settled).time, o.unsound, ps.X));
        add_boundary_flux(flux_sum, nx, o.loads);
        if (with_progress) progress_step(progress, settled);
        write_lines();
    }
};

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
    // other work by construction.
    const int32_t mode = params.forcing_mode;
    TidalSetUp tide;
    if (mode <= 0) tide = tidal_set_up(params);
    const StreamConstants sc = compute_stream_constants(params);
    const int32_t nsteps = number_of_steps(days, params.deltat);
    initialise_bed(nx, ps);

    int32_t wave_class = 1;
    float flux_sum = 0.0f;
    ForcingLookup lookup;
    // Steps done before this run: those of the saved state it continues.
    int32_t k0 = 0;
    if (out.restart != nullptr) {
        k0 = continue_from(*out.restart, ps, wave_class, lookup);
        if (nsteps > INT32_MAX - k0) stop_run(msg::steps_too_many());
    }

    // The sweep's scratch arrays live for the whole run.
    const auto sw = make_zeroed_record<SweepScratch>();
    set_up_sweep_geometry(nx, params, ps, *sw);

    int32_t lines = 0;
    if (mode > 0) {
        lines = read_series_for_run(out, params, series, ps, nx);
        if (out.restart != nullptr && lookup.k > lines + 1) stop_run(msg::restart_series_longer());
    }
    if (mode < 0) create_time_series_file(*out.series);
    if (out.recorder != nullptr) out.recorder->start({nx, k0 + 1, k0 + nsteps, &params, &ps});
    if (out.end_state != nullptr)
        *out.end_state = {k0 + (nsteps > 0 ? nsteps : 0),
                          params.deltat,
                          wave_class,
                          out.restart != nullptr ? out.restart->loop.flux_sum : 0.0f,
                          lookup,
                          lines};
    if (nsteps < 1) return;

    // The threads that share the grid live through the time loop.
    GridThreads grid(nx, threads_for_grid(nx));
    OutputSchedule schedule;
    Progress progress;
    progress_begin(progress, out.progress, nsteps, params.deltat);
    SettledSteps steps{grid, out, params, ps, progress, flux_sum, nx, nsteps, 0, 0, 0, {}};
    const int32_t ahead = grid.threads() > 1 ? GridThreads::STEPS_UNSETTLED - 1 : 0;
    bool last_flood = true;
    for (int32_t k = 1; k <= nsteps; ++k) {
        // The model time is the step count times the time step, formed in
        // double precision so that it stays exact over any run length; the
        // formulas take it in single precision.
        // After a restart the step count goes on from the saved state's; the
        // schedule and the report's blocks count the steps of this run.
        const double time = static_cast<double>(k0 + k) * static_cast<double>(params.deltat);
        const float t = static_cast<float>(time);
        ForcingSample forcing = mode > 0 ? sample_forcing(lookup, k0 + k, lines, t, series)
                                         : analytic_forcing(params, tide, t, wave_class);
        const WaveStepConstants wc = wave_step_constants(forcing.tp, sc);
        steps.shown_of(k) = {time, forcing};
        if (mode <= 0) add_second_component(params, tide, t, forcing);

        // The schedule depends only on the step and its time; asking it
        // before the sweep tells the sweep whether this step is reported.
        const double run_time = static_cast<double>(k) * static_cast<double>(params.deltat);
        const bool due = output_due(schedule, params, k, run_time, days, nsteps, nullptr);
        const bool report = due || k == nsteps;
        const bool record = out.recorder != nullptr && out.recorder->due(k0 + k, t, report);

        // The references of a step whose current runs the other way read
        // what the last segment of the step before wrote.
        const bool flood = forcing.velocity >= 0.0f;
        if (flood != last_flood)
            while (steps.settled < steps.started)
                steps.settle(true);
        last_flood = flood;
        // The bed slope, the sweep and the bed update of the step, on the
        // grid's segments.
        const SweepStep st = step_references(nx, forcing, wc, sc, ps, *sw);
        GridStep work;
        work.rc = &sc;
        work.st = &st;
        work.ps = &ps;
        work.sw = sw.get();
        work.full = report || record;
        work.slope_on = sc.slope_on;
        work.rhod = sc.rhod;
        work.deltat = params.deltat;
        work.velocity = forcing.velocity;
        grid.start_step(work);
        steps.started = k;
        steps.write_lines();
        if (!work.full) {
            while (steps.started - steps.settled > ahead)
                steps.settle(true);
            continue;
        }

        while (steps.settled < k - 1)
            steps.settle(true);
        steps.settle(false);
        if (report)
            report_block(*out.report, k, time, forcing.level, nx, ps, sc.dstar, sw->ucr[st.inflow],
                         st.c_inflow, params);
        if (record)
            out.recorder->record({k0 + k, t, forcing.level, params.hstorm, forcing.hs, forcing.tp,
                                  sc.dstar, sw->ucr[st.inflow], st.c_inflow, nx, &ps});
        if (k == nsteps) {
            write_sediment_balance(*out.report, nx, ps, flux_sum, params.deltat, sc.rhod);
            if (out.recorder != nullptr) {
                const BedVolumes v = bed_volumes(nx, ps);
                out.recorder->balance(
                    {v.sedimentation, v.erosion, flux_sum * params.deltat / sc.rhod});
            }
        }
        progress_step(progress, k);
    }
    progress_end(progress);
    if (out.end_state != nullptr) {
        out.end_state->wave_class = wave_class;
        out.end_state->flux_sum += flux_sum;
        out.end_state->lookup = lookup;
    }
}

} // namespace braxlin
