// The values of a row of the report's profile table, and the texts made
// from its column table (in the header): the row's edit list, the header,
// units and legend lines, the Python reader's column module and the
// README's column table.
#include "report/report_columns.h"

#include <cmath>
#include <cstdio>
#include <stdexcept>

namespace braxlin {

void row_values(const ProfileState& s, int32_t nx, int32_t i, float gamsb,
                float values[ROW_VALUES]) {
    // Column 23 shows the new bed smoothed with the unsmoothed neighbours,
    // H(i) = NEWZB(i) + c*((NEWZB(i+1) - 2*NEWZB(i)) + NEWZB(i-1)) with
    // c = gamsb/2; the end points are shown as they are.
    const float smoothing = 0.5f * gamsb;
    float smoothed_bed = s.NEWZB[i];
    if (i > 1 && i < nx)
        smoothed_bed =
            s.NEWZB[i] + smoothing * ((s.NEWZB[i + 1] - 2.0f * s.NEWZB[i]) + s.NEWZB[i - 1]);
    // The flow direction is kept in the sign of FI; the report shows it on
    // UM and prints the angle as a magnitude.
    const float um = s.FI[i] < 0.0f ? -std::fabs(s.UM[i]) : std::fabs(s.UM[i]);
    // The total transport is the sum of the signed loads.
    const float tlt = std::fabs(s.BLTEQ[i] + s.SLT[i]);
    const float row[ROW_VALUES] = {
        s.X[i],
        -s.ZB[i],
        -s.HARD[i],
        s.DEPTH[i],
        s.BS[i],
        um,
        std::fabs(s.FI[i]),
        s.UME[i],
        s.R[i],
        s.UMAX[i],
        s.USTAR[i],
        std::fabs(s.BLTEQ[i]),
        std::fabs(s.SLTEQ[i]),
        std::fabs(s.SLT[i]),
        tlt,
        s.CMUDE[i],
        std::fabs(s.MLTEQ[i]),
        std::fabs(s.MLT[i]),
        s.DMUD[i],
        s.DSAND[i],
        s.PMUD[i],
        -smoothed_bed,
    };
    for (int32_t k = 0; k < ROW_VALUES; ++k)
        values[k] = row[k];
}

namespace {

// "(unit)". Appended piece by piece: GCC 12 warns wrongly (-Wrestrict) on
// a literal + std::string + literal here.
std::string bracketed(const char* unit) {
    std::string text(1, '(');
    text += unit;
    text += ')';
    return text;
}

// A line of the names (or units) of the columns, each ending `shift`
// characters from the end of its field.
std::string aligned_line(bool units) {
    std::string line;
    size_t field_end = 0;
    for (const ReportColumn& c : ROW_COLUMNS) {
        field_end += static_cast<size_t>(c.blanks + c.width);
        if (units && c.report_unit[0] == '\0') continue;
        const std::string text = units ? bracketed(c.report_unit) : std::string(c.header);
        const size_t end = field_end + static_cast<size_t>(units ? c.unit_shift : c.header_shift);
        if (end < line.size() + text.size())
            throw std::logic_error(std::string("report column ") + c.header +
                                   " overlaps its neighbour in the header");
        line.append(end - text.size() - line.size(), ' ');
        line += text;
    }
    return line;
}

// A Python string literal of `text` (the table's texts hold no control
// characters).
std::string python_string(const char* text) {
    std::string s = "\"";
    for (const char* p = text; *p != '\0'; ++p) {
        if (*p == '"' || *p == '\\') s += '\\';
        s += *p;
    }
    return s + "\"";
}

} // namespace

std::string row_edit_list() {
    std::string list = "(";
    for (const ReportColumn& c : ROW_COLUMNS) {
        if (list.size() > 1) list += ", ";
        if (c.blanks > 0) {
            list += std::to_string(c.blanks);
            list += "X, ";
        }
        list += c.decimals < 0 ? 'I' : 'F';
        list += std::to_string(c.width);
        if (c.decimals >= 0) {
            list += '.';
            list += std::to_string(c.decimals);
        }
    }
    return list + ")";
}

std::string column_header_line() {
    return aligned_line(false);
}

std::string column_units_line() {
    return aligned_line(true);
}

std::string legend_line(const ReportColumn& column) {
    char buf[160];
    const std::string unit = bracketed(column.report_unit);
    std::snprintf(buf, sizeof buf, "%-6s%-11s= %s", column.header, unit.c_str(),
                  column.legend != nullptr ? column.legend : "");
    return buf;
}

std::string report_columns_python() {
    std::string py =
        "\"\"\"The columns of the report's profile table, in the order of a row.\n"
        "\n"
        "Generated from the column table of the program (src/report/report_columns.h)\n"
        "by `build/braxlin-columns .`; do not edit (a test fails when this file is\n"
        "stale). Each column is a dict:\n"
        "\n"
        "    name         as the report's column header prints it\n"
        "    nc_name      the variable in the NetCDF files\n"
        "    unit         as the report's units line prints it, without brackets\n"
        "                 (\"\" for none)\n"
        "    cf_unit      the unit in CF form\n"
        "    blanks       blanks before the field in a row\n"
        "    width        width of the field\n"
        "    decimals     decimals printed; -1 for the integer point number\n"
        "    description  the long name\n"
        "\"\"\"\n"
        "\n"
        "REPORT_COLUMNS = (\n";
    for (const ReportColumn& c : ROW_COLUMNS) {
        py += "    {\n";
        py += "        \"name\": " + python_string(c.header) + ",\n";
        py += "        \"nc_name\": " + python_string(c.name) + ",\n";
        py += "        \"unit\": " + python_string(c.report_unit) + ",\n";
        py += "        \"cf_unit\": " + python_string(c.units) + ",\n";
        py += "        \"blanks\": " + std::to_string(c.blanks) + ",\n";
        py += "        \"width\": " + std::to_string(c.width) + ",\n";
        py += "        \"decimals\": " + std::to_string(c.decimals) + ",\n";
        py += "        \"description\": " + python_string(c.long_name) + ",\n";
        py += "    },\n";
    }
    py += ")\n";
    return py;
}

std::string report_columns_markdown() {
    std::string md = std::string(README_COLUMNS_BEGIN) + "\n";
    md += "| column | unit | meaning |\n|---|---|---|\n";
    for (const ReportColumn& c : ROW_COLUMNS)
        md += std::string("| ") + c.header + " | " +
              (c.report_unit[0] != '\0' ? c.report_unit : "-") + " | " + c.long_name + " |\n";
    md += std::string(README_COLUMNS_END) + "\n";
    return md;
}

std::string replace_readme_columns(const std::string& readme, const std::string& table) {
    const size_t begin = readme.find(README_COLUMNS_BEGIN);
    if (begin == std::string::npos) return "";
    const size_t end_marker = readme.find(README_COLUMNS_END, begin);
    if (end_marker == std::string::npos) return "";
    size_t end = end_marker + std::string(README_COLUMNS_END).size();
    if (end < readme.size() && readme[end] == '\n') ++end;
    return readme.substr(0, begin) + table + readme.substr(end);
}

} // namespace braxlin
