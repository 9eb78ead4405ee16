// The files made from the report's column table are the ones committed: the
// Python reader's column module and the README's column table.
#include "report/report_columns.h"

#include <gtest/gtest.h>

#include <string>

#include "support/test_support.h"

namespace braxlin {
namespace {

TEST(ReportColumns, GeneratedFilesAreCurrent) {
    const std::string readme = test::read_file(test::source_path("README.md"));
    const std::string module =
        test::read_file(test::source_path("tools/braxlin/report_columns.py"));
    const std::string readme_now = replace_readme_columns(readme, report_columns_markdown());
    EXPECT_FALSE(readme_now.empty()) << "README.md lacks the markers of the column table";
    const char* regenerate = " is stale; regenerate it from the source directory with\n"
                             "    build/braxlin-columns .";
    EXPECT_TRUE(readme_now == readme) << "the column table of README.md" << regenerate;
    EXPECT_TRUE(module == report_columns_python())
        << "tools/braxlin/report_columns.py" << regenerate;
}

} // namespace
} // namespace braxlin
