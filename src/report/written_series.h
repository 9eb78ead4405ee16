// The written series as an output of the run: the forcing of every step
// into the time-series file, in the layout a later run reads back, after a
// header that announces the run's steps.
#pragma once

#include "forcing/time_series_file.h"
#include "model/run_recorder.h"

namespace braxlin {

class WrittenSeries final : public RunRecorder {
  public:
    explicit WrittenSeries(SeriesFile& file) : file_(file) {}
    // Creates (or replaces) the file the set-up found.
    void start(const RunStartView& run) override;
    void forcing(const ForcingView& step) override;

  private:
    SeriesFile& file_;
    const ModelParameters* params_ = nullptr;
    int32_t run_steps_ = 0;
};

} // namespace braxlin
