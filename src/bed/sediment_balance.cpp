// The sediment balance: boundary flux sum, bed volumes and the closing
// balance of a run.
#include "bed/sediment_balance.h"

namespace braxlin {

// Adds up what passes the two boundary points step by step, and at the end turns that sum and the
// change of the bed into volumes for the report. The caller owns the running flux sum; this
// overload takes the loads from the state and hands them to the one below. The bed volumes are
// worked out from the initial and present depths alone, so they need no call per step.
void add_boundary_flux(float& flux_sum, int32_t nx, const ProfileState& ps) {
    // Tested before the loads are read, as nx = 1 would index point -1.
    if (nx < 3) return;
    add_boundary_flux(flux_sum, nx,
                      BoundaryLoads{boundary_load(ps, BOUNDARY_IN_POINT),
                                    boundary_load(ps, boundary_out_point(nx))});
}

void add_boundary_flux(float& flux_sum, int32_t nx, const BoundaryLoads& loads) {
    if (nx < 3) return;
    flux_sum = flux_sum + loads.out - loads.in;
}

BedVolumes bed_volumes(int32_t nx, const ProfileState& ps) {
    BedVolumes v;
    for (int32_t j = 2; j <= nx - 1; ++j) {
        // Depths are positive downward: a negative volume is a raised bed.
        const float vj =
            (ps.NEWZB[j] - ps.ZB[j]) * 0.5f * (ps.X[j + 1] - ps.X[j - 1]) * ps.BSEFF[j];
        // With ZB 5, NEWZB 4.5, neighbours 2 apart and width 1, vj is -0.5 and sedimentation grows
        // by 0.5.
        if (ps.NEWZB[j] < ps.ZB[j])
            v.sedimentation = v.sedimentation - vj;
        else
            v.erosion = v.erosion + vj;
    }
    return v;
}

void SedimentBalance::start(const RunStartView& run) {
    nx_ = run.nx;
    // The bed moves morfac times the step's transports.
    deltat_ = run.params->deltat * run.morfac;
    rhod_ = run.rhod;
    flux_sum_ = 0.0f;
}

void SedimentBalance::settled(const SettledView& step) {
    if (step.split) {
        if (nx_ >= 3) flux_sum_ = flux_sum_ + step.flux;
        return;
    }
    add_boundary_flux(flux_sum_, nx_, BoundaryLoads{step.load_in, step.load_out});
}

BalanceView SedimentBalance::closing(const ProfileState& ps) const {
    const BedVolumes v = bed_volumes(nx_, ps);
    return {v.sedimentation, v.erosion, boundary_volume(flux_sum_, deltat_, rhod_)};
}

} // namespace braxlin
