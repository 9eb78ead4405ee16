// Forcing interpolation (placeholder).
#include "forcing/forcing_interpolation.h"

namespace braxlin {

ForcingSample sample_forcing(ForcingLookup&, int32_t, int32_t, float, const ForcingSeries&) {
    return ForcingSample{};
}

} // namespace braxlin
