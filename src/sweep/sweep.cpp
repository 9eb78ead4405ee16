// The sweep of a time step: the scalar path's local pass over the whole grid
// and its carry pass, or the vector path.
#include "sweep/sweep.h"

#include "sweep/carry_pass.h"
#include "sweep/local_pass.h"
#include "sweep/sweep_path.h"
#include "sweep/sweep_vector.h"

namespace braxlin {

namespace {

// Works one point at a time from that point's own inputs, so the order of the loop does not matter
// and lo..hi can be any segment. The factors left in sw are what scalar_carry reads afterwards
// over the same range.
void scalar_local(int32_t lo, int32_t hi, const StreamConstants& stream, const SweepStep& st,
                  ProfileState& ps, SweepScratch& sw) {
    for (int32_t i = lo; i <= hi; ++i) {
        const PointInputs<float> in{ps.NEWZB[i], ps.BS[i],    st.r[i],  ps.PMUD[i],
                                    ps.SLOPE[i], ps.FSAND[i], st.dx[i], i == st.inflow};
        // The two flags ask for the angle and for the report values at every point, where the
        // vector path asks for them only when needed.
        const LocalPoint<float> point = local_pass_at(stream, st, in, true, true);
        ps.DEPTH[i] = point.flow.h;
        ps.R[i] = st.r[i];
        ps.UM[i] = point.flow.um;
        ps.FI[i] = point.flow.fi;
        ps.BSEFF[i] = point.flow.bseff;
        ps.UMAX[i] = point.flow.umax;
        ps.UME[i] = point.flow.ume;
        ps.USTAR[i] = point.flow.ustar;
        // A shallow point with a held current gets 2 | 4 = 6, a merely shallow one 2. POINT_DEEP
        // is 0 and adds no bit.
        const uint8_t wet = static_cast<uint8_t>((point.flow.shallow ? POINT_SHALLOW : POINT_DEEP) |
                                                 (point.flow.held ? POINT_HELD : POINT_DEEP));
        // Dry replaces the other flags instead of joining them, so a dry point holds exactly 1.
        sw.regime[i] = point.flow.dry ? POINT_DRY : wet;
        ps.SLTEQ[i] = point.sand.slteq;
        sw.ucr[i] = point.sand.ucr;
        // With the mud switch off both arrays keep their earlier values.
        if (stream.mud_on) {
            ps.MLTEQ[i] = point.mud.mlteq;
            ps.CMUDE[i] = point.mud.cmude;
        }
        // The factors must come from the same carry form that scalar_carry passes to carry_pass.
        const CarryAt<float> factors = carry_factors_at<ReferenceCarry>(stream, point);
        sw.be[i] = factors.be;
        sw.b_keep[i] = factors.b_keep;
        sw.b_add[i] = factors.b_add;
        sw.s_one[i] = factors.s_one;
        sw.s_two[i] = factors.s_two;
        sw.m_one[i] = factors.m_one;
        sw.m_two[i] = factors.m_two;
    }
}

void scalar_carry(int32_t lo, int32_t hi, const StreamConstants& stream, const SweepStep& st,
                  ProfileState& ps, SweepScratch& sw, CarriedLoads& c) {
    const CarryFactors cf{sw.be, sw.b_keep, sw.b_add, sw.s_one, sw.s_two, sw.m_one, sw.m_two};
    carry_pass<ReferenceCarry, true>(lo, hi, 0, stream, st, cf, ps, c);
}

// A forced scalar path settles the choice before the processor is asked.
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
    // The range 1..nx holds the inflow point in flood and in ebb, so no upstream loads are needed.
    CarriedLoads c;
    scalar_carry(1, nx, stream, st, ps, sw, c);
}

void sweep_local_part(int32_t lo, int32_t hi, int32_t nx, const StreamConstants& stream,
                      const SweepStep& st, ProfileState& ps, SweepScratch& sw, bool reporting) {
    // The path must not change between this half and sweep_carry_part: the vector path stores be
    // only around the inflow point, and its factors belong to the fused carry form.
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
    // The local pass must cover lo..hi first, since the carry pass may start from either end.
    scalar_local(lo, hi, stream, st, ps, sw);
    scalar_carry(lo, hi, stream, st, ps, sw, c);
}

void sweep_step(int32_t nx, const StreamConstants& stream, const SweepStep& st, ProfileState& ps,
                SweepScratch& sw, bool reporting) {
    // An empty grid has no inflow point to start from, so the state stays untouched.
    if (nx < 1) return;
    CarriedLoads c;
    sweep_part(1, nx, nx, stream, st, ps, sw, c, reporting);
}

} // namespace braxlin
