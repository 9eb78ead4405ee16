// The keyword reference: the model's keyword table written out as a
// markdown page (docs/keywords.md) with the input rules of the set-up, and
// as JSON for tools that write decks.
#pragma once

#include <string>

namespace braxlin {

// The markdown text of the keyword reference.
std::string keyword_reference_markdown();

// The keyword table as a JSON array, one object per keyword in table
// order: name, type ("int", "real", "int list", "real list"), default
// (null when there is none), unit, min and max of the sensible range, and
// description. Tools that write decks read the table from here.
std::string keyword_table_json();

} // namespace braxlin
