// The free-format reader: tokens, integer and real syntax, reading across
// lines, and read errors.
#include "common/free_format.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "common/run_stop.h"

namespace braxlin {

namespace {

// Turns text separated by blanks or commas into integers, reals and texts, one value per call. A
// begin_read or begin_read_text call has to come first: it fills the cursor, whose text and
// position the read functions then share. Each read moves to the next value, fetching file lines
// when the current one is used up, cuts out a token and converts it. A token that does not convert
// stops the run through fail, so callers get no error code.
bool is_blank(char ch) {
    return ch == ' ' || ch == '\t';
}

// Skips blanks and commas (an empty value between two commas is passed
// over); returns false at the end of the text.
bool skip_separators(FreeFormatCursor& c) {
    while (c.pos < c.text.size()) {
        const char ch = c.text[c.pos];
        if (!is_blank(ch) && ch != ',') return true;
        ++c.pos;
    }
    return false;
}

[[noreturn]] void fail(const FreeFormatCursor& c, std::string_view what) {
    if (c.file != nullptr) stop_read_error(c.file->name, c.line_no, what);
    stop_read_error(c.source, c.line_no, what);
}

// Moves to the next value, reading further lines as needed.
void next_value(FreeFormatCursor& c, std::string_view expected) {
    // Blank lines are passed over here, as the loop repeats until a line holds a value. A cursor
    // on a text has no further lines and fails at once.
    while (!skip_separators(c)) {
        if (c.file == nullptr || !read_line(*c.file)) {
            std::string what = "end of input where ";
            what += expected;
            what += " was expected";
            fail(c, what);
        }
        // The line is copied, so a token cut from it stays valid until the cursor takes its next
        // line.
        c.text = c.file->line;
        c.pos = 0;
        c.line_no = c.file->line_no;
    }
}

// Ends at a blank, tab or comma but not at a slash, so 5/ comes out whole and is refused as a
// number.
std::string_view take_token(FreeFormatCursor& c) {
    const size_t begin = c.pos;
    while (c.pos < c.text.size() && !is_blank(c.text[c.pos]) && c.text[c.pos] != ',')
        ++c.pos;
    return std::string_view(c.text).substr(begin, c.pos - begin);
}

std::string quoted(std::string_view token) {
    std::string s = "'";
    s += token.substr(0, 40);
    if (token.size() > 40) s += "...";
    s += "'";
    return s;
}

} // namespace

bool parse_integer(std::string_view t, int32_t& value) {
    size_t i = 0;
    bool negative = false;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) {
        negative = t[i] == '-';
        ++i;
    }
    if (i >= t.size()) return false;
    int64_t v = 0;
    for (; i < t.size(); ++i) {
        if (t[i] < '0' || t[i] > '9') return false;
        v = v * 10 + (t[i] - '0');
        // Tested after each digit, so v cannot overflow however long the token is. The limit is
        // one above the int32 maximum to let -2147483648 through; +2147483648 is refused below.
        if (v > static_cast<int64_t>(std::numeric_limits<int32_t>::max()) + 1) return false;
    }
    if (negative) v = -v;
    if (v > std::numeric_limits<int32_t>::max() || v < std::numeric_limits<int32_t>::min())
        return false;
    value = static_cast<int32_t>(v);
    return true;
}

bool parse_real(std::string_view t, float& value) {
    // Check the form first: [sign] digits [. [digits]] | . digits, then an
    // optional exponent letter with [sign] digits; the number is rewritten
    // without a plus sign and with an "e" exponent for the conversion.
    std::string buf;
    buf.reserve(t.size());
    size_t i = 0;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) {
        if (t[i] == '-') buf += '-';
        ++i;
    }
    // Counts digits on both sides of the point, so 5. and .5 pass while a lone point or sign
    // fails.
    size_t digits = 0;
    while (i < t.size() && t[i] >= '0' && t[i] <= '9') {
        buf += t[i++];
        ++digits;
    }
    if (i < t.size() && t[i] == '.') {
        buf += t[i++];
        while (i < t.size() && t[i] >= '0' && t[i] <= '9') {
            buf += t[i++];
            ++digits;
        }
    }
    if (digits == 0) return false;
    if (i < t.size() && (t[i] == 'e' || t[i] == 'E' || t[i] == 'd' || t[i] == 'D')) {
        // The token +2.5D-4 reaches the conversion as 2.5e-4.
        buf += 'e';
        ++i;
        if (i < t.size() && (t[i] == '+' || t[i] == '-')) buf += t[i++];
        size_t exp_digits = 0;
        while (i < t.size() && t[i] >= '0' && t[i] <= '9') {
            buf += t[i++];
            ++exp_digits;
        }
        if (exp_digits == 0) return false;
    }
    if (i != t.size()) return false;
    const char* const first = buf.data();
    const char* const last = buf.data() + buf.size();
    float v = 0.0f;
    const auto r = std::from_chars(first, last, v, std::chars_format::general);
    if (r.ptr != last) return false;
    // The conversion reports both ends of the range with this one code, so the size in double
    // precision tells them apart: 1e-50 is below 1 and becomes 0, 1e50 is refused.
    if (r.ec == std::errc::result_out_of_range) {
        // Underflow reads as zero; overflow is not a usable number.
        const double d = std::strtod(first, nullptr);
        if (!(std::fabs(d) < 1.0)) return false;
        v = buf[0] == '-' ? -0.0f : 0.0f;
    } else if (r.ec != std::errc()) {
        return false;
    }
    value = v;
    return true;
}

// Whatever was left of the line read before is dropped, since a new line is fetched first.
void begin_read(FreeFormatCursor& c, InputFile& file) {
    c.file = &file;
    c.source = file.name;
    if (!read_line(file)) {
        c.line_no = file.line_no;
        fail(c, "end of file where a value was expected");
    }
    c.text = file.line;
    c.pos = 0;
    c.line_no = file.line_no;
}

// The text is copied, but source is kept as a view and must outlive the reads.
void begin_read_text(FreeFormatCursor& c, std::string_view text, std::string_view source,
                     int32_t line_no) {
    c.file = nullptr;
    c.source = source;
    c.text.assign(text);
    c.pos = 0;
    c.line_no = line_no;
}

int32_t read_integer(FreeFormatCursor& c) {
    next_value(c, "an integer");
    const std::string_view token = take_token(c);
    int32_t v = 0;
    if (!parse_integer(token, v)) fail(c, "an integer was expected, found " + quoted(token));
    return v;
}

float read_real(FreeFormatCursor& c) {
    next_value(c, "a number");
    const std::string_view token = take_token(c);
    float v = 0.0f;
    if (!parse_real(token, v)) fail(c, "a number was expected, found " + quoted(token));
    return v;
}

std::string read_text(FreeFormatCursor& c) {
    next_value(c, "a text");
    const char first = c.text[c.pos];
    if (first == '\'' || first == '"') {
        const size_t begin = c.pos + 1;
        // The same kind of quote closes the text, so an apostrophe may stand inside double quotes.
        const size_t end = c.text.find(first, begin);
        if (end == std::string::npos) fail(c, "a quoted text has no closing quote");
        c.pos = end + 1;
        return c.text.substr(begin, end - begin);
    }
    // A slash ends the text and stays unread; a value that starts with one gives an empty text.
    const size_t begin = c.pos;
    while (c.pos < c.text.size() && !is_blank(c.text[c.pos]) && c.text[c.pos] != ',' &&
           c.text[c.pos] != '/')
        ++c.pos;
    return c.text.substr(begin, c.pos - begin);
}

std::string free_format_real(float value) {
    char buf[64];
    // 5 comes out as 5 and gets its point below, while 1e+10 has an exponent and stays as it is.
    const auto r = std::to_chars(buf, buf + sizeof buf, value);
    std::string s(buf, r.ptr);
    // A plain integer-looking real gets its decimal point, as a real.
    if (std::isfinite(value) && s.find_first_of(".e") == std::string::npos) s += ".0";
    return s;
}

} // namespace braxlin
