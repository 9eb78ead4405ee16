// Report comparison within one unit of the last printed digit.
#include "support/report_compare.h"

#include <cmath>
#include <cstdlib>
#include <vector>

namespace braxlin::test {

namespace {

// The lines of a report, without the elapsed-time line (the run clock).
std::vector<std::string> report_lines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        if (line.find("elapsed time") == std::string::npos) lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

// The blank-separated fields of a line, each with the column just past its
// end: the report's fields are right-aligned, so a field that keeps its
// value but moves is a fault of layout.
struct Field {
    std::string text;
    size_t end;
};

std::vector<Field> fields(const std::string& line) {
    std::vector<Field> out;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && line[i] == ' ')
            ++i;
        const size_t j = line.find(' ', i);
        const size_t end = j == std::string::npos ? line.size() : j;
        if (end > i) out.push_back({line.substr(i, end - i), end});
        i = end;
    }
    return out;
}

// Decimals of a fixed-point number, or -1 when the field is not one.
int decimals_of(const std::string& f) {
    const size_t dot = f.find('.');
    if (dot == std::string::npos) return -1;
    char* end = nullptr;
    std::strtod(f.c_str(), &end);
    if (end != f.c_str() + f.size()) return -1;
    return static_cast<int>(f.size() - dot - 1);
}

} // namespace

std::string within_one_unit(const std::string& expected, const std::string& actual,
                            const std::string& expected_name, const std::string& actual_name) {
    const std::vector<std::string> a = report_lines(expected);
    const std::vector<std::string> b = report_lines(actual);
    if (a.size() != b.size())
        return expected_name + " has " + std::to_string(a.size()) + " lines, " + actual_name + " " +
               std::to_string(b.size());
    std::string faults;
    int32_t count = 0;
    for (size_t k = 0; k < a.size() && count < 10; ++k) {
        if (a[k] == b[k]) continue;
        const std::vector<Field> fa = fields(a[k]);
        const std::vector<Field> fb = fields(b[k]);
        const std::string where = "line " + std::to_string(k + 1);
        bool same_layout = a[k].size() == b[k].size() && fa.size() == fb.size();
        for (size_t m = 0; same_layout && m < fa.size(); ++m)
            same_layout = fa[m].end == fb[m].end;
        if (!same_layout) {
            faults += where + " differs in layout:\n" + a[k] + "\n" + b[k] + "\n";
            ++count;
            continue;
        }
        for (size_t m = 0; m < fa.size(); ++m) {
            const std::string& ta = fa[m].text;
            const std::string& tb = fb[m].text;
            if (ta == tb) continue;
            const int d = decimals_of(ta);
            const bool numeric = d >= 0 && decimals_of(tb) == d;
            const double unit = numeric ? std::pow(10.0, -d) : 0.0;
            if (!numeric || std::fabs(std::strtod(ta.c_str(), nullptr) -
                                      std::strtod(tb.c_str(), nullptr)) > 1.0001 * unit) {
                faults += where + " field " + std::to_string(m + 1) + ": " + expected_name + " " +
                          ta + ", " + actual_name + " " + tb + "\n";
                ++count;
            }
        }
    }
    return faults;
}

} // namespace braxlin::test
