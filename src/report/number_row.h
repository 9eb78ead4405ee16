// A writer for records made only of numbers and blanks, such as a row of the
// profile table: one integer and reals, each after a run of blanks. It is
// built from the record's edit list and writes exactly the bytes the record
// writer writes for it, without interpreting the list for every record.
#pragma once

#include <cstdint>
#include <span>

#include "common/record_writer.h"

namespace braxlin {

struct NumberRowField {
    int16_t blanks = 0;   // blanks before the field
    int16_t width = 0;    // w of Iw or Fw.d
    int16_t decimals = 0; // d of Fw.d
    bool integer = false; // Iw
};

inline constexpr int32_t NUMBER_ROW_CAPACITY = 48;

struct NumberRow {
    NumberRowField fields[NUMBER_ROW_CAPACITY];
    int32_t count = 0;
    int16_t trailing_blanks = 0; // blanks after the last field
    int32_t length = 0;          // characters of a record
};

// The layout of an edit list of I, F and X items (optionally between
// parentheses) with at most one integer, which comes first. Any other item
// is a programming error and aborts.
NumberRow number_row(const EditList& list);

// Writes the record of `integer` (when the row has an integer field) and
// the reals, in the row's order, to `out` (row.length characters, no line
// end); returns the length.
int32_t format_number_row(const NumberRow& row, int32_t integer, std::span<const float> reals,
                          char* out);

// One fixed-point field, the same characters as put_fixed writes.
char* put_fixed_field(char* p, float value, int32_t width, int32_t decimals);

} // namespace braxlin
