// The fixed-point field writer against the record writer: single fields
// over every class of float (random bits, decimal-looking values, ties,
// negative zero, values that overflow their field, NaN and infinities) at
// many widths and decimals.
#include "report/fixed_field.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "common/record_writer.h"
#include "support/float_cases.h"

namespace braxlin {
namespace {

std::string reference_field(float v, int32_t w, int32_t d) {
    std::string s(static_cast<size_t>(w), '?');
    put_fixed(s.data(), v, w, d);
    return s;
}

std::string fast_field(float v, int32_t w, int32_t d) {
    std::string s(static_cast<size_t>(w), '?');
    char* end = put_fixed_field(s.data(), v, w, d);
    EXPECT_EQ(end, s.data() + w);
    return s;
}

TEST(FixedField, FieldsAreTheRecordWritersOnEveryKindOfValue) {
    const std::vector<float> values = test::formatter_values(2024, 20000);
    int32_t compared = 0;
    for (int32_t w = 1; w <= 12; ++w) {
        for (int32_t d = 0; d <= 9 && d < w + 2; ++d) {
            for (float v : values) {
                ASSERT_EQ(fast_field(v, w, d), reference_field(v, w, d))
                    << "value " << v << " in F" << w << "." << d;
                ++compared;
            }
        }
    }
    EXPECT_GT(compared, 1000000);
}

} // namespace
} // namespace braxlin
