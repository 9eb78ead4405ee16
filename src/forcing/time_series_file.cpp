// The time-series file (placeholder).
#include "forcing/time_series_file.h"

namespace braxlin {

void open_time_series_file(InputFile&, int32_t, SeriesFile&) {}
int32_t read_time_series(SeriesFile&, ForcingSeries&) { return 0; }
void write_time_series_header(SeriesFile&, int32_t) {}
void write_time_series_line(SeriesFile&, float, float, float, float, float, float, float) {}

} // namespace braxlin
