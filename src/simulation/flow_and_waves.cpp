// Flow and waves along the streamtube.
#include "simulation/flow_and_waves.h"

#include <cmath>

namespace braxlin {

namespace {

// Water depth, roughness value and current of a point.
struct PointCurrent {
    float h = 0.0f;
    float log_h = 0.0f;
    float ci = 0.0f;
    float ux = 0.0f; // component along X, with the sign of the velocity
    float um = 0.0f; // magnitude
    bool dry = false;
};

PointCurrent point_current(int32_t i, const SweepConstants& rc, const SweepStep& st,
                           const ProfileState& ps) {
    PointCurrent pc;
    pc.h = st.level + ps.NEWZB[i];
    pc.log_h = log10f(pc.h);
    pc.ci = 5.75f * pc.log_h + rc.c0;
    pc.dry = point_is_dry(pc.h, pc.ci);
    if (pc.dry) return pc;
    // Along X the discharge of the streamtube passes the local cross-section;
    // along the berm the velocity scales with depth and roughness.
    pc.ux = st.q / (ps.BS[i] * pc.h) * st.sin_a;
    // A current along X (cos a = 0) has no along-berm component; the power
    // is then not needed.
    float uy = 0.0f;
    if (st.current && st.cos_a != 0.0f)
        uy = st.velocity * st.cos_a * powf(pc.h / st.href, rc.rnp_half) * (pc.ci / st.c1);
    pc.um = sqrtf(pc.ux * pc.ux + uy * uy);
    return pc;
}

// Angle of the current with the berm line (deg), signed like ux.
float current_angle(float ux, float um) {
    float m = fabsf(ux) / um;
    if (m > 1.0f) m = 1.0f;
    return asinf(ux < 0.0f ? -m : m) / DEGRAD;
}

} // namespace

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
                          const SweepConstants& rc, const ProfileState& ps,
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
    st.c1 = 5.75f * log10f(h1) + rc.c0;
    st.q = forcing.velocity * ps.BS[1] * h1;
    const bool dry1 = point_is_dry(h1, st.c1);
    // The along-berm velocity refers to the depth of point 1 in flood and of
    // point nx in ebb.
    bool dry_ref = dry1;
    float c_inflow = st.c1;
    st.href = h1;
    if (!st.flood) {
        st.href = forcing.level + ps.NEWZB[nx];
        c_inflow = 5.75f * log10f(st.href) + rc.c0;
        dry_ref = dry1 || point_is_dry(st.href, c_inflow);
    }
    // With a dry reference point the step has no discharge and no
    // along-berm reference: no current runs through the streamtube.
    st.current = !dry_ref;
    if (!st.current) st.q = 0.0f;
    const bool dry_inflow = st.flood ? dry1 : point_is_dry(st.href, c_inflow);
    st.c_inflow = dry_inflow ? 0.0f : c_inflow;

    // Points without current take the angle of the inflow point, which keeps
    // its angle of the previous step when it has no current itself.
    const PointCurrent pc = point_current(st.inflow, rc, st, ps);
    st.fi_inflow =
        !pc.dry && pc.um > SLACK_VELOCITY ? current_angle(pc.ux, pc.um) : ps.FI[st.inflow];
    return st;
}

void flow_and_waves(int32_t i, const SweepConstants& rc, const SweepStep& st, ProfileState& ps,
                    SweepScratch& sw) {
    const PointCurrent pc = point_current(i, rc, st, ps);
    const float h = pc.h;
    ps.DEPTH[i] = h;
    const float r = st.r[i];
    ps.R[i] = r;
    if (pc.dry) {
        ps.UM[i] = 0.0f;
        ps.FI[i] = st.fi_inflow;
        ps.BSEFF[i] = ps.BS[i] / st.sin_a;
        ps.UMAX[i] = 0.0f;
        ps.UME[i] = 0.0f;
        ps.USTAR[i] = 0.0f;
        sw.cprime[i] = 0.0f;
        sw.log_h[i] = 0.0f;
        sw.width[i] = ps.BS[i];
        sw.path[i] = st.path_slack;
        sw.theta[i] = 0.0f;
        sw.dry[i] = 1;
        return;
    }
    const float ci = pc.ci;
    const float um = pc.um;
    const float abs_ux = fabsf(pc.ux);
    ps.UM[i] = um;
    float w;
    if (um > SLACK_VELOCITY) {
        ps.FI[i] = current_angle(pc.ux, um);
        // Width across the current through which the discharge passes.
        w = fabsf(st.q / (um * h));
        ps.BSEFF[i] = (um / abs_ux) * w;
    } else {
        ps.FI[i] = st.fi_inflow;
        w = ps.BS[i];
        ps.BSEFF[i] = ps.BS[i] / st.sin_a;
    }
    const float p = um < SLACK_VELOCITY ? st.path_slack : um / abs_ux;

    // Wave number from an explicit approximation of the dispersion
    // relation, then the orbital velocity amplitude at the bed.
    // Without waves (Hs = 0 with a positive period) the amplitude is exactly
    // 0 and the dispersion relation is not needed.
    float umax = 0.0f;
    if (st.waves) {
        const float k0h = h / st.lk;
        const float kh = k0h / powf(1.0f - expf(-powf(k0h, 1.25f)), 0.4f);
        umax = st.pi_hs / (st.tp * sinhf(kh));
    }
    const float ume = fabsf(r * um) + rc.game_wave * umax;
    ps.UMAX[i] = umax;
    ps.UME[i] = ume;
    ps.USTAR[i] = ume / ci;

    float theta = 0.0f;
    if (rc.grain_formula) {
        // Wave friction factor, then the Shields parameter of the orbital
        // motion and the mean current together.
        const float e = expf(-6.0f + 5.2f * powf(st.tp * umax / rc.two_pi_d90, -0.19f));
        const float fw = e < 0.3f ? e : 0.3f;
        const float uc = um / ci;
        theta = (0.5f * fw * (umax * umax) + uc * uc) / rc.theta_d;
    }
    sw.cprime[i] = ci;
    sw.log_h[i] = pc.log_h;
    sw.width[i] = w;
    sw.path[i] = p;
    sw.theta[i] = theta;
    sw.dry[i] = 0;
}

} // namespace braxlin
