// The keyword reader: splitting the keyword section into entries by the
// column rules, matching entry names against the keyword table, defaults
// for missing keywords, reading the values into the stores, and the echo.
#include "deck/keyword_reader.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "common/free_format.h"
#include "common/record_writer.h"
#include "common/run_stop.h"
#include "model/messages.h"

namespace braxlin {

namespace {

// Columns of a keyword line.
constexpr int32_t LAST_COLUMN = 119;
constexpr int32_t VALUE_COLUMN = 10;
constexpr int32_t FIELD_LENGTH = LAST_COLUMN - VALUE_COLUMN + 1; // 110

// One entry of the section: a keyword line (or a nameless start) with its
// continuation lines.
struct Entry {
    char name[KEYWORD_NAME_LENGTH];
    bool named;    // started by a keyword line
    int32_t index; // k: keyword k from the deck; -k: default of keyword k; 0: skipped
    int32_t line_no;
    int32_t start_line; // first line of the entry, named or not
    int32_t length;     // running length of the value text
    bool overflow;      // the pieces did not fit into the value text
    char text[VALUE_TEXT_LENGTH];
};

struct Section {
    Entry entries[KEYWORD_CAPACITY + 1]; // 1-based
    int32_t count = 0;
    bool seen[KEYWORD_CAPACITY + 1] = {};
};

char column(const std::string& line, int32_t col) {
    return static_cast<size_t>(col) <= line.size() ? line[static_cast<size_t>(col - 1)] : ' ';
}

// The kept text of a line: from column 10 through the character after the
// last non-blank one before any comment asterisk (a blank, or the asterisk
// itself), at most 110 characters; an all-blank field counts whole.
int32_t kept_text(const std::string& line, char kept[FIELD_LENGTH]) {
    char field[FIELD_LENGTH];
    for (int32_t i = 0; i < FIELD_LENGTH; ++i)
        field[i] = column(line, VALUE_COLUMN + i);
    int32_t cut = FIELD_LENGTH;
    for (int32_t i = 0; i < FIELD_LENGTH; ++i) {
        if (field[i] == '*') {
            cut = i;
            break;
        }
    }
    int32_t last = -1;
    for (int32_t i = cut - 1; i >= 0; --i) {
        if (field[i] != ' ') {
            last = i;
            break;
        }
    }
    const int32_t length = last >= 0 ? std::min(last + 2, FIELD_LENGTH) : cut;
    std::memcpy(kept, field, static_cast<size_t>(length));
    return length;
}

void start_entry(Entry& e) {
    std::memset(e.name, ' ', sizeof e.name);
    e.named = false;
    e.index = 0;
    e.line_no = 0;
    e.start_line = 0;
    e.length = 0;
    e.overflow = false;
    std::memset(e.text, ' ', sizeof e.text);
}

void append_text(Entry& e, const char* piece, int32_t length) {
    for (int32_t i = 0; i < length; ++i) {
        const int32_t pos = e.length + i;
        if (pos < VALUE_TEXT_LENGTH) {
            e.text[pos] = piece[i];
        } else {
            e.overflow = true;
        }
    }
    e.length += length;
}

// Gives a completed entry its keyword index: the first entry naming a
// keyword holds it, later ones and unknown names are skipped.
void match_entry(Entry& e, const KeywordTable& table, Section& s) {
    e.index = 0;
    if (!e.named) return;
    for (int32_t k = 1; k <= table.count; ++k) {
        const char* name = table.names + KEYWORD_NAME_LENGTH * (k - 1);
        if (std::memcmp(e.name, name, KEYWORD_NAME_LENGTH) != 0) continue;
        if (!s.seen[k]) {
            s.seen[k] = true;
            e.index = k;
        }
        return;
    }
}

std::string trimmed_name(const char* name) {
    std::string s(name, KEYWORD_NAME_LENGTH);
    s.erase(s.find_last_not_of(' ') + 1);
    return s;
}

void next_deck_line(InputFile& deck) {
    if (!read_line(deck)) stop_read_error(deck.name, deck.line_no, msg::KEYWORD_SECTION_EOF);
}

// Splits the section into entries, up to and including its end line.
void split_section(InputFile& deck, const KeywordTable& table, Section& s) {
    next_deck_line(deck);
    s.count = 1;
    start_entry(s.entries[1]);
    s.entries[1].start_line = deck.line_no;
    char kept[FIELD_LENGTH];
    for (int32_t pass = 1; pass <= KEYWORD_SECTION_LINES; ++pass) {
        Entry& e = s.entries[s.count];
        const int32_t length = kept_text(deck.line, kept);
        if (column(deck.line, 1) == '\'') {
            for (int32_t i = 0; i < KEYWORD_NAME_LENGTH; ++i)
                e.name[i] = column(deck.line, 2 + i);
            e.named = true;
            e.line_no = deck.line_no;
            e.length = 0;
        }
        append_text(e, kept, length);

        next_deck_line(deck);
        const char first = column(deck.line, 1);
        if (first == ' ') continue;
        match_entry(e, table, s);
        if (first == 'e' || first == 'E') return;
        if (pass == KEYWORD_SECTION_LINES) break;
        ++s.count;
        start_entry(s.entries[s.count]);
        s.entries[s.count].start_line = deck.line_no;
    }
    stop_run(msg::keyword_section_too_long());
}

// Adds an entry holding the default of every keyword the deck left out; a
// missing list keyword becomes a scalar holding its default.
void add_defaults(KeywordTable& table, Section& s) {
    for (int32_t k = 1; k <= table.count; ++k) {
        if (s.seen[k]) continue;
        if (s.count == KEYWORD_CAPACITY) stop_run(msg::keyword_too_many_entries());
        ++s.count;
        Entry& e = s.entries[s.count];
        start_entry(e);
        std::memcpy(e.name, table.names + KEYWORD_NAME_LENGTH * (k - 1), KEYWORD_NAME_LENGTH);
        e.named = true;
        e.index = -k;
        std::string text;
        if (table.types[k] == KEYWORD_REAL || table.types[k] == KEYWORD_REAL_LIST) {
            text = free_format_real(table.real_defaults[k]);
            table.types[k] = KEYWORD_REAL;
        } else {
            text = std::to_string(table.int_defaults[k]);
            table.types[k] = KEYWORD_INT;
        }
        append_text(e, text.data(), static_cast<int32_t>(text.size()));
    }
}

// Reads the values of one entry into the stores. Returns false when the
// store filled up (iret set).
bool read_entry(const Entry& e, const InputFile& deck, KeywordTable& table, KeywordStore& store,
                int32_t capacity, int64_t& next_int, int64_t& next_real, int32_t& iret) {
    const int32_t k = e.index < 0 ? -e.index : e.index;
    const std::string name = trimmed_name(e.name);
    if (e.overflow) {
        stop_run(msg::keyword_value_too_long(name, e.line_no));
    }
    // A comment asterisk directly after a value stays in the value text;
    // it ends the number like a blank.
    char text[VALUE_TEXT_LENGTH];
    for (int32_t i = 0; i < VALUE_TEXT_LENGTH; ++i)
        text[i] = e.text[i] == '*' ? ' ' : e.text[i];
    const std::string source = deck.name + ", keyword " + name;
    FreeFormatCursor c;
    begin_read_text(c, std::string_view(text, VALUE_TEXT_LENGTH), source, e.line_no);

    const int32_t type = table.types[k];
    const bool integer = type == KEYWORD_INT || type == KEYWORD_INT_LIST;
    int64_t& next = integer ? next_int : next_real;
    const int64_t first = next; // the entry's first place in its store
    auto put = [&](int64_t place, int32_t iv, float rv) {
        if (place > capacity) return;
        if (integer) {
            store.ints[place] = iv;
        } else {
            store.reals[place] = rv;
        }
    };
    int64_t values = 1;
    if (type == KEYWORD_INT) {
        put(first, read_integer(c), 0.0f);
    } else if (type == KEYWORD_REAL) {
        put(first, 0, read_real(c));
    } else {
        const int32_t count = read_integer(c);
        if (count < 0) {
            put(first, count, static_cast<float>(count));
            table.types[k] = integer ? KEYWORD_INT : KEYWORD_REAL;
        } else {
            values = count;
            for (int64_t i = 0; i < values; ++i) {
                if (integer) {
                    put(first + i, read_integer(c), 0.0f);
                } else {
                    put(first + i, 0, read_real(c));
                }
            }
        }
    }
    store.first[k] = static_cast<int32_t>(first);
    store.last[k] = static_cast<int32_t>(first + values - 1);
    next = first + values;
    if (next_int > capacity) {
        iret = IRET_INT_STORE_FULL;
        return false;
    }
    if (next_real > capacity) {
        iret = IRET_REAL_STORE_FULL;
        return false;
    }
    return true;
}

void write_echo(const Entry& e, OutputFile& report, const KeywordTable& table,
                const KeywordStore& store, int32_t capacity, int32_t& iret) {
    static const EditList no_default = parse_edit_list("(1X, A, A)");
    const int32_t k = e.index < 0 ? -e.index : e.index;
    const int32_t type = table.types[k];
    const bool integer = type == KEYWORD_INT || type == KEYWORD_INT_LIST;
    const int32_t first = store.first[k];
    // The marker test looks at the first place even of an empty list.
    const bool in_store = first >= 1 && first <= capacity;
    const bool marker = in_store && (integer ? store.ints[first] == table.int_marker
                                             : store.reals[first] == table.real_marker);
    const std::string_view name(e.name, KEYWORD_NAME_LENGTH);
    if (marker) {
        iret = integer ? IRET_INT_NO_DEFAULT : IRET_REAL_NO_DEFAULT;
        write_record(report, no_default, {name, " NOT FOUND, NO DEFAULT "});
        return;
    }
    std::string line = " ";
    line += name;
    line += e.index > 0 ? "= " : " NOT FOUND, ASSUMED= ";
    for (int32_t place = first; place <= store.last[k] && place <= capacity; ++place) {
        if (place > first) line += ' ';
        line += integer ? std::to_string(store.ints[place]) : free_format_real(store.reals[place]);
    }
    write_line(report, line);
}

} // namespace

void read_keyword_section(int32_t echo, InputFile& deck, OutputFile& report, KeywordTable& table,
                          KeywordStore& store, int32_t& iret) {
    if (table.count > KEYWORD_CAPACITY) {
        iret = IRET_TOO_MANY_KEYWORDS;
        return;
    }
    iret = IRET_OK;
    Section s;
    split_section(deck, table, s);
    add_defaults(table, s);
    for (int32_t i = 1; i <= s.count; ++i) {
        if (s.entries[i].index > 0) store.line[s.entries[i].index] = s.entries[i].line_no;
    }

    const int32_t capacity = std::clamp(table.capacity, 0, KEYWORD_STORE_CAPACITY);
    int64_t next_int = 1;
    int64_t next_real = 1;
    int32_t skipped = 0;
    for (int32_t i = 1; i <= s.count; ++i) {
        const Entry& e = s.entries[i];
        if (e.index == 0) {
            if (++skipped > KEYWORD_CAPACITY) {
                iret = IRET_TOO_MANY_SKIPPED;
                return;
            }
            continue;
        }
        if (!read_entry(e, deck, table, store, capacity, next_int, next_real, iret)) return;
    }

    if (echo == 0) return;
    for (int32_t i = 1; i <= s.count; ++i) {
        if (s.entries[i].index != 0) write_echo(s.entries[i], report, table, store, capacity, iret);
    }
}

void scan_keyword_section(InputFile& deck, const KeywordTable& table,
                          KeywordSectionLayout& layout) {
    // The section's working state is large; it lives on the heap like the
    // other whole-deck records of a tool.
    auto s = std::make_unique<Section>();
    split_section(deck, table, *s);
    layout.count = s->count;
    layout.end_line = deck.line_no;
    for (int32_t i = 1; i <= s->count; ++i) {
        const Entry& e = s->entries[i];
        KeywordEntryInfo& info = layout.entries[i];
        info.line_no = e.start_line;
        info.named = e.named;
        std::memcpy(info.name, e.name, KEYWORD_NAME_LENGTH);
        info.index = e.index;
    }
}

} // namespace braxlin
