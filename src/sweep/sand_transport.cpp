// The local part of the sand transport at one point of the scalar sweep; the
// formulas are those of point_processes.h, the loads carried from point to
// point are completed by the carry pass of the sweep.
#include "sweep/sand_transport.h"

#include "sweep/point_processes.h"

namespace braxlin {

// The flow and waves of point i as the flow pass left them.
FlowAtPoint<float> stored_flow(int32_t i, const ProfileState& ps, const SweepScratch& sw) {
    FlowAtPoint<float> f;
    f.dry = sw.dry[i] != 0;
    f.h = ps.DEPTH[i];
    f.log_h = sw.log_h[i];
    f.cprime = sw.cprime[i];
    f.ux = 0.0f; // not used by the transports
    f.um = ps.UM[i];
    f.fi = ps.FI[i];
    f.bseff = ps.BSEFF[i];
    f.umax = ps.UMAX[i];
    f.ume = ps.UME[i];
    f.ustar = ps.USTAR[i];
    f.width = sw.width[i];
    f.path = sw.path[i];
    f.theta = sw.theta[i];
    return f;
}

void sand_transport(int32_t i, const SweepConstants& rc, const SweepStep& st, ProfileState& ps,
                    SweepScratch& sw) {
    const FlowAtPoint<float> f = stored_flow(i, ps, sw);
    const SandAtPoint<float> s = sand_transport_at(rc, st, f, ps.PMUD[i], ps.SLOPE[i], ps.FSAND[i],
                                                   st.dx[i], i == st.inflow);
    ps.SLTEQ[i] = s.slteq;
    sw.adapt_base[i] = s.adapt_base;
    sw.ucr[i] = s.ucr;
    sw.be[i] = s.be;
    sw.carry_weight[i] = s.carry_weight;
    sw.adapt_sand[i] = s.adapt_sand;
}

} // namespace braxlin
