// The number row writer against the record writer: single fields over
// every class of float (random bits, decimal-looking values, ties, negative
// zero, values that overflow their field, NaN and infinities) at many
// widths and decimals, and whole rows of the profile table.
#include "report/number_row.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "report/profile_report.h"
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

TEST(NumberRow, FieldsAreTheRecordWritersOnEveryKindOfValue) {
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

// Rows of the profile table with values of the report's kinds and ranges,
// from plain ones to too wide for their columns.
TEST(NumberRow, ProfileRowsAreTheRecordWriters) {
    const EditList& list = profile_row_edit_list();
    const NumberRow row = number_row(list);
    std::mt19937 rng(99);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    std::uniform_int_distribution<int32_t> scale(-6, 6);
    RecordLines lines;
    for (int n = 0; n < 5000; ++n) {
        const int32_t i = n % 3 == 0 ? n * 37 : n + 1;
        float reals[22];
        for (float& r : reals)
            r = unit(rng) * std::pow(10.0f, static_cast<float>(scale(rng)));
        if (n % 11 == 0) reals[n % 22] = -0.0f;
        std::vector<RecordValue> values = {i};
        for (float r : reals)
            values.emplace_back(r);
        format_record(list, values, lines);
        ASSERT_EQ(lines.count, 1);
        char out[RECORD_CAPACITY];
        const int32_t len = format_number_row(row, i, reals, out);
        ASSERT_EQ(std::string(out, static_cast<size_t>(len)),
                  std::string(lines.text[0], static_cast<size_t>(lines.length[0])))
            << "row " << n;
    }
    EXPECT_EQ(row.length, 182);
}

} // namespace
} // namespace braxlin
