// What a run is asked to do beyond the deck: the project id and days given
// on the command line instead of the console dialogue, the working
// directory, the threads, the quiet switch, the NetCDF output (its
// schedule, compression and points), the saved state to write or to start
// from, and how the bed is stepped (the step control, a morphological
// factor, a rising sea level). A run without options (the dialogue) uses
// the defaults below.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace braxlin {

// Reference date of the NetCDF time axis when none is given: the start of
// the run is taken as this date, 00:00:00.
inline constexpr const char* DEFAULT_START_DATE = "2000-01-01";

struct RunOptions {
    bool dialogue = true;    // no project id given: the console dialogue asks for both answers
    std::string id;          // the project id (when not in the dialogue)
    bool days_given = false; // false: the number of days is asked on the console
    int32_t days = 0;        // as given; a negative count means the echo
    std::string directory;   // run in this directory (empty: where started)
    int32_t threads = -1;    // threads of the sweep (0 automatic; -1 not given)
    bool quiet = false;      // no progress line and no information lines

    std::string netcdf;                // NetCDF output file (empty: none)
    double netcdf_every = 0.0;         // its interval in seconds (0: the report's schedule)
    int32_t netcdf_compression = -1;   // zlib level 0 to 9 of its profile variables (-1: default)
    std::vector<double> netcdf_points; // X of the points it records (empty: every grid point)
    std::string start_date = DEFAULT_START_DATE; // YYYY-MM-DD or YYYY-MM-DDTHH:MM:SS
    std::string command; // the command that started the run, for the file's history

    std::string save_state;     // state file written at the end (empty: none)
    std::string restart;        // state file to start from (empty: the deck's initial bed)
    bool restart_force = false; // start from a state of another deck, format version or deltat

    // How the time loop steps the bed.
    bool fixed_step = false;     // an unsound step stops the run instead of being split
    bool morfac_given = false;   // false: 1, or the factor of the saved state a run continues
    float morfac = 1.0f;         // the bed's change of every step is multiplied by this factor
    double sea_level_rise = 0.0; // rise of the water level (m per year of morphological time)
};

} // namespace braxlin
