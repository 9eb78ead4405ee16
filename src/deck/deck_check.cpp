// The deck checker: the keyword section through the keyword reader and its
// entry split, the settings against the keyword table's ranges and against
// each other, the traject table row by row, and the time-series file
// through its reader.
#include "deck/deck_check.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <memory>
#include <sys/stat.h>
#include <utility>

#include "common/free_format.h"
#include "common/run_stop.h"
#include "common/text_file.h"
#include "deck/keyword_reader.h"
#include "deck/keyword_reference.h"
#include "deck/keyword_table.h"
#include "deck/traject_table.h"
#include "forcing/time_series_file.h"
#include "model/messages.h"
#include "model/model_parameters.h"
#include "model/model_types.h"
#include "setup/grid_generation.h"

namespace braxlin {

namespace {

// The reports of the first 12 hours of a listed-cycle schedule end here,
// and each tidal-cycle block spans as long (s).
constexpr float BLOCK_SPAN = 12.0f * 3600.0f;
// Longest name of the time-series file that a run keeps.
constexpr size_t SERIES_NAME_FIELD = 80;

// Keywords are numbered from 1 and the table from 0. A k of 0 means "no keyword" here, so callers
// must test for it before they look up the entry.
const KeywordInfo& info_of(int32_t k) {
    return MODEL_KEYWORDS[k - 1];
}

// Fills the name with blanks to the full width of the name columns, so "d50" becomes "d50" and
// three blanks. Comparisons and the spellings suggested in messages both rely on this form.
std::string padded(const char* name) {
    std::string s(name);
    s.resize(KEYWORD_NAME_LENGTH, ' ');
    return s;
}

// A unit of "-" marks a quantity without a unit, and its value is then written alone.
std::string with_unit(const std::string& value, const KeywordInfo& info) {
    if (std::strcmp(info.unit, "-") == 0) return value;
    return value + " " + info.unit;
}

// Counts the fewest insertions, deletions and replacements that turn a into b, keeping one row of
// the usual table. After pass i, row[j] is the distance from the first i characters of a to the
// first j of b. For "hs" and "hsa" the row goes from 0 1 2 3 to 1 0 1 2 and then 2 1 0 1, so the
// distance is 1.
size_t edit_distance(std::string_view a, std::string_view b) {
    std::vector<size_t> row(b.size() + 1);
    for (size_t j = 0; j <= b.size(); ++j)
        row[j] = j;
    for (size_t i = 1; i <= a.size(); ++i) {
        size_t diagonal = row[0];
        row[0] = i;
        for (size_t j = 1; j <= b.size(); ++j) {
            // The old value has to be saved before row[j] is overwritten: it is the cost of a
            // deletion here and the diagonal of the next column.
            const size_t above = row[j];
            const size_t change = diagonal + (a[i - 1] == b[j - 1] ? 0 : 1);
            row[j] = std::min({above + 1, row[j - 1] + 1, change});
            diagonal = above;
        }
    }
    return row[b.size()];
}

// The cast to unsigned char is needed because tolower is undefined for negative values, which a
// plain char can hold for bytes above 127.
std::string lower(std::string_view s) {
    std::string out(s);
    for (char& ch : out)
        ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return out;
}

// Cuts blanks only; a tab counts as part of the text. A text of blanks alone gives an empty
// string.
std::string trim(std::string_view s) {
    const size_t first = s.find_first_not_of(' ');
    if (first == std::string_view::npos) return "";
    const size_t last = s.find_last_not_of(' ');
    return std::string(s.substr(first, last - first + 1));
}

// The keyword whose padded name equals the six name columns exactly.
int32_t exact_keyword(const char name[KEYWORD_NAME_LENGTH]) {
    for (int32_t k = 1; k <= MODEL_KEYWORD_COUNT; ++k) {
        // Case and trailing blanks both count, so a name with its closing apostrophe inside the
        // six columns does not match and goes on to check_name.
        if (padded(info_of(k).name).compare(0, KEYWORD_NAME_LENGTH, name, KEYWORD_NAME_LENGTH) == 0)
            return k;
    }
    return 0;
}

// The directory part of a path, with its slash ("" for a bare name).
std::string directory_of(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    // The slash stays on, so that a file name can be appended directly: "runs/dune1.inp" gives
    // "runs/".
    return slash == std::string::npos ? "" : path.substr(0, slash + 1);
}

// The working state of one deck check, handed from stage to stage. The stages share the one open
// deck stream and rewind it before they search or scan it; `lines` keeps a copy of the text for
// checks that look at single columns while the stream stands elsewhere.
struct Checker {
    std::string deck_name;
    InputFile deck;
    std::vector<std::string> lines; // lines[i - 1] is line i
    DeckCheckResult result;

    KeywordTable table; // types as the reader left them
    KeywordStore store;
    // Set only when the reader ends with IRET_OK. Checks that take values from `store` must wait
    // for it, while checks of names and columns do not.
    bool values_read = false;
    // Line of the entry that holds keyword k; 0 when the deck leaves it out.
    int32_t given_on[KEYWORD_CAPACITY + 1] = {};

    // Closes the deck on every way out, including the early returns of check_deck.
    ~Checker() { close_input(deck); }

    void add(int32_t line, std::string message) {
        result.findings.push_back({deck_name, line, std::move(message)});
    }
    void add_in(const std::string& file, int32_t line, std::string message) {
        result.findings.push_back({file, line, std::move(message)});
    }
    // Ends the check early: check_deck starts no further stage once the status is DECK_UNREADABLE,
    // and does not replace that status by DECK_PROBLEMS.
    void unreadable(const std::string& file, const std::string& message) {
        add_in(file, 0, message);
        result.status = DECK_UNREADABLE;
    }

    // Lines and columns count from 1. A place beyond the end of the line or of the deck reads as a
    // blank, so a short line behaves as if it were filled up with blanks; col itself must be at
    // least 1.
    char column(int32_t line_no, int32_t col) const {
        if (line_no < 1 || static_cast<size_t>(line_no) > lines.size()) return ' ';
        const std::string& text = lines[static_cast<size_t>(line_no - 1)];
        return static_cast<size_t>(col) <= text.size() ? text[static_cast<size_t>(col - 1)] : ' ';
    }

    bool given(int32_t k) const { return given_on[k] > 0; }
    // Both ends are included: values in positions 4 to 6 make 3. A list is empty when last is one
    // less than first.
    int32_t count(int32_t k) const { return store.last[k] - store.first[k] + 1; }
    bool holds_integers(int32_t k) const {
        return table.types[k] == KEYWORD_INT || table.types[k] == KEYWORD_INT_LIST;
    }
    // Value j (0-based) of keyword k, as a real.
    float value(int32_t k, int32_t j) const {
        // Store positions start at 1, and one outside the store gives 0. Nothing here compares j
        // with the length of the list, so callers keep j below count(k) or they read another
        // keyword's value.
        const int32_t p = store.first[k] + j;
        if (p < 1 || p > KEYWORD_STORE_CAPACITY) return 0.0f;
        // The type decides which of the two stores holds the value. Integers beyond 16777216 may
        // be rounded on the way to single precision.
        return holds_integers(k) ? static_cast<float>(store.ints[p]) : store.reals[p];
    }
    float real(int32_t k) const { return value(k, 0); }
    // Looks in the integer store whatever the type of the keyword is, so it suits integer keywords
    // only; for a list it gives the first value.
    int32_t integer(int32_t k) const {
        const int32_t p = store.first[k];
        return p >= 1 && p <= KEYWORD_STORE_CAPACITY ? store.ints[p] : 0;
    }
};

// Copies the whole deck into `lines` and leaves the stream at its beginning for the keyword
// reader. The kind of file is asked first because open_input returns the same false for a missing
// file and for a folder, which need different messages.
bool load_deck(Checker& c) {
    const FileKind kind = file_kind(c.deck_name);
    if (kind != FileKind::regular) {
        c.unreadable(c.deck_name,
                     kind == FileKind::missing ? msg::INPUT_MISSING : msg::INPUT_NOT_REGULAR);
        return false;
    }
    if (!open_input(c.deck, c.deck_name)) {
        c.unreadable(c.deck_name, "cannot open input file " + c.deck_name);
        return false;
    }
    // read_line stops on a line over the length limit. Here that stop becomes a finding, so the
    // caller gets a result instead of an exception.
    try {
        while (read_line(c.deck))
            c.lines.push_back(c.deck.line);
    } catch (const RunStop& stop) {
        c.unreadable(c.deck_name, stop.message);
        return false;
    }
    rewind_input(c.deck);
    return true;
}

// Called for a name that matches no keyword in its exact six columns. It tells a known name
// written in the wrong place or width from an unknown one, since the two need different advice.
void check_name(Checker& c, const KeywordEntryInfo& e) {
    const std::string_view raw(e.name, KEYWORD_NAME_LENGTH);
    const size_t apostrophe = raw.find('\'');
    // Without an apostrophe, find returns npos and the whole six columns are taken.
    const std::string_view written = raw.substr(0, apostrophe);
    const std::string name = trim(written);
    if (name.empty()) {
        c.add(e.line_no, "keyword line without a name; the entry is skipped");
        return;
    }
    for (int32_t k = 1; k <= MODEL_KEYWORD_COUNT; ++k) {
        if (name != info_of(k).name) continue;
        const std::string write = "write '" + padded(info_of(k).name) + "'";
        // A name found here differs from the table only in its blanks or its closing apostrophe. A
        // leading blank means it was shifted: " d50  " is not left-justified, while "d50'  " was
        // closed before column 8.
        if (written.front() == ' ') {
            c.add(e.line_no, "keyword '" + trim(raw) + "' is not left-justified; " + write);
        } else {
            c.add(e.line_no, "keyword '" + name + "' is not padded to six characters; " + write);
        }
        return;
    }
    std::string message = "name '" +
                          std::string(written.substr(0, written.find_last_not_of(' ') + 1)) +
                          "' matches no keyword; the entry is skipped";
    // The match above respects case, but nearest_keyword lowers the name first, so a keyword typed
    // in capitals still gets its suggestion.
    const int32_t near = nearest_keyword(name);
    if (near > 0) message += "; did you mean '" + padded(info_of(near).name) + "'?";
    c.add(e.line_no, message);
}

// Columns 8 and 9 of a keyword line are never read: anything there but the
// closing apostrophe or a blank is lost.
void check_unread_columns(Checker& c, const KeywordEntryInfo& e, int32_t k) {
    // Returns at the first lost character, so an entry with both columns filled gives one finding,
    // for column 8.
    for (int32_t col = 8; col <= 9; ++col) {
        const char ch = c.column(e.line_no, col);
        if (ch == ' ' || ch == '\'') continue;
        std::string message = "column " + std::to_string(col) + " is not read, so '" +
                              std::string(1, ch) + "' of keyword '" + info_of(k).name +
                              "' is lost; ";
        message += col == 8 ? "a name holds at most six characters (columns 2 to 7)"
                            : "start the value in column 10";
        c.add(e.line_no, message);
        return;
    }
}

void check_range(Checker& c, int32_t k, int32_t line) {
    const KeywordInfo& info = info_of(k);
    const int32_t n = c.count(k);
    for (int32_t j = 0; j < n; ++j) {
        const float v = c.value(k, j);
        // Both bounds belong to the range. The test is written for the good case, so a value that
        // is not a number fails it and is reported too.
        if (v >= info.range_min && v <= info.range_max) continue;
        std::string what = info.name;
        // Only a list names the position, for example "value 2 of 3"; a single value needs none.
        if (n > 1) what += " value " + std::to_string(j + 1) + " of " + std::to_string(n);
        c.add(line, what + " = " + with_unit(keyword_value_text(info, v), info) +
                        " is outside the sensible range " +
                        keyword_value_text(info, info.range_min) + " to " +
                        with_unit(keyword_value_text(info, info.range_max), info));
    }
}

// A line that starts neither a keyword line nor a continuation begins an
// entry that is skipped. That is harmless for a title or a comment, but
// not for a continuation indented by a tab or a keyword that lost its
// apostrophe.
void check_nameless_entry(Checker& c, const KeywordEntryInfo& e) {
    if (e.line_no < 1 || static_cast<size_t>(e.line_no) > c.lines.size()) return;
    const std::string& text = c.lines[static_cast<size_t>(e.line_no - 1)];
    if (!text.empty() && text[0] == '\t') {
        c.add(e.line_no, "line starts with a tab, not a blank: it is no continuation line, and "
                         "it and its continuation lines are skipped");
        return;
    }
    // Takes the text up to the first blank, tab or apostrophe, or the whole line if there is none,
    // so "D50' 2e-4" is looked up as "d50". A line whose first word is no keyword passes as a
    // title or comment and gives no finding.
    const std::string word = lower(text.substr(0, text.find_first_of(" \t'")));
    for (int32_t k = 1; k <= MODEL_KEYWORD_COUNT; ++k) {
        if (word != info_of(k).name) continue;
        c.add(e.line_no, "line starts with the keyword " + word +
                             " without an apostrophe in column 1, so it is skipped; write '" +
                             padded(info_of(k).name) + "'");
        return;
    }
}

// Goes through the entries twice. The first pass records in given_on the line of every entry that
// counts, which the second pass needs to name the winner of a repeated keyword and the settings
// checks need for their line numbers.
void check_entries(Checker& c, const KeywordSectionLayout& layout) {
    for (int32_t i = 1; i <= layout.count; ++i) {
        const KeywordEntryInfo& e = layout.entries[i];
        if (e.index > 0) c.given_on[e.index] = e.line_no;
    }
    for (int32_t i = 1; i <= layout.count; ++i) {
        const KeywordEntryInfo& e = layout.entries[i];
        if (!e.named) {
            check_nameless_entry(c, e);
            continue;
        }
        const int32_t k = exact_keyword(e.name);
        if (k == 0) {
            check_name(c, e);
            continue;
        }
        // The name is exact but the scan gave the entry no index: an earlier entry already holds
        // this keyword.
        if (e.index == 0) {
            c.add(e.line_no, "keyword '" + std::string(info_of(k).name) +
                                 "' repeats the one on line " + std::to_string(c.given_on[k]) +
                                 "; the first wins, this entry is skipped");
            continue;
        }
        check_unread_columns(c, e, k);
        // The column check above needs only the text of the line; the range and the list length
        // need values from the store.
        if (!c.values_read) continue;
        check_range(c, k, e.line_no);
        if ((k == KW_HSA || k == KW_TSA || k == KW_NWAV) && c.count(k) > WAVE_CLASS_CAPACITY) {
            c.add(e.line_no, msg::KEYWORD_LIST_TOO_LONG + std::string(info_of(k).name) + ": " +
                                 std::to_string(c.count(k)) + " given, room for " +
                                 std::to_string(WAVE_CLASS_CAPACITY));
        }
    }
}

void check_wave_climate(Checker& c) {
    for (const int32_t k : {KW_HSA, KW_TSA, KW_NWAV}) {
        if (!c.given(k))
            c.add(0, "keyword '" + std::string(info_of(k).name) +
                         "' is missing and has no default; the analytic forcing needs the wave "
                         "climate (hsa, tsa and nwav)");
    }
    // Lengths can be compared only when all three lists are there; otherwise the findings above
    // already say what is missing.
    if (!c.given(KW_HSA) || !c.given(KW_TSA) || !c.given(KW_NWAV)) return;
    // A list too long already stops the run; its length says nothing more.
    for (const int32_t k : {KW_HSA, KW_TSA, KW_NWAV}) {
        if (c.count(k) > WAVE_CLASS_CAPACITY) return;
    }
    // nwav sets the number of wave classes, and the other two lists are measured against it: with
    // three values in nwav and one in hsa, the finding lands on the line of hsa.
    const int32_t classes = c.count(KW_NWAV);
    for (const int32_t k : {KW_HSA, KW_TSA}) {
        if (c.count(k) == classes) continue;
        c.add(c.given_on[k], std::string(info_of(k).name) + " holds " + std::to_string(c.count(k)) +
                                 (c.count(k) == 1 ? " value" : " values") + " but nwav gives " +
                                 std::to_string(classes) +
                                 (classes == 1 ? " wave class" : " wave classes"));
    }
    // Compares each class's last day with the one before it; an equal day counts as wrong. For the
    // days 10, 20, 20 the finding names class 3 against class 2. Only the first such pair is
    // reported.
    for (int32_t j = 1; j < classes && j < WAVE_CLASS_CAPACITY; ++j) {
        const int32_t before = static_cast<int32_t>(c.value(KW_NWAV, j - 1));
        const int32_t day = static_cast<int32_t>(c.value(KW_NWAV, j));
        if (day > before) continue;
        c.add(c.given_on[KW_NWAV], "nwav: wave class " + std::to_string(j + 1) + " ends on day " +
                                       std::to_string(day) + ", not after class " +
                                       std::to_string(j) + " (day " + std::to_string(before) + ")");
        return;
    }
}

// The schedule of listed tidal cycles: each block must start after the
// reports before it, or it and every later scheduled report are never
// reached.
void check_output_schedule(Checker& c) {
    if (!c.given(KW_RESFLE)) {
        c.add(0, "keyword 'resfle' is missing and has no default; it sets the output schedule "
                 "(0, -1, -2, -3, or a list of tidal cycles)");
        return;
    }
    const int32_t line = c.given_on[KW_RESFLE];
    const int32_t n = c.count(KW_RESFLE);
    // A first value of zero or below selects one of the fixed schedules, so there is no list of
    // cycles to check.
    if (n <= 0 || c.integer(KW_RESFLE) <= 0) return;
    if (n > 3) {
        c.add(line, "resfle lists " + std::to_string(n) +
                        " tidal cycles but the schedule takes at most 3: the run writes \"" +
                        std::string(msg::WRONG_RESFLE).substr(1) +
                        "\" at every step and reports only the last step");
        return;
    }
    const float t_per = c.real(KW_T_PER);
    // The first 12 hours are reported in any case, so the first listed block must start after
    // them.
    float reported_until = BLOCK_SPAN;
    for (int32_t j = 0; j < n; ++j) {
        const int32_t cycle = static_cast<int32_t>(c.value(KW_RESFLE, j));
        // Cycle 1 starts at time zero, and t_per is in hours. With t_per = 12 and the cycles 3 and
        // 4, cycle 3 starts at 86400 s, past the first 43200 s, and its reports run to 129600 s.
        // Cycle 4 starts at exactly 129600 s, which is not later, so it is reported with 36 h for
        // both times.
        const float start = static_cast<float>(cycle - 1) * 3600.0f * t_per;
        if (start > reported_until) {
            reported_until = start + BLOCK_SPAN;
            continue;
        }
        c.add(line, "resfle: tidal cycle " + std::to_string(cycle) + " starts at " +
                        readable_real(start / 3600.0f) +
                        " h, no later than the report before it at " +
                        readable_real(reported_until / 3600.0f) +
                        " h; its reports and all later scheduled ones are never written");
        // The blocks after this one are covered by the same message, so the loop ends here.
        return;
    }
}

void check_settings(Checker& c) {
    // A table value above zero means series mode; zero and negative values both use the analytic
    // forcing.
    const bool analytic = c.integer(KW_TABLE) <= 0;
    // In series mode the wave climate and the second tide play no part.
    if (analytic) {
        check_wave_climate(c);
        // Written as "not greater than zero", so that a period that is not a number is caught as
        // well.
        if (c.real(KW_AMP_H2) > 0.0f && !(c.real(KW_T_PER2) > 0.0f)) {
            c.add(c.given_on[KW_AMP_H2], "amp_h2 > 0 turns the second tidal component on, but "
                                         "its period t_per2 is " +
                                             readable_real(c.real(KW_T_PER2)) + " h");
        }
    }
    check_output_schedule(c);
    // Defaults take part in the comparison, so a deck that gives only one of the two can fail it.
    // The finding goes to the line of d90 if the deck has one, otherwise to that of d50.
    if (c.real(KW_D90) < c.real(KW_D50)) {
        const int32_t line = c.given(KW_D90) ? c.given_on[KW_D90] : c.given_on[KW_D50];
        c.add(line, "d90 (" + readable_real(c.real(KW_D90)) + " m) is smaller than d50 (" +
                        readable_real(c.real(KW_D50)) + " m)");
    }
}

// Reads the section twice. The run's own reader fills the store and reports its status; the scan
// then lists the entries with their lines and name columns. The names are still checked when the
// reader ends with an error status, but not after a stop.
void check_keyword_section(Checker& c) {
    fill_model_keyword_table(c.table);
    int32_t iret = 0;
    OutputFile no_report; // never opened: the echo is off
    try {
        read_keyword_section(0, c.deck, no_report, c.table, c.store, iret);
    } catch (const RunStop& stop) {
        c.unreadable(c.deck_name, stop.message);
        return;
    }
    switch (iret) {
    case IRET_OK:
        c.values_read = true;
        break;
    case IRET_TOO_MANY_SKIPPED:
        c.add(0, msg::KEYWORD_TOO_MANY_SKIPPED);
        break;
    case IRET_INT_STORE_FULL:
        c.add(0, msg::KEYWORD_INT_STORE_FULL);
        break;
    case IRET_REAL_STORE_FULL:
        c.add(0, msg::KEYWORD_REAL_STORE_FULL);
        break;
    default:
        c.add(0, "keyword section: reader status " + std::to_string(iret));
        break;
    }

    // The scan gets a freshly filled table, because c.table holds the types as the reader left
    // them and later value lookups still depend on those.
    KeywordTable names;
    fill_model_keyword_table(names);
    auto layout = std::make_unique<KeywordSectionLayout>();
    rewind_input(c.deck);
    scan_keyword_section(c.deck, names, *layout);
    check_entries(c, *layout);
    if (c.values_read) check_settings(c);
}

// Reads the traject table row by row with the run's free-format reader,
// checks every segment and then builds the grid as the run would.
void check_traject_table(Checker& c) {
    // The keyword section has moved the stream, so the search for the table starts again from the
    // top.
    rewind_input(c.deck);
    bool found = false;
    while (read_line(c.deck)) {
        if (c.deck.line.compare(0, 6, "<tab_1") == 0) {
            found = true;
            break;
        }
    }
    if (!found) {
        c.add(0, msg::TRAJECT_MISSING);
        return;
    }

    auto t = std::make_unique<TrajectTable>();
    int32_t row_line[NTRAJECT + 1] = {};
    try {
        FreeFormatCursor cur;
        begin_read(cur, c.deck);
        const int32_t n = read_integer(cur);
        // This test must come before the rows are read: the arrays have room for NTRAJECT rows
        // counted from 1, and it takes two rows to bound one segment.
        if (n < 2 || n > NTRAJECT) {
            c.add(cur.line_no, msg::TRAJECT_ROW_COUNT + std::to_string(n));
            return;
        }
        // One line between the row count and the first row is read and dropped.
        if (!read_line(c.deck)) stop_read_error(c.deck.name, c.deck.line_no, msg::TRAJECT_EOF);
        t->n = n;
        for (int32_t i = 1; i <= n; ++i) {
            begin_read(cur, c.deck);
            const float x = read_real(cur);
            // Taken after the first value, because the cursor may have gone on to a later line to
            // find it. The findings below use these line numbers.
            row_line[i] = cur.line_no;
            t->bed_depth[i] = read_real(cur);
            t->hard_depth[i] = read_real(cur);
            t->width[i] = read_real(cur);
            const float spacing = read_real(cur);
            t->mud_fraction[i] = read_real(cur);
            // Row i ends segment i - 1 and begins segment i. Its x therefore goes to the segment
            // before and its spacing to the one after. With three rows there are two segments: the
            // x of row 1 and the spacing of row 3 are read but not kept.
            if (i > 1) t->x_end[i - 1] = x;
            if (i < n) t->spacing[i] = spacing;
        }
    } catch (const RunStop& stop) {
        c.unreadable(c.deck_name, stop.message);
        return;
    }

    bool usable = true;
    for (int32_t i = 1; i <= t->n; ++i) {
        // A bad width is reported but leaves `usable` alone, so the segments and the grid are
        // still checked.
        if (t->width[i] > 0.0f) continue;
        c.add(row_line[i], "traject table: the width at row " + std::to_string(i) + " is " +
                               readable_real(t->width[i]) + " m; the streamtube needs a width");
    }
    // The same arithmetic as the run's fitting of cells into segments.
    for (int32_t k = 1; k <= t->n - 1; ++k) {
        // The first segment starts at 0, whatever x the first row gives.
        const float start = k == 1 ? 0.0f : t->x_end[k - 1];
        const float length = t->x_end[k] - start;
        if (!(length > 0.0f)) {
            c.add(row_line[k + 1], msg::TRAJECT_X_NOT_INCREASING + std::to_string(k + 1) +
                                       " (x = " + readable_real(t->x_end[k]) + " m after " +
                                       readable_real(start) + " m)");
            usable = false;
            continue;
        }
        // A segment passes from about half a spacing upwards: a length of 10 m with a spacing of
        // 20 m gives 0.5 + 0.5001 = 1.0001, but with 25 m it gives 0.9001 and is reported.
        const float cells = length / t->spacing[k] + 0.5001f;
        if (!(cells >= 1.0f)) {
            // The spacing stands on row k, so the finding goes there; the finding about x above
            // goes to row k + 1, where the segment's end was read.
            c.add(row_line[k], msg::TRAJECT_NO_CELL + std::to_string(k) + " and " +
                                   std::to_string(k + 1) + " (length " + readable_real(length) +
                                   " m, spacing " + readable_real(t->spacing[k]) + " m)");
            usable = false;
        }
    }
    if (!usable) return;

    // The grid as the run builds it, to find one too large for the model.
    auto table = std::make_unique<TrajectTable>();
    // This part uses the run's own reader and grid builder on a table of its own. nx is declared
    // outside the try block so that the handler can still quote the number of points after a stop.
    auto params = std::make_unique<ModelParameters>();
    auto state = std::make_unique<ProfileState>();
    int32_t nx = 0;
    try {
        read_traject_table(c.deck, *table);
        const bool mud = apply_mud_fraction_rule(*table, *params);
        genblk(*table, mud, NMAX, nx, *state);
    } catch (const RunStop& stop) {
        std::string message = stop.message;
        if (message == msg::GRID_TOO_LARGE)
            message += " (the grid would hold " + std::to_string(nx) + " points, at most " +
                       std::to_string(NMAX) + ")";
        // A stop here is a finding on the deck and not an unreadable deck, so check_deck goes on
        // to the time series.
        c.add(0, message);
    }
}

// The time-series file: its name after the "<tab_2" line, then in series
// mode the file itself through the run's reader.
void check_time_series(Checker& c) {
    // Zero means that no series file is named. A negative value only requires that the name does
    // not lead to the deck itself; a positive one requires a file that can be read.
    const int32_t mode = c.integer(KW_TABLE);
    if (mode == 0) return;
    rewind_input(c.deck);
    bool found = false;
    while (read_line(c.deck)) {
        if (c.deck.line.compare(0, 6, "<tab_2") == 0) {
            found = true;
            break;
        }
    }
    if (!found) {
        c.add(0, msg::SERIES_NAME_MISSING);
        return;
    }
    std::string name;
    int32_t line = 0;
    try {
        FreeFormatCursor cur;
        begin_read(cur, c.deck);
        name = read_text(cur);
        // The line on which the name was found, which may be later than the one after the marker.
        line = cur.line_no;
    } catch (const RunStop& stop) {
        c.unreadable(c.deck_name, stop.message);
        return;
    }
    if (name.size() > SERIES_NAME_FIELD) name.resize(SERIES_NAME_FIELD);
    // If the name is all blanks, find_last_not_of gives npos, and adding 1 wraps to 0, so
    // everything is erased. The path is then just the deck's directory or empty, and in series
    // mode it is reported as missing.
    name.erase(name.find_last_not_of(' ') + 1);
    // A run is started in the deck's directory and finds the file there.
    const std::string path =
        !name.empty() && name.front() == '/' ? name : directory_of(c.deck_name) + name;

    if (mode < 0) {
        // same_file is false when either file does not exist, so a name that leads nowhere yet
        // gives no finding in this mode.
        if (same_file(path, c.deck_name)) c.add(line, msg::SERIES_FILE_IS_DECK + name);
        return;
    }
    if (!file_exists(path)) {
        c.add(line, std::string(msg::SERIES_FILE_MISSING) + ": " + path);
        return;
    }
    SeriesFile file;
    file.mode = 1;
    if (!open_input(file.in, path)) {
        c.add(line, msg::SERIES_FILE_NOT_OPENED + path);
        return;
    }
    auto series = std::make_unique<ForcingSeries>();
    try {
        read_time_series(file, *series);
    } catch (const RunStop& stop) {
        // The finding belongs to the series file and has no line of its own; the reader's message
        // carries the details. The deck's status is left as it is.
        c.add_in(path, 0, stop.message);
    }
    close_input(file.in);
}

} // namespace

// Compares the lowered name with every keyword and keeps the closest; on a tie the earlier one in
// the table stays. The result is 0 when the name is blank or nothing is close enough.
int32_t nearest_keyword(std::string_view name) {
    const std::string wanted = lower(trim(name));
    if (wanted.empty()) return 0;
    int32_t best = 0;
    size_t best_distance = 0;
    for (int32_t k = 1; k <= MODEL_KEYWORD_COUNT; ++k) {
        const size_t d = edit_distance(wanted, info_of(k).name);
        if (best == 0 || d < best_distance) {
            best = k;
            best_distance = d;
        }
    }
    // Short names are near almost everything; they need a closer match.
    const size_t allowed = wanted.size() <= 3 ? 1 : 2;
    // Up to three characters allow one edit, longer names two. "resfel" is two replacements from
    // "resfle" and still finds it, while a two-letter name that needs two edits finds nothing.
    return best_distance <= allowed ? best : 0;
}

std::string finding_text(const DeckFinding& f) {
    std::string text = f.file;
    if (f.line > 0) {
        text += ':';
        text += std::to_string(f.line);
    }
    text += ": ";
    text += f.message;
    return text;
}

// Runs the stages in a fixed order: load, keyword section, traject table, time series. The traject
// table is checked even when the keyword values could not be read; the time series is not, since
// its mode is one of those values.
DeckCheckResult check_deck(const std::string& deck_name) {
    auto c = std::make_unique<Checker>();
    c->deck_name = deck_name;
    if (!load_deck(*c)) return c->result;
    check_keyword_section(*c);
    if (c->result.status != DECK_UNREADABLE) check_traject_table(*c);
    if (c->result.status != DECK_UNREADABLE && c->values_read) check_time_series(*c);
    if (c->result.status != DECK_UNREADABLE && !c->result.findings.empty())
        c->result.status = DECK_PROBLEMS;
    // Findings of the deck in line order, those without a line after them,
    // then those of other files.
    const auto rank = [&](const DeckFinding& f) {
        // Pairs compare by their first member, and false sorts before true, so the deck's findings
        // lead. A line of 0 is replaced by the largest integer to move it behind the numbered
        // ones.
        return std::pair(f.file != deck_name, f.line > 0 ? f.line : INT32_MAX);
    };
    // The sort must be stable, so that several findings on one line stay in the order in which the
    // checks made them.
    std::stable_sort(c->result.findings.begin(), c->result.findings.end(),
                     [&](const DeckFinding& a, const DeckFinding& b) { return rank(a) < rank(b); });
    return c->result;
}

} // namespace braxlin
