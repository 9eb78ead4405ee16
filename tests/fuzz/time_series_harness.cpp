// Fuzz harness of the time-series reader: the bytes are a series file read
// as in series mode; a series that is accepted is then looked up by the
// forcing interpolation at model times spread over about nine cycles.
#include <cmath>
#include <memory>

#include "common/run_stop.h"
#include "common/text_file.h"
#include "forcing/forcing_interpolation.h"
#include "forcing/time_series_file.h"
#include "fuzz_harnesses.h"
#include "model/model_types.h"

namespace braxlin::fuzz {

int time_series_input(const uint8_t* data, size_t size) {
    static const auto series = std::make_unique<ForcingSeries>();
    const std::string& path = write_scratch_file(data, size);
    SeriesFile file;
    file.mode = 1;
    require(open_input(file.in, path), "the scratch series opens");
    try {
        const int32_t n = read_time_series(file, *series);
        require(n >= 1 && n <= NSERIES, "the line count lies in 1..NSERIES");
        require(series->n == n, "the series keeps its line count");
        require(series->time[n] > 0.0f, "the cycle has a length");
        // Model times of k/7 of a cycle (in seconds), as steps of a run.
        const float step = series->time[n] * 60.0f / 7.0f;
        ForcingLookup lookup;
        for (int32_t k = 1; k <= 64; ++k) {
            const ForcingSample s =
                sample_forcing(lookup, k, n, static_cast<float>(k) * step, *series);
            require(lookup.k >= 1 && lookup.k <= n, "the lookup stays inside the series");
            require(s.sin_f >= -1.0f && s.sin_f <= 1.0f && s.sin_e >= -1.0f && s.sin_e <= 1.0f,
                    "the angle sines lie in -1..1");
        }
    } catch (const RunStop&) {
    }
    close_input(file.in);
    return 0;
}

} // namespace braxlin::fuzz
