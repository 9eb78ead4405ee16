// The two passes of the sweep of a time step.
#include "sweep/sweep.h"

#include <cmath>
#include <limits>

#include "sweep/local_pass.h"
#include "sweep/sweep_path.h"
#include "sweep/sweep_vector.h"

namespace braxlin {

namespace {

constexpr float INFINITE_STEP = std::numeric_limits<float>::infinity();

// One implicit relaxation step of an adapted load: the load of the previous
// point moves towards the local equilibrium by the adaptation step. Where the
// step is infinite (no bed shear at all, or a dry point) the load is the
// local equilibrium, the limit of the step.
inline float relax(float previous, float step, float equilibrium) {
    return step < INFINITE_STEP ? (previous + step * equilibrium) / (1.0f + step) : equilibrium;
}

} // namespace

void sweep_local(int32_t nx, const StreamConstants& rc, const SweepStep& st, ProfileState& ps,
                 SweepScratch& sw) {
    for (int32_t i = 1; i <= nx; ++i) {
        const PointInputs<float> in{ps.NEWZB[i], ps.BS[i],    st.r[i],  ps.PMUD[i],
                                    ps.SLOPE[i], ps.FSAND[i], st.dx[i], i == st.inflow};
        const LocalPoint<float> p = local_pass_at(rc, st, in, true, true);
        ps.DEPTH[i] = p.flow.h;
        ps.R[i] = st.r[i];
        ps.UM[i] = p.flow.um;
        ps.FI[i] = p.flow.fi;
        ps.BSEFF[i] = p.flow.bseff;
        ps.UMAX[i] = p.flow.umax;
        ps.UME[i] = p.flow.ume;
        ps.USTAR[i] = p.flow.ustar;
        sw.dry[i] = p.flow.dry ? 1 : 0;
        ps.SLTEQ[i] = p.sand.slteq;
        sw.ucr[i] = p.sand.ucr;
        sw.be[i] = p.sand.be;
        sw.carry_weight[i] = p.sand.carry_weight;
        sw.adapt_sand[i] = p.sand.adapt_sand;
        if (rc.mud_on) {
            ps.MLTEQ[i] = p.mud.mlteq;
            ps.CMUDE[i] = p.mud.cmude;
            sw.adapt_mud[i] = p.mud.adapt_mud;
        }
    }
}

void sweep_carry(int32_t nx, const StreamConstants& rc, const SweepStep& st, ProfileState& ps,
                 const SweepScratch& sw) {
    // A dry point passes nothing on: its carry weight of 1 and infinite
    // adaptation steps set the carried loads to its own loads, which are 0,
    // and the points after it start again from 0.
    const int32_t first = st.inflow;
    const int32_t dir = st.flood ? 1 : -1;
    const int32_t end = st.flood ? nx + 1 : 0;

    // At the inflow point the equilibrium loads enter, or nothing enters.
    const bool enters = rc.iswr == 1;
    float b = enters ? sw.be[first] : 0.0f;
    float slt = enters ? ps.SLTEQ[first] : 0.0f;
    ps.BLTEQ[first] = sw.be[first];
    ps.SLT[first] = slt;
    ps.QSAND[first] = slt + b;
    for (int32_t i = first + dir; i != end; i += dir) {
        b = b + (sw.be[i] - b) * sw.carry_weight[i];
        slt = relax(slt, sw.adapt_sand[i], ps.SLTEQ[i]);
        ps.BLTEQ[i] = b;
        ps.SLT[i] = slt;
        ps.QSAND[i] = slt + b;
    }

    if (!rc.mud_on) return;
    float mlt = enters ? ps.MLTEQ[first] : 0.0f;
    ps.MLT[first] = mlt;
    for (int32_t i = first + dir; i != end; i += dir) {
        mlt = relax(mlt, sw.adapt_mud[i], ps.MLTEQ[i]);
        ps.MLT[i] = mlt;
    }
}

// The bed update knows nothing of dry points: the transport difference next
// to a dry point would still move its bed. The bed of an interior dry point
// is therefore kept as it was before the update, and as it met no erosion
// demand, its sand deficit is 0.
void keep_dry_beds(int32_t nx, const ProfileState& ps, SweepScratch& sw) {
    int32_t n = 0;
    for (int32_t j = 2; j <= nx - 1; ++j) {
        if (!sw.dry[j]) continue;
        sw.dry_points[n] = j;
        sw.kept_newzb[n] = ps.NEWZB[j];
        sw.kept_dsand[n] = ps.DSAND[j];
        sw.kept_dmud[n] = ps.DMUD[j];
        sw.kept_pmud[n] = ps.PMUD[j];
        ++n;
    }
    sw.dry_count = n;
}

void restore_dry_beds(ProfileState& ps, const SweepScratch& sw) {
    for (int32_t n = 0; n < sw.dry_count; ++n) {
        const int32_t j = sw.dry_points[n];
        ps.NEWZB[j] = sw.kept_newzb[n];
        ps.DSAND[j] = sw.kept_dsand[n];
        ps.DMUD[j] = sw.kept_dmud[n];
        ps.PMUD[j] = sw.kept_pmud[n];
        ps.FSAND[j] = 0.0f;
    }
}

void sweep_step(int32_t nx, const StreamConstants& rc, const SweepStep& st, ProfileState& ps,
                SweepScratch& sw, bool full) {
    if (sweep_path() == SweepPath::automatic && vector_sweep_available()) {
        sweep_vector(nx, rc, st, ps, sw, full);
        return;
    }
    sweep_local(nx, rc, st, ps, sw);
    sweep_carry(nx, rc, st, ps, sw);
    keep_dry_beds(nx, ps, sw);
}

} // namespace braxlin
