// The row writer of the profile table, made at compile time for the row's
// one layout (the column table): every field is written by straight-line
// code with its width and decimals folded in, as one word of eight
// characters, and the fields, which do not depend on each other, overlap
// in the processor. The bytes are the record writer's for every value.
#pragma once

#include <cstdint>

#include "report/report_columns.h"

namespace braxlin {

// Characters of a row of the profile table, without the line end.
inline constexpr int32_t PROFILE_ROW_LENGTH = [] {
    int32_t n = 0;
    for (const ReportColumn& c : ROW_COLUMNS)
        n += c.blanks + c.width;
    return n;
}();

// Writes row i with its values (as row_values gives them) to out, exactly
// PROFILE_ROW_LENGTH characters (no line end).
void format_profile_row(int32_t i, const float values[ROW_VALUES], char* out);

} // namespace braxlin
