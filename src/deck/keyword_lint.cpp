// The form of a keyword section: the entries as the reader splits them,
// looked at against the columns of their lines and the keyword table.
#include "deck/keyword_lint.h"

#include <algorithm>
#include <cctype>
#include <memory>
#include <string>

#include "deck/keyword_reader.h"
#include "deck/keyword_table.h"

namespace braxlin {

namespace {

// Names shorter than the six name columns are filled with blanks, the form in which deck names are
// compared and suggestions are printed; resize would cut a longer one.
std::string padded(const char* name) {
    std::string s(name);
    s.resize(KEYWORD_NAME_LENGTH, ' ');
    return s;
}

// Counts the fewest insertions, deletions and changes that turn a into b, keeping one row of the
// table: after round i, row[j] is the distance between the first i characters of a and the first j
// of b. For "abc" and "adc" the rows end in 3, 2, 2, 1, so the result is 1.
size_t edit_distance(std::string_view a, std::string_view b) {
    std::vector<size_t> row(b.size() + 1);
    for (size_t j = 0; j <= b.size(); ++j)
        row[j] = j;
    for (size_t i = 1; i <= a.size(); ++i) {
        size_t diagonal = row[0];
        row[0] = i;
        for (size_t j = 1; j <= b.size(); ++j) {
            // The old row[j] is saved before it is overwritten, since it serves as the diagonal of
            // the next column.
            const size_t above = row[j];
            const size_t change = diagonal + (a[i - 1] == b[j - 1] ? 0 : 1);
            row[j] = std::min({above + 1, row[j - 1] + 1, change});
            diagonal = above;
        }
    }
    return row[b.size()];
}

std::string lower(std::string_view s) {
    std::string out(s);
    for (char& ch : out)
        ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return out;
}

// Strips blanks only; a tab counts as part of the text.
std::string trim(std::string_view s) {
    const size_t first = s.find_first_not_of(' ');
    if (first == std::string_view::npos) return "";
    const size_t last = s.find_last_not_of(' ');
    return std::string(s.substr(first, last - first + 1));
}

// The keyword whose padded name equals the six name columns exactly.
int32_t exact_keyword(const char name[KEYWORD_NAME_LENGTH]) {
    for (int32_t k = 1; k <= MODEL_KEYWORD_COUNT; ++k) {
        if (padded(keyword_info(k).name)
                .compare(0, KEYWORD_NAME_LENGTH, name, KEYWORD_NAME_LENGTH) == 0)
            return k;
    }
    return 0;
}

// Carries what the checks share. The findings list belongs to the caller, and out must be set
// before add is called.
struct Lint {
    std::string deck_name;
    std::vector<std::string> lines; // lines[i - 1] is line i of the section
    std::vector<Finding>* out = nullptr;

    void add(int32_t line, std::string message) {
        out->push_back({deck_name, line, std::move(message), FindingLevel::warn});
    }
    char column(int32_t line_no, int32_t col) const {
        // A column past the end of its line reads as blank, as in the keyword reader, and so does
        // a line outside the section.
        if (line_no < 1 || static_cast<size_t>(line_no) > lines.size()) return ' ';
        const std::string& text = lines[static_cast<size_t>(line_no - 1)];
        return static_cast<size_t>(col) <= text.size() ? text[static_cast<size_t>(col - 1)] : ' ';
    }
};

// Expects a named entry that exact_keyword did not match, and tells a known name in the wrong form
// from an unknown one.
void check_name(Lint& c, const KeywordEntryInfo& e) {
    const std::string_view raw(e.name, KEYWORD_NAME_LENGTH);
    const size_t apostrophe = raw.find('\'');
    // A short name closed early leaves its apostrophe inside the six columns: "ab'   " is cut to
    // "ab". Without an apostrophe find gives npos and all six columns are kept.
    const std::string_view written = raw.substr(0, apostrophe);
    const std::string name = trim(written);
    if (name.empty()) {
        c.add(e.line_no, "keyword line without a name; the entry is skipped");
        return;
    }
    for (int32_t k = 1; k <= MODEL_KEYWORD_COUNT; ++k) {
        if (name != keyword_info(k).name) continue;
        const std::string write = "write '" + padded(keyword_info(k).name) + "'";
        // The name is not empty here, so front() has a character to look at.
        if (written.front() == ' ') {
            c.add(e.line_no, "keyword '" + trim(raw) + "' is not left-justified; " + write);
        } else {
            // With no leading blank, only an apostrophe inside the name columns can have spoiled
            // the exact match, because trailing blanks would have matched.
            c.add(e.line_no, "keyword '" + name + "' is not padded to six characters; " + write);
        }
        return;
    }
    std::string message = "name '" +
                          std::string(written.substr(0, written.find_last_not_of(' ') + 1)) +
                          "' matches no keyword; the entry is skipped";
    const int32_t near = nearest_keyword(name);
    if (near > 0) message += "; did you mean '" + padded(keyword_info(near).name) + "'?";
    c.add(e.line_no, message);
}

// Columns 8 and 9 of a keyword line are never read: anything there but the
// closing apostrophe or a blank is lost.
void check_unread_columns(Lint& c, const KeywordEntryInfo& e, int32_t k) {
    for (int32_t col = 8; col <= 9; ++col) {
        const char ch = c.column(e.line_no, col);
        if (ch == ' ' || ch == '\'') continue;
        std::string message = "column " + std::to_string(col) + " is not read, so '" +
                              std::string(1, ch) + "' of keyword '" + keyword_info(k).name +
                              "' is lost; ";
        message += col == 8 ? "a name holds at most six characters (columns 2 to 7)"
                            : "start the value in column 10";
        c.add(e.line_no, message);
        // One finding per line is enough: a name running through column 8 often fills column 9
        // too.
        return;
    }
}

// A line that starts neither a keyword line nor a continuation begins an
// entry that is skipped. That is harmless for a title or a comment, but
// not for a continuation indented by a tab or a keyword that lost its
// apostrophe.
void check_nameless_entry(Lint& c, const KeywordEntryInfo& e) {
    if (e.line_no < 1 || static_cast<size_t>(e.line_no) > c.lines.size()) return;
    const std::string& text = c.lines[static_cast<size_t>(e.line_no - 1)];
    // The reader continues an entry only on a blank in column 1, so a tab there starts a new one.
    if (!text.empty() && text[0] == '\t') {
        c.add(e.line_no, "line starts with a tab, not a blank: it is no continuation line, and "
                         "it and its continuation lines are skipped");
        return;
    }
    const std::string word = lower(text.substr(0, text.find_first_of(" \t'")));
    for (int32_t k = 1; k <= MODEL_KEYWORD_COUNT; ++k) {
        if (word != keyword_info(k).name) continue;
        c.add(e.line_no, "line starts with the keyword " + word +
                             " without an apostrophe in column 1, so it is skipped; write '" +
                             padded(keyword_info(k).name) + "'");
        return;
    }
}

} // namespace

// The scan reads on from the current position, so the deck is rewound first. The layout has a
// fixed entry array and is kept on the heap.
void lint_keyword_section(InputFile& deck, std::vector<Finding>& out) {
    KeywordTable names;
    fill_model_keyword_table(names);
    auto layout = std::make_unique<KeywordSectionLayout>();
    rewind_input(deck);
    scan_keyword_section(deck, names, *layout);
    lint_keyword_section(deck, *layout, out);
}

void lint_keyword_section(InputFile& deck, const KeywordSectionLayout& layout,
                          std::vector<Finding>& out) {
    Lint c;
    c.deck_name = deck.name;
    c.out = &out;
    rewind_input(deck);
    // The layout holds no line text, so the section is read again. The size is tested first, so
    // nothing beyond the end line is read.
    while (static_cast<int32_t>(c.lines.size()) < layout.end_line && read_line(deck))
        c.lines.push_back(deck.line);
    rewind_input(deck);

    int32_t given_on[KEYWORD_CAPACITY + 1] = {};
    for (int32_t i = 1; i <= layout.count; ++i) {
        const KeywordEntryInfo& e = layout.entries[i];
        if (e.index > 0) given_on[e.index] = e.line_no;
    }
    for (int32_t i = 1; i <= layout.count; ++i) {
        const KeywordEntryInfo& e = layout.entries[i];
        if (!e.named) {
            check_nameless_entry(c, e);
            continue;
        }
        // Index 0 covers both unknown and repeated names, so the name is matched again to tell
        // them apart.
        const int32_t k = exact_keyword(e.name);
        if (k == 0) {
            check_name(c, e);
            continue;
        }
        if (e.index == 0) {
            c.add(e.line_no, "keyword '" + std::string(keyword_info(k).name) +
                                 "' repeats the one on line " + std::to_string(given_on[k]) +
                                 "; the first wins, this entry is skipped");
            continue;
        }
        check_unread_columns(c, e, k);
    }
}

int32_t nearest_keyword(std::string_view name) {
    const std::string wanted = lower(trim(name));
    if (wanted.empty()) return 0;
    int32_t best = 0;
    size_t best_distance = 0;
    for (int32_t k = 1; k <= MODEL_KEYWORD_COUNT; ++k) {
        const size_t d = edit_distance(wanted, keyword_info(k).name);
        // The strict comparison lets the lower table index win a tie.
        if (best == 0 || d < best_distance) {
            best = k;
            best_distance = d;
        }
    }
    // Short names are near almost everything; they need a closer match.
    const size_t allowed = wanted.size() <= 3 ? 1 : 2;
    // A three-letter name at distance 2 gets no suggestion, while a four-letter one does.
    return best_distance <= allowed ? best : 0;
}

} // namespace braxlin
