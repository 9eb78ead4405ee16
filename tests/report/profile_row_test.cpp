// The profile row writer against the record writer with the row's edit
// list: every column given every kind of value (the edges of each column's
// field among them), and the point numbers at the edges of their field.
// Each row is written between guard bytes, since a field's word reaches
// before the field.
#include "report/profile_row.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "common/record_writer.h"
#include "report/profile_report.h"
#include "support/float_cases.h"

namespace braxlin {
namespace {

std::string record_row(int32_t i, const float* v) {
    std::vector<RecordValue> values = {i};
    for (int32_t k = 0; k < ROW_VALUES; ++k)
        values.emplace_back(v[k]);
    static RecordLines lines;
    format_record(profile_row_edit_list(), values, lines);
    EXPECT_EQ(lines.count, 1);
    return {lines.text[0], static_cast<size_t>(lines.length[0])};
}

// The row as the writer writes it; false when it wrote outside the row.
bool written_row(int32_t i, const float* v, std::string& row) {
    constexpr size_t GUARD = 16;
    std::string buffer(GUARD + PROFILE_ROW_LENGTH + GUARD, '#');
    format_profile_row(i, v, buffer.data() + GUARD);
    row = buffer.substr(GUARD, PROFILE_ROW_LENGTH);
    return buffer.substr(0, GUARD) == std::string(GUARD, '#') &&
           buffer.substr(GUARD + PROFILE_ROW_LENGTH) == std::string(GUARD, '#');
}

void expect_record_row(int32_t i, const float* v, const char* what, float value) {
    std::string row;
    ASSERT_TRUE(written_row(i, v, row)) << what << " " << value;
    ASSERT_EQ(row, record_row(i, v)) << what << " " << value;
}

// Around the largest magnitude each field shows, with and without the
// sign, and the largest an eight-character word of a field of nine
// shows: (10^e - 1/2) / 10^d and its neighbours, of both signs.
std::vector<float> column_edges() {
    std::vector<float> v;
    for (int32_t k = 1; k < ROW_COLUMN_COUNT; ++k) {
        const ReportColumn& c = ROW_COLUMNS[k];
        for (int32_t e = c.width - 3; e <= c.width - 1; ++e) {
            const float edge =
                static_cast<float>((std::pow(10.0, e) - 0.5) / std::pow(10.0, c.decimals));
            for (const float x : {std::nextafter(edge, 0.0f), edge, std::nextafter(edge, 1e30f)}) {
                v.push_back(x);
                v.push_back(-x);
            }
        }
    }
    return v;
}

TEST(ProfileRow, EveryColumnTakesEveryKindOfValue) {
    std::vector<float> values = test::formatter_values(77, 5000);
    const std::vector<float> edges = column_edges();
    values.insert(values.end(), edges.begin(), edges.end());
    // An ordinary row of the report's kinds of values, in which one column
    // at a time, and then every column, takes each value.
    float ordinary[ROW_VALUES];
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    std::uniform_int_distribution<int32_t> scale(-3, 3);
    for (float& o : ordinary)
        o = unit(rng) * std::pow(10.0f, static_cast<float>(scale(rng)));
    for (size_t n = 0; n < values.size(); ++n) {
        float v[ROW_VALUES];
        std::copy(ordinary, ordinary + ROW_VALUES, v);
        v[n % ROW_VALUES] = values[n];
        expect_record_row(static_cast<int32_t>(n % 10000) + 1, v, "one column", values[n]);
        std::fill(v, v + ROW_VALUES, values[n]);
        expect_record_row(7, v, "every column", values[n]);
    }
}

TEST(ProfileRow, PointNumbers) {
    float v[ROW_VALUES];
    std::fill(v, v + ROW_VALUES, 1.5f);
    for (const int32_t i :
         {0, 1, 9, 10, 999, 1000, 9999, 10000, 99999, 100000, -1, -9999,
          std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::min()})
        expect_record_row(i, v, "point", static_cast<float>(i));
}

} // namespace
} // namespace braxlin
