// Output schedule (placeholder).
#include "report/output_schedule.h"

namespace braxlin {

bool output_due(OutputSchedule&, const ModelParameters&, int32_t, float, int32_t, int32_t,
                std::FILE*) {
    return false;
}

} // namespace braxlin
