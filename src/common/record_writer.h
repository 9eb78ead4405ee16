// The record writer: every fixed-layout line of the program is written from
// an edit list, the traditional description of a formatted record:
//   Iw    integer right-justified in w characters
//   Fw.d  real right-justified in w characters with d decimals, rounded from
//         its exact binary value to the nearest decimal, ties to even
//   Aw    text in w characters (right-justified; cut to its first w
//         characters when longer)
//   A     text of its own length
//   nX    n blanks
//   '..'  literal text (a doubled apostrophe stands for one)
//   /     ends the current line (a leading / writes an empty line first, a
//         trailing / an empty line after the record)
// A value too wide for its field fills the field with asterisks. Items are
// separated by commas; the list may stand between parentheses.
//
// An edit list is parsed once into an EditList and can then write any
// number of records without allocating.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string_view>

#include "common/text_file.h"

namespace braxlin {

enum class EditKind : uint8_t { integer, real, text_width, text, blanks, literal, slash };

struct EditItem {
    EditKind kind = EditKind::literal;
    int16_t width = 0;          // w of Iw, Fw.d, Aw; n of nX
    int16_t decimals = 0;       // d of Fw.d
    const char* text = nullptr; // literal text (points into the edit list)
    int16_t text_len = 0;
    bool doubled_quotes = false; // literal holds '' pairs to be written as one '
};

inline constexpr int32_t EDIT_LIST_CAPACITY = 64;

struct EditList {
    EditItem items[EDIT_LIST_CAPACITY];
    int32_t count = 0;
};

// One value of a record: an integer, a real or a text.
struct RecordValue {
    enum class Kind : uint8_t { integer, real, text } kind;
    int32_t i = 0;
    float f = 0.0f;
    std::string_view s;
    RecordValue(int32_t v) : kind(Kind::integer), i(v) {}
    RecordValue(float v) : kind(Kind::real), f(v) {}
    RecordValue(std::string_view v) : kind(Kind::text), s(v) {}
    RecordValue(const char* v) : kind(Kind::text), s(v) {}
};

// Parses an edit list. The text must outlive the EditList (literals point
// into it); string literals are the normal use. A malformed list is a
// programming error and aborts.
EditList parse_edit_list(std::string_view edit_list);

// Longest line a record may produce.
inline constexpr int32_t RECORD_CAPACITY = 1024;

// Formats the values by the edit list into lines; each completed line is
// handed to `emit`. Values are consumed by the I, F and A items in order;
// a missing value is a programming error and aborts.
struct RecordLines {
    char text[8][RECORD_CAPACITY];
    int32_t length[8];
    int32_t count = 0;
};
void format_record(const EditList& list, std::span<const RecordValue> values, RecordLines& out);

// Formats and appends the record to a file.
void write_record(OutputFile& file, const EditList& list, std::span<const RecordValue> values);
void write_record(OutputFile& file, const EditList& list,
                  std::initializer_list<RecordValue> values);
// Formats the record into one string (for tests and console lines); lines
// are joined by '\n'.
std::string format_to_string(const EditList& list, std::initializer_list<RecordValue> values);

// Field formatters used by the writer; each writes exactly `width`
// characters at p and returns p + width.
char* put_integer(char* p, int64_t value, int32_t width);
char* put_fixed(char* p, float value, int32_t width, int32_t decimals);
char* put_text(char* p, std::string_view text, int32_t width);

// The digit pairs 00 to 99, two characters each, for writing the digits of
// a number two at a time.
inline constexpr char DIGIT_PAIRS[201] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

} // namespace braxlin
