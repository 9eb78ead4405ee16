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

// The saved boundary flux sum in steps of this run's deltat. The sum counts
// loads per step, a volume only once multiplied by the step's length; a
// restart at another deltat rescales it so that the sum of the whole chain
// times the last run's deltat stays the volume that passed. An unchanged
// deltat keeps the saved sum bit for bit.
float carried_flux_sum(const LoopState& saved, float deltat) {
    if (saved.deltat == deltat) return saved.flux_sum;
    return saved.flux_sum * (saved.deltat / deltat);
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
    const ModelClock& clock;
    const StepControl& control;
    SplitSummary& splits;
};

// Seconds of a year of 365.25 days.
constexpr double YEAR_SECONDS = 365.25 * 86400.0;

// The time loop over the steps of the deck. On several threads a step is
// settled while later ones run: its bed update may still be under way and
// its soundness unknown when the next steps start. Everything the run
// shows of a step comes in the order of one step after the other: its
// forcing and schedule line once the step before is settled, its settling
// (the boundary flux, the progress) once it is. A reporting step and the
// last one are settled before their record, and every step before a turn
// of the current before the step after it is set up.
//
// A step found unsound is run again as sub-steps of equal length from the
// state before it: on one thread its check comes before its bed update,
// which it leaves untouched; on several the beds of the step and of the
// later steps already under way are put back from what their updates kept,
// newest first. Each sub-step is a whole step (its own forcing, sweep and
// bed), run and settled on its own, and split again when it is unsound in
// turn. The outputs see the step of the deck as before, with its boundary
// flux summed over the sub-steps by their length; the steps after it run
// again from the bed the sub-steps left.
class StepLoop {
  public:
    explicit StepLoop(const RunSteps& run)
        : run_(run), grid_(run.nx, threads_for_grid(run.nx)),
          ahead_(grid_.threads() > 1 ? GridThreads::STEPS_UNSETTLED - 1 : 0),
          rise_per_second_(run.control.sea_level_rise / YEAR_SECONDS) {
        // The beds a step's update overwrites are kept only where a step
        // is updated before it is known to be sound.
        if (grid_.threads() > 1) {
            const size_t n = static_cast<size_t>(run.nx) + 1;
            keep_store_.assign(n * 5 * SLOTS, 0.0f);
            for (int32_t q = 0; q < SLOTS; ++q) {
                float* at = keep_store_.data() + static_cast<size_t>(q) * 5 * n;
                launched_[q].keep = BedKeep{at, at + n, at + 2 * n, at + 3 * n, at + 4 * n};
            }
        }
    }

    void run() {
        const int32_t nsteps = run_.nsteps;
        int32_t k = 1; // the step of the deck to start next
        while (k <= nsteps) {
            if (k > prepared_) prepare(k);
            DeckStep& d = deck_step(k);
            d.before = run_.source.position();
            const StepForcing forcing = sample(k, d.time);
            d.series_line = forcing.series_line;
            // The references of a step whose current runs the other way
            // read what the last segment of the step before wrote.
            const bool flood = forcing.sample.velocity >= 0.0f;
            bool split = false;
            if (flood != last_flood_)
                while (settled_ < started_)
                    split = settle() || split;
            // A split ran the steps again up to the last one settled: this
            // one takes its forcing anew, after them.
            if (split) {
                k = settled_ + 1;
                continue;
            }
            d.number = launch(forcing.sample, bed_deltat_, d.reporting);
            started_ = k;
            write_lines();
            const int32_t allowed = d.reporting ? 0 : ahead_;
            while (started_ - settled_ > allowed)
                split = settle() || split;
            if (split && settled_ < k) {
                k = settled_ + 1;
                continue;
            }
            if (d.reporting) record(k, d);
            ++k;
        }
        for (RunRecorder* r : run_.recorders)
            r->end();
    }

  private:
    static constexpr int32_t SLOTS = GridThreads::STEPS_UNSETTLED + 1;

    // A step of the deck from its preparation to its settling.
    struct DeckStep {
        double time = 0.0;         // model time at its end (s)
        ForcingSample series_line; // the forcing as a series line holds it
        ForcingPosition before;    // the forcing source's position before the step
        bool report = false;       // the report writes a block
        bool reporting = false;    // some output records the step in full
        uint32_t recording = 0;    // the outputs that do, one bit each
        uint64_t number = 0;       // the grid's number of the step's start
    };
    // A step handed to the grid, by its number: what is needed to undo it.
    struct Launched {
        BedKeep keep;           // its update's old values (several threads)
        int32_t inflow = 1;     // its inflow point
        float fi_inflow = 0.0f; // the current's angle there before the step
    };

    DeckStep& deck_step(int32_t k) { return deck_[k % SLOTS]; }

    // The schedule depends only on the step and its time, and is asked once
    // for every step of the deck, in order (a step run again keeps what it
    // was told); asking it before the sweep tells the sweep whether this
    // step is reported, and every output whether it records the step in
    // full.
    void prepare(int32_t k) {
        const ModelParameters& params = run_.params;
        DeckStep& d = deck_step(k);
        d.time = run_.clock.at(k);
        const bool due = output_due(schedule_, params, k, model_time(k, params.deltat), run_.days,
                                    run_.nsteps, nullptr);
        d.report = due || k == run_.nsteps;
        d.recording = 0;
        for (int32_t r = 0; r < run_.recorders.count; ++r)
            if (run_.recorders.items[r]->due(run_.k0 + k, d.time, d.report)) d.recording |= 1u << r;
        d.reporting = d.report || d.recording != 0;
        prepared_ = k;
    }

    // The forcing of step k of the deck (or of one of its sub-steps) at
    // model time `time`, with the sea level of that time.
    StepForcing sample(int32_t k, double time) {
        StepForcing f = run_.source.at_step(run_.k0 + k, time);
        if (rise_per_second_ != 0.0)
            f.sample.level += static_cast<float>(rise_per_second_ * run_.clock.morphological(time));
        return f;
    }

    // Hands a step with this forcing and bed time step to the grid;
    // returns its number.
    uint64_t launch(const ForcingSample& forcing, float bed_deltat, bool reporting) {
        const int32_t nx = run_.nx;
        ProfileState& ps = run_.ps;
        const WaveStepConstants wc = wave_step_constants(forcing.tp, run_.sc);
        last_refs_ = step_references(nx, forcing, wc, run_.sc, ps, run_.sw);
        last_forcing_ = forcing;
        last_flood_ = last_refs_.flood;
        ++number_;
        Launched& l = launched_[number_ % SLOTS];
        l.inflow = last_refs_.inflow;
        l.fi_inflow = ps.FI[l.inflow];
        StepWork work;
        work.nx = nx;
        work.stream = &run_.sc;
        work.refs = last_refs_;
        work.profile = &ps;
        work.scratch = &run_.sw;
        work.reporting = reporting;
        work.deltat = bed_deltat;
        work.velocity = forcing.velocity;
        work.keep = keep_store_.empty() ? nullptr : &l.keep;
        grid_.start_step(work);
        return number_;
    }

    // Puts the bed back as it was before step `number`.
    void undo(uint64_t number) {
        const Launched& l = launched_[number % SLOTS];
        if (!keep_store_.empty()) restore_bed(l.keep, run_.nx, run_.ps);
        run_.ps.FI[l.inflow] = l.fi_inflow;
    }

    // The lines of the started steps whose step before is settled.
    void write_lines() {
        while (lined_ < started_ && lined_ <= settled_) {
            ++lined_;
            const DeckStep& d = deck_step(lined_);
            const ForcingView view{run_.k0 + lined_, lined_, d.time, d.series_line};
            for (RunRecorder* r : run_.recorders)
                r->forcing(view);
            write_schedule_complaint(run_.params, run_.console);
        }
    }

    // Hands the settled step to the outputs.
    void hand_settled(const SettledView& view) {
        settled_ = view.run_step;
        for (RunRecorder* r : run_.recorders)
            r->settled(view);
        write_lines();
    }

    // Settles the oldest step under way; true when it was unsound and has
    // been run as sub-steps (the steps after it, undone, are to run again).
    bool settle() {
        const StepOutcome o = grid_.settle();
        const int32_t s = settled_ + 1;
        if (o.unsound.point == 0) {
            hand_settled({s, o.loads.in, o.loads.out, o.tally});
            return false;
        }
        DeckStep& d = deck_step(s);
        const int32_t m = split_count(o.unsound.worst, MAX_SUBSTEPS);
        if (run_.control.fixed_step || m > MAX_SUBSTEPS) unstable(d.time, o.unsound, m);
        // Undo the step and those after it, newest first, and take the
        // forcing source back to where it was before the step.
        while (grid_.unsettled() > 0)
            grid_.settle();
        for (uint64_t n = number_; n >= d.number; --n)
            undo(n);
        started_ = s - 1;
        run_.source.resume(d.before);

        const double begin = run_.clock.at(s - 1);
        Span span{s, d.reporting, 0.0f, 0, {}};
        pieces(span, begin, d.time, m, m);
        started_ = s;
        SplitSummary& sum = run_.splits;
        if (sum.steps_split == 0) {
            sum.first_time = d.time;
            sum.first_point = o.unsound.point;
            sum.first_x = run_.ps.X[o.unsound.point];
        }
        ++sum.steps_split;
        sum.substeps += span.count;
        if (span.count > sum.largest) sum.largest = span.count;
        SettledView view{s, 0.0f, 0.0f, span.tally};
        view.split = true;
        view.flux = span.flux;
        hand_settled(view);
        return true;
    }

    // The sub-steps of one step of the deck.
    struct Span {
        int32_t step;    // the step of the deck
        bool reporting;  // it is recorded in full: so is its last sub-step
        float flux;      // the boundary flux of its sub-steps, weighted by their length
        int32_t count;   // its sub-steps
        StepTally tally; // theirs: the loads through the ends weighted as the flux, the
                         // most points held or under breaking waves in one of them
    };

    // The m sub-steps of equal length of begin..end (s), each 1/scale of the deck's step.
    void pieces(Span& span, double begin, double end, int32_t m, int64_t scale) {
        const double length = (end - begin) / m;
        for (int32_t i = 1; i <= m; ++i) {
            const double from = begin + (i - 1) * length;
            const double to = i == m ? end : begin + i * length;
            substep(span, from, to, scale);
        }
    }

    // One sub-step from model time begin to end (s), split again when it
    // is unsound.
    void substep(Span& span, double begin, double end, int64_t scale) {
        const ForcingPosition before = run_.source.position();
        const StepForcing forcing = sample(span.step, end);
        const double length = end - begin;
        const auto bed_deltat = static_cast<float>(length * run_.control.morfac);
        const bool last = end == deck_step(span.step).time;
        const uint64_t number = launch(forcing.sample, bed_deltat, span.reporting && last);
        const StepOutcome o = grid_.settle();
        if (o.unsound.point == 0) {
            const auto weight = static_cast<float>(length / run_.params.deltat);
            if (run_.nx >= 3) span.flux = span.flux + (o.loads.out - o.loads.in) * weight;
            ++span.count;
            StepTally& t = span.tally;
            t.end_in += o.tally.end_in * weight;
            t.end_out += o.tally.end_out * weight;
            if (o.tally.held > t.held) t.held = o.tally.held;
            if (t.first_held == 0) t.first_held = o.tally.first_held;
            if (o.tally.high_waves > t.high_waves) t.high_waves = o.tally.high_waves;
            if (t.first_high_wave == 0) t.first_high_wave = o.tally.first_high_wave;
            SplitSummary& sum = run_.splits;
            if (sum.shortest == 0.0 || length < sum.shortest) sum.shortest = length;
            return;
        }
        const int32_t m = split_count(o.unsound.worst, MAX_SUBSTEPS);
        const int64_t needed = scale * m;
        if (run_.control.fixed_step || needed > MAX_SUBSTEPS)
            unstable(end, o.unsound, needed > INT32_MAX ? INT32_MAX : static_cast<int32_t>(needed));
        undo(number);
        run_.source.resume(before);
        pieces(span, begin, end, m, needed);
    }

    [[noreturn]] void unstable(double time, const BedStepCheck& check, int32_t split) {
        stop_run(unstable_step_stop(time, check, run_.ps.X, run_.params.deltat, split));
    }

    // The full state of reporting step k, once every step up to it is settled.
    void record(int32_t k, const DeckStep& d) {
        const ModelParameters& params = run_.params;
        const SweepStep& st = last_refs_;
        const ForcingSample& forcing = last_forcing_;
        StepView view{run_.k0 + k, k,          d.time,        forcing.level,          params.hstorm,
                      forcing.hs,  forcing.tp, run_.sc.dstar, run_.sw.ucr[st.inflow], st.c_inflow,
                      run_.nx,     &run_.ps};
        view.morphological_time = run_.clock.morphological(d.time);
        view.substeps = run_.splits.substeps;
        for (int32_t r = 0; r < run_.recorders.count; ++r)
            if ((d.recording >> r) & 1u) run_.recorders.items[r]->record(view);
        if (k == run_.nsteps) {
            const BalanceView closing = run_.balance.closing(run_.ps);
            for (RunRecorder* r : run_.recorders)
                r->balance(closing);
        }
    }

    const RunSteps run_;
    // What the grid's threads write to lives longer than the threads: a run
    // that stops with steps under way ends them as the grid goes.
    Launched launched_[SLOTS];
    std::vector<float> keep_store_;
    GridThreads grid_;
    const int32_t ahead_;          // steps that may run ahead of the oldest unsettled one
    const double rise_per_second_; // of the water level, per second of morphological time
    const float bed_deltat_ = static_cast<float>(run_.params.deltat * run_.control.morfac);
    OutputSchedule schedule_;
    DeckStep deck_[SLOTS];
    int32_t prepared_ = 0; // steps of the deck the schedule was asked about
    int32_t started_ = 0;  // steps of the deck started
    int32_t settled_ = 0;  // steps of the deck settled
    int32_t lined_ = 0;    // steps of the deck whose lines are written
    uint64_t number_ = 0;  // steps handed to the grid
    bool last_flood_ = true;
    SweepStep last_refs_;        // the references of the last step handed to the grid
    ForcingSample last_forcing_; // and its forcing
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
    // other work by construction. The forcing source is chosen once, here.
    SeriesFile no_series;
    SeriesFile& series_file = out.series != nullptr ? *out.series : no_series;
    const std::unique_ptr<ForcingSource> source = make_forcing_source(params, series_file, series);
    const StreamConstants sc = compute_stream_constants(params);
    const int32_t nsteps = number_of_steps(days, params.deltat);
    initialise_bed(nx, ps);

    // The clocks go on from those of the saved state this run continues.
    ModelClock clock;
    clock.deltat = params.deltat;
    clock.morfac = out.control.morfac;
    int32_t k0 = 0; // steps done before this run
    if (out.restart != nullptr) {
        k0 = continue_from(*out.restart, ps);
        source->resume(out.restart->loop.forcing);
        if (nsteps > INT32_MAX - k0) stop_run(msg::steps_too_many());
        clock.steps_before = k0;
        clock.time_before = out.restart->loop.time;
        clock.morph_time_before = out.restart->loop.morph_time;
        clock.same_step = out.restart->loop.deltat == params.deltat &&
                          out.restart->loop.time == model_time(k0, params.deltat);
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
    RunStartView start{nx, k0 + 1, k0 + nsteps, nsteps, sc.rhod, &params, &ps};
    start.morfac = out.control.morfac;
    start.sea_level_rise = out.control.sea_level_rise;
    start.start_time = clock.at(0);
    for (RunRecorder* r : recorders)
        r->start(start);

    const int32_t run_steps = nsteps > 0 ? nsteps : 0;
    if (out.end_state != nullptr) {
        LoopState& end = *out.end_state;
        end.step = k0 + run_steps;
        end.deltat = params.deltat;
        end.time = clock.at(run_steps);
        end.morph_time = clock.morphological(end.time);
        end.morfac = out.control.morfac;
        end.forcing = source->position();
        end.flux_sum =
            out.restart != nullptr ? carried_flux_sum(out.restart->loop, params.deltat) : 0.0f;
    }
    if (nsteps < 1) return;

    SplitSummary no_summary;
    SplitSummary& splits = out.splits != nullptr ? *out.splits : no_summary;
    splits = SplitSummary{};
    StepLoop loop({params, ps, sc, *sw, *source, recorders, balance, out.console, nx, days, nsteps,
                   k0, clock, out.control, splits});
    loop.run();
    if (out.end_state != nullptr) {
        out.end_state->forcing = source->position();
        out.end_state->flux_sum += balance.flux_sum();
    }
}

} // namespace braxlin
