// The analytic tide as a forcing source.
#include "forcing/analytic_source.h"

#include "forcing/analytic_forcing.h"

namespace braxlin {

namespace {

// Only position_ changes during a run; tide_ is worked out once in the constructor, so a later
// change to the parameters reaches the steps through params_ but not through tide_.
class AnalyticSource final : public ForcingSource {
  public:
    explicit AnalyticSource(const ModelParameters& params)
        : params_(params), tide_(tidal_set_up(params)) {}

    void resume(const ForcingPosition& position) override { position_ = position; }
    void start(const ForcingStart&) override {}

    StepForcing at_step(int32_t, double time) override {
        const float t = static_cast<float>(time);
        StepForcing f;
        // Updates the wave class in place, so a repeated call for the same step could move it on
        // twice.
        f.series_line = analytic_forcing(params_, tide_, t, position_.wave_class);
        // Copied before the second component is added, which then goes into sample alone.
        f.sample = f.series_line;
        add_second_component(params_, tide_, t, f.sample);
        return f;
    }

    ForcingPosition position() const override { return position_; }

  private:
    const ModelParameters& params_;
    const TidalSetUp tide_;
    ForcingPosition position_;
};

} // namespace

std::unique_ptr<ForcingSource> make_analytic_source(const ModelParameters& params) {
    return std::make_unique<AnalyticSource>(params);
}

} // namespace braxlin
