// Profile report (placeholder).
#include "report/profile_report.h"

namespace braxlin {

void report_block(OutputFile&, int32_t, float, float, int32_t, const ProfileState&, float, float,
                  float, const ModelParameters&) {}
void write_legend(OutputFile&) {}
void model_time_line(float, OutputFile&) {}

} // namespace braxlin
