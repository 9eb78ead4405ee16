// The command line end to end: help, version, the project id and days as
// arguments (no dialogue), -C, --threads, --quiet, the closing information
// line, every usage error (exit 2, one line naming the option) and the
// interval and date values.
#include "run/command_line.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "common/version.h"
#include "model/messages.h"
#include "setup/parameter_set.h"
#include "support/golden_support.h"
#include "support/test_support.h"

namespace braxlin {
namespace {

using test::exists;
using test::read_file;
using test::run_in_process;
using test::run_with_arguments;
using test::TempDir;
using test::write_file;

// Smallest deck the tests run: keyword lines up to "end", then the profile table, whose two rows
// at x = 0 and 100 with dx 50 give three grid points. It has no 'table ' line, so a run needs no
// series file. Keywords come first and tables last, so a test can put a keyword line in front and
// add a "<tab_2" block behind without editing the text between.
const char* const MINIMAL_DECK = "'resfle' -3\n"
                                 "'hsa   ' 1 1.0\n"
                                 "'tsa   ' 1 6.0\n"
                                 "'nwav  ' 1 2\n"
                                 "end\n"
                                 "<tab_1\n"
                                 "2\n"
                                 "x zb hard bs dx mud\n"
                                 "0 5 8 10 50 0\n"
                                 "100 5 8 10 50 0\n";

// The report without its elapsed-time line.
std::string report_body(const std::string& name) {
    // The helper needs somewhere to report whether it found the line. The answer is dropped here,
    // because only the rest of the report is compared; the quiet test is the one that checks the
    // flag.
    bool had_elapsed = false;
    return test::drop_elapsed_line(read_file(name), &had_elapsed);
}

// Counts line ends, not lines: text after the last newline adds nothing, so a count of 1 also
// requires the message to end in a newline.
size_t count_lines(const std::string& s) {
    size_t n = 0;
    for (char c : s)
        n += c == '\n' ? 1 : 0;
    return n;
}

TEST(CommandLine, HelpNamesEveryOptionAndTheExitStatuses) {
    const auto r = run_with_arguments({"--help"});
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(r.err.empty()) << r.err;
    EXPECT_NE(r.out.find("Usage: braxlin [OPTIONS] [ID [DAYS]]"), std::string::npos) << r.out;
    // Each name is parted from its text by two blanks at least, or its text
    // is on the next line: the manual page takes a single blank as part of
    // the name.
    for (const char* option :
         {"-h,--help", "--version", "-C DIR", "--threads N", "-q,--quiet", "--netcdf FILE",
          "--netcdf-every INTERVAL", "--netcdf-compression LEVEL", "--netcdf-points X1,X2,...",
          "--start-date DATE", "--save-state FILE", "--restart FILE", "--restart-force",
          "BRAXLIN_THREADS", "BRAXLIN_NETCDF_LIBRARY"}) {
        // The newline and two blanks in front tie the match to the start of an indented entry, so
        // a mention of the option inside another option's text does not count.
        const size_t at = r.out.find(std::string("\n  ") + option);
        ASSERT_NE(at, std::string::npos) << option;
        // Skips the newline and two blanks (3) and the name itself, and takes the two characters
        // that follow. For "-C DIR", six characters long, that is at + 9.
        const std::string after = r.out.substr(at + 3 + std::strlen(option), 2);
        EXPECT_TRUE(after == "  " || after[0] == '\n') << option << ": '" << after << "'";
    }
    // If the first heading were absent, find would give npos, the largest size_t, and the
    // comparison would fail as well.
    EXPECT_LT(r.out.find("Exit status:"), r.out.find("Environment:"));
    for (const char* status : {"0  the run is complete", "1  the model stopped",
                               "2  the command line could not be used"})
        EXPECT_NE(r.out.find(status), std::string::npos) << status;
    // The help keeps silent about --bash-completion, though the program accepts it: the completion
    // tests below call it.
    EXPECT_EQ(r.out.find("bash-completion"), std::string::npos) << "the build option is hidden";
    // The short form must give the same text to the byte, so the checks above hold for both forms.
    EXPECT_EQ(run_with_arguments({"-h"}).out, r.out);
}

TEST(CommandLine, VersionIsTheProgramVersion) {
    const auto r = run_with_arguments({"--version"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, std::string("braxlin ") + PROGRAM_VERSION + "\n");
}

// The completion script is written from the same table as --help: every
// option the help shows is offered, and file options complete file names.
TEST(CommandLine, CompletionOffersEveryOptionOfTheHelp) {
    // The help is fetched as well, so that an option listed below but gone from the help fails the
    // test rather than being checked against the script alone.
    const auto help = run_with_arguments({"--help"}).out;
    const auto r = run_with_arguments({"--bash-completion"});
    ASSERT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("complete -F _braxlin braxlin"), std::string::npos);
    const size_t from = r.out.find("compgen -W \"");
    ASSERT_NE(from, std::string::npos) << r.out;
    // The searched text compgen -W " is 12 characters long, so start is the first character of the
    // word list; the next double quote ends it.
    const size_t start = from + 12;
    const size_t end = r.out.find('"', start);
    ASSERT_NE(end, std::string::npos);
    // A blank on both sides of the list lets each option be searched for with blanks around it,
    // the first and last included. Without them "--netcdf" would be found inside "--netcdf-every"
    // even if it were not offered itself.
    std::string words(1, ' ');
    words.append(r.out, start, end - start);
    words.push_back(' ');
    for (const char* option : {"--help", "--version", "-C", "--threads", "--quiet", "--netcdf",
                               "--netcdf-every", "--netcdf-compression", "--netcdf-points",
                               "--start-date", "--save-state", "--restart", "--restart-force"}) {
        ASSERT_NE(help.find(option), std::string::npos) << option;
        EXPECT_NE(words.find(std::string(" ") + option + " "), std::string::npos) << option;
    }
    EXPECT_NE(r.out.find("--netcdf|--save-state|--restart) COMPREPLY=($(compgen -f"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("-C) COMPREPLY=($(compgen -d"), std::string::npos) << r.out;
}

// The script works in bash: options, folders after -C, decks for ID.
TEST(CommandLine, CompletionScriptCompletesInBash) {
    TempDir dir;
    write_file("braxlin.bash", run_with_arguments({"--bash-completion"}).out);
    write_file("abc.inp", MINIMAL_DECK);
    write_file("abd.txt", "");
    ASSERT_EQ(::mkdir("cases", 0755), 0);
    write_file("cases/storm.inp", MINIMAL_DECK);
    write_file("cases/swell.inp", MINIMAL_DECK);
    // The words are pasted unquoted into a bash array, so '' in a case stands for an empty last
    // word, as when the key is pressed after a blank. "ab" offers only abc, the deck without its
    // ending, while --restart offers abd.txt, as it takes a file name of any kind.
    struct Case {
        const char* words; // the words of the command line, the last one being completed
        const char* offered;
    } cases[] = {{"braxlin --net", "--netcdf --netcdf-every --netcdf-compression --netcdf-points"},
                 {"braxlin ab", "abc"},
                 {"braxlin -C ca", "cases"},
                 {"braxlin -C cases ''", "storm swell"},
                 {"braxlin -q -C cases/ --threads 2 st", "storm"},
                 {"braxlin -C cases ab", ""},
                 {"braxlin --threads ''", ""},
                 {"braxlin --restart abd", "abd.txt"}};
    for (const Case& c : cases) {
        // Sets by hand what bash sets before it calls a completion function. COMP_CWORD is the
        // index of the last word: "braxlin -C cases ''" has four words, so it is 3. The replies
        // are printed on one line joined by blanks, which makes their order part of the check.
        write_file("complete.sh", std::string("source ./braxlin.bash\nCOMP_WORDS=(") + c.words +
                                      ")\nCOMP_CWORD=$((${#COMP_WORDS[@]} - 1))\n_braxlin\n"
                                      "echo \"${COMPREPLY[*]}\"\n");
        const std::string command = "bash ./complete.sh";
        std::FILE* p = ::popen(command.c_str(), "r");
        ASSERT_NE(p, nullptr);
        std::string got;
        char buf[256];
        size_t n = 0;
        // Reads until the pipe ends, before pclose waits for bash; the output may arrive in
        // several pieces.
        while ((n = std::fread(buf, 1, sizeof buf, p)) > 0)
            got.append(buf, n);
        EXPECT_EQ(::pclose(p), 0) << c.words;
        EXPECT_EQ(got, std::string(c.offered) + "\n") << c.words;
    }
}

// Several cases sit just past a limit: the id of 21 letters where 20 are allowed, 65 threads,
// compression 10 where 9 is the highest, and 29 February in 2001, which is no leap year. "-12" in
// the place of the id is taken as an option, whereas "-1" after an id is a valid number of days.
TEST(CommandLine, UsageErrorsAreOneLineWithStatusTwo) {
    TempDir dir;
    write_file("p.inp", MINIMAL_DECK);
    struct Case {
        std::vector<std::string> args;
        const char* names; // the option or argument the line must name
    } cases[] = {
        {{"--frobnicate"}, "unknown option '--frobnicate'"},
        {{"p", "1", "-x"}, "unknown option '-x'"},
        {{"-12"}, "unknown option '-12'"},
        {{"p", "1", "extra"}, "unexpected argument 'extra'"},
        {{"p", "2.5"}, "DAYS: the number of days must be a whole number, got '2.5'"},
        {{"p", "99999999999"}, "DAYS:"},
        {{"abcdefghijklmnopqrstu", "1"}, "ID: the project id must be 1 to 20 characters"},
        {{"", "1"}, "ID:"},
        {{"--threads", "x", "p", "1"}, "--threads: N must be a whole number from 0"},
        {{"--threads", "65", "p", "1"}, "--threads:"},
        {{"--threads", "-1", "p", "1"}, "--threads:"},
        {{"--threads"}, "--threads"},
        {{"-C", "no-such-folder", "p", "1"}, "-C: DIR must be an existing directory"},
        {{"-C", "p.inp", "p", "1"}, "-C:"},
        {{"--netcdf", "a.nc", "--netcdf-every", "5x", "p", "1"}, "--netcdf-every: INTERVAL"},
        {{"--netcdf", "a.nc", "--netcdf-every", "0d", "p", "1"}, "--netcdf-every:"},
        {{"--netcdf", "a.nc", "--netcdf-every", "d", "p", "1"}, "--netcdf-every:"},
        {{"--netcdf-every", "1d", "p", "1"}, "--netcdf-every: allowed only together with --netcdf"},
        {{"--netcdf", "a.nc", "--start-date", "2001-02-29", "p", "1"}, "--start-date: DATE"},
        {{"--start-date", "2001-01-01", "p", "1"}, "--start-date: allowed only together"},
        {{"--restart-force", "p", "1"}, "--restart-force: allowed only together with --restart"},
        {{"--netcdf", "", "p", "1"}, "--netcdf:"},
        {{"--netcdf", "a.nc", "--netcdf-compression", "10", "p", "1"},
         "--netcdf-compression: LEVEL must be a whole number from 0 (none) to 9, got '10'"},
        {{"--netcdf", "a.nc", "--netcdf-compression", "-1", "p", "1"}, "--netcdf-compression:"},
        {{"--netcdf", "a.nc", "--netcdf-compression", "1.5", "p", "1"}, "--netcdf-compression:"},
        {{"--netcdf", "a.nc", "--netcdf-compression", "", "p", "1"}, "--netcdf-compression:"},
        {{"--netcdf-compression", "1", "p", "1"},
         "--netcdf-compression: allowed only together with --netcdf"},
        {{"--netcdf", "a.nc", "--netcdf-points", "10,x", "p", "1"},
         "--netcdf-points: X1,X2,... must be distances along the profile (m) separated by "
         "commas, got '10,x'"},
        {{"--netcdf-points", "10", "p", "1"}, "--netcdf-points: allowed only together with"},
        {{"--save-state", "", "p", "1"}, "--save-state:"},
    };
    for (const Case& c : cases) {
        std::string shown;
        for (const auto& a : c.args)
            shown += "[" + a + "] ";
        // The console holds valid answers and p.inp exists, so a program that overlooked the error
        // and went on to the dialogue would run and leave p.out. The checks on the status and on
        // the files below would then fail.
        const auto r = run_with_arguments(c.args, "p\n1\n");
        EXPECT_EQ(r.status, 2) << shown << r.err;
        EXPECT_TRUE(r.out.empty()) << shown << r.out;
        // Starting rfind at position 0 leaves only a match at the very beginning, so this tests
        // for a prefix. The same form is used in other tests of this file.
        EXPECT_EQ(r.err.rfind("braxlin: ", 0), 0u) << shown << r.err;
        EXPECT_NE(r.err.find(c.names), std::string::npos) << shown << r.err;
        EXPECT_EQ(count_lines(r.err), 1u) << shown << r.err;
        EXPECT_FALSE(exists("p.out")) << shown;
        EXPECT_FALSE(exists("a.nc")) << shown;
    }
}

TEST(CommandLine, IdAndDaysRunWithoutTheDialogue) {
    TempDir dir;
    write_file("p.inp", MINIMAL_DECK);
    ASSERT_EQ(run_in_process("p\n-1\n").status, 0);
    const std::string dialogue_report = report_body("p.out");
    // The second run uses the same report name. Without the removal, a run that wrote nothing
    // would be compared with the dialogue's own report and pass.
    std::remove("p.out");

    // A console answer that would stop the run if it were read.
    const auto r = run_with_arguments({"p", "-1"}, "not a number\n");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(r.err.empty()) << r.err;
    EXPECT_EQ(r.out.find("project id"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("number of days"), std::string::npos) << r.out;
    // The run's summary, the elapsed time, then the one information line
    // naming the report.
    ASSERT_EQ(count_lines(r.out), 4u) << r.out;
    EXPECT_EQ(r.out.rfind(" sediment: ", 0), 0u) << r.out;
    EXPECT_NE(r.out.find("\n largest bed change: "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\n elapsed time: "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\n report written: p.out\n"), std::string::npos) << r.out;
    // The same run as the dialogue's, echo included.
    EXPECT_EQ(report_body("p.out"), dialogue_report);
    // Makes sure that the reports compared above do contain the echo of the input, so their
    // equality covers it.
    EXPECT_NE(dialogue_report.find("ECHO INPUT:"), std::string::npos);
}

TEST(CommandLine, IdAloneAsksOnlyForTheDays) {
    TempDir dir;
    write_file("p.inp", MINIMAL_DECK);
    // The console holds a single answer. If the id were asked for as well, "0" would be taken for
    // it and nothing would be left for the days.
    const auto r = run_with_arguments({"p"}, "0\n");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.rfind(" number of days (integer)?\n", 0), 0u) << r.out;
    EXPECT_EQ(r.out.find("project id"), std::string::npos) << r.out;
    EXPECT_TRUE(exists("p.out"));
}

TEST(CommandLine, ModelStopIsStatusOne) {
    TempDir dir;
    // There is a report but no gone.inp. The deck must therefore be looked for before the report
    // is opened for writing, or the earlier report would be lost.
    write_file("gone.out", "an earlier report\n");
    const auto r = run_with_arguments({"gone", "1"});
    EXPECT_EQ(r.status, 1);
    // Only the beginning is compared here, since the rest depends on the working directory; the
    // next test checks the whole path.
    EXPECT_EQ(r.err.rfind("input file does not exists\nlooked for ", 0), 0u) << r.err;
    EXPECT_TRUE(r.out.empty()) << r.out;
    EXPECT_EQ(read_file("gone.out"), "an earlier report\n");
}

// Outside the dialogue a stop on a file not found names, on a second line,
// the full path looked for; the dialogue keeps its one line.
TEST(CommandLine, FileNotFoundNamesThePathLookedFor) {
    TempDir dir;
    ASSERT_EQ(::mkdir("case", 0755), 0);
    // The 'table ' 1 line makes the run read a series, and the added "<tab_2" block names a file
    // that is never created. The deck itself is found, so the stop comes from the series file.
    const std::string series_deck =
        std::string("'table ' 1\n") + MINIMAL_DECK + "<tab_2\nnosuch.tss\n";
    write_file("case/s.inp", series_deck);
    write_file("s.inp", series_deck);
    // Taken before any run, so the expected paths also show that -C counts from the starting
    // directory: "-C case" must give here/case/gone.inp.
    const std::string here = std::filesystem::current_path().string();
    struct Case {
        std::vector<std::string> args;
        std::string console;
        std::string err;
    };
    // The last two cases pass no arguments and answer the dialogue from the console; they expect
    // the same first line without the path.
    const Case cases[] = {
        {{"gone", "1"}, "", "input file does not exists\nlooked for " + here + "/gone.inp\n"},
        {{"-C", "case", "gone", "1"},
         "",
         "input file does not exists\nlooked for " + here + "/case/gone.inp\n"},
        {{"-C", "case", "s", "1"},
         "",
         "time series file not found\nlooked for " + here + "/case/nosuch.tss\n"},
        {{}, "gone\n1\n", "input file does not exists\n"},
        {{}, "s\n1\n", "time series file not found\n"},
    };
    for (const Case& c : cases) {
        const auto r = run_with_arguments(c.args, c.console);
        EXPECT_EQ(r.status, 1) << c.err;
        EXPECT_EQ(r.err, c.err);
    }
}

// DAYS 0 reads the deck and takes no step: outside the dialogue a warning
// says so; the dialogue's console stays as it was.
TEST(CommandLine, NoDaysWarnsThatNoStepIsTaken) {
    TempDir dir;
    write_file("p.inp", MINIMAL_DECK);
    const std::string warning = std::string(msg::NO_STEP_TAKEN) + "\n";
    EXPECT_EQ(run_with_arguments({"p", "0"}).err, warning);
    // Two things at once: "-0" counts as no days, and -q does not suppress the warning, which goes
    // to the error stream.
    EXPECT_EQ(run_with_arguments({"-q", "p", "-0"}).err, warning);
    // With the id as an argument and only the days asked for, the run still counts as outside the
    // dialogue and warns.
    EXPECT_EQ(run_with_arguments({"p"}, "0\n").err, warning);
    EXPECT_EQ(run_in_process("p\n0\n").err, "");
    EXPECT_EQ(run_with_arguments({"p", "1"}).err, "");
}

TEST(CommandLine, QuietLeavesOutEveryInformationLine) {
    TempDir dir;
    // A series run also writes the count of series lines read.
    test::copy_source_file("examples/roundtrip/write.inp", "write.inp");
    test::copy_source_file("examples/roundtrip/read.inp", "read.inp");
    ASSERT_EQ(run_with_arguments({"-q", "write", "1"}).status, 0);
    const auto loud = run_with_arguments({"read", "1"});
    ASSERT_EQ(loud.status, 0) << loud.err;
    // Shows that this deck does print the line when not told to be quiet; otherwise the empty
    // output below would prove little.
    EXPECT_NE(loud.out.find("number of read lines"), std::string::npos) << loud.out;
    const auto quiet = run_with_arguments({"--quiet", "read", "1"});
    ASSERT_EQ(quiet.status, 0) << quiet.err;
    EXPECT_TRUE(quiet.out.empty()) << quiet.out;
    EXPECT_TRUE(quiet.err.empty()) << quiet.err;
    // The report keeps its closing elapsed-time line.
    bool had_elapsed = false;
    // The quiet run was the last to write read.out, so the flag tells about that run's report.
    test::drop_elapsed_line(read_file("read.out"), &had_elapsed);
    EXPECT_TRUE(had_elapsed);
}

TEST(CommandLine, DirectoryOptionRunsThereAndComesBack) {
    TempDir dir;
    ASSERT_EQ(::mkdir("case", 0755), 0);
    write_file("case/p.inp", MINIMAL_DECK);
    const auto r = run_with_arguments({"-C", "case", "p", "0"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(exists("case/p.out"));
    EXPECT_FALSE(exists("p.out"));
    // The information line gives the path as seen from the starting directory, not from inside the
    // folder the run worked in.
    EXPECT_NE(r.out.find(" report written: case/p.out\n"), std::string::npos) << r.out;
    // The working directory is the starting one again.
    write_file("p.inp", MINIMAL_DECK);
    // Had the directory remained "case", this run would have found the deck there and left no
    // p.out here.
    ASSERT_EQ(run_with_arguments({"p", "0"}).status, 0);
    EXPECT_TRUE(exists("p.out"));
}

TEST(CommandLine, ThreadCountLeavesTheReportUnchanged) {
    TempDir dir;
    test::copy_source_file("examples/dune1/dune1.inp", "dune1.inp");
    ASSERT_EQ(run_with_arguments({"--threads", "1", "dune1", "1"}).status, 0);
    // Read at once, because the next run writes its report under the same name.
    const std::string one = report_body("dune1.out");
    ASSERT_EQ(run_with_arguments({"--threads", "3", "dune1", "1"}).status, 0);
    EXPECT_EQ(report_body("dune1.out"), one);
    // 0 is the lowest count accepted; this run is checked only for its status.
    ASSERT_EQ(run_with_arguments({"--threads", "0", "-q", "dune1", "1"}).status, 0);
}

TEST(CommandLine, IntervalsPointsAndStartDates) {
    struct Interval {
        const char* text;
        // The value 0 doubles as the mark of a refused text, which works because an interval of
        // zero is itself refused. A unit is required ("900" fails) and decimals are allowed (0.5h
        // = 0.5 x 3600 = 1800 s), but exponents are not.
        double seconds; // 0: refused
    } intervals[] = {{"30d", 2592000.0}, {"6h", 21600.0}, {"15m", 900.0}, {"900s", 900.0},
                     {"0.5h", 1800.0},   {"900", 0.0},    {"0s", 0.0},    {"-1d", 0.0},
                     {"1e3s", 0.0},      {"h", 0.0},      {"1dd", 0.0},   {"", 0.0}};
    for (const Interval& c : intervals) {
        // No accepted case expects -1, so a parser that returned true without setting the value
        // would be noticed.
        double s = -1.0;
        EXPECT_EQ(parse_interval(c.text, s), c.seconds > 0.0) << c.text;
        if (c.seconds > 0.0) {
            EXPECT_EQ(s, c.seconds) << c.text;
        }
    }
    // A date alone means midnight, and either T or a blank may part date and time, but the seconds
    // must be given. 1900 is no leap year, being divisible by 100 and not by 400, while 2000 is
    // one.
    struct Date {
        const char* text;
        const char* normalised; // empty: refused
    } dates[] = {{"2000-01-01", "2000-01-01 00:00:00"},
                 {"2024-02-29T12:30:05", "2024-02-29 12:30:05"},
                 {"1999-12-31 23:59:59", "1999-12-31 23:59:59"},
                 {"2000-02-29", "2000-02-29 00:00:00"},
                 {"1900-02-29", ""},
                 {"2023-02-29", ""},
                 {"2023-04-31", ""},
                 {"2023-13-01", ""},
                 {"2023-1-01", ""},
                 {"2023-01-01T24:00:00", ""},
                 {"2023-01-01T10:00", ""},
                 {"yesterday", ""}};
    // Negative and repeated distances are kept in the order given, and exponents are allowed,
    // unlike in intervals: -3e2 is -300. An empty item, a blank, a hexadecimal number or a value
    // too large for a double (1e999) refuses the whole list.
    struct Points {
        const char* text;
        std::vector<double> points; // empty: refused
    } points[] = {{"250", {250.0}},     {"0,104.5,-3e2", {0.0, 104.5, -300.0}},
                  {"+7,7", {7.0, 7.0}}, {"", {}},
                  {"1,,2", {}},         {"1,", {}},
                  {",1", {}},           {"1 ,2", {}},
                  {"nan", {}},          {"inf", {}},
                  {"1e999", {}},        {"0x10", {}},
                  {"1-2", {}}};
    for (const Points& c : points) {
        // Starts with one element to show that the parser replaces the list: "250" must give
        // {250}, not {-1, 250}. What the list holds after a refusal is not checked.
        std::vector<double> got = {-1.0};
        EXPECT_EQ(parse_points(c.text, got), !c.points.empty()) << c.text;
        if (!c.points.empty()) {
            EXPECT_EQ(got, c.points) << c.text;
        }
    }
    for (const Date& c : dates) {
        std::string n;
        EXPECT_EQ(parse_start_date(c.text, n), c.normalised[0] != '\0') << c.text;
        if (c.normalised[0] != '\0') {
            EXPECT_EQ(n, c.normalised) << c.text;
        }
    }
}

} // namespace
} // namespace braxlin
