// braxlin-check: checks input decks without running them, and writes the
// keyword reference.
//   braxlin-check DECK...             one line per finding: "FILE:LINE: message"
//                                     for what a run refuses, "warning: FILE:LINE:
//                                     message" for what it warns about
//   braxlin-check --keyword-reference the keyword reference as markdown
//   braxlin-check --keywords-json     the keyword table as JSON, for tools
//   braxlin-check --help, --version   the usage (the manual page is made from it)
// Exit status: 0 clean, 1 problems found, 2 a deck could not be read (or
// the command line was wrong).
#include <cstdio>
#include <cstring>
#include <string>

#include "check/deck_check.h"
#include "check/keyword_reference.h"
#include "common/text_file.h"
#include "common/version.h"
#include "model/messages.h"
#include "run/stable_step.h"

namespace {

// The usage, laid out as the manual page (help2man) reads it: the usage
// lines, a description, then the options and the exit statuses.
void usage(std::FILE* to) {
    std::fputs("Usage: braxlin-check DECK...\n"
               "  or:  braxlin-check --keyword-reference\n"
               "  or:  braxlin-check --keywords-json\n"
               "Checks input decks (for example dune1.inp) the way a run reads them, with the\n"
               "run's input rules, and lists what a run refuses as FILE:LINE: message and what\n"
               "it warns about as warning: FILE:LINE: message. The time-series file of a deck\n"
               "is looked for beside it. Each deck's longest stable deltat is estimated from\n"
               "its first tidal cycle on the initial bed; a longer deltat is warned about. No\n"
               "file is written.\n"
               "\n"
               "Options:\n"
               "  --keyword-reference  Write the reference of all keywords as markdown\n"
               "  --keywords-json      Write the keyword table as JSON (name, type, default,\n"
               "                       unit, min, max, description of each keyword)\n"
               "  -h, --help           Print this help and exit\n"
               "  --version            Print the program version and exit\n"
               "\n"
               "Exit status:\n"
               "  0  no problems found\n"
               "  1  problems found\n"
               "  2  a deck could not be read, or the command line was wrong\n",
               to);
}

} // namespace

int main(int argc, char** argv) {
    // A deck must never be opened on a closed standard stream.
    if (!braxlin::open_closed_standard_streams()) return 2;
    if (argc < 2) {
        usage(stderr);
        return 2;
    }
    if (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0) {
        usage(stdout);
        return 0;
    }
    if (std::strcmp(argv[1], "--version") == 0) {
        std::printf("braxlin-check %s\n", braxlin::PROGRAM_VERSION);
        return std::fflush(stdout) == 0 ? 0 : 2;
    }
    const bool reference = std::strcmp(argv[1], "--keyword-reference") == 0;
    if (reference || std::strcmp(argv[1], "--keywords-json") == 0) {
        if (argc != 2) {
            usage(stderr);
            return 2;
        }
        const std::string text =
            reference ? braxlin::keyword_reference_markdown() : braxlin::keyword_table_json();
        std::fwrite(text.data(), 1, text.size(), stdout);
        return std::fflush(stdout) == 0 ? 0 : 2;
    }
    int status = 0;
    for (int i = 1; i < argc; ++i) {
        if (argv[i][0] == '-' && argv[i][1] != '\0') {
            std::fprintf(stderr, "%s\n", braxlin::msg::checker_unknown_option(argv[i]).c_str());
            usage(stderr);
            return 2;
        }
    }
    for (int i = 1; i < argc; ++i) {
        const braxlin::DeckCheckResult r = braxlin::check_deck(argv[i]);
        for (const braxlin::DeckFinding& f : r.findings)
            std::printf("%s\n", braxlin::finding_text(f).c_str());
        int32_t deck_status = r.status;
        if (r.model != nullptr) {
            // The longest sound step, and a warning when the deck's is longer.
            const braxlin::DeckModel& m = *r.model;
            const braxlin::StableStep s = braxlin::estimate_stable_step(
                m.params, *m.grid, m.nx, m.series.get(), m.series_lines);
            if (s.limited && s.deltat < m.params.deltat) {
                std::printf("%s\n", braxlin::msg::deltat_beyond_stable(argv[i], m.params.deltat,
                                                                       s.deltat, s.point, s.x)
                                        .c_str());
                if (deck_status == braxlin::DECK_CLEAN) deck_status = braxlin::DECK_PROBLEMS;
            }
            if (deck_status == braxlin::DECK_CLEAN) std::printf("%s: no problems found\n", argv[i]);
            std::printf("%s\n", braxlin::msg::stable_step_line(argv[i], s.limited, s.deltat,
                                                               s.point, s.x, s.cycle)
                                    .c_str());
        } else if (r.status == braxlin::DECK_CLEAN) {
            std::printf("%s: no problems found\n", argv[i]);
        }
        if (deck_status > status) status = deck_status;
    }
    std::fflush(stdout);
    return status;
}
