// The run's summary lines, from the end faces' loads of every step, the
// closing balance and the final bed.
#include "run/run_summary.h"

#include <cmath>
#include <string>

#include "model/messages.h"

namespace braxlin {

void RunSummary::start(const RunStartView& run) {
    start_ = run;
    balance_ = {};
    in_ = 0.0;
    out_sum_ = 0.0;
}

void RunSummary::settled(const SettledView& step) {
    in_ += static_cast<double>(step.tally.end_in);
    out_sum_ += static_cast<double>(step.tally.end_out);
}

void RunSummary::end() {
    if (out_ == nullptr || start_.nx < 3) return;
    const ProfileState& ps = *start_.state;
    const int32_t nx = start_.nx;
    // Mass (kg) over the dry bulk density: the bed volume that passed (the
    // bed moves morfac times the step's transports).
    const double per_load = static_cast<double>(start_.params->deltat) *
                            static_cast<double>(start_.morfac) / static_cast<double>(start_.rhod);
    const double in = in_ * per_load;
    const double out = out_sum_ * per_load;
    const double deposited = balance_.sedimentation;
    const double eroded = balance_.erosion;
    const double miss = std::fabs((deposited - eroded) - (in - out));
    // Depths are positive downward: a bed that rose has a smaller depth.
    int32_t largest = 1;
    for (int32_t i = 2; i <= nx; ++i)
        if (std::fabs(ps.ZB[i] - ps.NEWZB[i]) > std::fabs(ps.ZB[largest] - ps.NEWZB[largest]))
            largest = i;
    std::fprintf(out_, "%s\n%s\n",
                 msg::summary_balance(deposited, eroded, in, ps.X[1], out, ps.X[nx], miss).c_str(),
                 msg::summary_bed_change(ps.ZB[largest] - ps.NEWZB[largest], largest, ps.X[largest])
                     .c_str());
    std::fflush(out_);
}

} // namespace braxlin
