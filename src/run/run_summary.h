// The summary of a run outside the dialogue: two information lines after
// the last step with the volumes of bed deposited and eroded, what passed
// the two end faces of the grid (where sediment leaves or enters the points
// whose bed moves), how far the two miss each other, and the largest bed
// change with its place. The report's own balance counts its boundaries at
// points 3 and nx - 2; this one at the true ends. An output of the run.
#pragma once

#include <cstdio>

#include "model/run_recorder.h"

namespace braxlin {

class RunSummary final : public RunRecorder {
  public:
    explicit RunSummary(std::FILE* out) : out_(out) {}
    void start(const RunStartView& run) override;
    void settled(const SettledView& step) override;
    void balance(const BalanceView& balance) override { balance_ = balance; }
    void end() override;

  private:
    std::FILE* out_;
    RunStartView start_;
    BalanceView balance_;
    // The loads through the end faces summed over the steps (kg/s), in
    // double precision: a diagnostic sum over many steps, not a result.
    double in_ = 0.0;
    double out_sum_ = 0.0;
};

} // namespace braxlin
