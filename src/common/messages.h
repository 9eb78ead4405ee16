// The catalogue of console texts of the program: prompts, information lines,
// warnings and the messages of every stop. Texts the users know from earlier
// versions are kept exactly, spelling included.
#pragma once

namespace braxlin::msg {

// Console dialogue.
inline constexpr const char* PROMPT_PROJECT = " project id (max 20 chars)?";
inline constexpr const char* PROMPT_DAYS = " number of days (integer)?";
inline constexpr const char* READ_LINES = " number of read lines: ";
inline constexpr const char* WRONG_RESFLE = " wrong value of resfle";

// Stops for unusable input.
inline constexpr const char* INPUT_MISSING = "input file does not exists";
inline constexpr const char* TRAJECT_MISSING = "traject table not found";
inline constexpr const char* SERIES_NAME_MISSING = "name of time series file not found";
inline constexpr const char* SERIES_FILE_MISSING = "time series file not found";
inline constexpr const char* SERIES_STAR_MISSING = "missing * in time series file";
inline constexpr const char* SERIES_TOO_SHORT =
    "number of lines in time series is less then specified";
inline constexpr const char* GRID_TOO_LARGE = "genblk: nx > NMAX";

} // namespace braxlin::msg
