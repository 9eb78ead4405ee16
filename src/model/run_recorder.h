// The interface through which the time loop hands the run to its outputs
// (the text report, the sediment balance, the written series, the NetCDF
// file, the progress line) without knowing how any of them is written:
// the start of the loop, the forcing of each step, the steps settled, the
// full state of the steps an output asks for, the closing balance and the
// end. Every call comes in the order of one step after the other, whatever
// the number of threads.
#pragma once

#include <cstdint>

#include "model/model_parameters.h"
#include "model/model_types.h"

namespace braxlin {

// The run as the loop starts it.
struct RunStartView {
    int32_t nx = 0;
    int32_t first_step = 1; // the first step of this run (later than 1 after a restart)
    int32_t nsteps = 0;     // the last step of this run
    int32_t run_steps = 0;  // the steps of this run (0 or less: none)
    float rhod = 0.0f;      // dry bulk density of the bed (kg/m3)
    const ModelParameters* params = nullptr;
    const ProfileState* state = nullptr; // X, ZB and HARD are fixed from here on
    float morfac = 1.0f;                 // the bed's change of a step is this many times the step's
    double sea_level_rise = 0.0; // rise of the water level (m per year of morphological time)
    double start_time = 0.0;     // model time at the start of this run (s)
};

// The forcing of one step, as a line of a time-series file holds it (the
// analytic tide without its second component).
struct ForcingView {
    int32_t step = 0;     // step count since the start of the first run
    int32_t run_step = 0; // step of this run, from 1
    double time = 0.0;    // model time (s)
    ForcingSample forcing;
};

// What a step's results count besides the loads of the sediment balance:
// the transport through the two end faces of the grid, where sediment
// leaves or enters the points whose bed moves, and the wet points where the
// model left the range its formulas hold for. A point is counted by its
// number; `first_...` is the first such point from point 1 on (0: none).
struct StepTally {
    float end_in = 0.0f;  // kg/s through the face of points 1 and 2, along X
    float end_out = 0.0f; // kg/s through the face of points nx-1 and nx, along X
    int32_t held = 0;     // points where the current was held at sqrt(g h)
    int32_t first_held = 0;
    int32_t high_waves = 0; // points where Hs exceeded the breaking limit of the depth
    int32_t first_high_wave = 0;
};

// The tally of a part of the grid added to that of the parts before.
inline void add_tally(StepTally& sum, const StepTally& part) {
    sum.end_in += part.end_in;
    sum.end_out += part.end_out;
    const auto first = [](int32_t a, int32_t b) { return a == 0 || (b != 0 && b < a) ? b : a; };
    sum.first_held = first(sum.first_held, part.first_held);
    sum.first_high_wave = first(sum.first_high_wave, part.first_high_wave);
    sum.held += part.held;
    sum.high_waves += part.high_waves;
}

// A step whose bed update is done and found sound: the loads (kg/s, sand
// and mud) at the two points where the sediment balance counts what
// leaves and enters the domain, and the step's tally.
struct SettledView {
    int32_t run_step = 0;
    float load_in = 0.0f;
    float load_out = 0.0f;
    StepTally tally;
    // A step run as sub-steps: its net outflow (kg/s, out less in) is that
    // of its sub-steps weighted by their share of the step, in `flux`.
    bool split = false;
    float flux = 0.0f;
};

// The state after the bed update of one step, with the values of the
// step's head lines.
struct StepView {
    int32_t step = 0;     // step count since the start of the first run
    int32_t run_step = 0; // step of this run, from 1
    double time = 0.0;    // model time (s)
    float level = 0.0f;   // water level (m)
    float hstorm = 0.0f;  // storm set-up (m); -1 or less: none
    float hs = 0.0f;      // wave height (m)
    float tp = 0.0f;      // wave period (s)
    float dstar = 0.0f;   // dimensionless grain size
    float ucr = 0.0f;     // critical velocity at the inflow point (m/s)
    float cprime = 0.0f;  // roughness value C' at the inflow point
    int32_t nx = 0;
    const ProfileState* state = nullptr;
    double morphological_time = 0.0; // the bed's time (s): morfac times the model time run
    int64_t substeps = 0;            // sub-steps run so far in this run
};

struct BalanceView {
    float sedimentation = 0.0f; // m3 above the initial bed
    float erosion = 0.0f;       // m3 below the initial bed
    float boundaries = 0.0f;    // m3 out-in through the boundaries
};

// An output of the run. Each call has a default that does nothing, so an
// output overrides only what it uses.
class RunRecorder {
  public:
    virtual ~RunRecorder() = default;
    // Called once, after the set-up, as the time loop starts (also for a
    // run without steps).
    virtual void start(const RunStartView& /*run*/) {}
    // The forcing of each step, once the step before is settled.
    virtual void forcing(const ForcingView& /*step*/) {}
    // True when step k (counted since the first run) at model time `time`
    // is to be recorded in full; `reported` tells whether the report writes
    // a block at this step. Asked of every output at every step, in order.
    virtual bool due(int32_t /*k*/, double /*time*/, bool /*reported*/) { return false; }
    // Each step once it is settled: its bed is final and sound.
    virtual void settled(const SettledView& /*step*/) {}
    // The full state of a step this output found due.
    virtual void record(const StepView& /*step*/) {}
    // The sediment balance after the last step.
    virtual void balance(const BalanceView& /*balance*/) {}
    // After the last step and its balance.
    virtual void end() {}
};

// The outputs of a run, in the order they are served: a fixed list, so the
// time loop hands a step to them without allocating.
struct RecorderList {
    static constexpr int32_t CAPACITY = 8;
    RunRecorder* items[CAPACITY] = {};
    int32_t count = 0;

    // Adds an output (nullptr: none); false when the list is full.
    bool add(RunRecorder* recorder) {
        if (recorder == nullptr) return true;
        if (count == CAPACITY) return false;
        items[count++] = recorder;
        return true;
    }
    RunRecorder* const* begin() const { return items; }
    RunRecorder* const* end() const { return items + count; }
};

} // namespace braxlin
