// The sweep of a time step: the scalar path's local pass over the whole grid
// and its carry pass, or the vector path.
#include "sweep/sweep.h"

#include "sweep/carry_pass.h"
#include "sweep/local_pass.h"
#include "sweep/sweep_path.h"
#include "sweep/sweep_vector.h"

namespace braxlin {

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
        if (rc.mud_on) {
            ps.MLTEQ[i] = p.mud.mlteq;
            ps.CMUDE[i] = p.mud.cmude;
        }
        const CarryAt<float> c = carry_factors_at<ReferenceCarry>(rc, p);
        sw.be[i] = c.be;
        sw.b_keep[i] = c.b_keep;
        sw.b_add[i] = c.b_add;
        sw.s_one[i] = c.s_one;
        sw.s_two[i] = c.s_two;
        sw.m_one[i] = c.m_one;
        sw.m_two[i] = c.m_two;
    }
}

void sweep_carry(int32_t nx, const StreamConstants& rc, const SweepStep& st, ProfileState& ps,
                 SweepScratch& sw) {
    const CarryFactors cf{sw.be, sw.b_keep, sw.b_add, sw.s_one, sw.s_two, sw.m_one, sw.m_two};
    CarriedLoads c;
    carry_pass<ReferenceCarry, true>(1, nx, 0, rc, st, cf, ps, c);
}

void sweep_step(int32_t nx, const StreamConstants& rc, const SweepStep& st, ProfileState& ps,
                SweepScratch& sw, bool full) {
    if (sweep_path() == SweepPath::automatic && vector_sweep_available()) {
        sweep_vector(nx, rc, st, ps, sw, full);
        return;
    }
    sweep_local(nx, rc, st, ps, sw);
    sweep_carry(nx, rc, st, ps, sw);
}

} // namespace braxlin
