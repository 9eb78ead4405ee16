// The profile row writer. A field is formed as a word of eight bytes, the
// first character in the lowest byte: the value is scaled and rounded to an
// integer as the record writer does, and its characters come from tables
// of four: the positions before the point (right-justified, with the sign)
// and the point with the decimals. A word ends at its field's end and may
// reach into the blanks and the field before it, so the fields are written
// from the last to the first. Values a word cannot show (too wide,
// negative in a field with no room for the sign, not finite) take the
// general field writer, which writes exactly the field's characters.
#include "report/profile_row.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <utility>

#include "common/record_writer.h"
#include "report/fixed_field.h"

namespace braxlin {

namespace {

constexpr uint64_t power_of_ten(int32_t n) {
    uint64_t p = 1;
    for (int32_t k = 0; k < n; ++k)
        p *= 10;
    return p;
}

// A word with byte b equal to v for lo <= b < hi, zero elsewhere.
constexpr uint64_t bytes_of(uint64_t v, int32_t lo, int32_t hi) {
    uint64_t w = 0;
    for (int32_t b = lo; b < hi && b < 8; ++b)
        w |= v << (8 * b);
    return w;
}

// Four characters of the positions before the point, the first in the
// lowest byte: entry q (below 10^4) is q right-justified in blanks, entry
// 10^4 + q (q below 10^3) is -q. The last position always shows a digit,
// a zero for a value below 1.
inline constexpr int32_t NEGATIVE_WHOLE = 10000;
constexpr std::array<uint32_t, NEGATIVE_WHOLE + 1000> whole_characters() {
    std::array<uint32_t, NEGATIVE_WHOLE + 1000> t{};
    for (uint32_t k = 0; k < t.size(); ++k) {
        const bool negative = k >= NEGATIVE_WHOLE;
        uint32_t q = negative ? k - NEGATIVE_WHOLE : k;
        uint32_t w = 0;
        int32_t pos = 3;
        do {
            w |= ('0' + q % 10) << (8 * pos--);
            q /= 10;
        } while (q != 0);
        if (negative) w |= uint32_t{'-'} << (8 * pos--);
        for (; pos >= 0; --pos)
            w |= uint32_t{' '} << (8 * pos);
        t[k] = w;
    }
    return t;
}
alignas(64) constexpr std::array<uint32_t, NEGATIVE_WHOLE + 1000> WHOLE = whole_characters();

// The last L digits of a fixed-point number whose last D are decimals, with
// the point before those, the first character in the lowest byte (L = D
// gives the point and the decimals, L = D + 1 the last whole digit too).
template <int32_t L, int32_t D> constexpr std::array<uint32_t, power_of_ten(L)> tail_characters() {
    std::array<uint32_t, power_of_ten(L)> t{};
    for (uint32_t r = 0; r < t.size(); ++r) {
        uint32_t w = 0;
        uint32_t v = r;
        for (int32_t digit = L - 1; digit >= 0; --digit) {
            const int32_t pos = digit + (digit >= L - D ? 1 : 0);
            w |= ('0' + v % 10) << (8 * pos);
            v /= 10;
        }
        t[r] = w | uint32_t{'.'} << (8 * (L - D));
    }
    return t;
}
template <int32_t L, int32_t D>
alignas(64) constexpr std::array<uint32_t, power_of_ten(L)> TAIL = tail_characters<L, D>();

// The layouts a word holds: F = min(W, 8) characters in the word, of which
// up to four before the point with up to three decimals, or five with up
// to two. The first of nine characters is left to the blanks the row
// starts with, so a word of a field of nine shows what fits in eight.
template <int32_t W, int32_t D> constexpr int32_t WHOLE_POSITIONS = std::min(W, 8) - 1 - D;
template <int32_t W, int32_t D>
constexpr bool word_holds = D >= 1 && W >= D + 2 && W <= 9 &&
                            ((D <= 3 && WHOLE_POSITIONS<W, D> <= 4) ||
                             (D <= 2 && WHOLE_POSITIONS<W, D> == 5));

// The word of a fixed-point field of width W with D decimals: its last
// min(W, 8) characters in the top bytes; false when the value takes the
// general route.
template <int32_t W, int32_t D>
[[gnu::always_inline]] inline bool fixed_word(float value, uint64_t& word) {
    static_assert(word_holds<W, D>);
    constexpr int32_t F = std::min(W, 8);
    // Scaled by 10^D the value is exact in double precision, and adding
    // 2^52 rounds it to an integer, ties to even, in the low bits of the sum.
    const double scaled =
        std::fabs(static_cast<double>(value)) * static_cast<double>(power_of_ten(D));
    constexpr double LIMIT = static_cast<double>(power_of_ten(F - 1)) - 0.5;
    if (!(scaled < LIMIT)) return false; // also NaN and the infinities
    constexpr double TWO_52 = 4503599627370496.0;
    const auto m = static_cast<uint32_t>(std::bit_cast<uint64_t>(scaled + TWO_52));
    const uint32_t negative = 0 - (std::bit_cast<uint32_t>(value) >> 31);
    // A negative value needs a blank position before its first digit; a
    // field of one position before the point has none (its zero is dropped
    // for the sign, the general route's business).
    constexpr uint32_t NEGATIVE_LIMIT =
        WHOLE_POSITIONS<W, D> >= 2 ? static_cast<uint32_t>(power_of_ten(F - 2)) : 0;
    if (negative != 0 && m >= NEGATIVE_LIMIT) return false;
    if constexpr (WHOLE_POSITIONS<W, D> <= 4) {
        // The four positions before the point, then the point and the
        // decimals; blanks below.
        constexpr auto P = static_cast<uint32_t>(power_of_ten(D));
        const uint32_t q = m / P;
        const uint64_t whole = WHOLE[q + (negative & NEGATIVE_WHOLE)];
        const uint64_t fraction = TAIL<D, D>[m - q * P];
        word = (whole << (8 * (3 - D))) | (fraction << (8 * (7 - D))) | bytes_of(' ', 0, 3 - D);
    } else {
        // Four positions of the digits before the last whole one (blanks
        // when they are all zeros, the sign last), then the last whole
        // digit, the point and the decimals.
        constexpr auto P = static_cast<uint32_t>(power_of_ten(D + 1));
        const uint32_t h = m / P;
        const uint32_t blank = h == 0 ? 8 : 0;
        const uint64_t head =
            static_cast<uint32_t>(WHOLE[h + (negative & NEGATIVE_WHOLE)] << blank) | (blank << 2);
        const uint64_t tail = TAIL<D + 1, D>[m - h * P];
        word = (head << (8 * (2 - D))) | (tail << (8 * (6 - D))) | bytes_of(' ', 0, 2 - D);
    }
    return true;
}

// The word of the integer field of width W (4 to 8) at the start of the
// row: its characters in the low bytes, blanks above; false for values the
// general route writes.
template <int32_t W>
[[gnu::always_inline]] inline bool integer_word(int32_t value, uint64_t& word) {
    static_assert(W >= 4 && W <= 8);
    if (value < 0 || value >= 10000) return false;
    const uint64_t whole = WHOLE[static_cast<uint32_t>(value)];
    word = (whole << (8 * (W - 4))) | bytes_of(' ', 0, W - 4) | bytes_of(' ', W, 8);
    return true;
}

// Stores the eight characters of a word, its lowest byte first.
inline void store_word(char* p, uint64_t word) {
    if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
    std::memcpy(p, &word, sizeof word);
}

constexpr int32_t field_end(int32_t k) {
    int32_t end = 0;
    for (int32_t j = 0; j <= k; ++j)
        end += ROW_COLUMNS[j].blanks + ROW_COLUMNS[j].width;
    return end;
}

[[gnu::noinline, gnu::cold]] void general_fixed(char* p, float value, int32_t width,
                                                int32_t decimals) {
    put_fixed_field(p, value, width, decimals);
}

[[gnu::noinline, gnu::cold]] void general_integer(char* p, int32_t value, int32_t width) {
    put_integer(p, value, width);
}

// Column K (1 to 22) of the row.
template <int32_t K> [[gnu::always_inline]] inline void real_field(char* row, const float* values) {
    constexpr ReportColumn c = ROW_COLUMNS[K];
    constexpr int32_t END = field_end(K);
    static_assert(END >= 8 && c.blanks >= 1);
    if constexpr (word_holds<c.width, c.decimals>) {
        uint64_t word = 0;
        if (fixed_word<c.width, c.decimals>(values[K - 1], word)) [[likely]] {
            store_word(row + END - 8, word);
            return;
        }
    }
    general_fixed(row + END - c.width, values[K - 1], c.width, c.decimals);
}

template <int32_t... N>
[[gnu::always_inline]] inline void real_fields(char* row, const float* values,
                                               std::integer_sequence<int32_t, N...>) {
    // From the last column to the first.
    (real_field<ROW_VALUES - N>(row, values), ...);
}

constexpr ReportColumn INTEGER_COLUMN = ROW_COLUMNS[0];
static_assert(INTEGER_COLUMN.decimals < 0 && INTEGER_COLUMN.blanks == 0 &&
              INTEGER_COLUMN.width < 8);
static_assert(PROFILE_ROW_LENGTH <= RECORD_CAPACITY);

} // namespace

void format_profile_row(int32_t i, const float values[ROW_VALUES], char* out) {
    // The row starts as blanks: the blanks before the wide fields and the
    // first character of a field of nine are in no word.
    std::memset(out, ' ', PROFILE_ROW_LENGTH);
    // The integer's word covers the first eight characters; the words of
    // the columns after it, written afterwards, write over its blanks.
    uint64_t word = 0;
    if (integer_word<INTEGER_COLUMN.width>(i, word))
        store_word(out, word);
    else
        general_integer(out, i, INTEGER_COLUMN.width);
    real_fields(out, values, std::make_integer_sequence<int32_t, ROW_VALUES>{});
}

} // namespace braxlin
