// The analytic tide as a forcing source: the main tidal component with the
// storm set-up and the constant current, the second component, and the
// wave climate, whose class is the source's position.
#pragma once

#include <memory>

#include "forcing/forcing_source.h"
#include "model/model_parameters.h"

namespace braxlin {

// The source reads `params` at every step (they outlive it).
std::unique_ptr<ForcingSource> make_analytic_source(const ModelParameters& params);

} // namespace braxlin
