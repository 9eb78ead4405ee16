// The warnings of a run where the model left the range its formulas hold
// for, written once each at the end of the run, on the error stream: the
// current held at the critical velocity (from the step's tally), waves
// higher than the breaking limit of the depth (the same), and the bed beside
// a fixed end point moved by a large share of the depth (from the final
// bed). An output of the run; none changes a result.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "model/run_recorder.h"

namespace braxlin {

// The bed beside an end point may move by this share of the end point's
// water depth at the reference level before the run warns.
inline constexpr float END_BED_SHARE = 0.2f;

class RangeWarnings final : public RunRecorder {
  public:
    explicit RangeWarnings(std::FILE* err) : err_(err) {}
    void start(const RunStartView& run) override;
    void settled(const SettledView& step) override;
    void end() override;

  private:
    // The steps with such points, the most points in one step, and the
    // first point with the step it was seen in.
    struct Seen {
        int32_t steps = 0;
        int32_t points = 0;
        int32_t first_point = 0;
        int32_t first_step = 0;
        void add(int32_t count, int32_t first, int32_t step);
    };
    void write(const std::string& line) const;

    std::FILE* err_;
    RunStartView start_;
    Seen held_;
    Seen waves_;
};

} // namespace braxlin
