// The deck checker: looks over an input deck the way a run would read it,
// with the program's own readers, and lists what would make the run go
// wrong or differ from what the deck seems to say: names that match no
// keyword, repeated keywords, missing keywords without a default, wave
// climates of unequal lists, values outside their sensible range, output
// schedules that lose their reports, traject tables without usable
// segments, and missing or malformed time-series files. It opens nothing
// for writing.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/finding.h"
#include "deck/keyword_lint.h"
#include "model/model_parameters.h"
#include "model/model_types.h"

namespace braxlin {

// One finding: the file, its line (0 when it has none), what is wrong and
// whether the run refuses it or warns about it.
using DeckFinding = Finding;

// Status of a check, also the exit status of the checker.
inline constexpr int32_t DECK_CLEAN = 0;
inline constexpr int32_t DECK_PROBLEMS = 1;
inline constexpr int32_t DECK_UNREADABLE = 2;

// The model the checker set up from a deck: its settings, its grid and the
// series it read (none in the analytic modes).
struct DeckModel {
    ModelParameters params;
    std::unique_ptr<ProfileState> grid;
    int32_t nx = 0;
    std::unique_ptr<ForcingSeries> series;
    int32_t series_lines = 0;
};

struct DeckCheckResult {
    int32_t status = DECK_CLEAN;
    std::vector<DeckFinding> findings;
    // The deck's model, when it has settings and a grid and nothing of it
    // is refused (none otherwise).
    std::shared_ptr<const DeckModel> model;
};

// Checks the deck in the file `deck_name`. The time-series file named in
// the deck is looked for beside the deck, where a run started in the
// deck's directory finds it.
DeckCheckResult check_deck(const std::string& deck_name);

} // namespace braxlin
