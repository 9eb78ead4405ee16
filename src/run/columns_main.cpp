// braxlin-columns: rewrites the files made from the report's column table
// (src/report/report_columns.h) in a source tree:
//   braxlin-columns SOURCE_DIR
// writes SOURCE_DIR/tools/braxlin/report_columns.py and the column table
// between the markers of SOURCE_DIR/README.md. A developer's tool, not
// installed; a test fails while either file is stale.
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "report/report_columns.h"

namespace {

bool read_text(const std::string& path, std::string& text) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream s;
    s << in.rdbuf();
    text = s.str();
    return !in.bad();
}

// Writes `text` to `path` unless it holds it already; reports what it did.
bool update(const std::string& path, const std::string& text) {
    std::string old;
    if (read_text(path, old) && old == text) {
        std::printf("%s: up to date\n", path.c_str());
        return true;
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    if (!out) {
        std::fprintf(stderr, "braxlin-columns: cannot write %s\n", path.c_str());
        return false;
    }
    std::printf("%s: rewritten\n", path.c_str());
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2 || argv[1][0] == '-') {
        std::fputs("usage: braxlin-columns SOURCE_DIR\n"
                   "Rewrites tools/braxlin/report_columns.py and the column table of README.md\n"
                   "from the report's column table.\n",
                   argc == 2 && std::string(argv[1]) == "--help" ? stdout : stderr);
        return argc == 2 && std::string(argv[1]) == "--help" ? 0 : 2;
    }
    const std::string root = argv[1];
    const std::string readme_path = root + "/README.md";
    std::string readme;
    if (!read_text(readme_path, readme)) {
        std::fprintf(stderr, "braxlin-columns: cannot read %s\n", readme_path.c_str());
        return 1;
    }
    const std::string new_readme =
        braxlin::replace_readme_columns(readme, braxlin::report_columns_markdown());
    if (new_readme.empty()) {
        std::fprintf(stderr, "braxlin-columns: %s lacks the markers of the column table\n",
                     readme_path.c_str());
        return 1;
    }
    const bool ok =
        update(root + "/tools/braxlin/report_columns.py", braxlin::report_columns_python()) &&
        update(readme_path, new_readme);
    return ok ? 0 : 1;
}
