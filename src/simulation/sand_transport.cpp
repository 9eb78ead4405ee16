// The local part of the sand transport; the loads carried from point to
// point are completed by the carry pass of the sweep.
#include "simulation/sand_transport.h"

#include <cmath>
#include <limits>

namespace braxlin {

void sand_transport(int32_t i, const SweepConstants& rc, const SweepStep& st, ProfileState& ps,
                    SweepScratch& sw) {
    if (sw.dry[i]) {
        ps.SLTEQ[i] = 0.0f;
        sw.adapt_base[i] = 0.0f;
        // No depth, so no computed critical velocity: the user's value or 0.
        sw.ucr[i] = rc.ucsand;
        sw.be[i] = 0.0f;
        sw.carry_weight[i] = 1.0f;
        sw.adapt_sand[i] = std::numeric_limits<float>::infinity();
        return;
    }
    const float h = ps.DEPTH[i];
    const float um = ps.UM[i];
    const float umax = ps.UMAX[i];
    const float w = sw.width[i];
    const float pmud = ps.PMUD[i];
    const bool inflow = i == st.inflow;

    // Adaptation base factor (1/m) and the fall ratio of sand.
    const float wave_depth = 1.0f + st.hs / h;
    const float a = rc.alfad / h * (wave_depth * wave_depth);
    const float zs = rc.wsand / ps.USTAR[i];

    // Critical velocity: the current part and the wave part weighted by the
    // share of the current in the near-bed velocity, raised by the mud in the
    // bed. In slack water without waves the current part alone counts.
    float ucr = rc.ucsand;
    if (rc.ucsand == 0.0f) {
        const float um_abs = fabsf(um);
        const float sum = umax + um_abs;
        const float beta = sum > 0.0f ? um_abs / sum : 1.0f;
        const float fm = pmud == 0.0f ? 1.0f : powf(1.0f + pmud, rc.rncr);
        ucr = (beta * (rc.ac * sw.log_h[i] + rc.bc) + (1.0f - beta) * st.ucrw) * fm;
    }

    // Mobility, kept positive so that its powers stay defined.
    float t = (ps.UME[i] - ucr) / rc.us;
    if (!(t > 1e-6f)) t = 1e-6f;

    // Bed-slope factor: less transport up a slope along the current, more
    // down it.
    float v = 1.0f;
    if (rc.slope_on && !inflow) {
        v = st.flood ? 1.0f - rc.gamsl10 * ps.SLOPE[i] : 1.0f + rc.gamsl10 * ps.SLOPE[i];
        if (v < 0.7f) v = 0.7f;
        if (v > 1.1f) v = 1.1f;
    }

    const float sand = 1.0f - pmud;
    ps.SLTEQ[i] = st.s * rc.kss * um * sand * w * powf(t, 2.4f) * v;
    float be;
    if (rc.grain_formula) {
        const float theta15 = powf(sw.theta[i], 1.5f);
        be = st.s * sand * rc.kb * w * v * theta15 * expf(-0.05f / theta15);
    } else {
        be = st.s * rc.kb * um * h * sand * w * powf(t, 1.5f) * v * powf(rc.d50 / h, 1.2f);
    }

    sw.adapt_base[i] = a;
    sw.ucr[i] = ucr;
    sw.be[i] = be;
    sw.carry_weight[i] = ps.FSAND[i];
    // Implicit upwind step of the relaxation over the path from the previous
    // point, with the adaptation length 1 / (a zs (1 + 2 zs)).
    sw.adapt_sand[i] = a * zs * (1.0f + 2.0f * zs) * st.dx[i] * sw.path[i];
}

} // namespace braxlin
