// The sediment balance: boundary flux sum and bed volumes.
#include "bed/sediment_balance.h"

#include "common/record_writer.h"

namespace braxlin {

// Adds up what passes the two boundary points step by step, and at the end turns that sum and the
// change of the bed into volumes for the report. The caller owns the running flux sum; this
// overload takes the loads from the state and hands them to the one below. The bed volumes are
// worked out from the initial and present depths alone, so they need no call per step.
void add_boundary_flux(float& flux_sum, int32_t nx, const ProfileState& ps) {
    // Tested before the loads are read, as nx = 1 would index point -1.
    if (nx < 3) return;
    add_boundary_flux(flux_sum, nx,
                      BoundaryLoads{boundary_load(ps, BOUNDARY_IN_POINT),
                                    boundary_load(ps, boundary_out_point(nx))});
}

void add_boundary_flux(float& flux_sum, int32_t nx, const BoundaryLoads& loads) {
    if (nx < 3) return;
    flux_sum = flux_sum + loads.out - loads.in;
}

BedVolumes bed_volumes(int32_t nx, const ProfileState& ps) {
    BedVolumes v;
    for (int32_t j = 2; j <= nx - 1; ++j) {
        // Depths are positive downward: a negative volume is a raised bed.
        const float vj =
            (ps.NEWZB[j] - ps.ZB[j]) * 0.5f * (ps.X[j + 1] - ps.X[j - 1]) * ps.BSEFF[j];
        // With ZB 5, NEWZB 4.5, neighbours 2 apart and width 1, vj is -0.5 and sedimentation grows
        // by 0.5.
        if (ps.NEWZB[j] < ps.ZB[j])
            v.sedimentation = v.sedimentation - vj;
        else
            v.erosion = v.erosion + vj;
    }
    return v;
}

void write_sediment_balance(OutputFile& report, int32_t nx, const ProfileState& ps, float flux_sum,
                            float deltat, float rhod) {
    // Parsed once, on the first call; the items point into the literals, which last as long as the
    // program.
    static const EditList heading = parse_edit_list("(/, '*** sediment balance: ')");
    static const EditList above =
        parse_edit_list("(/, '*** above initial bed (sedimentation): ', F12.2, ' (m**3)')");
    static const EditList beneath =
        parse_edit_list("(/, '*** beneath initial bed (erosion):     ', F12.2, ' (m**3)')");
    static const EditList inside =
        parse_edit_list("(/, '*** total remains inside:              ', F12.2, ' (m**3)')");
    static const EditList boundaries =
        parse_edit_list("(/, '*** out-in boundaries:                 ', F12.2, ' (m**3)')");

    const BedVolumes v = bed_volumes(nx, ps);
    // kg/s times s over kg/m3 gives m3.
    const float boundary_volume = flux_sum * deltat / rhod;
    write_record(report, heading, {});
    write_record(report, above, {v.sedimentation});
    write_record(report, beneath, {v.erosion});
    write_record(report, inside, {v.sedimentation - v.erosion});
    write_record(report, boundaries, {boundary_volume});
}

} // namespace braxlin
