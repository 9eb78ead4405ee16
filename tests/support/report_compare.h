// Comparing two reports (or series files) within one unit of the last
// printed digit: the agreement the vector path keeps with the scalar one,
// and the golden files with a run made by another compiler or libm.
#pragma once

#include <string>

namespace braxlin::test {

// Empty when `expected` and `actual` have the same lines (elapsed-time
// lines aside) in the same layout, and every field that differs is a
// fixed-point number with the same decimals that differs by at most one
// unit of its last decimal. Otherwise a description of the faults (at most
// ten), each naming the line and field, `expected_name`'s value and
// `actual_name`'s.
std::string within_one_unit(const std::string& expected, const std::string& actual,
                            const std::string& expected_name = "expected",
                            const std::string& actual_name = "actual");

} // namespace braxlin::test
