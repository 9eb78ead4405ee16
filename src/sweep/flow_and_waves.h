// Flow and waves along the streamtube: the turbulence profile and point
// distances fixed for the run, the references of a time step (discharge,
// roughness and depth references, the angle at the inflow point), and at
// each point the water depth, the current vector, the effective width, the
// orbital velocity of the waves, the effective and bed shear velocities and
// the Shields parameter of current and waves.
#pragma once

#include <cstdint>

#include "model/model_parameters.h"
#include "model/model_types.h"
#include "sweep/stream_constants.h"
#include "sweep/sweep_state.h"

namespace braxlin {

// Flood source: the first point with X > xrfld; ebb source: the last point
// with X < xrebb. 0 when no point qualifies.
struct TurbulenceSources {
    int32_t flood = 0;
    int32_t ebb = 0;
};

TurbulenceSources turbulence_sources(int32_t nx, const float* X, float xrfld, float xrebb);

// Turbulence coefficient at distance d (m) beyond the source: a linear rise
// over the length l1, then a decay back to 1 over the length l2.
float turbulence_coefficient(float d, float ro, float l1, float l2);

// Fills the run-constant arrays of the sweep: the turbulence coefficients of
// both phases and the distances to the previous point of either sweep.
void set_up_sweep_geometry(int32_t nx, const ModelParameters& params, const ProfileState& ps,
                           SweepScratch& sw);

// True when a point of water depth h and roughness value c' is dry.
inline bool point_is_dry(float h, float cprime) {
    return h < DRY_DEPTH || cprime <= 0.0f;
}

// The references of the step, from the forcing (level, velocity, angle
// factors, Hs, Tp) and the wave constants of the step.
SweepStep step_references(int32_t nx, const ForcingSample& forcing, const WaveStepConstants& wc,
                          const SweepConstants& rc, const ProfileState& ps, const SweepScratch& sw);

// Flow and waves at point i: writes DEPTH, UM, FI, BSEFF, R, UMAX, UME and
// USTAR of the point, and C', log10(h), W, P, theta and the dry mark to the
// scratch arrays.
void flow_and_waves(int32_t i, const SweepConstants& rc, const SweepStep& st, ProfileState& ps,
                    SweepScratch& sw);

} // namespace braxlin
