// The local part of the mud transport at one point of the scalar sweep; the
// formulas are those of point_processes.h, the mud load carried from point
// to point is completed by the carry pass of the sweep.
#include "sweep/mud_transport.h"

#include "sweep/point_processes.h"
#include "sweep/sand_transport.h"

namespace braxlin {

void mud_transport(int32_t i, const SweepConstants& rc, const SweepStep& st, ProfileState& ps,
                   SweepScratch& sw) {
    const FlowAtPoint<float> f = stored_flow(i, ps, sw);
    const MudAtPoint<float> m =
        mud_transport_at(rc, st, f, sw.adapt_base[i], ps.PMUD[i], st.dx[i], true);
    ps.MLTEQ[i] = m.mlteq;
    ps.CMUDE[i] = m.cmude;
    sw.adapt_mud[i] = m.adapt_mud;
}

} // namespace braxlin
