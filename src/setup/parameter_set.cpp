// The model set-up and the parameter set: the head of the report, the
// keyword section into ModelParameters, the traject table, the mud-fraction
// rule, the time-series file and the grid, in that order.
#include "setup/parameter_set.h"

#include <algorithm>
#include <string>

#include "common/record_writer.h"
#include "common/run_stop.h"
#include "deck/keyword_lint.h"
#include "deck/keyword_table.h"
#include "deck/traject_table.h"
#include "model/messages.h"
#include "setup/grid_generation.h"
#include "setup/input_rules.h"

namespace braxlin {

namespace {

float real_at(const KeywordStore& store, int32_t k) {
    return store.reals[store.first[k]];
}
int32_t int_at(const KeywordStore& store, int32_t k) {
    return store.ints[store.first[k]];
}
int32_t count_of(const KeywordStore& store, int32_t k) {
    return store.last[k] - store.first[k] + 1;
}

void check_room(const KeywordStore& store, int32_t k, int32_t room) {
    const int32_t n = count_of(store, k);
    if (n <= room) return;
    stop_run(msg::keyword_list_too_long(MODEL_KEYWORDS[k - 1].name, n, room));
}

// The sections of the store that the copies read must have been filled;
// after a reader status of 1 to 4 they were not, so the run ends.
void stop_on_reader_status(int32_t iret) {
    switch (iret) {
    case IRET_TOO_MANY_KEYWORDS:
        stop_run(msg::keyword_table_too_large());
    case IRET_TOO_MANY_SKIPPED:
        stop_run(msg::keyword_too_many_skipped());
    case IRET_INT_STORE_FULL:
        stop_run(msg::keyword_int_store_full());
    case IRET_REAL_STORE_FULL:
        stop_run(msg::keyword_real_store_full());
    default:
        return;
    }
}

} // namespace

void copy_scalar_settings(const KeywordStore& store, ModelParameters& p) {
    // Each scalar keyword's field, from the store of its type.
    for (int32_t k = 1; k <= MODEL_KEYWORD_COUNT; ++k) {
        const KeywordInfo& info = MODEL_KEYWORDS[k - 1];
        if (info.real_field != nullptr) p.*info.real_field = real_at(store, k);
        if (info.int_field != nullptr) p.*info.int_field = int_at(store, k);
    }
    // Angles below 5 degrees would make the current run nearly along the
    // berm; they are raised to 5.
    p.alfa_f = std::max(5.0f, p.alfa_f);
    p.alfa_e = std::max(5.0f, p.alfa_e);
    p.forcing_mode = p.table > 0 ? 1 : (p.table < 0 ? -1 : 0);
}

void check_list_room(const KeywordStore& store) {
    check_room(store, KW_HSA, WAVE_CLASS_CAPACITY);
    check_room(store, KW_TSA, WAVE_CLASS_CAPACITY);
    check_room(store, KW_NWAV, WAVE_CLASS_CAPACITY);
}

void copy_wave_climate(const KeywordStore& store, ModelParameters& p) {
    p.hsa_count = std::clamp(count_of(store, KW_HSA), 0, WAVE_CLASS_CAPACITY);
    p.tsa_count = std::clamp(count_of(store, KW_TSA), 0, WAVE_CLASS_CAPACITY);
    p.wave_classes = std::clamp(count_of(store, KW_NWAV), 0, WAVE_CLASS_CAPACITY);
    for (int32_t j = 1; j <= p.hsa_count; ++j)
        p.hsa[j] = store.reals[store.first[KW_HSA] + j - 1];
    for (int32_t j = 1; j <= p.tsa_count; ++j)
        p.tsa[j] = store.reals[store.first[KW_TSA] + j - 1];
    for (int32_t j = 1; j <= p.wave_classes; ++j)
        p.nwav[j] = store.ints[store.first[KW_NWAV] + j - 1];
}

void copy_resfle(const KeywordStore& store, ModelParameters& p) {
    const int32_t n = count_of(store, KW_RESFLE);
    // An empty list names no cycle and no mode.
    if (n <= 0) {
        p.schedule_mode = 0;
        return;
    }
    const int32_t first = int_at(store, KW_RESFLE);
    if (first <= 0) {
        p.schedule_mode = first;
        return;
    }
    // The schedule keeps the number of values given, so that a list too
    // long for the schedule is still reported as such when it is used.
    const int32_t copied = std::min(n, RESFLE_CAPACITY);
    for (int32_t j = 1; j <= copied; ++j)
        p.resfle[j] = store.ints[store.first[KW_RESFLE] + j - 1];
    p.schedule_mode = n;
}

void set_up_model(InputFile& deck, OutputFile& report, SeriesFile& series, int32_t nmax,
                  int32_t& nx, ProfileState& state, const char* version, int32_t echo,
                  ModelParameters& params, SetUpChecks* checks) {
    static const EditList version_line = parse_edit_list("('BRAXLIN-MS version: ', A10)");
    static const EditList echo_heading = parse_edit_list("(/, /, 'ECHO INPUT:', /)");

    KeywordTable table;
    fill_model_keyword_table(table);
    write_record(report, version_line, {version});
    if (echo == 1) write_record(report, echo_heading, {});

    KeywordStore store;
    int32_t iret = 0;
    read_keyword_section(echo, deck, report, table, store, iret);
    if (iret > 0) write_line(report, " iret = " + std::to_string(iret));
    stop_on_reader_status(iret);
    // Faults of form in the section (a misspelt name, a repeated keyword)
    // are warnings of the run as of the checker.
    std::vector<Finding> warnings;
    lint_keyword_section(deck, warnings);

    copy_scalar_settings(store, params);
    // Lists too long are refused before any other file is touched.
    check_list_room(store);

    TrajectTable traject;
    read_traject_table(deck, traject);
    const bool mud_flag = apply_mud_fraction_rule(traject, params);

    if (params.forcing_mode != 0) open_time_series_file(deck, params.forcing_mode, series, &report);

    copy_wave_climate(store, params);
    copy_resfle(store, params);

    // Values no formula can take are refused before the grid is built.
    RuleInput rules;
    rules.params = &params;
    rules.deck = deck.name;
    rules.keyword_line = store.line;
    rules.table = &traject;
    rules.mud_flag = mud_flag;
    rules.days = checks != nullptr ? checks->days : -1;
    apply_input_rules(rules, RulePhase::deck, warnings);
    if (checks != nullptr) checks->warnings = std::move(warnings);

    genblk(traject, mud_flag, nmax, nx, state);
}

} // namespace braxlin
