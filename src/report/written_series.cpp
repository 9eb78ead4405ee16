// The forcing of every step written into the time-series file.
#include "report/written_series.h"

namespace braxlin {

void WrittenSeries::start(const RunStartView& run) {
    params_ = run.params;
    run_steps_ = run.run_steps;
    create_time_series_file(file_);
}

void WrittenSeries::forcing(const ForcingView& step) {
    if (step.run_step == 1) write_time_series_header(file_, run_steps_);
    const ForcingSample& f = step.forcing;
    write_time_series_line(file_, static_cast<float>(step.time / 60.0), f.level, f.velocity,
                           params_->alfa_f, params_->alfa_e, f.hs, f.tp);
}

} // namespace braxlin
