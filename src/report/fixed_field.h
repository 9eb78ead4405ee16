// The fixed-point field Fw.d of a real, written straight into a record:
// the same characters as the record writer's put_fixed, by a short route
// for the fields of finite values that fit (the report's rows), and by
// put_fixed itself for the rest.
#pragma once

#include <cstdint>

namespace braxlin {

// One fixed-point field at p..p+width; returns p + width.
char* put_fixed_field(char* p, float value, int32_t width, int32_t decimals);

} // namespace braxlin
