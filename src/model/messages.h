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

// Stops for time series that the forcing lookup cannot use, and for the
// time-series file itself.
inline constexpr const char* SERIES_COUNT_TOO_LARGE =
    "number of lines in time series is more than 110000: ";
inline constexpr const char* SERIES_COUNT_TOO_SMALL =
    "number of lines in time series is less than 1: ";
inline constexpr const char* SERIES_LAST_TIME_NOT_POSITIVE =
    "last time in time series is not greater than 0";
inline constexpr const char* SERIES_TIMES_DECREASE = "times in time series decrease at line ";
inline constexpr const char* SERIES_CYCLE_TOO_SHORT =
    "cycle of time series is too short for the length of the run";
inline constexpr const char* SERIES_FILE_NOT_OPENED = "cannot open time series file ";
inline constexpr const char* SERIES_FILE_NOT_CREATED = "cannot create time series file ";
inline constexpr const char* SERIES_FILE_IS_DECK = "time series file would replace the input file ";
inline constexpr const char* SERIES_FILE_IS_REPORT =
    "time series file would replace the report file ";
inline constexpr const char* SERIES_FILE_IN_USE = "time series file is in use by another run: ";
inline constexpr const char* SERIES_FILE_NOT_REGULAR = "time series file is not a regular file: ";

// Stops for the input deck and the report file themselves.
inline constexpr const char* INPUT_NOT_REGULAR = "input file is not a regular file";
inline constexpr const char* REPORT_IS_DECK = "report file would replace the input file ";
inline constexpr const char* REPORT_IN_USE = "report file is in use by another run: ";
inline constexpr const char* REPORT_NOT_CREATED = "cannot create report file ";

// Stops for a keyword section or traject table beyond what the model can
// hold or use.
inline constexpr const char* KEYWORD_SECTION_EOF =
    "end of file before the end line of the keyword section";
inline constexpr const char* KEYWORD_SECTION_TOO_LONG =
    "keyword section has more than 100 lines before its end line";
inline constexpr const char* KEYWORD_TOO_MANY_ENTRIES =
    "keyword section has more than 100 entries, counting the keywords left to their defaults";
// Followed by the keyword name and its line.
inline constexpr const char* KEYWORD_VALUE_TOO_LONG =
    "value text longer than 700 characters for keyword ";
inline constexpr const char* KEYWORD_TABLE_TOO_LARGE = "keyword table holds more than 100 keywords";
inline constexpr const char* KEYWORD_TOO_MANY_SKIPPED =
    "keyword section has more than 100 skipped entries";
inline constexpr const char* KEYWORD_INT_STORE_FULL =
    "keyword section holds more than 300 integer values";
inline constexpr const char* KEYWORD_REAL_STORE_FULL =
    "keyword section holds more than 300 real values";
// Followed by the keyword name, the number of values and the room.
inline constexpr const char* KEYWORD_LIST_TOO_LONG = "too many values for keyword ";
// Followed by the count found.
inline constexpr const char* TRAJECT_ROW_COUNT =
    "traject table needs from 2 to 300 rows, number of rows given: ";
// Followed by the row number.
inline constexpr const char* TRAJECT_X_NOT_INCREASING =
    "traject table: x does not increase at row ";
// Followed by the row numbers, length and spacing of the segment.
inline constexpr const char* TRAJECT_NO_CELL = "traject table: no grid cell fits between rows ";
inline constexpr const char* TRAJECT_EOF = "end of file inside the traject table";

// Stop for a run whose number of days and time step give more time steps
// than a step counter can hold.
inline constexpr const char* STEPS_TOO_MANY =
    "number of time steps is more than 2147483647: lower the number of days or raise deltat";

// Warning on standard error when BRAXLIN_THREADS is not a whole number from
// 0 to 64; the run then chooses its thread count itself.
inline constexpr const char* THREADS_ENV_IGNORED =
    "braxlin: BRAXLIN_THREADS is not a thread count from 0 to 64; ignored";

} // namespace braxlin::msg
