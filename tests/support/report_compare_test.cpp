// The comparer of the golden and path tests: what it lets through (the
// last printed digit off by one) and what it does not.
#include "support/report_compare.h"

#include <gtest/gtest.h>

#include <string>

namespace braxlin::test {
namespace {

// Runs within_one_unit on a table of altered reports and checks whether each is accepted or
// rejected. Each case changes one aspect of the same golden text, so a failure points at a single
// rule of the comparer.
TEST(WithinOneUnit, AcceptsOnlyTheLastDigitOffByOne) {
    const std::string golden = "*** D* =    6.24 (-)\n"
                               "    1      0.00   -5.000  0.606  90.0\n"
                               "elapsed time:   0 d   0 h   0 m   1 s\n";
    // A difference of one unit passes, as 6.24 against 6.25, but 0.606 against 0.608 is two units
    // and fails. Fields without a decimal point must match exactly. In the moved-field case the
    // line keeps its length, but -5.000 ends one column earlier, which counts as a layout fault.
    struct Case {
        const char* what;
        std::string actual;
        bool accepted;
    } cases[] = {
        {"identical", golden, true},
        {"another clock",
         "*** D* =    6.24 (-)\n    1      0.00   -5.000  0.606  90.0\n"
         "elapsed time:   0 d   0 h   0 m   9 s\n",
         true},
        {"one unit in two fields", "*** D* =    6.25 (-)\n    1      0.00   -5.001  0.606  90.0\n",
         true},
        {"one unit across a sign", "*** D* =    6.24 (-)\n    1     -0.01   -5.000  0.606  90.0\n",
         true},
        {"two units", "*** D* =    6.24 (-)\n    1      0.00   -5.000  0.608  90.0\n", false},
        {"an integer field", "*** D* =    6.24 (-)\n    2      0.00   -5.000  0.606  90.0\n",
         false},
        {"asterisks for a number", "*** D* =    6.24 (-)\n    1      0.00   -5.000  *****  90.0\n",
         false},
        {"a field moved", "*** D* =    6.24 (-)\n    1      0.00  -5.000   0.606  90.0\n", false},
        {"other decimals", "*** D* =    6.24 (-)\n    1      0.00   -5.00   0.606  90.0\n", false},
        {"a line more", "*** D* =    6.24 (-)\n\n    1      0.00   -5.000  0.606  90.0\n", false},
        {"text changed", "*** D  =    6.24 (-)\n    1      0.00   -5.000  0.606  90.0\n", false},
    };
    for (const Case& c : cases) {
        // The elapsed-time line is dropped; the rest must keep its line count.
        std::string actual = c.actual;
        // The added clock reads 2 s against the golden text's 1 s, so these cases also show that
        // the clock is ignored.
        if (actual.find("elapsed") == std::string::npos)
            actual += "elapsed time:   0 d   0 h   0 m   2 s\n";
        const std::string faults = within_one_unit(golden, actual);
        EXPECT_EQ(faults.empty(), c.accepted) << c.what << "\n" << faults;
    }
}

} // namespace
} // namespace braxlin::test
