// The bad-input suite: every stop of the program, triggered from a deck, a
// series file or the console answers, run through the built program as a
// separate process. Each case checks the exact console line on standard
// error, a non-zero exit status, that no report claims a complete run (no
// elapsed-time line, no torn last line), and that every file that existed
// before the run is unchanged afterwards (the report of the run aside, once
// the program has got as far as replacing it) and no other file appeared.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <ostream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "support/golden_support.h"
#include "support/test_support.h"

namespace braxlin::test {
namespace {

// What the run must leave of its report.
enum class Report {
    none,    // no report was created
    kept,    // the report that existed before the run is untouched
    started, // the report was replaced and holds what was written before the stop
};

// A file planted before the run. Its text is also what the test expects to read back afterwards,
// unless it is the report of a case marked started.
struct File {
    std::string name;
    std::string text;
};

// A link `name` to the file `target`: symbolic, or a hard link.
struct Link {
    // Relative to the working directory of the case. A hard link needs this file to exist already,
    // while a symbolic link would accept a name that does not.
    std::string target;
    std::string name;
    bool hard = false;
};

// One case, filled in by position. The members from report_holds on have defaults, so most cases
// end at the report state; a case that needs a later member must fill the ones before it with ""
// or {}, as the fifo and link cases do.
struct BadInput {
    std::string name;
    std::vector<File> files; // written into the working directory before the run
    // One answer per line, the project id first. The test takes the name of the report from that
    // first line, so an id changed here also changes which report is looked for.
    std::string console;     // the console answers
    // Written without its line end, which the test adds. Standard error must equal it exactly, so
    // one further line there fails the case.
    std::string message;     // the one line on standard error
    Report report;
    std::string report_holds = {};             // a line the started report must hold
    std::vector<std::string> directories = {}; // created before the run
    std::vector<Link> links = {};              // made before the run
    std::vector<std::string> fifos = {};       // made before the run
};

// Names a case in the test log.
void PrintTo(const BadInput& c, std::ostream* os) {
    *os << c.name;
}

// Pieces of decks.
const std::string KEYWORDS = "'deltat' 60.0\n"
                             "'resfle' 0\n"
                             "'hsa   ' 1 1.0\n"
                             "'tsa   ' 1 6.0\n"
                             "'nwav  ' 1 2\n";
const std::string END = "end\n";
// A table the program accepts: two rows, x rising from 0 to 100 m and a spacing of 10 m in the
// fifth column. The faulty tables in the cases vary it; with rows at 0 and 10 m and a spacing of
// 30 m, for example, no cell fits. The marker has to start in column 1, which
// traject_marker_indented shows by putting one blank before it.
const std::string TABLE = "<tab_1\n"
                          "2\n"
                          "x zb hard bs dx mud\n"
                          "0 5 8 10 10 0\n"
                          "100 3 8 10 10 0\n";
const std::string SERIES_MODE = "'table ' 1\n";
// Makes the program write the series file instead of reading it. The cases that use it check that
// an output name cannot land on the deck or the report, and that a missing name stops the run just
// as it does in series mode.
const std::string WRITE_MODE = "'table ' -1\n";
// The marker line and then the file name. The name has to stay equal to the one series_case gives
// its second file.
const std::string SERIES_NAME = "<tab_2\nbad.tss\n";
const std::string SERIES_HEAD = "forcing of one tide\n*\n";
// The spacing matters: each of the first two rows is 27 characters long with its line end, so
// substr(0, 54) in series_ends_inside_a_line keeps exactly two whole rows before the broken third.
// Another case cuts off the first row at its line end and puts its own in place.
const std::string SERIES_ROWS = "0   0.0  0.5 90 90 1.0 6.0\n"
                                "360 1.0  0.0 90 90 1.0 6.0\n"
                                "720 0.0 -0.5 90 90 1.0 6.0\n";
// Project id bad and one day. The id leads the program to bad.inp and bad.out, which is why the
// planted files carry these names.
const std::string RUN = "bad\n1\n";
const std::string VERSION = VERSION_LINE;

// A deck in series mode reading `series` from bad.tss.
std::vector<File> series_case(const std::string& series) {
    // The deck itself is sound, so the stop comes from the text of the series. The deck is planted
    // too, and is checked for changes along with the series file.
    return {{"bad.inp", SERIES_MODE + KEYWORDS + END + TABLE + SERIES_NAME}, {"bad.tss", series}};
}

// The counts given to this decide which limit a deck meets. With 96 comment lines after the five
// of KEYWORDS the section has 101 lines, one over the limit of 100. With 60 it has 65, which
// passes that limit and reaches the one on entries instead. A count of zero or less gives an empty
// text.
std::string repeat(const std::string& s, int n) {
    std::string r;
    for (int i = 0; i < n; ++i)
        r += s;
    return r;
}

// A list keyword holding `count` values of 1: the count and one value on the
// keyword line, then continuation lines of 50 values.
std::string long_list(const std::string& keyword_line, int count) {
    // The keyword line comes without a value but with its quoted, padded name. The count written
    // is the true one, so the list is well formed and only its length is at fault.
    std::string text = keyword_line + " " + std::to_string(count) + " 1\n";
    // 301 values make the keyword line and six continuation lines, seven in all. The case
    // value_text_too_long meets its limit with eight lines, so putting fewer values on a line
    // could bring up that stop before the intended one. A count of 21 needs a single continuation
    // line of 20 values. The nine leading blanks mark a continuation and put the first value in
    // column 10.
    for (int left = count - 1; left > 0; left -= 50)
        text += "         " + repeat("1 ", std::min(left, 50)) + "\n";
    return text;
}

// Built on the first call and then shared by reference. The list copies the deck pieces above,
// which are file-scope strings initialised from top to bottom, so they must stay defined ahead of
// whatever calls this while the program starts up.
const std::vector<BadInput>& cases() {
    // Some cases also fix the order of the program's checks. table_of_301_rows and
    // series_count_too_large hold far fewer rows than they announce, yet expect the complaint
    // about the count, so the count must be checked before the rows are read. In too_many_steps,
    // 100000 days of 86400 s at a step of 0.01 s make 8.64e11 steps, far beyond 2147483647.
    static const std::vector<BadInput> list = {
        // The stops users know by name.
        {"input_missing",
         {{"bad.out", "the report of an earlier run\n"}},
         RUN,
         "input file does not exists",
         Report::kept},
        {"traject_table_missing",
         {{"bad.inp", KEYWORDS + END}},
         RUN,
         "traject table not found",
         Report::started},
        {"traject_marker_indented",
         {{"bad.inp", KEYWORDS + END + " " + TABLE}},
         RUN,
         "traject table not found",
         Report::started},
        {"series_name_missing",
         {{"bad.inp", SERIES_MODE + KEYWORDS + END + TABLE}},
         RUN,
         "name of time series file not found",
         Report::started},
        {"series_name_missing_write_mode",
         {{"bad.inp", WRITE_MODE + KEYWORDS + END + TABLE}},
         RUN,
         "name of time series file not found",
         Report::started},
        {"series_file_missing",
         {{"bad.inp", SERIES_MODE + KEYWORDS + END + TABLE + SERIES_NAME}},
         RUN,
         "time series file not found",
         Report::started},
        {"series_star_missing", series_case("no asterisk line\n 3\nheading\n" + SERIES_ROWS), RUN,
         "missing * in time series file", Report::started},
        {"series_too_short", series_case(SERIES_HEAD + "4\nheading\n" + SERIES_ROWS), RUN,
         "number of lines in time series is less then specified", Report::started},
        {"series_ends_inside_a_line",
         series_case(SERIES_HEAD + "3\nheading\n" + SERIES_ROWS.substr(0, 54) + "720 0.0 -0.5\n"),
         RUN, "number of lines in time series is less then specified", Report::started},
        {"grid_too_large",
         {{"bad.inp",
           KEYWORDS + END + "<tab_1\n2\nx zb hard bs dx mud\n0 5 8 10 1 0\n10000 3 8 10 1 0\n"}},
         RUN,
         "genblk: nx > NMAX",
         Report::started},

        // Read errors of the keyword section.
        {"keyword_word_for_number",
         {{"bad.inp", "'d50   ' fine\n" + KEYWORDS + END + TABLE}},
         RUN,
         "read error in bad.inp, keyword d50, line 1: a number was expected, found 'fine'",
         Report::started},
        {"integer_keyword_with_point",
         {{"bad.inp", KEYWORDS + "'table ' 1.0\n" + END + TABLE}},
         RUN,
         "read error in bad.inp, keyword table, line 6: an integer was expected, found '1.0'",
         Report::started},
        {"list_shorter_than_its_count",
         {{"bad.inp", "'hsa   ' 3 1.0 2.0\n'tsa   ' 1 6.0\n'nwav  ' 1 2\n" + END + TABLE}},
         RUN,
         "read error in bad.inp, keyword hsa, line 1: end of input where a number was expected",
         Report::started},
        {"keyword_without_value",
         {{"bad.inp", KEYWORDS + "'d50   '\n" + END + TABLE}},
         RUN,
         "read error in bad.inp, keyword d50, line 6: end of input where a number was expected",
         Report::started},
        {"deck_ends_before_end_line",
         {{"bad.inp", KEYWORDS}},
         RUN,
         "read error in bad.inp, line 5: end of file before the end line of the keyword section",
         Report::started},

        // Read errors of the traject table.
        {"table_ends_after_count",
         {{"bad.inp", KEYWORDS + END + "<tab_1\n2\n"}},
         RUN,
         "read error in bad.inp, line 8: end of file inside the traject table",
         Report::started},
        {"table_ends_before_last_row",
         {{"bad.inp",
           KEYWORDS + END + "<tab_1\n3\nx zb hard bs dx mud\n0 5 8 10 10 0\n100 3 8 10 10 0\n"}},
         RUN,
         "read error in bad.inp, line 11: end of file where a value was expected",
         Report::started},
        {"table_ends_inside_a_row",
         {{"bad.inp", KEYWORDS + END + "<tab_1\n2\nx zb hard bs dx mud\n0 5 8 10 10 0\n100 3 8\n"}},
         RUN,
         "read error in bad.inp, line 11: end of input where a number was expected",
         Report::started},
        {"table_word_for_number",
         {{"bad.inp",
           KEYWORDS + END + "<tab_1\n2\nx zb hard bs dx mud\n0 5 8 ten 10 0\n100 3 8 10 10 0\n"}},
         RUN,
         "read error in bad.inp, line 10: a number was expected, found 'ten'",
         Report::started},
        {"table_count_with_point",
         {{"bad.inp",
           KEYWORDS + END + "<tab_1\n2.0\nx zb hard bs dx mud\n0 5 8 10 10 0\n100 3 8 10 10 0\n"}},
         RUN,
         "read error in bad.inp, line 8: an integer was expected, found '2.0'",
         Report::started},

        // Read errors of the series file and its name.
        {"series_count_word", series_case(SERIES_HEAD + "three\nheading\n" + SERIES_ROWS), RUN,
         "read error in bad.tss, line 3: an integer was expected, found 'three'", Report::started},
        {"series_count_with_point", series_case(SERIES_HEAD + "3.0\nheading\n" + SERIES_ROWS), RUN,
         "read error in bad.tss, line 3: an integer was expected, found '3.0'", Report::started},
        {"series_word_for_number",
         series_case(SERIES_HEAD + "3\nheading\n0 0.0 fast 90 90 1.0 6.0\n" + SERIES_ROWS), RUN,
         "read error in bad.tss, line 5: a number was expected, found 'fast'", Report::started},
        {"series_ends_after_star", series_case(SERIES_HEAD), RUN,
         "read error in bad.tss, line 2: end of file where a value was expected", Report::started},
        {"series_ends_after_count", series_case(SERIES_HEAD + "3\n"), RUN,
         "read error in bad.tss, line 3: end of file where the column headings were expected",
         Report::started},
        {"deck_ends_after_series_marker",
         {{"bad.inp", SERIES_MODE + KEYWORDS + END + TABLE + "<tab_2\n"}},
         RUN,
         "read error in bad.inp, line 13: end of file where a value was expected",
         Report::started},

        // The console answers.
        {"days_word",
         {{"bad.inp", KEYWORDS + END + TABLE}},
         "bad\ntwo\n",
         "read error in console, line 2: an integer was expected, found 'two'",
         Report::none},
        {"days_with_point",
         {{"bad.inp", KEYWORDS + END + TABLE}},
         "bad\n1.5\n",
         "read error in console, line 2: an integer was expected, found '1.5'",
         Report::none},
        {"days_missing",
         {{"bad.inp", KEYWORDS + END + TABLE}},
         "bad\n",
         "read error in console, line 1: end of file where a value was expected",
         Report::none},
        {"project_id_too_long",
         {{"abcdefghijklmnopqrstu.inp", KEYWORDS + END + TABLE},
          {"abcdefghijklmnopqrstu.out", "the report of an earlier run\n"}},
         "abcdefghijklmnopqrstu\n1\n",
         "project id \"abcdefghijklmnopqrstu\" is longer than 20 characters",
         Report::kept},

        // Limits of the keyword section and the parameter set.
        {"keyword_section_too_long",
         {{"bad.inp", KEYWORDS + repeat("* a note\n", 96) + END + TABLE}},
         RUN,
         "keyword section has more than 100 lines before its end line",
         Report::started},
        {"too_many_entries",
         {{"bad.inp", KEYWORDS + repeat("* a note\n", 60) + END + TABLE}},
         RUN,
         "keyword section has more than 100 entries, counting the keywords left to their defaults",
         Report::started},
        {"value_text_too_long",
         {{"bad.inp", "'deltat' 60.0\n'hsa   ' 1 1.0\n" + repeat("\n", 7) + END + TABLE}},
         RUN,
         "value text longer than 700 characters for keyword hsa (line 2)",
         Report::started},
        {"integer_store_full",
         {{"bad.inp", long_list("'nwav  '", 301) + END + TABLE}},
         RUN,
         "keyword section holds more than 300 integer values",
         Report::started,
         " iret = 3"},
        {"real_store_full",
         {{"bad.inp", long_list("'hsa   '", 300) + END + TABLE}},
         RUN,
         "keyword section holds more than 300 real values",
         Report::started,
         " iret = 4"},
        {"wave_list_too_long",
         {{"bad.inp", long_list("'tsa   '", 21) + "'hsa   ' 1 1.0\n'nwav  ' 1 2\n" + END + TABLE}},
         RUN,
         "too many values for keyword tsa: 21 given, room for 20",
         Report::started},

        // Limits of the traject table.
        {"table_of_one_row",
         {{"bad.inp", KEYWORDS + END + "<tab_1\n1\nx zb hard bs dx mud\n0 5 8 10 10 0\n"}},
         RUN,
         "bad.inp:8: traject table needs from 2 to 300 rows, number of rows given: 1",
         Report::started},
        {"table_of_301_rows",
         {{"bad.inp", KEYWORDS + END + "<tab_1\n301\nx zb hard bs dx mud\n0 5 8 10 10 0\n"}},
         RUN,
         "bad.inp:8: traject table needs from 2 to 300 rows, number of rows given: 301",
         Report::started},
        {"table_x_not_increasing",
         {{"bad.inp", KEYWORDS + END +
                          "<tab_1\n3\nx zb hard bs dx mud\n0 5 8 10 10 0\n100 3 8 10 10 0\n"
                          "100 2 8 10 10 0\n"}},
         RUN,
         "bad.inp:12: traject table: x does not increase at row 3 (x = 100.0 m after 100.0 m)",
         Report::started},
        {"table_segment_without_cell",
         {{"bad.inp",
           KEYWORDS + END + "<tab_1\n2\nx zb hard bs dx mud\n0 5 8 10 30 0\n10 3 8 10 30 0\n"}},
         RUN,
         "bad.inp:10: traject table: no grid cell fits between rows 1 and 2 (length 10.0 m, "
         "spacing 30.0 m)",
         Report::started},

        // Limits of the series file.
        {"series_count_too_large", series_case(SERIES_HEAD + "110001\nheading\n" + SERIES_ROWS),
         RUN, "number of lines in time series is more than 110000: 110001", Report::started},
        {"series_count_zero", series_case(SERIES_HEAD + "0\nheading\n" + SERIES_ROWS), RUN,
         "number of lines in time series is less than 1: 0", Report::started},
        {"series_count_negative", series_case(SERIES_HEAD + "-3\nheading\n" + SERIES_ROWS), RUN,
         "number of lines in time series is less than 1: -3", Report::started},
        {"series_last_time_zero",
         series_case(SERIES_HEAD + "2\nheading\n0 0.0 0.5 90 90 1 6\n0 0.0 0.4 90 90 1 6\n"), RUN,
         "last time in time series is not greater than 0", Report::started},
        {"series_times_decrease",
         series_case(SERIES_HEAD + "3\nheading\n0 0 0.5 90 90 1 6\n720 0 0 90 90 1 6\n"
                                   "360 0 -0.5 90 90 1 6\n"),
         RUN, "times in time series decrease at line 7 of bad.tss", Report::started},
        {"series_cycle_too_short",
         {{"bad.inp", SERIES_MODE + "'deltat' 3600.0\n'resfle' 0\n" + END + TABLE + SERIES_NAME},
          {"bad.tss", SERIES_HEAD + "1\nheading\n0.001 0.0 0.5 90 90 1.0 6.0\n"}},
         "bad\n30\n",
         "cycle of time series is too short for the length of the run",
         Report::started,
         "*** MODEL TIME:     0 d   1 h   0 m   0 s"},
        {"series_not_creatable",
         {{"bad.inp", WRITE_MODE + KEYWORDS + END + TABLE + "<tab_2\n'no_such_folder/bad.tss'\n"}},
         RUN,
         "cannot create time series file no_such_folder/bad.tss",
         Report::started},
        {"series_would_replace_deck",
         {{"bad.inp", WRITE_MODE + KEYWORDS + END + TABLE + "<tab_2\nbad.inp\n"}},
         RUN,
         "time series file would replace the input file bad.inp",
         Report::started},
        {"series_would_replace_report",
         {{"bad.inp", WRITE_MODE + KEYWORDS + END + TABLE + "<tab_2\nbad.out\n"}},
         RUN,
         "time series file would replace the report file bad.out",
         Report::started},

        // Values past their ceilings, one deck of each kind that ran to a
        // report of asterisks or Inf before they were refused.
        {"tide_amplitude_beyond_any_sea",
         {{"bad.inp", "'amp_h ' 1000.0\n" + KEYWORDS + END + TABLE}},
         RUN,
         "bad.inp:1: amp_h = 1000.0 m is refused: a tidal amplitude or storm set-up must lie "
         "within 20 m",
         Report::started},
        {"second_tide_amplitude_beyond_any_sea",
         {{"bad.inp", "'amp_h2' 1e4\n't_per2' 6.0\n" + KEYWORDS + END + TABLE}},
         RUN,
         "bad.inp:1: amp_h2 = 10000.0 m is refused: a tidal amplitude or storm set-up must lie "
         "within 20 m",
         Report::started},
        {"storm_set_up_far_below",
         {{"bad.inp", "'hstorm' -1e3\n" + KEYWORDS + END + TABLE}},
         RUN,
         "bad.inp:1: hstorm = -1000.0 m is refused: a tidal amplitude or storm set-up must lie "
         "within 20 m",
         Report::started},
        {"bed_smoothing_unstable",
         {{"bad.inp", "'gamsb ' 3.0\n" + KEYWORDS + END + TABLE}},
         RUN,
         "bad.inp:1: gamsb = 3.0 is refused: gamsb must lie from 0 to 1",
         Report::started},
        {"bed_smoothing_negative",
         {{"bad.inp", "'gamsb ' -0.5\n" + KEYWORDS + END + TABLE}},
         RUN,
         "bad.inp:1: gamsb = -0.5 is refused: gamsb must lie from 0 to 1",
         Report::started},
        {"sediment_density_beyond_any_solid",
         {{"bad.inp", "'rhos  ' 1e30\n" + KEYWORDS + END + TABLE}},
         RUN,
         "bad.inp:1: rhos = 1e+30 kg/m3 is refused: rhos must not exceed 25000 kg/m3",
         Report::started},
        {"water_density_tiny",
         {{"bad.inp", "'rhow  ' 0.001\n" + KEYWORDS + END + TABLE}},
         RUN,
         "bad.inp:1: rhow = 0.001 kg/m3 is refused: rhow must be at least 500 kg/m3",
         Report::started},
        {"temperature_beyond_boiling",
         {{"bad.inp", "'te    ' 1e30\n" + KEYWORDS + END + TABLE}},
         RUN,
         "bad.inp:1: te = 1e+30 degC is refused: te must not exceed 100 degC",
         Report::started},
        {"mud_exponent_large",
         {{"bad.inp", "'rncr  ' 200.0\n" + KEYWORDS + END +
                          "<tab_1\n2\nx zb hard bs dx mud\n0 5 8 10 10 0.5\n100 3 8 10 10 0.5\n"}},
         RUN,
         "bad.inp:1: rncr = 200.0 is refused: rncr must lie from -10 to 10",
         Report::started},
        {"traject_bed_level_1e30",
         {{"bad.inp",
           KEYWORDS + END + "<tab_1\n2\nx zb hard bs dx mud\n0 5 8 10 10 0\n100 1e30 8 10 10 0\n"}},
         RUN,
         "bad.inp:11: traject table row 2: bed depth zb = 1e+30 m is refused: a depth must lie "
         "from -30 m (above the reference level) to 500 m",
         Report::started},
        {"traject_hard_layer_1e30",
         {{"bad.inp",
           KEYWORDS + END + "<tab_1\n2\nx zb hard bs dx mud\n0 5 1e30 10 10 0\n100 3 8 10 10 0\n"}},
         RUN,
         "bad.inp:10: traject table row 1: hard-layer depth = 1e+30 m is refused: a depth must "
         "lie from -30 m (above the reference level) to 500 m",
         Report::started},
        {"traject_width_1e30",
         {{"bad.inp",
           KEYWORDS + END + "<tab_1\n2\nx zb hard bs dx mud\n0 5 8 1e30 10 0\n100 3 8 10 10 0\n"}},
         RUN,
         "bad.inp:10: traject table row 1: width bs = 1e+30 m is refused: the streamtube width "
         "must lie from 0.01 to 100000 m",
         Report::started},
        {"series_level_beyond_any_sea",
         series_case(SERIES_HEAD + "3\nheading\n0 1e3 0.5 90 90 1.0 6.0\n" +
                     SERIES_ROWS.substr(SERIES_ROWS.find('\n') + 1)),
         RUN,
         "bad.tss:5: time series line 1: level = 1000.0 m is refused: a water level must lie "
         "within 60 m",
         Report::started},

        // The run itself.
        {"too_many_steps",
         {{"bad.inp",
           "'deltat' 0.01\n'resfle' 0\n'hsa   ' 1 1.0\n'tsa   ' 1 6.0\n'nwav  ' 1 100000\n" + END +
               TABLE}},
         "bad\n100000\n",
         "number of time steps is more than 2147483647: lower the number of days or raise deltat",
         Report::started},
        // Files that are not what they seem.
        {"input_is_a_fifo",
         {},
         RUN,
         "input file is not a regular file",
         Report::none,
         "",
         {},
         {},
         {"bad.inp"}},
        {"input_is_a_directory",
         {},
         RUN,
         "input file is not a regular file",
         Report::none,
         "",
         {"bad.inp"}},
        {"report_is_a_link_to_the_deck",
         {{"bad.inp", KEYWORDS + END + TABLE}},
         RUN,
         "report file would replace the input file bad.out",
         Report::kept,
         "",
         {},
         {{"bad.inp", "bad.out", false}}},
        {"report_is_a_hard_link_to_the_deck",
         {{"bad.inp", KEYWORDS + END + TABLE}},
         RUN,
         "report file would replace the input file bad.out",
         Report::kept,
         "",
         {},
         {{"bad.inp", "bad.out", true}}},
        {"series_is_a_fifo",
         {{"bad.inp", SERIES_MODE + KEYWORDS + END + TABLE + SERIES_NAME}},
         RUN,
         "time series file is not a regular file: bad.tss",
         Report::started,
         "",
         {},
         {},
         {"bad.tss"}},
        {"series_is_a_link_to_the_deck",
         {{"bad.inp", WRITE_MODE + KEYWORDS + END + TABLE + SERIES_NAME}},
         RUN,
         "time series file would replace the input file bad.tss",
         Report::started,
         "",
         {},
         {{"bad.inp", "bad.tss", false}}},
        {"line_too_long",
         {{"bad.inp", KEYWORDS + "         * " + std::string(70000, '-') + "\n" + END + TABLE}},
         RUN,
         "read error in bad.inp, line 6: line longer than 65536 characters",
         Report::started},

        {"report_not_creatable",
         {{"bad.inp", KEYWORDS + END + TABLE}},
         RUN,
         "cannot create report file bad.out",
         Report::none,
         "",
         {"bad.out"}},
    };
    return list;
}

// The names in the working directory itself, without looking inside subdirectories or opening any
// entry, so a fifo cannot block it.
std::vector<std::string> directory_listing() {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator("."))
        names.push_back(entry.path().filename().string());
    // The order of a directory iterator is unspecified; without sorting, two listings of the same
    // directory could compare unequal.
    std::sort(names.begin(), names.end());
    return names;
}

// Holds no state of its own. It only ties the test body to the type of its parameter, and each
// case sets up its own directory.
class BadInputSuite : public ::testing::TestWithParam<BadInput> {};

// Plants the files of the case, lists the directory, runs the program once, and then compares the
// messages, the old files, the new listing and the report with what the case states. The set-up
// uses ASSERT, since a run on a half-made directory would tell nothing; most later checks use
// EXPECT, so one failure does not hide the others.
TEST_P(BadInputSuite, StopsWithItsLineAndLosesNothing) {
    const BadInput& c = GetParam();
    // Comes before anything is created, because all names below are relative to the working
    // directory.
    TempDir dir;
    for (const std::string& d : c.directories)
        ASSERT_EQ(::mkdir(d.c_str(), 0755), 0) << d;
    for (const File& f : c.files)
        write_file(f.name, f.text);
    // Made after the files, since a hard link can only be made to a file that exists.
    for (const Link& l : c.links) {
        const int rc = l.hard ? ::link(l.target.c_str(), l.name.c_str())
                              : ::symlink(l.target.c_str(), l.name.c_str());
        ASSERT_EQ(rc, 0) << l.name;
    }
    // Fifos are not among the files of the case, so the checks below never open one; a read from a
    // fifo without a writer would hang the test.
    for (const std::string& f : c.fifos)
        ASSERT_EQ(::mkfifo(f.c_str(), 0644), 0) << f;
    // Taken once everything is planted and just before the run, so any difference found later is
    // the doing of the program.
    const std::vector<std::string> before = directory_listing();

    const ProcessResult r = run_binary(c.console);
    EXPECT_EQ(r.err, c.message + "\n");
    EXPECT_NE(r.status, 0);
    // By the usual convention a process ended by a signal is reported as 128 plus the signal
    // number, 139 for a segmentation fault. Such a status is not zero either, so the check above
    // alone would take a crash for an orderly stop.
    EXPECT_LT(r.status, 128) << "the program was ended by a signal";
    // The console shows no elapsed time for a run that stopped.
    EXPECT_EQ(r.out.find("elapsed time"), std::string::npos) << r.out;

    // The report is named after the project id of the console answers.
    const std::string id = c.console.substr(0, c.console.find('\n'));
    // RUN gives bad.out. In project_id_too_long the name comes from the full 21 letters, under
    // which an earlier report is planted, so a program that went ahead with the long id would be
    // seen to touch it.
    const std::string report_name = id + ".out";
    for (const File& f : c.files) {
        // Only a replaced report is exempt. input_missing and project_id_too_long plant an earlier
        // report but expect it kept, so theirs is still compared.
        if (f.name == report_name && c.report == Report::started) continue;
        // This also guards the link cases: writing to bad.out or bad.tss through a link would
        // change bad.inp, and the deck read back here would differ.
        EXPECT_EQ(read_file(f.name), f.text) << f.name << " was changed by the stopped run";
    }

    std::vector<std::string> expected_files = before;
    // The report is the one file a stopped run may add. If it was there before, its name is
    // already in the list, and a second entry would make the comparison fail.
    if (c.report == Report::started &&
        std::find(before.begin(), before.end(), report_name) == before.end()) {
        expected_files.push_back(report_name);
        // The added name lands at the end, while the listing is sorted: bad.inp, bad.tss and the
        // new bad.out must become bad.inp, bad.out, bad.tss.
        std::sort(expected_files.begin(), expected_files.end());
    }
    // Equality works both ways, so it catches a file that was removed as well as one left behind,
    // such as a series file begun before the stop.
    EXPECT_EQ(directory_listing(), expected_files);

    // Cases with directories are left out because in report_not_creatable a directory named
    // bad.out stands where the report would go, and the name rightly exists. The listing above
    // covers those cases.
    if (c.report == Report::none && c.directories.empty()) {
        EXPECT_FALSE(exists(report_name));
    }
    if (c.report == Report::started) {
        const std::string report = read_file(report_name);
        bool complete = false;
        const std::vector<std::string> lines = split_lines(report, &complete);
        // An ASSERT, because front() and back() below are undefined on an empty vector.
        ASSERT_FALSE(lines.empty());
        EXPECT_TRUE(complete) << "the report's last line is torn";
        EXPECT_EQ(lines.front(), VERSION);
        // The elapsed-time line is what marks a report as complete, so a stopped run must not end
        // with it.
        EXPECT_FALSE(is_elapsed_line(lines.back())) << "a stopped run claims to be complete";
        if (!c.report_holds.empty()) {
            // Compares whole lines, so report_holds needs the exact line with its leading blanks,
            // as in " iret = 3".
            EXPECT_NE(std::find(lines.begin(), lines.end(), c.report_holds), lines.end())
                << "the report lacks [" << c.report_holds << "]";
        }
    }
}

// Registers one test per case, each of which can be run alone by a filter on its name.
INSTANTIATE_TEST_SUITE_P(Stops, BadInputSuite, ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<BadInput>& info) {
                             // The case name becomes the last part of the test name. GoogleTest
                             // needs these to be unique, not empty and made of letters, digits and
                             // underscores only.
                             return info.param.name;
                         });

} // namespace
} // namespace braxlin::test
