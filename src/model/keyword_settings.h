// The deck's keyword settings as a run used them, for an output that
// records them beside its results: each keyword's name and its values (one
// for a scalar keyword, the given ones for a list).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace braxlin {

struct KeywordSetting {
    std::string name;              // as the deck writes it, without the padding
    std::vector<float> reals;      // the values of a real keyword
    std::vector<int32_t> integers; // the values of an integer keyword
};

// The settings of every keyword, in the keyword table's order.
using KeywordSettings = std::vector<KeywordSetting>;

} // namespace braxlin
