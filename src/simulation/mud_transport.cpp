// The local part of the mud transport; the mud load carried from point to
// point is completed by the carry pass of the sweep.
#include "simulation/mud_transport.h"

#include <cmath>
#include <limits>

namespace braxlin {

void mud_transport(int32_t i, const SweepConstants& rc, const SweepStep& st, ProfileState& ps,
                   SweepScratch& sw) {
    if (sw.dry[i]) {
        ps.MLTEQ[i] = 0.0f;
        ps.CMUDE[i] = 0.0f;
        sw.adapt_mud[i] = std::numeric_limits<float>::infinity();
        return;
    }
    const float h = ps.DEPTH[i];
    const float ume = ps.UME[i];
    const float w = sw.width[i];

    const float zm = rc.wsmud / ps.USTAR[i];
    const float am = sw.adapt_base[i] * zm * (1.0f + 2.0f * zm);

    float excess = ume - rc.ucmud;
    if (!(excess > 0.0f)) excess = 0.0f;
    const float mlteq = st.s * ps.PMUD[i] * rc.km * w * ume * excess;
    ps.MLTEQ[i] = mlteq;
    // Without any effective velocity there is no equilibrium concentration.
    ps.CMUDE[i] = ume > 0.0f ? fabsf(mlteq / (h * w * ume)) : 0.0f;
    sw.adapt_mud[i] = am * st.dx[i] * sw.path[i];
}

} // namespace braxlin
