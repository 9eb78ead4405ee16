// The saved state of a run, from which a later run continues: every
// per-point array of the profile, the step count (and so the model time),
// the wave class, the boundary flux of the sediment balance, the position
// in a forcing series, a hash of the deck and the format version. The
// binary layout is docs/restart.md.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "forcing/forcing_source.h"
#include "model/model_types.h"

namespace braxlin {

// Version 2 added the morphological factor and time; a state of version 1
// reads as one of factor 1.
inline constexpr uint32_t STATE_FORMAT_VERSION = 2;

// What the time loop carries from one step to the next besides the
// profile arrays.
struct LoopState {
    int32_t step = 0;        // steps done since the start of the first run
    float deltat = 0.0f;     // time step of the last of those runs (s)
    double time = 0.0;       // model time after the last step (s)
    double morph_time = 0.0; // the bed's time after it (s): morfac times the model time run
    float morfac = 1.0f;     // morphological factor of the last run
    ForcingPosition forcing; // the forcing source's position after the last step
    float flux_sum = 0.0f;   // boundary flux summed since the start of the first run (kg/s),
                             // in steps of the last run's deltat
};

struct SavedState {
    uint32_t format = STATE_FORMAT_VERSION;
    uint64_t deck_hash = 0;
    std::string version; // program version that wrote the state
    int32_t nx = 0;
    LoopState loop;
    std::vector<float> arrays; // every profile array, points 1..nx, in the table's order
};

// Hash of the deck's text (FNV-1a, 64 bits); "" when it cannot be read.
uint64_t deck_hash(const std::string& deck_name);

// Copies the profile arrays of points 1..nx into `saved` / back into `ps`.
void take_profile(const ProfileState& ps, int32_t nx, SavedState& saved);
void give_profile(const SavedState& saved, ProfileState& ps);

// Writes the state file (under FILE.part, then renamed); stops the run on
// a write error.
void write_saved_state(const std::string& path, const SavedState& saved);

// Reads a state file and checks it against the deck: stops the run with
// one line when the file cannot be read or is damaged, and when it was
// saved from another deck or in another format version unless `force`.
SavedState read_saved_state(const std::string& path, uint64_t deck_hash, bool force);

// Stops the run when the state does not fit the grid of the deck (even
// with force: the arrays could not be placed) or, unless `force`, its time
// step (with force the model time goes on from the state's at the deck's
// time step).
void check_state_fits(const SavedState& saved, const std::string& path, int32_t nx, float deltat,
                      bool force);

// The warnings for the deck's traject columns the state overrides (a state
// of another deck, read with force): one line per column (x, zb, hard, bs)
// whose grid values differ from the state's, with the number of points and
// the first of them. The mud fraction is left out: the state's has moved
// with the bed. `deck` holds the grid the deck's set-up built.
std::vector<std::string> state_overrides(const SavedState& saved, const ProfileState& deck);

} // namespace braxlin
