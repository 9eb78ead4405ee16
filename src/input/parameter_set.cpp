// Model set-up (placeholder until the input readers land).
#include "input/set_up.h"

namespace braxlin {

void set_up_model(InputFile&, OutputFile&, SeriesFile&, int32_t, int32_t& nx, ProfileState&,
                  const char*, int32_t, ModelParameters&) {
    nx = 0;
}

} // namespace braxlin
