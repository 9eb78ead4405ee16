// The model clock: the model time of a step, from the step count and the
// time step alone. Every part of the run that needs the time of a step (the
// time loop, the output schedule, the NetCDF file, the saved state) takes
// it from here, so that they all agree to the last bit. With a
// morphological factor the bed's clock runs faster than the forcing's.
#pragma once

#include <cstdint>

namespace braxlin {

// Model time (s) at the end of step `step`: the step count times the time
// step, formed in double precision so that it stays exact over any run
// length (both factors convert to double without rounding). The formulas
// of a step take it in single precision.
inline double model_time(int32_t step, float deltat) {
    return static_cast<double>(step) * static_cast<double>(deltat);
}

// The clocks of one run: its hydrodynamic model time (the forcing, the
// schedule and every output's time axis) and the morphological time of the
// bed, which runs `morfac` times faster. A run that continues a saved state
// goes on from the state's times; one that keeps the state's time step
// counts its steps on from the state's, so that a run continued is the same
// to the last bit as one run.
struct ModelClock {
    int32_t steps_before = 0;       // steps of the runs this one continues
    double time_before = 0.0;       // their model time (s)
    double morph_time_before = 0.0; // their morphological time (s)
    float deltat = 0.0f;            // time step of this run (s)
    bool same_step = true;          // the runs before had this deltat too
    float morfac = 1.0f;            // morphological factor of this run

    // Model time (s) at the end of step `run_step` of this run.
    double at(int32_t run_step) const {
        if (same_step) return model_time(steps_before + run_step, deltat);
        return time_before + model_time(run_step, deltat);
    }
    // Morphological time (s) at model time `time` of this run.
    double morphological(double time) const {
        if (morfac == 1.0f && morph_time_before == time_before) return time;
        return morph_time_before + static_cast<double>(morfac) * (time - time_before);
    }
};

} // namespace braxlin
