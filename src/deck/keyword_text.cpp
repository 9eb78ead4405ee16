// A keyword's type, default and values as text, as the reference page and
// the findings about a deck write them.
#include "deck/keyword_text.h"

#include <charconv>
#include <cmath>

namespace braxlin {

// Turns a keyword's type, default and values into text, choosing between integer and real form by
// the keyword's type.
std::string readable_real(float value) {
    if (!std::isfinite(value)) return std::to_string(value);
    char buf[64];
    // Without a precision, to_chars gives the shortest digits that read back the same; 64
    // characters hold any finite float in fixed form.
    const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed);
    std::string s(buf, r.ptr);
    if (s.find('.') == std::string::npos) s += ".0";
    return s;
}

const char* keyword_type_name(int32_t type) {
    switch (type) {
    case KEYWORD_INT:
        return "integer";
    case KEYWORD_REAL:
        return "real";
    case KEYWORD_INT_LIST:
        return "integer list";
    default:
        return "real list";
    }
}

bool keyword_is_integer(const KeywordInfo& info) {
    return info.type == KEYWORD_INT || info.type == KEYWORD_INT_LIST;
}

bool keyword_has_no_default(const KeywordInfo& info) {
    // Only the default of the keyword's own type counts: pmud has the integer marker but a real
    // default of 0.0. Exact comparison works because both sides use the same constant.
    return keyword_is_integer(info) ? info.int_default == INT_NO_DEFAULT
                                    : info.real_default == REAL_NO_DEFAULT;
}

std::string keyword_default_text(const KeywordInfo& info) {
    if (keyword_has_no_default(info)) return "none";
    return keyword_is_integer(info) ? std::to_string(info.int_default)
                                    : readable_real(info.real_default);
}

std::string keyword_value_text(const KeywordInfo& info, float value) {
    // The cast drops any fraction, so 2.7 becomes 2.
    if (keyword_is_integer(info)) return std::to_string(static_cast<int64_t>(value));
    return readable_real(value);
}

} // namespace braxlin
