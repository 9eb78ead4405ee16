// The keyword reference: the model's keyword table written out as a
// markdown page (docs/keywords.md), and the readable number texts that the
// page and the deck checker share.
#pragma once

#include <string>

#include "deck/keyword_table.h"

namespace braxlin {

// The markdown text of the keyword reference.
std::string keyword_reference_markdown();

// The keyword table as a JSON array, one object per keyword in table
// order: name, type ("int", "real", "int list", "real list"), default
// (null when there is none), unit, min and max of the sensible range, and
// description. Tools that write decks read the table from here.
std::string keyword_table_json();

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
