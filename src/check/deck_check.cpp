// The deck checker: the keyword section through the keyword reader and its
// entry split, the settings against the keyword table's ranges and against
// each other, the traject table row by row, and the time-series file
// through its reader.
#include "check/deck_check.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <memory>
#include <sys/stat.h>
#include <utility>

#include "common/free_format.h"
#include "common/run_stop.h"
#include "common/text_file.h"
#include "deck/keyword_lint.h"
#include "deck/keyword_reader.h"
#include "deck/keyword_table.h"
#include "deck/traject_table.h"
#include "forcing/time_series_file.h"
#include "model/messages.h"
#include "model/model_parameters.h"
#include "model/model_types.h"
#include "setup/grid_generation.h"
#include "setup/input_rules.h"
#include "setup/parameter_set.h"

namespace braxlin {

namespace {

// The directory part of a path, with its slash ("" for a bare name).
std::string directory_of(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? "" : path.substr(0, slash + 1);
}

struct Checker {
    std::string deck_name;
    InputFile deck;
    std::vector<std::string> lines; // lines[i - 1] is line i
    DeckCheckResult result;

    KeywordTable table; // types as the reader left them
    KeywordStore store;
    bool values_read = false;
    // Line of the entry that holds keyword k; 0 when the deck leaves it out.
    int32_t given_on[KEYWORD_CAPACITY + 1] = {};

    // The run's records, as its set-up fills them.
    std::unique_ptr<ModelParameters> params =
        std::make_unique<ModelParameters>(default_model_parameters());
    bool settings = false; // copied from the store
    std::unique_ptr<TrajectTable> traject = std::make_unique<TrajectTable>();
    bool table_read = false;
    bool mud_flag = false;
    std::unique_ptr<ProfileState> grid = std::make_unique<ProfileState>();
    int32_t nx = 0;
    bool grid_built = false;
    std::unique_ptr<ForcingSeries> series; // the series read (series mode)
    int32_t series_lines = 0;

    ~Checker() { close_input(deck); }

    void add(int32_t line, std::string message, FindingLevel level = FindingLevel::warn) {
        result.findings.push_back({deck_name, line, std::move(message), level});
    }
    void add_in(const std::string& file, int32_t line, std::string message,
                FindingLevel level = FindingLevel::warn) {
        result.findings.push_back({file, line, std::move(message), level});
    }
    void unreadable(const std::string& file, const std::string& message) {
        add_in(file, 0, message, FindingLevel::refuse);
        result.status = DECK_UNREADABLE;
    }

    char column(int32_t line_no, int32_t col) const {
        if (line_no < 1 || static_cast<size_t>(line_no) > lines.size()) return ' ';
        const std::string& text = lines[static_cast<size_t>(line_no - 1)];
        return static_cast<size_t>(col) <= text.size() ? text[static_cast<size_t>(col - 1)] : ' ';
    }

    bool given(int32_t k) const { return given_on[k] > 0; }
    int32_t count(int32_t k) const { return store.last[k] - store.first[k] + 1; }
    bool holds_integers(int32_t k) const {
        return table.types[k] == KEYWORD_INT || table.types[k] == KEYWORD_INT_LIST;
    }
    // Value j (0-based) of keyword k, as a real.
    float value(int32_t k, int32_t j) const {
        const int32_t p = store.first[k] + j;
        if (p < 1 || p > KEYWORD_STORE_CAPACITY) return 0.0f;
        return holds_integers(k) ? static_cast<float>(store.ints[p]) : store.reals[p];
    }
    float real(int32_t k) const { return value(k, 0); }
    int32_t integer(int32_t k) const {
        const int32_t p = store.first[k];
        return p >= 1 && p <= KEYWORD_STORE_CAPACITY ? store.ints[p] : 0;
    }
};

bool load_deck(Checker& c) {
    const FileKind kind = file_kind(c.deck_name);
    if (kind != FileKind::regular) {
        c.unreadable(
            c.deck_name,
            (kind == FileKind::missing ? msg::input_missing() : msg::input_not_regular()).message);
        return false;
    }
    if (!open_input(c.deck, c.deck_name)) {
        c.unreadable(c.deck_name, msg::input_not_opened(c.deck_name).message);
        return false;
    }
    try {
        while (read_line(c.deck))
            c.lines.push_back(c.deck.line);
    } catch (const RunStop& stop) {
        c.unreadable(c.deck_name, stop.message);
        return false;
    }
    rewind_input(c.deck);
    return true;
}

// Where each keyword is given, and the lists too long for the model (a
// stop of the run, found on the keyword's line).
void check_entries(Checker& c, const KeywordSectionLayout& layout) {
    for (int32_t i = 1; i <= layout.count; ++i) {
        const KeywordEntryInfo& e = layout.entries[i];
        if (e.index > 0) c.given_on[e.index] = e.line_no;
    }
    if (!c.values_read) return;
    for (const int32_t k : {KW_HSA, KW_TSA, KW_NWAV}) {
        if (c.count(k) <= WAVE_CLASS_CAPACITY) continue;
        c.add(c.given_on[k],
              msg::keyword_list_too_long(keyword_info(k).name, c.count(k), WAVE_CLASS_CAPACITY)
                  .message,
              FindingLevel::refuse);
    }
}

void check_keyword_section(Checker& c) {
    fill_model_keyword_table(c.table);
    int32_t iret = 0;
    OutputFile no_report; // never opened: the echo is off
    try {
        read_keyword_section(0, c.deck, no_report, c.table, c.store, iret);
    } catch (const RunStop& stop) {
        c.unreadable(c.deck_name, stop.message);
        return;
    }
    switch (iret) {
    case IRET_OK:
        c.values_read = true;
        break;
    case IRET_TOO_MANY_SKIPPED:
        c.add(0, msg::keyword_too_many_skipped().message, FindingLevel::refuse);
        break;
    case IRET_INT_STORE_FULL:
        c.add(0, msg::keyword_int_store_full().message, FindingLevel::refuse);
        break;
    case IRET_REAL_STORE_FULL:
        c.add(0, msg::keyword_real_store_full().message, FindingLevel::refuse);
        break;
    default:
        c.add(0, msg::keyword_reader_status(iret), FindingLevel::refuse);
        break;
    }

    KeywordTable names;
    fill_model_keyword_table(names);
    auto layout = std::make_unique<KeywordSectionLayout>();
    rewind_input(c.deck);
    scan_keyword_section(c.deck, names, *layout);
    check_entries(c, *layout);
    lint_keyword_section(c.deck, *layout, c.result.findings);
}

// The settings as the run copies them from the keyword store.
void copy_settings(Checker& c) {
    for (const int32_t k : {KW_HSA, KW_TSA, KW_NWAV}) {
        if (c.count(k) > WAVE_CLASS_CAPACITY) return; // refused on the keyword's line
    }
    copy_scalar_settings(c.store, *c.params);
    copy_wave_climate(c.store, *c.params);
    copy_resfle(c.store, *c.params);
    c.settings = true;
}

// The traject table through the run's reader, which hands back every
// faulty segment; then the mud-fraction rule and the grid as the run builds
// them, to find one too large for the model.
void check_traject_table(Checker& c) {
    std::vector<Finding> faults;
    bool usable = false;
    try {
        usable = read_traject_table(c.deck, *c.traject, &faults);
    } catch (const RunStop& stop) {
        c.unreadable(c.deck_name, stop.message);
        return;
    }
    for (Finding& f : faults)
        c.result.findings.push_back(std::move(f));
    if (!usable) return;
    c.table_read = true;
    c.mud_flag = apply_mud_fraction_rule(*c.traject, *c.params);
    try {
        genblk(*c.traject, c.mud_flag, NMAX, c.nx, *c.grid);
        c.grid_built = true;
    } catch (const RunStop& stop) {
        c.add(0,
              stop.kind == StopKind::grid_too_large ? msg::grid_too_large_holding(c.nx, NMAX)
                                                    : stop.message,
              FindingLevel::refuse);
    }
}

// The time-series file: its name after the "<tab_2" line, then in series
// mode the file itself through the run's reader.
void check_time_series(Checker& c) {
    const int32_t mode = c.params->forcing_mode;
    if (mode == 0) return;
    std::string name;
    int32_t line = 0;
    try {
        name = find_series_name(c.deck, &line);
    } catch (const RunStop& stop) {
        if (stop.kind == StopKind::series_name_missing)
            c.add(0, stop.message, FindingLevel::refuse);
        else
            c.unreadable(c.deck_name, stop.message);
        return;
    }
    // A run is started in the deck's directory and finds the file there.
    const std::string path =
        !name.empty() && name.front() == '/' ? name : directory_of(c.deck_name) + name;

    if (mode < 0) {
        if (same_file(path, c.deck_name))
            c.add(line, msg::series_file_is_deck(name).message, FindingLevel::refuse);
        return;
    }
    const FileKind kind = file_kind(path);
    if (kind != FileKind::regular) {
        c.add(line,
              kind == FileKind::missing ? msg::series_file_missing_at(path)
                                        : msg::series_file_not_regular(path).message,
              FindingLevel::refuse);
        return;
    }
    SeriesFile file;
    file.mode = 1;
    if (!open_input(file.in, path)) {
        c.add(line, msg::series_file_not_opened(path).message, FindingLevel::refuse);
        return;
    }
    auto series = std::make_unique<ForcingSeries>();
    std::vector<int32_t> line_of(NSERIES + 1);
    try {
        c.series_lines = read_time_series(file, *series, line_of.data());
    } catch (const RunStop& stop) {
        c.add_in(path, 0, stop.message, FindingLevel::refuse);
        close_input(file.in);
        return;
    }
    close_input(file.in);
    RuleInput rules;
    rules.params = c.params.get();
    rules.series = series.get();
    rules.series_line = line_of.data();
    rules.series_file = path;
    if (c.grid_built) {
        rules.grid = c.grid.get();
        rules.nx = c.nx;
    }
    check_input_rules(rules, RulePhase::series, c.result.findings);
    c.series = std::move(series);
}

// The input rules of the deck, as the run's set-up applies them; the run's
// length is not known here.
void check_rules(Checker& c) {
    RuleInput rules;
    rules.params = c.params.get();
    rules.deck = c.deck_name;
    rules.keyword_line = c.store.line;
    if (c.table_read) {
        rules.table = c.traject.get();
        rules.mud_flag = c.mud_flag;
    }
    check_input_rules(rules, RulePhase::deck, c.result.findings);
}

} // namespace

DeckCheckResult check_deck(const std::string& deck_name) {
    auto c = std::make_unique<Checker>();
    c->deck_name = deck_name;
    if (!load_deck(*c)) return c->result;
    check_keyword_section(*c);
    if (c->result.status != DECK_UNREADABLE && c->values_read) copy_settings(*c);
    if (c->result.status != DECK_UNREADABLE) check_traject_table(*c);
    if (c->result.status != DECK_UNREADABLE && c->settings) {
        check_rules(*c);
        check_time_series(*c);
    }
    if (c->result.status != DECK_UNREADABLE && !c->result.findings.empty())
        c->result.status = DECK_PROBLEMS;
    // Findings of the deck in line order, those without a line after them,
    // then those of other files.
    const auto rank = [&](const DeckFinding& f) {
        return std::pair(f.file != deck_name, f.line > 0 ? f.line : INT32_MAX);
    };
    std::stable_sort(c->result.findings.begin(), c->result.findings.end(),
                     [&](const DeckFinding& a, const DeckFinding& b) { return rank(a) < rank(b); });
    // The model, for what looks at the deck's steps (a run would take it).
    const bool refused =
        std::any_of(c->result.findings.begin(), c->result.findings.end(),
                    [](const DeckFinding& f) { return f.level == FindingLevel::refuse; });
    const bool forcing = c->params->table <= 0 || c->series != nullptr;
    if (c->settings && c->grid_built && !refused && forcing &&
        c->result.status != DECK_UNREADABLE) {
        auto model = std::make_shared<DeckModel>();
        model->params = *c->params;
        model->grid = std::move(c->grid);
        model->nx = c->nx;
        model->series = std::move(c->series);
        model->series_lines = c->series_lines;
        c->result.model = std::move(model);
    }
    return c->result;
}

} // namespace braxlin
