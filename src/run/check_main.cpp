// braxlin-check: checks input decks without running them, and writes the
// keyword reference.
//   braxlin-check DECK...             one line per finding: "FILE:LINE: message"
//                                     for what a run refuses, "warning: FILE:LINE:
//                                     message" for what it warns about
//   braxlin-check --keyword-reference the keyword reference as markdown
//   braxlin-check --keywords-json     the keyword table as JSON, for tools
// Exit status: 0 clean, 1 problems found, 2 a deck could not be read (or
// the command line was wrong).
#include <cstdio>
#include <cstring>
#include <string>

#include "common/text_file.h"
#include "deck/deck_check.h"
#include "deck/keyword_reference.h"

namespace {

void usage(std::FILE* to) {
    std::fputs("usage: braxlin-check DECK...\n"
               "       braxlin-check --keyword-reference\n"
               "       braxlin-check --keywords-json\n"
               "Checks input decks (for example dune1.inp) the way a run reads them, with the\n"
               "run's input rules, and lists what a run refuses as FILE:LINE: message and what\n"
               "it warns about as warning: FILE:LINE: message. Exit status: 0 clean, 1 problems\n"
               "found, 2 a deck could not be read.\n"
               "--keyword-reference writes the reference of all keywords as markdown.\n"
               "--keywords-json writes the keyword table as JSON (name, type, default, unit,\n"
               "min, max, description of each keyword).\n",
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
            std::fprintf(stderr, "braxlin-check: unknown option %s\n", argv[i]);
            usage(stderr);
            return 2;
        }
    }
    for (int i = 1; i < argc; ++i) {
        const braxlin::DeckCheckResult r = braxlin::check_deck(argv[i]);
        for (const braxlin::DeckFinding& f : r.findings)
            std::printf("%s\n", braxlin::finding_text(f).c_str());
        if (r.status == braxlin::DECK_CLEAN) std::printf("%s: no problems found\n", argv[i]);
        if (r.status > status) status = r.status;
    }
    std::fflush(stdout);
    return status;
}
