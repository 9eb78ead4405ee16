// A keyword's type, default and values as text: reals as a user writes
// them, integers as integers, "none" for a keyword without a default. The
// reference page, the input rules' findings and the traject table's
// messages share these texts.
#pragma once

#include <cstdint>
#include <string>

#include "deck/keyword_table.h"

namespace braxlin {

// A real as a user writes it: plain decimals (no exponent), the shortest
// text that reads back as the same value, with a decimal point.
std::string readable_real(float value);

// The name of a keyword type ("integer", "real", "integer list", "real list").
const char* keyword_type_name(int32_t type);

// Whether the keyword holds integers (integer and integer list).
bool keyword_is_integer(const KeywordInfo& info);

// Whether the keyword has no default (its default is the marker of its type).
bool keyword_has_no_default(const KeywordInfo& info);

// The keyword's default as text, "none" for a keyword without one.
std::string keyword_default_text(const KeywordInfo& info);

// A value of the keyword as text: an integer for integer keywords, a
// readable real otherwise.
std::string keyword_value_text(const KeywordInfo& info, float value);

} // namespace braxlin
