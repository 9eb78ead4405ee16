// The record writer: parsing of edit lists and exact formatting of integer,
// fixed-point and text fields.
#include "common/record_writer.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace braxlin {

namespace {

// Turns a format text into a list of items once, then lays values out by that list in lines of
// fixed-width fields. parse_edit_list builds the list, format_record walks it and passes each
// value to put_integer, put_fixed or put_text, and write_record or format_to_string delivers the
// finished lines. The put functions write at p and return the position after the field, so the
// next item carries on from there. A number too wide for its field becomes asterisks, whereas a
// faulty list, a value of the wrong kind or an overlong record aborts the program.
[[noreturn]] void edit_list_fault(std::string_view list, const char* what) {
    std::fprintf(stderr, "internal error: edit list \"%.*s\": %s\n", static_cast<int>(list.size()),
                 list.data(), what);
    std::abort();
}

char* put_stars(char* p, int32_t width) {
    std::memset(p, '*', static_cast<size_t>(width));
    return p + width;
}

// Writes text right-justified in the field, or asterisks when it does not fit.
char* put_right(char* p, const char* text, int32_t len, int32_t width) {
    // The width holds whatever the text, so columns after this field keep their place.
    if (len > width) return put_stars(p, width);
    std::memset(p, ' ', static_cast<size_t>(width - len));
    std::memcpy(p + (width - len), text, static_cast<size_t>(len));
    return p + width;
}

constexpr uint64_t POW10[10] = {1ull,      10ull,      100ull,      1000ull,      10000ull,
                                100000ull, 1000000ull, 10000000ull, 100000000ull, 1000000000ull};

// Writes the digits of v (at least min_digits, with leading zeros) ending
// just before `end`; returns the start of the digits.
char* put_digits_backwards(char* end, uint64_t v, int32_t min_digits) {
    // Two digits are written per division, from the right: 305 gives the pair 05, then the single
    // digit 3. The caller provides room before end for the longest number.
    char* const stop = end - min_digits;
    while (v >= 100) {
        const uint64_t pair = v % 100;
        v /= 100;
        end -= 2;
        std::memcpy(end, DIGIT_PAIRS + 2 * pair, 2);
    }
    if (v >= 10) {
        end -= 2;
        std::memcpy(end, DIGIT_PAIRS + 2 * v, 2);
    } else {
        *--end = static_cast<char>('0' + v);
    }
    // Adds the leading zeros still missing; 7 with min_digits 3 becomes 007.
    while (end > stop)
        *--end = '0';
    return end;
}

// Reaches further than POW10 because it is compared with the rounded value, whose digits before
// and after the point are counted together.
constexpr uint64_t POW10_ALL[17] = {1ull,
                                    10ull,
                                    100ull,
                                    1000ull,
                                    10000ull,
                                    100000ull,
                                    1000000ull,
                                    10000000ull,
                                    100000000ull,
                                    1000000000ull,
                                    10000000000ull,
                                    100000000000ull,
                                    1000000000000ull,
                                    10000000000000ull,
                                    100000000000000ull,
                                    1000000000000000ull,
                                    10000000000000000ull};

// Writes, ending just before `end`, the `decimals` last digits of v, a
// point, and the `int_len` digits before them (0 or more; v's remaining
// digits, led by zeros where v has fewer); returns the start.
template <class U>
char* put_fraction_and_integer(char* end, U v, int32_t decimals, int32_t int_len) {
    // Worked from the right: 12345 with 3 decimals and int_len 2 gives 45, then 3, the point and
    // 12, which reads 12.345.
    int32_t k = decimals;
    for (; k >= 2; k -= 2) {
        end -= 2;
        std::memcpy(end, DIGIT_PAIRS + 2 * (v % 100), 2);
        v /= 100;
    }
    if (k == 1) {
        *--end = static_cast<char>('0' + v % 10);
        v /= 10;
    }
    *--end = '.';
    // With int_len 0 nothing is written before the point, as in .50.
    for (k = int_len; k >= 2; k -= 2) {
        end -= 2;
        std::memcpy(end, DIGIT_PAIRS + 2 * (v % 100), 2);
        v /= 100;
    }
    if (k == 1) *--end = static_cast<char>('0' + v % 10);
    return end;
}

// Rounds a non-negative value below 2^52 to the nearest integer, ties to
// even: the sum with 2^52 has no bits below the units place, and the
// addition rounds in the default mode (the build never reassociates it).
inline uint64_t round_to_integer(double v) {
    constexpr double TWO_52 = 4503599627370496.0;
    // 2.5 gives 2 and 3.5 gives 4.
    const double shifted = v + TWO_52;
    return static_cast<uint64_t>(shifted - TWO_52);
}

int parse_number(std::string_view list, size_t& pos) {
    if (pos >= list.size() || list[pos] < '0' || list[pos] > '9')
        edit_list_fault(list, "number expected");
    int v = 0;
    while (pos < list.size() && list[pos] >= '0' && list[pos] <= '9') {
        v = v * 10 + (list[pos] - '0');
        // The cap also keeps v within int16_t, to which the callers narrow widths, counts and
        // decimals.
        if (v > 10000) edit_list_fault(list, "number too large");
        ++pos;
    }
    return v;
}

} // namespace

char* put_integer(char* p, int64_t value, int32_t width) {
    char buf[24];
    char* end = buf + sizeof buf;
    // Negated as unsigned, because the lowest int64_t has no positive counterpart and negating it
    // as signed would overflow.
    uint64_t mag = value < 0 ? 0ull - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    char* start = put_digits_backwards(end, mag, 1);
    if (value < 0) *--start = '-';
    return put_right(p, start, static_cast<int32_t>(end - start), width);
}

char* put_fixed(char* p, float value, int32_t width, int32_t decimals) {
    // A field of no width writes nothing and leaves the position where it was.
    if (width <= 0) return p;
    if (std::isnan(value)) return width >= 3 ? put_right(p, "NaN", 3, width) : put_stars(p, width);
    if (std::isinf(value)) {
        if (value > 0) {
            // The long form is used where it fits, then the short one, then asterisks; the minus
            // sign moves each limit up by one.
            if (width >= 8) return put_right(p, "Infinity", 8, width);
            return width >= 3 ? put_right(p, "Inf", 3, width) : put_stars(p, width);
        }
        if (width >= 9) return put_right(p, "-Infinity", 9, width);
        return width >= 4 ? put_right(p, "-Inf", 4, width) : put_stars(p, width);
    }
    // The sign bit is taken rather than a comparison with 0, so a negative value that rounds to
    // zero keeps its minus: -0.001 in F6.2 gives -0.00 after one blank.
    const bool negative = std::signbit(value);
    const double magnitude = std::fabs(static_cast<double>(value));
    const int32_t sign_len = negative ? 1 : 0;
    // A float has 24 significant bits and 10^d for d <= 9 at most 21 more,
    // so the scaled value is exact in double precision and rounding it to
    // an integer (ties to even) rounds the exact binary value of the float.
    const double scaled = decimals <= 9 ? magnitude * static_cast<double>(POW10[decimals]) : 0.0;
    // The limit lies below 2^52, as round_to_integer requires, and keeps m within 16 digits, which
    // the table of powers covers.
    if (decimals <= 9 && scaled < 4.0e15) {
        const uint64_t m = round_to_integer(scaled);
        // Digits before the point: at least one (a zero for a value below
        // 1), which is left out when the field has no room for it (but
        // always written with no decimals: "0.").
        int32_t int_len = 1;
        // Finds how many digits of m stand before the point. For m = 12345 with 2 decimals, 10^3
        // and 10^4 are not above m but 10^5 is, so int_len ends at 3 and the field reads 123.45.
        // The first test stops the index at 15.
        while (int_len + decimals < 16 && m >= POW10_ALL[int_len + decimals])
            ++int_len;
        // 0.5 in F3.2 has m = 50, below 10^2, and a width of 3 where 4 would be needed, so the
        // zero goes and .50 fills the field.
        if (m < POW10_ALL[decimals] && decimals > 0 && width < sign_len + 2 + decimals) int_len = 0;
        const int32_t needed = sign_len + int_len + 1 + decimals;
        if (needed > width) return put_stars(p, width);
        // The field is written from its right end.
        char* q = p + width;
        // Values below 2^32 give the same digits with 32-bit divisions.
        if (m < 4294967296ull) {
            q = put_fraction_and_integer(q, static_cast<uint32_t>(m), decimals, int_len);
        } else {
            q = put_fraction_and_integer(q, m, decimals, int_len);
        }
        if (negative) *--q = '-';
        // Fills what is left of the field on the left, which right-justifies the number.
        while (q > p)
            *--q = ' ';
        return p + width;
    }
    // Very large values or many decimals: the C library's conversion is
    // exact as well.
    char digits[400];
    // The size is passed without its sign, which is added below. The largest float has 39 digits
    // before the point, so with 300 decimals the text still fits the buffer.
    const int n = std::snprintf(digits, sizeof digits, "%.*f",
                                static_cast<int>(decimals > 300 ? 300 : decimals), magnitude);
    if (n <= 0 || n >= static_cast<int>(sizeof digits)) return put_stars(p, width);
    // With no decimals the C library writes no point. The whole text then counts as integer
    // digits, and the point is added by hand below.
    const char* dot = std::strchr(digits, '.');
    const char* frac_digits = dot != nullptr ? dot + 1 : "";
    int32_t int_len = dot != nullptr ? static_cast<int32_t>(dot - digits) : n;
    // Reached for values below 1 with more than 9 decimals. The library's own zero is taken out of
    // the count and put back where there is room: 0.5 in F12.10 keeps it, in F11.10 it starts with
    // the point.
    const bool int_zero = int_len == 1 && digits[0] == '0';
    bool lead_zero = false;
    if (int_zero) {
        int_len = 0;
        if (decimals == 0 || width >= sign_len + 2 + decimals) lead_zero = true;
    }
    // The 1 is for the point, which is written even with no decimals.
    const int32_t needed = sign_len + int_len + (lead_zero ? 1 : 0) + 1 + decimals;
    if (needed > width) return put_stars(p, width);
    std::memset(p, ' ', static_cast<size_t>(width - needed));
    char* q = p + (width - needed);
    if (negative) *q++ = '-';
    if (lead_zero) *q++ = '0';
    std::memcpy(q, digits, static_cast<size_t>(int_len));
    q += int_len;
    *q++ = '.';
    std::memcpy(q, frac_digits, static_cast<size_t>(decimals));
    return p + width;
}

// Unlike a number, a text too long for its field is cut, not starred: sand gives sa in width 2,
// and stands after two blanks in width 6.
char* put_text(char* p, std::string_view text, int32_t width) {
    if (static_cast<int32_t>(text.size()) >= width) {
        std::memcpy(p, text.data(), static_cast<size_t>(width));
        return p + width;
    }
    const int32_t len = static_cast<int32_t>(text.size());
    std::memset(p, ' ', static_cast<size_t>(width - len));
    std::memcpy(p + (width - len), text.data(), static_cast<size_t>(len));
    return p + width;
}

// Literal items keep pointers into the list's characters, so that text must outlive the returned
// EditList. Blanks, commas and parentheses are skipped wherever they stand, so parentheses do not
// group or repeat anything.
EditList parse_edit_list(std::string_view list) {
    EditList out;
    size_t pos = 0;
    auto add = [&](const EditItem& item) {
        if (out.count >= EDIT_LIST_CAPACITY) edit_list_fault(list, "too many items");
        out.items[out.count++] = item;
    };
    while (pos < list.size()) {
        const char c = list[pos];
        if (c == ' ' || c == ',' || c == '(' || c == ')') {
            ++pos;
            continue;
        }
        EditItem item;
        if (c == '/') {
            item.kind = EditKind::slash;
            ++pos;
        } else if (c == '\'' || c == '"') {
            const char quote = c;
            ++pos;
            const size_t begin = pos;
            bool doubled = false;
            while (true) {
                if (pos >= list.size()) edit_list_fault(list, "unterminated literal");
                if (list[pos] == quote) {
                    // Two quotes in a row stand for one inside the literal and do not end it.
                    if (pos + 1 < list.size() && list[pos + 1] == quote) {
                        doubled = true;
                        pos += 2;
                        continue;
                    }
                    break;
                }
                ++pos;
            }
            item.kind = EditKind::literal;
            item.text = list.data() + begin;
            // The length counts both quotes of a doubled pair; format_record drops the second when
            // it writes.
            item.text_len = static_cast<int16_t>(pos - begin);
            item.doubled_quotes = doubled;
            ++pos;
        } else if (c >= '0' && c <= '9') {
            // A number in front is accepted for blanks alone: 3X works, while 2I5 aborts.
            const int n = parse_number(list, pos);
            if (pos >= list.size() || (list[pos] != 'X' && list[pos] != 'x'))
                edit_list_fault(list, "only nX may carry a count");
            ++pos;
            item.kind = EditKind::blanks;
            item.width = static_cast<int16_t>(n);
        } else if (c == 'X' || c == 'x') {
            ++pos;
            item.kind = EditKind::blanks;
            item.width = 1;
        } else if (c == 'I' || c == 'i') {
            ++pos;
            item.kind = EditKind::integer;
            item.width = static_cast<int16_t>(parse_number(list, pos));
        } else if (c == 'F' || c == 'f') {
            ++pos;
            item.kind = EditKind::real;
            item.width = static_cast<int16_t>(parse_number(list, pos));
            if (pos >= list.size() || list[pos] != '.') edit_list_fault(list, "Fw.d expected");
            ++pos;
            item.decimals = static_cast<int16_t>(parse_number(list, pos));
        } else if (c == 'A' || c == 'a') {
            ++pos;
            if (pos < list.size() && list[pos] >= '0' && list[pos] <= '9') {
                item.kind = EditKind::text_width;
                item.width = static_cast<int16_t>(parse_number(list, pos));
            } else {
                // Without a width the field becomes as long as the value it is given.
                item.kind = EditKind::text;
            }
        } else {
            edit_list_fault(list, "unknown item");
        }
        add(item);
    }
    return out;
}

// Lines left in out by an earlier call are not cleared; count and length tell which characters
// belong to this record.
void format_record(const EditList& list, std::span<const RecordValue> values, RecordLines& out) {
    out.count = 0;
    char* line = out.text[0];
    char* p = line;
    size_t next_value = 0;
    auto room = [&](int32_t n) {
        // Called before each write with the characters about to be added, so p cannot run past the
        // line's capacity.
        if ((p - line) + n > RECORD_CAPACITY) {
            std::fprintf(stderr, "internal error: record longer than %d characters\n",
                         RECORD_CAPACITY);
            std::abort();
        }
    };
    auto end_line = [&]() {
        out.length[out.count] = static_cast<int32_t>(p - line);
        ++out.count;
        // Stops at the seventh line closed by a slash at the latest, which leaves one place for
        // the last line closed after the loop, eight in all.
        if (out.count >= 8) {
            std::fprintf(stderr, "internal error: record of more than 8 lines\n");
            std::abort();
        }
        line = out.text[out.count];
        p = line;
    };
    for (int32_t k = 0; k < list.count; ++k) {
        const EditItem& item = list.items[k];
        const bool takes_value = item.kind == EditKind::integer || item.kind == EditKind::real ||
                                 item.kind == EditKind::text_width || item.kind == EditKind::text;
        // The list (I3, ' m', I3, ' s') with the single value 5 writes the 5 and the m, then ends
        // before the second I3. Values beyond the items that take one are ignored, as the list is
        // not run through again.
        if (takes_value && next_value >= values.size()) break; // no value left: the record ends
        switch (item.kind) {
        case EditKind::slash:
            end_line();
            break;
        case EditKind::blanks:
            room(item.width);
            std::memset(p, ' ', static_cast<size_t>(item.width));
            p += item.width;
            break;
        case EditKind::literal:
            // Reserves the length with doubled quotes counted twice, which is at least what gets
            // written.
            room(item.text_len);
            for (int16_t c = 0; c < item.text_len; ++c) {
                *p++ = item.text[c];
                // The look ahead stays inside the list's text, because the literal's last
                // character is followed by its closing quote.
                if (item.doubled_quotes && item.text[c] == item.text[c + 1] &&
                    (item.text[c] == '\'' || item.text[c] == '"'))
                    ++c;
            }
            break;
        case EditKind::integer: {
            const RecordValue& v = values[next_value++];
            if (v.kind != RecordValue::Kind::integer) {
                std::fprintf(stderr, "internal error: I item given a non-integer value\n");
                std::abort();
            }
            room(item.width);
            p = put_integer(p, v.i, item.width);
            break;
        }
        case EditKind::real: {
            const RecordValue& v = values[next_value++];
            if (v.kind != RecordValue::Kind::real) {
                std::fprintf(stderr, "internal error: F item given a non-real value\n");
                std::abort();
            }
            room(item.width);
            p = put_fixed(p, v.f, item.width, item.decimals);
            break;
        }
        case EditKind::text_width:
        case EditKind::text: {
            const RecordValue& v = values[next_value++];
            if (v.kind != RecordValue::Kind::text) {
                std::fprintf(stderr, "internal error: A item given a non-text value\n");
                std::abort();
            }
            // A plain A item takes the text's own length, so put_text neither cuts nor pads it.
            const int32_t w =
                item.kind == EditKind::text ? static_cast<int32_t>(v.s.size()) : item.width;
            room(w);
            p = put_text(p, v.s, w);
            break;
        }
        }
    }
    // The last line has no slash to close it. A list that starts with a slash therefore gives an
    // empty line before its text, and one that ends with a slash gives an empty line after it.
    out.length[out.count] = static_cast<int32_t>(p - line);
    ++out.count;
}

void write_record(OutputFile& file, const EditList& list, std::span<const RecordValue> values) {
    // Each thread reuses a buffer of its own, so threads do not overwrite each other's lines; the
    // contents last until the next call on the same thread.
    static thread_local RecordLines lines;
    format_record(list, values, lines);
    for (int32_t k = 0; k < lines.count; ++k)
        write_line(file, std::string_view(lines.text[k], static_cast<size_t>(lines.length[k])));
}

void write_record(OutputFile& file, const EditList& list,
                  std::initializer_list<RecordValue> values) {
    // The span points into the braced list, which lives until the call returns.
    write_record(file, list, std::span<const RecordValue>(values.begin(), values.size()));
}

std::string format_to_string(const EditList& list, std::initializer_list<RecordValue> values) {
    static thread_local RecordLines lines;
    format_record(list, std::span<const RecordValue>(values.begin(), values.size()), lines);
    std::string s;
    for (int32_t k = 0; k < lines.count; ++k) {
        // The break goes between lines, so the text does not end with one unless the last line is
        // empty.
        if (k > 0) s += '\n';
        s.append(lines.text[k], static_cast<size_t>(lines.length[k]));
    }
    return s;
}

} // namespace braxlin
