// Flow and waves along the streamtube.
#include "sweep/flow_and_waves.h"

#include <cmath>

#include "model/model_constants.h"

namespace braxlin {

TurbulenceSources turbulence_sources(int32_t nx, const float* X, float xrfld, float xrebb) {
    TurbulenceSources src;
    for (int32_t i = 1; i <= nx; ++i) {
        if (X[i] > xrfld) {
            src.flood = i;
            break;
        }
    }
    for (int32_t i = nx; i >= 1; --i) {
        if (X[i] < xrebb) {
            src.ebb = i;
            break;
        }
    }
    return src;
}

float turbulence_coefficient(float d, float ro, float l1, float l2) {
    if (d < l1) return 1.0f + ro * d / l1;
    return 1.0f + ro * powf(1.0f - (d - l1) / l2, 1.2f);
}

void set_up_sweep_geometry(int32_t nx, const ModelParameters& params, const ProfileState& ps,
                           SweepScratch& sw) {
    const float l1 = 5.0f * params.gambh1 * params.bh;
    const float l2 = 40.0f * params.gambh2 * params.bh;
    const float reach = l1 + l2;
    const TurbulenceSources src = turbulence_sources(nx, ps.X, params.xrfld, params.xrebb);
    for (int32_t i = 1; i <= nx; ++i) {
        // The extra turbulence starts at the source point itself (R = 1
        // there) and acts on the points downstream of it within the reach.
        float r = 1.0f;
        if (src.flood > 0 && i > src.flood) {
            const float d = ps.X[i] - params.xrfld;
            if (d < reach) r = turbulence_coefficient(d, params.ro, l1, l2);
        }
        sw.r_flood[i] = r;
        r = 1.0f;
        if (src.ebb > 0 && i < src.ebb) {
            const float d = params.xrebb - ps.X[i];
            if (d < reach) r = turbulence_coefficient(d, params.ro, l1, l2);
        }
        sw.r_ebb[i] = r;
        sw.dx_flood[i] = i > 1 ? fabsf(ps.X[i] - ps.X[i - 1]) : 0.0f;
        sw.dx_ebb[i] = i < nx ? fabsf(ps.X[i] - ps.X[i + 1]) : 0.0f;
    }
}

SweepStep step_references(int32_t nx, const ForcingSample& forcing, const WaveStepConstants& wc,
                          const StreamConstants& stream, const ProfileState& ps,
                          const SweepScratch& sw) {
    SweepStep st;
    st.flood = forcing.velocity >= 0.0f;
    st.s = st.flood ? 1.0f : -1.0f;
    st.inflow = st.flood ? 1 : nx;
    st.level = forcing.level;
    st.velocity = forcing.velocity;
    st.sin_a = st.flood ? forcing.sin_f : forcing.sin_e;
    st.cos_a = st.flood ? forcing.cos_f : forcing.cos_e;
    st.path_slack = 1.0f / st.sin_a;
    st.hs = forcing.hs;
    st.tp = forcing.tp;
    st.pi_hs = PI * forcing.hs;
    st.lk = wc.lk;
    st.waves = !(forcing.hs == 0.0f && forcing.tp > 0.0f && wc.lk > 0.0f);
    st.ucrw = wc.ucrw;
    st.r = st.flood ? sw.r_flood : sw.r_ebb;
    st.dx = st.flood ? sw.dx_flood : sw.dx_ebb;

    const float h1 = forcing.level + ps.NEWZB[1];
    st.c1 = 5.75f * log10f(h1) + stream.c0;
    st.q = forcing.velocity * ps.BS[1] * h1;
    const bool dry1 = point_is_dry(h1, st.c1);
    // The along-berm velocity refers to the depth of point 1 in flood and of
    // point nx in ebb.
    bool dry_ref = dry1;
    float c_inflow = st.c1;
    st.href = h1;
    if (!st.flood) {
        st.href = forcing.level + ps.NEWZB[nx];
        c_inflow = 5.75f * log10f(st.href) + stream.c0;
        dry_ref = dry1 || point_is_dry(st.href, c_inflow);
    }
    // With a dry reference point the step has no discharge and no
    // along-berm reference: no current runs through the streamtube.
    st.current = !dry_ref;
    if (!st.current) st.q = 0.0f;
    const bool dry_inflow = st.flood ? dry1 : point_is_dry(st.href, c_inflow);
    st.c_inflow = dry_inflow ? 0.0f : c_inflow;

    st.velocity_cos = st.velocity * st.cos_a;
    st.log10_href = log10f(st.href);
    // A current along X (cos a = 0) has no along-berm component; the power
    // is then not needed.
    st.along_berm = st.current && st.cos_a != 0.0f;

    // Points without current take the angle of the inflow point, which keeps
    // its angle of the previous step when it has no current itself.
    st.fi_inflow = ps.FI[st.inflow];
    const FlowAtPoint<float> f = flow_and_waves_at(stream, st, ps.NEWZB[st.inflow],
                                                   ps.BS[st.inflow], st.r[st.inflow], false);
    if (!f.dry && f.um > SLACK_VELOCITY) st.fi_inflow = current_angle(f.ux, f.um);
    return st;
}

} // namespace braxlin
