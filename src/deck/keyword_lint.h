// The form of a keyword section: what the keyword reader takes without a
// word but a deck seldom means. Names that match no keyword (with the
// nearest keyword as a suggestion), names not padded or not left-justified,
// repeated keywords (the first wins), characters in the unread columns 8
// and 9, and lines that start a skipped entry although they look like a
// continuation or a keyword. The run warns about them on standard error and
// braxlin-check lists them, both from here.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "common/finding.h"
#include "common/text_file.h"
#include "deck/keyword_reader.h"

namespace braxlin {

// Appends a warning for each fault of form in the keyword section of the
// deck (read from its beginning; the file is left rewound).
void lint_keyword_section(InputFile& deck, std::vector<Finding>& out);
// The same for a caller that has already split the section into `layout`
// (by scan_keyword_section with the model's keyword table).
void lint_keyword_section(InputFile& deck, const KeywordSectionLayout& layout,
                          std::vector<Finding>& out);

// The keyword (1-based table index) nearest to a name that matches none,
// by edit distance ignoring case; 0 when none is near enough to suggest.
int32_t nearest_keyword(std::string_view name);

} // namespace braxlin
