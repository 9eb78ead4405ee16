// The fixed-point field writer: the short route for finite values that fit
// their field, the record writer for the rest.
#include "report/fixed_field.h"

#include <cmath>
#include <cstring>

#include "common/record_writer.h"

namespace braxlin {

namespace {

constexpr double SCALE[10] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9};
constexpr uint32_t POWER[10] = {1u,      10u,      100u,      1000u,      10000u,
                                100000u, 1000000u, 10000000u, 100000000u, 1000000000u};

// Writes the digits of v ending just before `end` (at least one); returns
// their start.
inline char* digits_backwards(char* end, uint32_t v) {
    while (v >= 100) {
        end -= 2;
        std::memcpy(end, DIGIT_PAIRS + 2 * (v % 100), 2);
        v /= 100;
    }
    if (v >= 10) {
        end -= 2;
        std::memcpy(end, DIGIT_PAIRS + 2 * v, 2);
    } else {
        *--end = static_cast<char>('0' + v);
    }
    return end;
}

inline char* put_blanks(char* p, int32_t n) {
    std::memset(p, ' ', static_cast<size_t>(n));
    return p + n;
}

// Digits of v (1 to 10).
inline int32_t digit_count(uint32_t v) {
    int32_t n = 1;
    while (n < 10 && v >= POWER[n])
        ++n;
    return n;
}

// Writes the fixed-point field of `value` with D decimals ending just
// before `end`, into a field of `width` blanks; false (nothing written)
// when the value is not finite or too large for the short route. The
// scaled value is exact in double precision (24 significant bits times at
// most 10^9), and adding and taking away 2^52 rounds it to an integer, ties
// to even, as the record writer does.
template <int D>
[[gnu::always_inline]] inline bool fixed_into_blanks(char* end, float value, int32_t width) {
    const double scaled = std::fabs(static_cast<double>(value)) * SCALE[D];
    if (!(scaled < 4294967295.0)) return false;
    constexpr double TWO_52 = 4503599627370496.0;
    const uint32_t m = static_cast<uint32_t>((scaled + TWO_52) - TWO_52);
    const int32_t sign = std::signbit(value) ? 1 : 0;
    constexpr uint32_t P = POWER[D];
    const uint32_t whole = m / P;
    uint32_t frac = m - whole * P;
    // A value below 1 is written with a zero before the point, left out
    // when the field has no room for it.
    const bool lead = whole != 0 || D == 0 || width >= sign + 2 + D;
    const int32_t len = sign + (lead ? digit_count(whole) : 0) + 1 + D;
    if (len > width) {
        std::memset(end - width, '*', static_cast<size_t>(width));
        return true;
    }
    char* q = end;
    for (int32_t k = D; k >= 2; k -= 2) {
        q -= 2;
        std::memcpy(q, DIGIT_PAIRS + 2 * (frac % 100), 2);
        frac /= 100;
    }
    if (D % 2 == 1) *--q = static_cast<char>('0' + frac);
    *--q = '.';
    if (lead) q = digits_backwards(q, whole);
    if (sign != 0) *--q = '-';
    return true;
}

// The field at p..p+width, which holds blanks.
inline void fixed_field(char* p, float value, int32_t width, int32_t decimals) {
    char* const end = p + width;
    bool done = false;
    switch (decimals) {
    case 0:
        done = fixed_into_blanks<0>(end, value, width);
        break;
    case 1:
        done = fixed_into_blanks<1>(end, value, width);
        break;
    case 2:
        done = fixed_into_blanks<2>(end, value, width);
        break;
    case 3:
        done = fixed_into_blanks<3>(end, value, width);
        break;
    case 4:
        done = fixed_into_blanks<4>(end, value, width);
        break;
    case 5:
        done = fixed_into_blanks<5>(end, value, width);
        break;
    case 6:
        done = fixed_into_blanks<6>(end, value, width);
        break;
    case 7:
        done = fixed_into_blanks<7>(end, value, width);
        break;
    case 8:
        done = fixed_into_blanks<8>(end, value, width);
        break;
    case 9:
        done = fixed_into_blanks<9>(end, value, width);
        break;
    default:
        break;
    }
    // Anything else is written by the record writer's own formatter.
    if (!done) put_fixed(p, value, width, decimals);
}

} // namespace

char* put_fixed_field(char* p, float value, int32_t width, int32_t decimals) {
    if (width <= 0) return p;
    put_blanks(p, width);
    fixed_field(p, value, width, decimals);
    return p + width;
}

} // namespace braxlin
