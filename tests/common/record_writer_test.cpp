// Exact texts of the record writer: rounding, field overflow, the optional
// leading zero, non-finite values and the line structure of edit lists.
#include "common/record_writer.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace braxlin {
namespace {

// put_fixed returns the position just past the field, so the string is cut there and needs no
// terminating null. The buffer must stay larger than the widest field tested, which is 25.
std::string fixed(float v, int w, int d) {
    char buf[64];
    char* end = put_fixed(buf, v, w, d);
    return std::string(buf, end);
}

std::string integer(int64_t v, int w) {
    char buf[64];
    char* end = put_integer(buf, v, w);
    return std::string(buf, end);
}

struct FixedCase {
    float value;
    int width;
    int decimals;
    const char* text;
};

TEST(RecordWriter, FixedPointFields) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Stars appear when the rounded text does not fit: 9.999 becomes 10.00, five characters for
    // F4.2, while 9.994 still fits as 9.99. The zero before the point is dropped first, so -0.5
    // fits F5.3 as -.500 but not F4.3. Infinity shortens to Inf below eight characters, or nine
    // with its sign.
    const FixedCase cases[] = {
        {0.125f, 5, 2, " 0.12"}, // exact tie rounds to even
        {0.375f, 5, 2, " 0.38"},
        {2.5f, 4, 0, "  2."},
        {3.5f, 4, 0, "  4."},
        {0.0f, 4, 0, "  0."},
        {0.5f, 4, 3, ".500"}, // no room for the zero
        {0.5f, 5, 3, "0.500"},
        {-0.5f, 5, 3, "-.500"},
        {-0.5f, 4, 3, "****"},
        {-0.0004f, 6, 3, "-0.000"}, // a negative value keeps its sign
        {-0.0f, 6, 3, "-0.000"},
        {1.2f, 8, 3, "   1.200"},
        {0.1f, 10, 8, "0.10000000"},
        {15.0f, 7, 0, "    15."},
        {12.0f, 4, 2, "****"}, // R of 10 or more in F4.2
        {9.999f, 4, 2, "****"},
        {9.994f, 4, 2, "9.99"},
        {100.0f, 12, 2, "      100.00"},
        {-123.456f, 9, 3, " -123.456"},
        {1.0e20f, 12, 2, "************"},
        {1.0e20f, 25, 2, " 100000002004087734272.00"},
        {nan, 5, 2, "  NaN"},
        {nan, 3, 1, "NaN"},
        {nan, 2, 1, "**"},
        {inf, 9, 2, " Infinity"},
        {inf, 8, 2, "Infinity"},
        {inf, 7, 2, "    Inf"},
        {inf, 3, 1, "Inf"},
        {inf, 2, 1, "**"},
        {-inf, 9, 2, "-Infinity"},
        {-inf, 8, 2, "    -Inf"},
        {-inf, 4, 1, "-Inf"},
        {-inf, 3, 1, "***"},
    };
    for (const FixedCase& c : cases)
        EXPECT_EQ(fixed(c.value, c.width, c.decimals), c.text)
            << c.value << " in F" << c.width << "." << c.decimals;
}

TEST(RecordWriter, IntegerFields) {
    // The sign takes a place too: -1234 just fills five characters and -12345 overflows, although
    // 12345 fits.
    EXPECT_EQ(integer(123456, 5), "*****");
    EXPECT_EQ(integer(12345, 5), "12345");
    EXPECT_EQ(integer(-1234, 5), "-1234");
    EXPECT_EQ(integer(-12345, 5), "*****");
    EXPECT_EQ(integer(0, 3), "  0");
    EXPECT_EQ(integer(7, 1), "7");
}

TEST(RecordWriter, EditListLines) {
    const EditList balance =
        parse_edit_list("(/, '*** above initial bed (sedimentation): ', F12.2, ' (m**3)')");
    // The slash gives the newline in front. F12.2 sets 100.00 to the right behind six blanks,
    // after the one that ends the literal.
    EXPECT_EQ(format_to_string(balance, {100.0f}),
              "\n*** above initial bed (sedimentation):       100.00 (m**3)");
    const EditList heading = parse_edit_list("(/, /, 'ECHO INPUT:', /)");
    EXPECT_EQ(format_to_string(heading, {}), "\n\nECHO INPUT:\n");
    const EditList mixed = parse_edit_list("(I5, 1X, A, 2X, A6, 3X, 'it''s', A2)");
    // A takes the width of its text, A6 puts three blanks before xyz, and A2 keeps only the first
    // two letters of long. The doubled apostrophe in the literal prints as one.
    EXPECT_EQ(format_to_string(mixed, {42, "ab", "xyz", "long"}), "   42 ab     xyz   it'slo");
    const EditList only_slash = parse_edit_list("(/)");
    // A slash needs no value, so an empty value list still gives its newline.
    EXPECT_EQ(format_to_string(only_slash, {}), "\n");
}

TEST(RecordWriter, RecordEndsAtFirstItemWithoutValue) {
    const EditList list = parse_edit_list("('a', I3, 'b', I3, 'c')");
    // The literal b needs no value and is still written. The second I3 finds none and ends the
    // record, so c never appears.
    EXPECT_EQ(format_to_string(list, {1}), "a  1b");
}

} // namespace
} // namespace braxlin
