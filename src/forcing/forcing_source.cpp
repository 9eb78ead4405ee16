// The choice of a run's forcing source from the keyword `table`.
#include "forcing/forcing_source.h"

#include "forcing/analytic_source.h"
#include "forcing/series_source.h"

namespace braxlin {

std::unique_ptr<ForcingSource> make_forcing_source(const ModelParameters& params, SeriesFile& file,
                                                   ForcingSeries& series) {
    if (params.forcing_mode > 0) return make_series_source(file, series);
    return make_analytic_source(params);
}

} // namespace braxlin
