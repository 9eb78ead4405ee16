// The keyword reader: reads the keyword section that opens an input deck
// into two value stores, driven entirely by a keyword table handed in by
// the caller (names, types, defaults, no-default markers). It knows nothing
// of the model: keywords missing from the deck get their table default,
// names not in the table are skipped, and on request every keyword is
// echoed to the report.
//
// Section syntax, line by line (only columns 1-119 are looked at):
//   column 1 apostrophe   keyword line: name in columns 2-7, value from 10
//   column 1 blank        continuation of the entry in progress (10-119)
//   column 1 e or E       end of the section (on any line but the first)
//   anything else         a nameless entry, skipped with its continuations
// In columns 10-119 an asterisk starts a comment.
#pragma once

#include <cstdint>

#include "common/text_file.h"

namespace braxlin {

// Most keywords a table may hold, and most entries (lines that start an
// entry, plus the keywords left to their defaults) a section may hold.
inline constexpr int32_t KEYWORD_CAPACITY = 100;
// Most lines of a keyword section before its end line.
inline constexpr int32_t KEYWORD_SECTION_LINES = 100;
// Length of the value text of one entry.
inline constexpr int32_t VALUE_TEXT_LENGTH = 700;
// Places of each value store.
inline constexpr int32_t KEYWORD_STORE_CAPACITY = 300;
// Length of a keyword name.
inline constexpr int32_t KEYWORD_NAME_LENGTH = 6;

// Defaults equal to these mean "no default".
inline constexpr int32_t INT_NO_DEFAULT = 999999;
inline constexpr float REAL_NO_DEFAULT = 9999.9f;

// Keyword types. The reader turns a list keyword that ends up holding a
// single value into the scalar of its kind.
inline constexpr int32_t KEYWORD_INT = 0;
inline constexpr int32_t KEYWORD_REAL = 1;
inline constexpr int32_t KEYWORD_INT_LIST = 2;
inline constexpr int32_t KEYWORD_REAL_LIST = 3;

// The keywords the reader knows, supplied by the caller. Arrays are
// numbered from 1 (keyword 1 .. count).
struct KeywordTable {
    int32_t count = 0;
    // Keyword k occupies names[6(k-1)] .. names[6k-1], left-justified and
    // blank padded, in the case in which the deck must spell it.
    char names[KEYWORD_NAME_LENGTH * KEYWORD_CAPACITY] = {};
    int32_t types[KEYWORD_CAPACITY + 1] = {}; // rewritten by the reader
    int32_t int_defaults[KEYWORD_CAPACITY + 1] = {};
    float real_defaults[KEYWORD_CAPACITY + 1] = {};
    int32_t int_marker = INT_NO_DEFAULT;
    float real_marker = REAL_NO_DEFAULT;
    int32_t capacity = KEYWORD_STORE_CAPACITY; // places used of each store
};

// The values read: keyword k holds places first[k] .. last[k] of the store
// its final type selects (last = first - 1 for an empty list). Places are
// numbered from 1.
struct KeywordStore {
    int32_t first[KEYWORD_CAPACITY + 1] = {};
    int32_t last[KEYWORD_CAPACITY + 1] = {};
    int32_t ints[KEYWORD_STORE_CAPACITY + 1] = {};
    float reals[KEYWORD_STORE_CAPACITY + 1] = {};
    // Line of the deck on which keyword k was given; 0 when it took its
    // default.
    int32_t line[KEYWORD_CAPACITY + 1] = {};
};

// Status of a keyword section read.
inline constexpr int32_t IRET_OK = 0;
inline constexpr int32_t IRET_TOO_MANY_KEYWORDS = 1; // table beyond 100 keywords
inline constexpr int32_t IRET_TOO_MANY_SKIPPED = 2;  // more than 100 skipped entries
inline constexpr int32_t IRET_INT_STORE_FULL = 3;    // integer store overflowed
inline constexpr int32_t IRET_REAL_STORE_FULL = 4;   // real store overflowed
inline constexpr int32_t IRET_INT_NO_DEFAULT = 5;    // echo met the integer marker
inline constexpr int32_t IRET_REAL_NO_DEFAULT = 6;   // echo met the real marker

// Reads the keyword section from the deck (positioned at its first line)
// into `store`, updating the types in `table`, and with `echo` non-zero
// writes one echo line per keyword to `report`. Returns the status in
// `iret`. A value that cannot be read, a deck that ends before the end line,
// and a section beyond the fixed limits stop the run.
void read_keyword_section(int32_t echo, InputFile& deck, OutputFile& report, KeywordTable& table,
                          KeywordStore& store, int32_t& iret);

// One entry of a keyword section as the reader splits it, for tools that
// look at a deck without running it.
struct KeywordEntryInfo {
    int32_t line_no = 0;                 // line that starts the entry
    bool named = false;                  // started by a keyword line
    char name[KEYWORD_NAME_LENGTH] = {}; // columns 2-7 of that line
    int32_t index = 0;                   // k when it holds keyword k; 0 when skipped
};

// The entries of a keyword section, in file order (1-based), and the line
// that ends it.
struct KeywordSectionLayout {
    int32_t count = 0;
    KeywordEntryInfo entries[KEYWORD_CAPACITY + 1];
    int32_t end_line = 0;
};

// Splits the keyword section of the deck (positioned at its first line)
// into entries by the same column rules and name matching as
// read_keyword_section, without reading any value. Stops the run where
// read_keyword_section would stop while splitting.
void scan_keyword_section(InputFile& deck, const KeywordTable& table, KeywordSectionLayout& layout);

} // namespace braxlin
