// A forcing series as a forcing source.
#include "forcing/series_source.h"

#include <string>
#include <vector>

#include "common/record_writer.h"
#include "common/run_stop.h"
#include "model/messages.h"

namespace braxlin {

namespace {

// The edit list is parsed on the first call and kept; without a console nothing is written.
void write_read_lines(std::FILE* console, int32_t lines) {
    static const EditList list = parse_edit_list("(A, I12)");
    if (console == nullptr) return;
    const std::string text = format_to_string(list, {msg::READ_LINES, lines});
    std::fputs(text.c_str(), console);
    std::fputc('\n', console);
    std::fflush(console);
}

class SeriesSource final : public ForcingSource {
  public:
    SeriesSource(SeriesFile& file, ForcingSeries& series) : file_(file), series_(series) {}

    void resume(const ForcingPosition& position) override { position_ = position; }

    // Reads the series and puts its lines through the checks before any
    // step. The series' water level is used as it stands: no storm set-up.
    void start(const ForcingStart& start) override {
        // Data lines count from 1, so entry 0 stays unused and the extra place makes room for line
        // NSERIES.
        std::vector<int32_t> line_of(NSERIES + 1);
        const int32_t lines = read_time_series(file_, series_, line_of.data());
        if (start.checks != nullptr)
            start.checks->check_series(series_, line_of.data(), file_.in.name);
        if (start.information) write_read_lines(start.console, lines);
        start.params->hstorm = -1.0f;
        if (start.resumed && position_.lookup.k > lines + 1) stop_run(msg::restart_series_longer());
        // Replaces the count that came with a saved position; at_step takes it as the last line of
        // the cycle, so start has to run first.
        position_.series_lines = lines;
    }

    StepForcing at_step(int32_t step, double time) override {
        StepForcing f;
        // The lookup moves forward in place. As steps are counted since the first run, a resumed
        // run does not pass step 1 again and keeps its saved lookup.
        f.sample = sample_forcing(position_.lookup, step, position_.series_lines,
                                  static_cast<float>(time), series_);
        // A series has no separate second component, so both samples are equal.
        f.series_line = f.sample;
        return f;
    }

    ForcingPosition position() const override { return position_; }

  private:
    SeriesFile& file_;
    ForcingSeries& series_;
    ForcingPosition position_;
};

} // namespace

std::unique_ptr<ForcingSource> make_series_source(SeriesFile& file, ForcingSeries& series) {
    return std::make_unique<SeriesSource>(file, series);
}

} // namespace braxlin
