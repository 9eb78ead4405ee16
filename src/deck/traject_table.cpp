// The traject table: finding its marker line, reading the rows in free
// format, and fitting each segment's spacing to a whole number of cells.
#include "deck/traject_table.h"

#include <string>

#include "common/free_format.h"
#include "common/run_stop.h"
#include "common/text_file.h"
#include "deck/keyword_text.h"
#include "model/messages.h"

namespace braxlin {

namespace {

// More cells than any grid can hold; keeps the cell count of a segment with
// a vanishing spacing finite, so that the grid refuses it by its size.
constexpr float CELL_COUNT_CAP = 1073741824.0f;

std::string number_text(float v) {
    return readable_real(v);
}

// A fault of the table: a finding when the caller collects them, otherwise
// the stop of the run with the same line.
void table_fault(std::vector<Finding>* findings, const std::string& deck, int32_t line,
                 RunStop fault) {
    Finding f{deck, line, std::move(fault.message), FindingLevel::refuse};
    if (findings == nullptr) stop_run({fault.kind, finding_text(f)});
    findings->push_back(std::move(f));
}

} // namespace

bool adjust_spacings(TrajectTable& t, const std::string& deck, std::vector<Finding>* findings) {
    bool usable = true;
    for (int32_t k = 1; k <= t.n - 1; ++k) {
        const float start = k == 1 ? 0.0f : t.x_end[k - 1];
        const float length = t.x_end[k] - start;
        if (!(length > 0.0f)) {
            table_fault(
                findings, deck, t.line[k + 1],
                msg::traject_x_not_increasing(k + 1, number_text(t.x_end[k]), number_text(start)));
            usable = false;
            continue;
        }
        // A quotient whose fraction is 0.4999 or more rounds up.
        const float cells = length / t.spacing[k] + 0.5001f;
        if (!(cells >= 1.0f)) {
            table_fault(findings, deck, t.line[k],
                        msg::traject_no_cell(k, number_text(length), number_text(t.spacing[k])));
            usable = false;
            continue;
        }
        const int32_t n = cells >= CELL_COUNT_CAP ? static_cast<int32_t>(CELL_COUNT_CAP)
                                                  : static_cast<int32_t>(cells);
        t.spacing[k] = length / static_cast<float>(n);
    }
    return usable;
}

bool read_traject_table(InputFile& deck, TrajectTable& t, std::vector<Finding>* findings) {
    if (!find_section(deck, "<tab_1")) {
        if (findings == nullptr) stop_run(msg::traject_missing());
        findings->push_back({deck.name, 0, msg::traject_missing().message, FindingLevel::refuse});
        return false;
    }

    FreeFormatCursor c;
    begin_read(c, deck);
    const int32_t n = read_integer(c);
    if (n < 2 || n > NTRAJECT) {
        table_fault(findings, deck.name, c.line_no, msg::traject_row_count(n));
        return false;
    }
    // The line after the count holds column headings, whatever they are.
    if (!read_line(deck)) stop_read_error(deck.name, deck.line_no, msg::TRAJECT_EOF);

    t.n = n;
    for (int32_t i = 1; i <= n; ++i) {
        begin_read(c, deck);
        t.line[i] = c.line_no;
        const float x = read_real(c);
        const float bed = read_real(c);
        const float hard = read_real(c);
        const float width = read_real(c);
        const float spacing = read_real(c);
        const float mud = read_real(c);
        // Row 1 always lies at X = 0; the last row starts no segment.
        if (i > 1) t.x_end[i - 1] = x;
        if (i < n) t.spacing[i] = spacing;
        t.bed_depth[i] = bed;
        t.hard_depth[i] = hard;
        t.width[i] = width;
        t.mud_fraction[i] = mud;
    }
    return adjust_spacings(t, deck.name, findings);
}

} // namespace braxlin
