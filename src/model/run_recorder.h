// The interface through which the time loop hands its states to an extra
// output of the run (a NetCDF file, for example) without knowing how that
// output is written: when the loop starts, the steps the output asks for,
// and the sediment balance at the end.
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
    const ModelParameters* params = nullptr;
    const ProfileState* state = nullptr; // X, ZB and HARD are fixed from here on
};

// The state after the bed update of one step, with the values of the
// step's head lines.
struct StepView {
    int32_t step = 0;
    float t = 0.0f;      // model time (s)
    float level = 0.0f;  // water level (m)
    float hstorm = 0.0f; // storm set-up (m); -1 or less: none
    float hs = 0.0f;     // wave height (m)
    float tp = 0.0f;     // wave period (s)
    float dstar = 0.0f;  // dimensionless grain size
    float ucr = 0.0f;    // critical velocity at the inflow point (m/s)
    float cprime = 0.0f; // roughness value C' at the inflow point
    int32_t nx = 0;
    const ProfileState* state = nullptr;
};

struct BalanceView {
    float sedimentation = 0.0f; // m3 above the initial bed
    float erosion = 0.0f;       // m3 below the initial bed
    float boundaries = 0.0f;    // m3 out-in through the boundaries
};

class RunRecorder {
  public:
    virtual ~RunRecorder() = default;
    // Called once, after the set-up, as the time loop starts.
    virtual void start(const RunStartView& run) = 0;
    // True when step k at model time t is to be recorded; `reported` tells
    // whether the report writes a block at this step.
    virtual bool due(int32_t k, float t, bool reported) = 0;
    virtual void record(const StepView& step) = 0;
    virtual void balance(const BalanceView& balance) = 0;
};

} // namespace braxlin
