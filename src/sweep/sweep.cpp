// The sweep of a time step: the scalar path's local pass over the whole grid
// and its carry pass, or the vector path.
#include "sweep/sweep.h"

#include "sweep/carry_pass.h"
#include "sweep/local_pass.h"
#include "sweep/sweep_path.h"
#include "sweep/sweep_vector.h"

namespace braxlin {

namespace {

void scalar_local(int32_t lo, int32_t hi, const StreamConstants& stream, const SweepStep& st,
                  ProfileState& ps, SweepScratch& sw) {
    for (int32_t i = lo; i <= hi; ++i) {
        const PointInputs<float> in{ps.NEWZB[i], ps.BS[i],    st.r[i],  ps.PMUD[i],
                                    ps.SLOPE[i], ps.FSAND[i], st.dx[i], i == st.inflow};
        const LocalPoint<float> p = local_pass_at(stream, st, in, true, true);
        ps.DEPTH[i] = p.flow.h;
        ps.R[i] = st.r[i];
        ps.UM[i] = p.flow.um;
        ps.FI[i] = p.flow.fi;
        ps.BSEFF[i] = p.flow.bseff;
        ps.UMAX[i] = p.flow.umax;
        ps.UME[i] = p.flow.ume;
        ps.USTAR[i] = p.flow.ustar;
        sw.regime[i] = p.flow.dry ? POINT_DRY : (p.flow.shallow ? POINT_SHALLOW : POINT_DEEP);
        ps.SLTEQ[i] = p.sand.slteq;
        sw.ucr[i] = p.sand.ucr;
        if (stream.mud_on) {
            ps.MLTEQ[i] = p.mud.mlteq;
            ps.CMUDE[i] = p.mud.cmude;
        }
        const CarryAt<float> c = carry_factors_at<ReferenceCarry>(stream, p);
        sw.be[i] = c.be;
        sw.b_keep[i] = c.b_keep;
        sw.b_add[i] = c.b_add;
        sw.s_one[i] = c.s_one;
        sw.s_two[i] = c.s_two;
        sw.m_one[i] = c.m_one;
        sw.m_two[i] = c.m_two;
    }
}

void scalar_carry(int32_t lo, int32_t hi, const StreamConstants& stream, const SweepStep& st,
                  ProfileState& ps, SweepScratch& sw, CarriedLoads& c) {
    const CarryFactors cf{sw.be, sw.b_keep, sw.b_add, sw.s_one, sw.s_two, sw.m_one, sw.m_two};
    carry_pass<ReferenceCarry, true>(lo, hi, 0, stream, st, cf, ps, c);
}

bool use_vector_path() {
    return sweep_path() == SweepPath::automatic && vector_sweep_available();
}

} // namespace

void sweep_local(int32_t nx, const StreamConstants& stream, const SweepStep& st, ProfileState& ps,
                 SweepScratch& sw) {
    scalar_local(1, nx, stream, st, ps, sw);
}

void sweep_carry(int32_t nx, const StreamConstants& stream, const SweepStep& st, ProfileState& ps,
                 SweepScratch& sw) {
    CarriedLoads c;
    scalar_carry(1, nx, stream, st, ps, sw, c);
}

void sweep_local_part(int32_t lo, int32_t hi, int32_t nx, const StreamConstants& stream,
                      const SweepStep& st, ProfileState& ps, SweepScratch& sw, bool reporting) {
    if (use_vector_path())
        vector_local_part(lo, hi, nx, stream, st, ps, sw, reporting);
    else
        scalar_local(lo, hi, stream, st, ps, sw);
}

void sweep_carry_part(int32_t lo, int32_t hi, const StreamConstants& stream, const SweepStep& st,
                      ProfileState& ps, SweepScratch& sw, CarriedLoads& c, bool reporting) {
    if (use_vector_path())
        vector_carry_part(lo, hi, stream, st, ps, sw, c, reporting);
    else
        scalar_carry(lo, hi, stream, st, ps, sw, c);
}

void sweep_part(int32_t lo, int32_t hi, int32_t nx, const StreamConstants& stream,
                const SweepStep& st, ProfileState& ps, SweepScratch& sw, CarriedLoads& c,
                bool reporting) {
    if (use_vector_path()) {
        vector_part(lo, hi, nx, stream, st, ps, sw, c, reporting);
        return;
    }
    scalar_local(lo, hi, stream, st, ps, sw);
    scalar_carry(lo, hi, stream, st, ps, sw, c);
}

void sweep_step(int32_t nx, const StreamConstants& stream, const SweepStep& st, ProfileState& ps,
                SweepScratch& sw, bool reporting) {
    if (nx < 1) return;
    CarriedLoads c;
    sweep_part(1, nx, nx, stream, st, ps, sw, c, reporting);
}

} // namespace braxlin
