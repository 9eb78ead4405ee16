// The run's own NetCDF file: the profile table's columns at full single
// precision at the report's times or on a schedule of its own, the head
// values of each record, the initial bed and hard layer, the deck's keyword
// values and the sediment balance. The layout is docs/netcdf.md.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "model/keyword_settings.h"
#include "model/run_recorder.h"

namespace braxlin {

// The zlib level of the profile variables when none is asked for: the
// fastest level, with the byte shuffle, keeps the writer ahead of a run
// that records every step.
inline constexpr int32_t NETCDF_DEFAULT_COMPRESSION = 1;

struct NetcdfSettings {
    std::string path;
    double every = 0.0;     // interval of the records (s); 0: the report's times
    std::string start_date; // reference date of the time axis, "YYYY-MM-DD HH:MM:SS"
    std::string id;         // project id, for the title
    std::string version;    // program version, for the source
    std::string command;    // the command of the run, for the history
    int32_t compression = NETCDF_DEFAULT_COMPRESSION; // zlib level 0 (none) to 9
    std::vector<double> points; // X of the points recorded (empty: every grid point)
    KeywordSettings keywords;   // the deck's keyword values, as global attributes
};

// True when the program was built with the netCDF library.
bool netcdf_available();

// Stops the run with one line when no NetCDF file can be written: a build
// without the netCDF library, or the library not found at run time. Opens
// the library otherwise, so that a run asked for NetCDF output stops before
// it touches any file.
void require_netcdf_output();

// The recorder that writes the file. The file is created (an existing one
// replaced) when the time loop starts, and synced after every record, so a
// run that stops or is killed leaves every record written so far. A write
// error stops the run. Stops the run when the build has no NetCDF.
std::unique_ptr<RunRecorder> make_netcdf_recorder(const NetcdfSettings& settings);

} // namespace braxlin
