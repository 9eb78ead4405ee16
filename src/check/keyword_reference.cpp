// The keyword reference page (with the input rules) and the keyword table
// as JSON.
#include "check/keyword_reference.h"

#include <cstdio>

#include "deck/keyword_table.h"
#include "deck/keyword_text.h"
#include "setup/input_rules.h"

namespace braxlin {

namespace {

// Table cells must not hold the column separator.
std::string cell(std::string text) {
    for (size_t i = text.find('|'); i != std::string::npos; i = text.find('|', i + 2))
        text.replace(i, 1, "\\|");
    return text;
}

} // namespace

std::string keyword_reference_markdown() {
    std::string md;
    md += "# Keyword reference\n\n";
    md += "<!-- Generated from the keyword table by `braxlin-check --keyword-reference`;"
          " do not edit by hand. -->\n\n";
    md += "The keyword section opens the input deck `<project id>.inp`. Each keyword line "
          "starts with the name between apostrophes, padded with blanks to six characters, "
          "and the value starts in column 10 or later:\n\n";
    md += "```\n'd50   ' 0.00025   * median grain diameter (m)\n"
          "'hsa   ' 3 1.0 1.5   * a list: the count, then the values\n"
          "         2.0         * a line starting with a blank continues the entry\n"
          "end\n```\n\n";
    md += "Names are lower case. An asterisk starts a comment. A line starting with `e` or "
          "`E` ends the section. The first of two entries for one keyword wins. A list "
          "given as one negative number holds that number itself. A keyword that the deck "
          "leaves out takes its default; the four without a default (`hsa`, `tsa`, `nwav`, "
          "`resfle`) must be given.\n\n";
    md += "The sensible range is advisory: a value outside it gives a warning, and the run "
          "goes on. Values that no formula can take are refused (see the input rules "
          "below).\n\n";
    md += "| # | keyword | type | unit | default | sensible range | meaning |\n";
    md += "|---:|---|---|---|---|---|---|\n";
    for (const KeywordInfo& info : MODEL_KEYWORDS) {
        md += "| " + std::to_string(info.index) + " | `" + info.name + "` | " +
              keyword_type_name(info.type) + " | " + cell(info.unit) + " | " +
              keyword_default_text(info) + " | " + keyword_value_text(info, info.range_min) +
              " to " + keyword_value_text(info, info.range_max) + " | " + cell(info.help) + " |\n";
    }
    md += "\n## Input rules\n\n";
    md += "A run applies these rules at set-up (the series lines once the series is read), "
          "and `braxlin-check` applies the same. A refusal stops the run before its first "
          "step with one line `FILE:LINE: ... is refused: ...` and exit status 1; a warning "
          "is a line `warning: FILE:LINE: ...` on standard error, and the run goes on. Each "
          "rule speaks only where its value is used.\n\n";
    md += "| about | when | level | allowed |\n";
    md += "|---|---|---|---|\n";
    for (const InputRule& rule : input_rules()) {
        md += "| " + cell(rule.subject) + " | " + cell(rule.condition) + " | " +
              (rule.level == FindingLevel::refuse ? "refuse" : "warn") + " | " +
              cell(rule.allowed) + " |\n";
    }
    return md;
}

namespace {

std::string json_string(const char* text) {
    std::string s = "\"";
    for (const char* p = text; *p != '\0'; ++p) {
        const unsigned char c = static_cast<unsigned char>(*p);
        if (c == '"' || c == '\\') {
            s += '\\';
            s += static_cast<char>(c);
        } else if (c < 0x20) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", c);
            s += buf;
        } else {
            s += static_cast<char>(c);
        }
    }
    return s + "\"";
}

const char* json_type_name(int32_t type) {
    switch (type) {
    case KEYWORD_INT:
        return "int";
    case KEYWORD_REAL:
        return "real";
    case KEYWORD_INT_LIST:
        return "int list";
    default:
        return "real list";
    }
}

} // namespace

std::string keyword_table_json() {
    std::string json = "[\n";
    for (int32_t k = 0; k < MODEL_KEYWORD_COUNT; ++k) {
        const KeywordInfo& info = MODEL_KEYWORDS[k];
        json += "  {\"name\": " + json_string(info.name) +
                ", \"type\": " + json_string(json_type_name(info.type)) + ", \"default\": " +
                (keyword_has_no_default(info) ? std::string("null") : keyword_default_text(info)) +
                ", \"unit\": " + json_string(info.unit) +
                ", \"min\": " + keyword_value_text(info, info.range_min) +
                ", \"max\": " + keyword_value_text(info, info.range_max) +
                ", \"description\": " + json_string(info.help) + "}";
        json += k + 1 < MODEL_KEYWORD_COUNT ? ",\n" : "\n";
    }
    return json + "]\n";
}

} // namespace braxlin
