// The warnings of a run outside the model's range, from the steps' tallies
// and the final bed.
#include "run/range_warnings.h"

#include <cmath>
#include <string>
#include <utility>

#include "model/messages.h"
#include "model/model_clock.h"
#include "step/time_step.h"
#include "sweep/sweep_state.h"

namespace braxlin {

void RangeWarnings::Seen::add(int32_t count, int32_t first, int32_t step) {
    if (count == 0) return;
    if (steps == 0) {
        first_point = first;
        first_step = step;
    }
    ++steps;
    if (count > points) points = count;
}

void RangeWarnings::start(const RunStartView& run) {
    start_ = run;
    held_ = {};
    waves_ = {};
}

void RangeWarnings::settled(const SettledView& step) {
    held_.add(step.tally.held, step.tally.first_held, step.run_step);
    waves_.add(step.tally.high_waves, step.tally.first_high_wave, step.run_step);
}

void RangeWarnings::write(const std::string& line) const {
    if (err_ != nullptr) std::fprintf(err_, "%s\n", line.c_str());
}

void RangeWarnings::end() {
    const ProfileState& ps = *start_.state;
    const float deltat = start_.params->deltat;
    const auto time_of = [&](int32_t run_step) {
        return model_time(start_.first_step - 1 + run_step, deltat);
    };
    if (held_.steps > 0)
        write(msg::current_held(held_.steps, held_.points, ps.X[held_.first_point],
                                time_of(held_.first_step)));
    if (waves_.steps > 0)
        write(msg::waves_above_breaking(waves_.steps, waves_.points, ps.X[waves_.first_point],
                                        time_of(waves_.first_step), BREAKING_SHARE));
    // The end points keep their bed; the point beside each may not run away
    // from it. The depth is that of the end point at the reference level.
    const int32_t nx = start_.nx;
    if (nx < 3) return;
    for (const auto& [end_point, beside] : {std::pair{1, 2}, std::pair{nx, nx - 1}}) {
        const float change = std::fabs(ps.NEWZB[beside] - ps.ZB[beside]);
        const float depth = std::fmax(ps.ZB[end_point], SEDIMENT_DEPTH);
        if (change > END_BED_SHARE * depth)
            write(
                msg::end_bed_moved(beside, ps.X[beside], end_point, change, END_BED_SHARE, depth));
    }
}

} // namespace braxlin
