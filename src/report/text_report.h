// The text report as an output of the run: a profile block at every
// reporting step and the sediment balance after the last one, appended to
// `<id>.out` after the head the set-up wrote.
#pragma once

#include "common/text_file.h"
#include "model/run_recorder.h"

namespace braxlin {

class TextReport final : public RunRecorder {
  public:
    explicit TextReport(OutputFile& report) : report_(report) {}
    void start(const RunStartView& run) override { params_ = run.params; }
    bool due(int32_t, double, bool reported) override { return reported; }
    void record(const StepView& step) override;
    void balance(const BalanceView& balance) override;

  private:
    OutputFile& report_;
    const ModelParameters* params_ = nullptr;
};

// Writes the five records of the balance: the heading, sedimentation,
// erosion, their difference and the boundary volume.
void write_sediment_balance(OutputFile& report, const BalanceView& balance);

} // namespace braxlin
