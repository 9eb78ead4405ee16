// The command line: the option table, the checks of every value (each
// refusal one line naming the option and what it allows, exit status 2),
// and the bash completion written from the same table.
#include "run/command_line.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string_view>
#include <sys/stat.h>
#include <vector>

#include "common/version.h"
#include "model/messages.h"
#include "report/netcdf_output.h"
#include "run/run_driver.h"
#include "run/thread_count.h"
#include "setup/parameter_set.h"

namespace braxlin {

namespace {

// Turns the program's arguments into RunOptions in two stages. The CLI11 parser first sorts them
// into the plain texts of Values, by the table build_app sets up; parse_command_line then checks
// those texts one after another and copies the usable ones into the options. The first text that
// cannot be used ends the work with one line on the error stream and the usage status.
// run_command_line starts the model only when the checks reached their end. The help and the bash
// completion come from the same table, so a new option appears in both.
constexpr size_t ID_MAX = 20;

const char* const DESCRIPTION =
    "Simulates the evolution of a bed profile under tides, storm set-up and waves.\n"
    "Reads the input deck ID.inp and writes the report ID.out in the working directory.\n"
    "Without ID the program asks for the project id and the number of days on the\n"
    "console; with ID (and DAYS) it asks nothing. A negative DAYS runs as many days\n"
    "and writes an echo of the input into the report.";

// The footer: the exit statuses, then the environment (a section of its
// own in the manual page).
const char* const FOOTER =
    "Exit status:\n"
    "  0  the run is complete\n"
    "  1  the model stopped (the stop message is on standard error)\n"
    "  2  the command line could not be used (a usage error)\n"
    "\n"
    "Environment:\n"
    "  BRAXLIN_THREADS           Threads that sweep the grid when --threads is not given: 1 to\n"
    "                            64, or 0 or unset for automatic (one thread below 1000 grid\n"
    "                            points, else 8, never more than the processors other work\n"
    "                            leaves idle); any other text is ignored with a warning\n"
    "  BRAXLIN_NETCDF_LIBRARY    The netCDF library file that --netcdf opens instead of the one\n"
    "                            found at build time (only this one is tried)";

// What the parser stores, before any check. Values are kept as text so that the range checks and
// the wording of refusals stay in parse_command_line instead of in CLI11. An empty text can mean
// "not given" or "given as empty"; app.count tells the two apart.
struct Values {
    std::string id;
    std::string days;
    std::string directory;
    std::string threads;
    std::string netcdf;
    std::string netcdf_every;
    std::string netcdf_compression;
    std::string netcdf_points;
    std::string start_date;
    std::string save_state;
    std::string restart;
    bool restart_force = false;
    std::string morfac;
    std::string sea_level_rise;
    bool fixed_step = false;
    bool quiet = false;
    bool version = false;
    bool completion = false;
};

// The usage line names DAYS as given only after ID.
struct UsageFormatter : CLI::Formatter {
    std::string make_usage(const CLI::App*, std::string name) const override {
        return "Usage: " + name + " [OPTIONS] [ID [DAYS]]\n";
    }
    // An option's line: its names and value, then its text from the text
    // column on. The manual page (help2man) parts the two at two blanks, so
    // a name that leaves fewer before the column has its text on the next
    // line.
    std::string make_option(const CLI::Option* opt, bool positional) const override {
        const std::string name = "  " + make_option_name(opt, positional) + make_option_opts(opt);
        const size_t column = get_column_width();
        // The two blanks count towards the column: with the column at 28, a name of 26 characters
        // still has its text on the same line, while one of 27 pushes it to the next, indented by
        // 28 blanks.
        const bool own_line = name.size() + 2 > column;
        return name +
               (own_line ? "\n" + std::string(column, ' ')
                         : std::string(column - name.size(), ' ')) +
               make_option_desc(opt) + "\n";
    }
};

// The option table. Option texts name their value by kind: FILE and DIR
// values complete as file and folder names.
void build_app(CLI::App& app, Values& v) {
    // The options hold references to the fields of v, which app.parse fills, so v has to stay
    // alive and in place until the parse is over.
    auto formatter = std::make_shared<UsageFormatter>();
    formatter->column_width(28);
    app.formatter(formatter);
    app.set_help_flag("-h,--help", "Print this help and exit");
    app.add_flag("--version", v.version, "Print the program version and exit");
    // Positionals are filled in the order they are added, so ID has to be added before DAYS.
    app.add_option("ID", v.id,
                   "Project id: the deck ID.inp, the report ID.out (1 to 20 characters)")
        ->type_name("");
    app.add_option("DAYS", v.days,
                   "Number of days to run (an integer; negative: also echo the input)")
        ->type_name("");
    // The type name does more than label the help: completion_script compares it with "DIR" and
    // "FILE" to choose what to complete, so a changed name here changes the completion too.
    app.add_option("-C", v.directory,
                   "Run in directory DIR (the deck, report and other files are found there)")
        ->type_name("DIR");
    app.add_option("--threads", v.threads,
                   "Threads that sweep the grid: 1 to " + std::to_string(MAX_THREADS) +
                       ", or 0 for automatic (default)")
        ->type_name("N");
    app.add_flag("-q,--quiet", v.quiet, "No progress line and no information lines");
    app.add_option("--netcdf", v.netcdf,
                   "Also write the run as a NetCDF file FILE, values at full precision")
        ->type_name("FILE");
    app.add_option("--netcdf-every", v.netcdf_every,
                   "Record the NetCDF file every INTERVAL of model time (30d, 6h, 15m, 900s) "
                   "instead of at the report's times")
        ->type_name("INTERVAL");
    app.add_option("--netcdf-compression", v.netcdf_compression,
                   "zlib level of the NetCDF file's profile variables, 0 (none) to 9 (default " +
                       std::to_string(NETCDF_DEFAULT_COMPRESSION) + ")")
        ->type_name("LEVEL");
    app.add_option("--netcdf-points", v.netcdf_points,
                   "Record only the grid points nearest these distances X1,X2,... (m) in the "
                   "NetCDF file, for station series at a high rate")
        ->type_name("X1,X2,...");
    app.add_option(
           "--start-date", v.start_date,
           std::string("Date of the start of the run on the NetCDF time axis, YYYY-MM-DD or "
                       "YYYY-MM-DDTHH:MM:SS (default ") +
               DEFAULT_START_DATE + ")")
        ->type_name("DATE");
    app.add_option("--save-state", v.save_state,
                   "Write the state at the end of the run to FILE, to restart from")
        ->type_name("FILE");
    app.add_option("--restart", v.restart,
                   "Start from the state in FILE instead of the deck's initial bed")
        ->type_name("FILE");
    app.add_flag("--restart-force", v.restart_force,
                 "Start from a state saved with another deck, format version or deltat");
    app.add_flag("--fixed-step", v.fixed_step,
                 "Stop at a step too long for the bed instead of splitting it into shorter "
                 "sub-steps");
    app.add_option("--morfac", v.morfac,
                   "Multiply the bed change of every step by N (at least 1; default 1, or that "
                   "of the restart state): the bed evolves over N times DAYS")
        ->type_name("N");
    app.add_option("--sea-level-rise", v.sea_level_rise,
                   "Raise the water level by RATE metres per year of morphological time (-1 to "
                   "1, default 0)")
        ->type_name("RATE");
    // Writes the completion script at build time; not shown in the help.
    app.add_flag("--bash-completion", v.completion, "")->group("");
    app.footer(FOOTER);
    // Arguments that match nothing are kept in app.remaining() instead of raising an error.
    // parse_command_line needs them there to recognise a negative day count and to word the other
    // refusals itself.
    app.allow_extras();
}

// Only prints; the caller has to return by itself. In parse_command_line the status is already
// EXIT_USAGE at that point.
void usage_error(std::FILE* err, const std::string& text) {
    std::fprintf(err, "%s\n", msg::usage_error_line(text).c_str());
    std::fflush(err);
}

// One optional sign, then digits only. An empty text or a lone sign is refused; the size of the
// number is not looked at, which is left to parse_int32.
bool is_integer_text(const std::string& s) {
    size_t i = s.size() > 0 && (s[0] == '-' || s[0] == '+') ? 1 : 0;
    if (i >= s.size()) return false;
    for (; i < s.size(); ++i)
        if (!std::isdigit(static_cast<unsigned char>(s[i]))) return false;
    return true;
}

bool parse_int32(const std::string& s, int32_t lo, int32_t hi, int32_t& value) {
    // strtoll alone would skip leading blanks and stop quietly at trailing text, reading "12x" as
    // 12, so the characters are checked first.
    if (!is_integer_text(s)) return false;
    // strtoll sets errno on overflow but does not clear it on success; without this line an older
    // error would refuse a good number.
    errno = 0;
    const long long v = std::strtoll(s.c_str(), nullptr, 10);
    // Compared while still a long long, so the cast below cannot lose digits. On refusal value
    // keeps what it held, and callers rely on that for their defaults.
    if (errno != 0 || v < lo || v > hi) return false;
    value = static_cast<int32_t>(v);
    return true;
}

// A decimal number (no infinity, no NaN, nothing after it).
bool parse_number(const std::string& s, double& value) {
    // strtod skips leading white space, so it has to be refused here; trailing text is caught
    // below, where the end of the number must be the end of the text.
    if (s.empty() || std::isspace(static_cast<unsigned char>(s[0]))) return false;
    char* end = nullptr;
    errno = 0;
    const double v = std::strtod(s.c_str(), &end);
    if (end != s.c_str() + s.size() || errno != 0 || !std::isfinite(v)) return false;
    value = v;
    return true;
}

// stat follows symbolic links, so a link to a directory counts as one. A path that does not exist
// or cannot be examined gives false.
bool is_directory(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The bash completion: option names, the values of FILE and DIR options as
// file and folder names, and for ID the decks of the folder the run will
// use (that of a DIR option given before, else the working directory).
std::string completion_script(const CLI::App& app) {
    // words collects the option names, parted by blanks, for compgen -W. The other three lists are
    // joined by "|", because each becomes a pattern of a bash case statement.
    std::string words;
    std::string file_options;
    std::string dir_options;
    std::string value_options;
    auto add = [](std::string& list, const std::string& name) {
        if (!list.empty()) list += "|";
        list += name;
    };
    for (const CLI::Option* opt : app.get_options()) {
        // Positionals have no option name to offer, and an option with an empty group is hidden;
        // that keeps --bash-completion itself out of the script.
        if (opt->get_positional() || opt->get_group().empty()) continue;
        std::vector<std::string> names;
        for (const std::string& s : opt->get_snames())
            names.push_back("-" + s);
        for (const std::string& l : opt->get_lnames())
            names.push_back("--" + l);
        const std::string type = opt->get_type_name();
        for (const std::string& n : names) {
            words += (words.empty() ? "" : " ") + n;
            // A flag takes no value, so it goes into words only. In a value list it would stop the
            // completion of the ID that may follow it.
            if (opt->get_items_expected_max() == 0) continue;
            if (type == "FILE")
                add(file_options, n);
            else if (type == "DIR")
                add(dir_options, n);
            else
                add(value_options, n);
        }
    }
    std::string s = "# bash completion for braxlin (written by braxlin --bash-completion)\n"
                    "_braxlin() {\n"
                    "    local cur=\"${COMP_WORDS[COMP_CWORD]}\"\n"
                    "    local prev=\"${COMP_WORDS[COMP_CWORD-1]}\"\n"
                    "    case \"$prev\" in\n";
    // A branch is written only when its list holds a name: a case pattern with nothing before the
    // bracket would be a syntax error in bash.
    if (!file_options.empty())
        s += "        " + file_options + ") COMPREPLY=($(compgen -f -- \"$cur\")); return ;;\n";
    if (!dir_options.empty())
        s += "        " + dir_options + ") COMPREPLY=($(compgen -d -- \"$cur\")); return ;;\n";
    if (!value_options.empty()) s += "        " + value_options + ") COMPREPLY=(); return ;;\n";
    // When the word is no option, decks are offered. The loop stops two words before the current
    // one, so that the directory it reads is a finished word. With directory "runs" and "du"
    // typed, the pattern is runs/du*.inp; runs/dune1.inp loses the directory and then the ending,
    // and "dune1" is offered.
    s += "    esac\n"
         "    if [[ \"$cur\" == -* ]]; then\n"
         "        COMPREPLY=($(compgen -W \"" +
         words +
         "\" -- \"$cur\"))\n"
         "        return\n"
         "    fi\n"
         "    local deck dir=\"\" i\n"
         "    for ((i = 1; i < COMP_CWORD - 1; i++)); do\n"
         "        case \"${COMP_WORDS[i]}\" in\n"
         "            " +
         (dir_options.empty() ? std::string("-C") : dir_options) +
         ") dir=\"${COMP_WORDS[i+1]}\" ;;\n"
         "        esac\n"
         "    done\n"
         "    dir=\"${dir/#\\~/$HOME}\"\n"
         "    [[ -n \"$dir\" && \"$dir\" != */ ]] && dir=\"$dir/\"\n"
         "    COMPREPLY=()\n"
         "    for deck in \"$dir$cur\"*.inp; do\n"
         "        [[ -f \"$deck\" ]] || continue\n"
         "        deck=\"${deck#\"$dir\"}\"\n"
         "        COMPREPLY+=(\"${deck%.inp}\")\n"
         "    done\n"
         "}\n"
         "complete -F _braxlin braxlin\n";
    return s;
}

// Reads exactly two digits from position at; a text that ends too early gives false, so callers
// need no length check of their own. In "2024-03-01", position 5 gives 3.
bool two_digits(std::string_view s, size_t at, int& v) {
    if (at + 2 > s.size() || !std::isdigit(static_cast<unsigned char>(s[at])) ||
        !std::isdigit(static_cast<unsigned char>(s[at + 1])))
        return false;
    v = (s[at] - '0') * 10 + (s[at + 1] - '0');
    return true;
}

// The NetCDF file's options into `o`; false (after the usage line) when
// one cannot be used.
bool take_netcdf_options(const CLI::App& app, const Values& v, RunOptions& o, std::FILE* err) {
    // Presence is asked of the parser, not of the text, so that an empty file name is refused
    // instead of passing as if the option were absent.
    if (app.count("--netcdf") > 0) {
        if (v.netcdf.empty()) {
            usage_error(err, msg::file_name_missing("--netcdf"));
            return false;
        }
        o.netcdf = v.netcdf;
    }
    // The parser writes into o only on success, so an option that is not given leaves the default
    // of RunOptions in place.
    if (app.count("--netcdf-every") > 0 && !parse_interval(v.netcdf_every, o.netcdf_every)) {
        usage_error(err, msg::interval_not_usable(v.netcdf_every));
        return false;
    }
    if (app.count("--netcdf-compression") > 0 &&
        !parse_int32(v.netcdf_compression, 0, 9, o.netcdf_compression)) {
        usage_error(err, msg::compression_not_usable(v.netcdf_compression));
        return false;
    }
    if (app.count("--netcdf-points") > 0 && !parse_points(v.netcdf_points, o.netcdf_points)) {
        usage_error(err, msg::points_not_usable(v.netcdf_points));
        return false;
    }
    return true;
}

} // namespace

bool parse_interval(const std::string& text, double& seconds) {
    // A number needs at least one character before the unit letter, so a lone "h" is refused here.
    if (text.size() < 2) return false;
    const char unit = text.back();
    double scale = 0.0;
    switch (unit) {
    case 'd':
        scale = 86400.0;
        break;
    case 'h':
        scale = 3600.0;
        break;
    case 'm':
        scale = 60.0;
        break;
    case 's':
        scale = 1.0;
        break;
    default:
        return false;
    }
    const std::string number = text.substr(0, text.size() - 1);
    // Only digits and points reach strtod, which would otherwise also take signs, exponents,
    // hexadecimal, infinities and leading blanks.
    for (char c : number)
        if (!std::isdigit(static_cast<unsigned char>(c)) && c != '.') return false;
    char* end = nullptr;
    const double v = std::strtod(number.c_str(), &end);
    // "1.2.3h" fails because strtod stops at the second point, "0s" because the interval must be
    // above zero, and a number too large for a double because infinity exceeds the limit. "6h"
    // passes as 6 * 3600 = 21600 seconds.
    if (end != number.c_str() + number.size() || !(v > 0.0) || v * scale > 1.0e15) return false;
    seconds = v * scale;
    return true;
}

bool parse_points(const std::string& text, std::vector<double>& points) {
    std::vector<double> values;
    size_t from = 0;
    // The test is <=, not <, so that an empty piece at the end is seen: in "10," the next piece
    // starts at 3, the length of the text, and is refused as empty. For "5" the next start is 2,
    // past the length 1, and the loop ends.
    while (from <= text.size()) {
        // For the last piece find returns npos, which min turns into the end of the text.
        const size_t comma = std::min(text.find(',', from), text.size());
        const std::string word = text.substr(from, comma - from);
        // A plain decimal number: no blanks, hexadecimal, infinities or NaN.
        if (word.empty() || word.find_first_not_of("0123456789.+-eE") != std::string::npos)
            return false;
        char* end = nullptr;
        const double v = std::strtod(word.c_str(), &end);
        if (end != word.c_str() + word.size() || !std::isfinite(v)) return false;
        values.push_back(v);
        from = comma + 1;
    }
    // Handed over only after every piece has passed, so a refused list leaves points as it was.
    // Order and duplicates are kept.
    points = std::move(values);
    return true;
}

bool parse_start_date(const std::string& text, std::string& normalised) {
    // YYYY-MM-DD
    if (text.size() != 10 && text.size() != 19) return false;
    // The length was checked before this, so the fixed positions read here and below lie inside
    // the text.
    for (size_t i = 0; i < 4; ++i)
        if (!std::isdigit(static_cast<unsigned char>(text[i]))) return false;
    const int year = std::atoi(text.substr(0, 4).c_str());
    int month = 0, day = 0, hour = 0, minute = 0, second = 0;
    if (text[4] != '-' || !two_digits(text, 5, month) || text[7] != '-' ||
        !two_digits(text, 8, day))
        return false;
    // The time is optional and stays 00:00:00 for a bare date. Either "T" or a blank may part it
    // from the date.
    if (text.size() == 19) {
        if ((text[10] != 'T' && text[10] != ' ') || !two_digits(text, 11, hour) ||
            text[13] != ':' || !two_digits(text, 14, minute) || text[16] != ':' ||
            !two_digits(text, 17, second))
            return false;
    }
    static const int days_in_month[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The month must be checked before it serves as an index into days_in_month below.
    if (month < 1 || month > 12 || hour > 23 || minute > 59 || second > 59) return false;
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    // For 2024-02-29 the year is a leap year, so the last day is 28 + 1 = 29 and the date passes;
    // in 1900, divisible by 100 but not by 400, the 29th is refused.
    const int last = days_in_month[month - 1] + (month == 2 && leap ? 1 : 0);
    if (day < 1 || day > last) return false;
    char buf[32];
    // Both accepted lengths leave in one form with a blank as separator: "2024-03-01" becomes
    // "2024-03-01 00:00:00".
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", year, month, day, hour, minute,
                  second);
    normalised = buf;
    return true;
}

CommandLine parse_command_line(int argc, const char* const argv[], std::FILE* out, std::FILE* err) {
    CommandLine cl;
    // A refusal is the assumed outcome: each early return below that does not set another status
    // reports a usage error.
    cl.status = EXIT_USAGE;
    CLI::App app{DESCRIPTION, "braxlin"};
    Values v;
    build_app(app, v);
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        // CallForHelp is itself a kind of ParseError, so its handler has to stand first; otherwise
        // a request for help would end as a usage error.
        const std::string help = app.help();
        std::fputs(help.c_str(), out);
        std::fflush(out);
        cl.status = EXIT_COMPLETE;
        return cl;
    } catch (const CLI::ParseError& e) {
        // The parser's message may span several lines; line ends become blanks to keep the refusal
        // on one line.
        std::string what = e.what();
        for (char& c : what)
            if (c == '\n') c = ' ';
        usage_error(err, what);
        return cl;
    }
    // Answered before the checks of the values, so the version is printed even when another option
    // has a value that would be refused. The completion below works the same way.
    if (v.version) {
        std::fprintf(out, "braxlin %s\n", PROGRAM_VERSION);
        std::fflush(out);
        cl.status = EXIT_COMPLETE;
        return cl;
    }
    if (v.completion) {
        std::fputs(completion_script(app).c_str(), out);
        std::fflush(out);
        cl.status = EXIT_COMPLETE;
        return cl;
    }

    // Arguments the table does not know. A negative day count looks like an
    // option to the parser; it is the DAYS argument when it follows ID.
    for (const std::string& extra : app.remaining()) {
        // With ID "dune1" and no DAYS yet, a leftover "-30" becomes the day count. A second one
        // finds v.days filled and is refused as an unknown option.
        if (is_integer_text(extra) && extra[0] == '-' && !v.id.empty() && v.days.empty()) {
            v.days = extra;
            continue;
        }
        if (!extra.empty() && extra[0] == '-')
            usage_error(err, msg::unknown_option(extra));
        else
            usage_error(err, msg::unexpected_argument(extra));
        return cl;
    }

    // Options that only make sense together with another.
    const std::pair<const char*, const char*> needs[] = {{"--netcdf-every", "--netcdf"},
                                                         {"--netcdf-compression", "--netcdf"},
                                                         {"--netcdf-points", "--netcdf"},
                                                         {"--start-date", "--netcdf"},
                                                         {"--restart-force", "--restart"}};
    // Only presence counts here, and the first unmet need ends the parse. A lone --netcdf-every is
    // therefore told that it needs --netcdf before its interval is looked at.
    for (auto [option, needed] : needs) {
        if (app.count(option) > 0 && app.count(needed) == 0) {
            usage_error(err, msg::option_needs(option, needed));
            return cl;
        }
    }

    RunOptions& o = cl.options;
    // A project id may not begin with "-", so such a text is reported as an option that is not
    // known.
    if (!v.id.empty() && v.id[0] == '-') {
        usage_error(err, msg::unknown_option(v.id));
        return cl;
    }
    // The count catches an ID given as empty text, which must be refused and not taken for a
    // missing ID.
    if (app.count("ID") > 0 || !v.id.empty()) {
        if (v.id.empty() || v.id.size() > ID_MAX ||
            v.id.find_first_not_of(' ') == std::string::npos) {
            usage_error(err, msg::id_not_usable(v.id));
            return cl;
        }
        // Set only once an ID has passed; options without an ID do not touch this field.
        o.dialogue = false;
        o.id = v.id;
    }
    if (!v.days.empty()) {
        // The limits are those of int32_t itself, so only text that is no integer or does not fit
        // is refused. Zero and negative counts pass on with their sign.
        if (!parse_int32(v.days, INT32_MIN, INT32_MAX, o.days)) {
            usage_error(err, msg::days_not_usable(v.days));
            return cl;
        }
        o.days_given = true;
    }
    if (app.count("-C") > 0) {
        // The directory is only checked and noted here; the working directory does not change
        // during the parse.
        if (!is_directory(v.directory)) {
            usage_error(err, msg::directory_not_usable(v.directory));
            return cl;
        }
        o.directory = v.directory;
    }
    if (app.count("--threads") > 0) {
        int32_t n = 0;
        // Zero is inside the range because it stands for the automatic choice.
        if (!parse_int32(v.threads, 0, MAX_THREADS, n)) {
            usage_error(err, msg::threads_not_usable(v.threads, MAX_THREADS));
            return cl;
        }
        o.threads = n;
    }
    o.quiet = v.quiet;
    // take_netcdf_options has already printed its refusal, so nothing is added here.
    if (!take_netcdf_options(app, v, o, err)) return cl;
    std::string date;
    if (app.count("--start-date") > 0) {
        if (!parse_start_date(v.start_date, date)) {
            usage_error(err, msg::start_date_not_usable(v.start_date));
            return cl;
        }
    } else {
        // The default goes through the same function, so o.start_date has one form whether or not
        // the option is given. The result is not tested: DEFAULT_START_DATE has to stay a date
        // that parse_start_date accepts, or the date would be left empty.
        parse_start_date(DEFAULT_START_DATE, date);
    }
    o.start_date = date;
    // The pairs hold pointers to the texts in v, which saves copying them; both options need a
    // file name that is not empty.
    for (auto [option, value] :
         {std::pair{"--save-state", &v.save_state}, std::pair{"--restart", &v.restart}}) {
        if (app.count(option) > 0 && value->empty()) {
            usage_error(err, msg::file_name_missing(option));
            return cl;
        }
    }
    // Since an empty name was refused above, an empty text in these two fields means that the
    // option was not given.
    o.save_state = v.save_state;
    o.restart = v.restart;
    o.restart_force = v.restart_force;
    o.fixed_step = v.fixed_step;
    if (app.count("--morfac") > 0) {
        double n = 0.0;
        // The largest factor keeps the bed's step of a long deltat finite.
        if (!parse_number(v.morfac, n) || !(n >= 1.0) || n > 1.0e6) {
            usage_error(err, msg::morfac_not_usable(v.morfac));
            return cl;
        }
        // Noted apart from the value, because an explicit factor of 1 differs from no factor at
        // all: without the option a restart takes the factor of its state.
        o.morfac_given = true;
        o.morfac = static_cast<float>(n);
    }
    if (app.count("--sea-level-rise") > 0) {
        double rate = 0.0;
        // Both limits are allowed and a negative rate lowers the water level: -1 passes, 1.5 is
        // refused.
        if (!parse_number(v.sea_level_rise, rate) || !(std::fabs(rate) <= 1.0)) {
            usage_error(err, msg::sea_level_rise_not_usable(v.sea_level_rise));
            return cl;
        }
        o.sea_level_rise = rate;
    }

    // A fixed name replaces argv[0], so the recorded command does not depend on the path the
    // program was started by. The arguments follow as typed, joined by single blanks without
    // quoting.
    o.command = "braxlin";
    for (int i = 1; i < argc; ++i)
        o.command += std::string(" ") + argv[i];
    // Set only here, after the last check, so a caller that sees run as true has options that
    // passed all of them.
    cl.run = true;
    cl.status = EXIT_COMPLETE;
    return cl;
}

int run_command_line(int argc, const char* const argv[], std::FILE* in, std::FILE* out,
                     std::FILE* err) {
    // Without arguments: the console dialogue, exactly as it always was.
    if (argc <= 1) return run_program(in, out, err);
    const CommandLine cl = parse_command_line(argc, argv, out, err);
    // Without a run the output is already written: the status is EXIT_COMPLETE after the help,
    // version or completion, and EXIT_USAGE after a refusal.
    if (!cl.run) return cl.status;
    return run_program(cl.options, in, out, err);
}

} // namespace braxlin
