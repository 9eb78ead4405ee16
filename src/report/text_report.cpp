// The text report's blocks and its closing sediment balance.
#include "report/text_report.h"

#include "common/record_writer.h"
#include "report/profile_report.h"

namespace braxlin {

// Appends one profile block for each step handed to record, then the closing balance of sand
// volumes in m**3. The model parameters are not part of a StepView: record dereferences the
// pointer that start keeps, so start must have run first.
void TextReport::record(const StepView& s) {
    report_block(report_, s.run_step, s.time, s.level, s.nx, *s.state, s.dstar, s.ucr, s.cprime,
                 *params_);
}

void TextReport::balance(const BalanceView& b) {
    write_sediment_balance(report_, b);
}

void write_sediment_balance(OutputFile& report, const BalanceView& b) {
    // Each edit list is static, so its text is parsed on the first call only. The leading slash
    // ends an empty record, which puts a blank line before each text.
    static const EditList heading = parse_edit_list("(/, '*** sediment balance: ')");
    static const EditList above =
        parse_edit_list("(/, '*** above initial bed (sedimentation): ', F12.2, ' (m**3)')");
    static const EditList beneath =
        parse_edit_list("(/, '*** beneath initial bed (erosion):     ', F12.2, ' (m**3)')");
    static const EditList inside =
        parse_edit_list("(/, '*** total remains inside:              ', F12.2, ' (m**3)')");
    static const EditList boundaries =
        parse_edit_list("(/, '*** out-in boundaries:                 ', F12.2, ' (m**3)')");

    write_record(report, heading, {});
    write_record(report, above, {b.sedimentation});
    write_record(report, beneath, {b.erosion});
    write_record(report, inside, {b.sedimentation - b.erosion});
    write_record(report, boundaries, {b.boundaries});
}

} // namespace braxlin
