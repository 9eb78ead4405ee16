// The input rules and their checks. A refusal is a value for which a
// formula of the model has no value (a logarithm or root of a non-positive
// number, a division by zero, a negative fall velocity that can make an
// adaptation step divide by zero) or that leaves the run without meaning (a
// time step that takes no step). A warning is a value the model takes as
// specified but that is unlikely to be what the deck means.
#include "setup/input_rules.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string_view>

#include "common/run_stop.h"
#include "deck/keyword_table.h"
#include "deck/keyword_text.h"
#include "model/messages.h"
#include "model/model_constants.h"

namespace braxlin {

namespace {

// The reports of the first 12 hours of a listed-cycle schedule end here,
// and each tidal-cycle block spans as long (s).
constexpr float BLOCK_SPAN = 12.0f * 3600.0f;

// Ceilings far beyond any sea, below which the single-precision transport
// formulas (powers 1.5 and 2.4 of the mobility, the square of the wave
// period) stay finite.
constexpr float VELOCITY_CEILING = 50.0f; // m/s
constexpr float HEIGHT_CEILING = 100.0f;  // m
constexpr float PERIOD_CEILING = 1000.0f; // s
constexpr float GAME_CEILING = 1000.0f;
// The along-berm velocity scales with (h / href)^(rnp / 2): beyond this
// exponent a profile of deep and nearly dry points overflows it.
constexpr float RNP_CEILING = 5.0f;

// The water level: the largest tidal amplitude of any sea is about 8 m and
// the highest storm surges reach about 10 m; each of amp_h, amp_h2 and
// hstorm is held within 20 m, so the analytic level stays within 60 m of
// the reference level, and so does a series level.
constexpr float AMPLITUDE_CEILING = 20.0f;    // m
constexpr float SERIES_LEVEL_CEILING = 60.0f; // m
// The profile's depths (positive down): tides and waves move sand on
// shelves less than some 200 m deep, and a dune crest stands a few tens of
// metres high. From 30 m above to 500 m below the reference level a bed or
// hard layer, with the level within 60 m, keeps the water depth within
// what the report's depth column shows (-99.999 to 999.999 m).
constexpr float DEPTH_FLOOR = -30.0f;   // m
constexpr float DEPTH_CEILING = 500.0f; // m
// The streamtube's width: the discharge of point 1 passes every section,
// so the current scales with the ratio of two widths. A laboratory flume
// is some 0.3 m wide and an estuary some kilometres; from 1 cm to 100 km
// that ratio stays within 1e7 and the squared current finite.
constexpr float WIDTH_FLOOR = 0.01f;       // m
constexpr float WIDTH_CEILING = 100000.0f; // m
// The relative density rhos / rhow - 1 enters D* through a cube root of
// its ratio to the squared viscosity. No liquid water is lighter than
// 958 kg/m3 (at its boiling point) and no solid denser than 22600 kg/m3
// (osmium): rhow from 500 and rhos up to 25000 keep it below 50.
constexpr float RHOW_FLOOR = 500.0f;     // kg/m3
constexpr float RHOS_CEILING = 25000.0f; // kg/m3
// The viscosity 4e-5 / (20 + te): water boils at 100 degC.
constexpr float TE_CEILING = 100.0f; // degC
// Mud raises the computed critical velocity of sand by (1 + PMUD)^rncr, at
// most 2^rncr on a bed of mud alone; at 10 that is about 1000.
constexpr float RNCR_CEILING = 10.0f;

const ModelParameters& P(const RuleInput& in) {
    return *in.params;
}
bool analytic(const RuleInput& in) {
    return in.params->forcing_mode <= 0;
}
bool mud_on(const RuleInput& in) {
    return in.params->pmud < 0.0f;
}
int32_t line_of(const RuleInput& in, int32_t k) {
    return in.keyword_line != nullptr ? in.keyword_line[k] : 0;
}
bool given(const RuleInput& in, int32_t k) {
    return line_of(in, k) > 0;
}

std::string with_unit(const std::string& value, const KeywordInfo& info) {
    if (std::strcmp(info.unit, "-") == 0) return value;
    return value + " " + info.unit;
}

// A real as the messages show it: fixed-point, or in the shortest exponent
// form from ten million on, as a mistyped 1e30 is best recognised.
std::string number(float v) {
    if (!(std::fabs(v) >= 1.0e7f) || !std::isfinite(v)) return readable_real(v);
    char buf[32];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

std::string value_text(const KeywordInfo& info, float v) {
    return keyword_is_integer(info) ? keyword_value_text(info, v) : number(v);
}

void add(std::vector<Finding>& out, const InputRule& rule, const std::string& file, int32_t line,
         std::string message) {
    out.push_back({file, line, std::move(message), rule.level});
}

// A refused keyword value: on the keyword's line, or on the line of the
// keyword that puts it to use when the deck leaves it at its default.
// `item` counts the values of a list from 1 (0 for a scalar).
void refuse_keyword(const RuleInput& in, const InputRule& rule, std::vector<Finding>& out,
                    int32_t k, float value, int32_t context = 0, int32_t item = 0,
                    int32_t items = 0) {
    const KeywordInfo& info = keyword_info(k);
    int32_t line = line_of(in, k);
    if (line == 0 && context > 0) line = line_of(in, context);
    const std::string what =
        item > 0 && items > 1 ? msg::keyword_item(info.name, item, items) : info.name;
    add(out, rule, in.deck, line,
        msg::keyword_refused(what, with_unit(value_text(info, value), info), !given(in, k),
                             rule.allowed));
}

// A scalar keyword that must be positive, or above a floor.
void refuse_not_above(const RuleInput& in, const InputRule& rule, std::vector<Finding>& out,
                      int32_t k, float value, float floor, int32_t context = 0) {
    if (!(value > floor)) refuse_keyword(in, rule, out, k, value, context);
}

// --- keyword values that leave a formula without a value -------------------

void check_d50(const RuleInput& in, const InputRule& r, std::vector<Finding>& out) {
    refuse_not_above(in, r, out, KW_D50, P(in).d50, 0.0f);
}

// d90 sets the current part of the computed critical velocity (log10(4 /
// d90)) and, with ibedtr 2, the grain roughness and the wave friction.
void check_d90(const RuleInput& in, const InputRule& r, std::vector<Finding>& out) {
    if (P(in).ucsand != 0.0f && P(in).ibedtr != 2) return;
    refuse_not_above(in, r, out, KW_D90, P(in).d90, 0.0f,
                     P(in).ibedtr == 2 ? KW_IBEDTR : KW_UCSAND);
}

void check_rhow(const RuleInput& in, const InputRule& r, std::vector<Finding>& out) {
    refuse_not_above(in, r, out, KW_RHOW, P(in).rhow, 0.0f);
}

// The relative density rhos / rhow - 1 goes under square and cube roots.
void check_rhos(const RuleInput& in, const InputRule& r, std::vector<Finding>& out) {
    if (!(P(in).rhow > 0.0f)) return;
    refuse_not_above(in, r, out, KW_RHOS, P(in).rhos, P(in).rhow, KW_RHOW);
}

// The dry bulk density (1 - por) rhos divides every bed change.
void check_por(const RuleInput& in, const InputRule& r, std::vector<Finding>& out) {
    if (!(P(in).por > 0.0f && P(in).por < 1.0f)) refuse_keyword(in, r, out, KW_POR, P(in).por);
}

// The viscosity 4e-5 / (20 + te).
void check_te(const RuleInput& in, const InputRule& r, std::vector<Finding>& out) {
    refuse_not_above(in, r, out, KW_TE, P(in).te, -20.0f);
}

// The roughness value log10(12 / rks), unless ibedtr 2 takes d90 instead.
void check_rks(const RuleInput& in, const InputRule& r, std::vector<Finding>& out) {
    if (P(in).ibedtr == 2) return;
    refuse_not_above(in, r, out, KW_RKS, P(in).rks, 0.0f);
}

// The tide's frequency, and the tidal cycle of the output schedule.
void check_t_per(const RuleInput& in, const InputRule& r, std::vector<Finding>& out) {
    const int32_t mode = P(in).schedule_mode;
    const bool schedule_uses_it = (mode >= -3 && mode <= -1) || (mode >= 1 && mode <= 3);
    if (!analytic(in) && !schedule_uses_it) return;
    refuse_not_above(in, r, out, KW_T_PER, P(in).t_per, 0.0f);
}

// The second tidal component runs when amp_h2 > 0, at the frequency of
// t_per2.
void check_t_per2(const RuleInput& in, const InputRule& r, std::vector<Finding>& out) {
    if (!analytic(in) || !(P(in).amp_h2 > 0.0f)) return;
    refuse_not_above(in, r, out, KW_T_PER2, P(in).t_per2, 0.0f, KW_AMP_H2);
}

// The angles' sines divide the streamtube's width; the set-up has raised
// both to at least 5 degrees.
void check_angles(const RuleInput& in, const InputRule& r, std::vector<Finding>& out) {
    if (!analytic(in)) return;
    if (!(P(in).alfa_f < 180.0f)) refuse_keyword(in, r, out, KW_ALFA_F, P(in).alfa_f);
    if (!(P(in).alfa_e < 180.0f)) refuse_keyword(in, r, out, KW_ALFA_E, P(in).alfa_e);
}

// The classes of the wave climate that the run can reach: those of nwav.
int32_t classes_in_use(const RuleInput& in) {
    return std::clamp(P(in).wave_classes, 0, WAVE_CLASS_CAPACITY);
}

// A wave period divides the orbital velocity and sets the wave length.
void check_tsa(const RuleInput& in, const InputRule& r, std::vector<Finding>& out) {
    if (!analytic(in)) return;
    const int32_t n = std::min(classes_in_use(in), P(in).tsa_count);
    for (int32_t j = 1; j <= n; ++j) {
        if (!(P(in).tsa[j] > 0.0f))
            refuse_keyword(in, r, out, KW_TSA, P(in).tsa[j], 0, j, P(in).tsa_count);
    }
}

// A wave class without a period would run with a period of 0.
void check_tsa_count(const RuleInput& in, const InputRule& r, std::vector<Finding>& out) {
    if (!analytic(in) || P(in).tsa_count >= classes_in_use(in)) return;
    const int32_t line = given(in, KW_TSA) ? line_of(in, KW_TSA) : line_of(in, KW_NWAV);
    add(out, r, in.deck, line,
        msg::tsa_count_short(P(in).tsa_count, classes_in_use(in), r.allowed));
}

// A negative wave height makes the orbital velocity negative and the
// weight of the current in the critical velocity undefined.
void check_hsa(const RuleInput& in, const InputRule& r, std::vector<Finding>& out) {
    if (!analytic(in)) return;
    const int32_t n = std::min(classes_in_use(in), P(in).hsa_count);
    for (int32_t j = 1; j <= n; ++j) {
        if (P(in).hsa[j] < 0.0f)
            refuse_keyword(in, r, out, KW_HSA, P(in).hsa[j], 0, j, P(in).hsa_count);
    }
}

// Fall velocities, the adaptation factor and the wave factor of the
// effective velocity enter the adaptation step A of the carried
// transports, (S + A S_eq) / (1 + A): negative, they can make 1 + A zero.
void check_wsand(const RuleInput& in, const InputRule& r, std::vector<Finding>& out) {
    if (P(in).wsand < 0.0f) refuse_keyword(in, r, out, KW_WSAND, P(in).wsand);
}
void check_wsmud(const RuleInput& in, const InputRule& r, std::vector<Finding>& out) {
    if (mud_on(in) && P(in).wsmud < 0.0f) refuse_keyword(in, r, out, KW_WSMUD, P(in).wsmud);
}
void check_alfad(const RuleInput& in, const InputRule& r, std::vector<Finding>& out) {
    if (P(in).alfad < 0.0f) refuse_keyword(in, r, out, KW_ALFAD, P(in).alfad);
}
void check_game(const RuleInput& in, const InputRule& r, std::vector<Finding>& out) {
    if (P(in).game < 0.0f) refuse_keyword(in, r, out, KW_GAME, P(in).game);
}

// Magnitudes beyond the ceilings above. The markers of a wave climate left
// out (9999.9) are warned about, not refused: the model takes them as
// specified, and finitely.
void check_velocities(const RuleInput& in, const InputRule& r, std::vector<Finding>& out) {
    if (!analytic(in)) return;
    if (!(std::fabs(P(in).amp_v) <= VELOCITY_CEILING))
        refuse_keyword(in, r, out, KW_AMP_V, P(in).amp_v);
    if (!(std::fabs(P(in).vcons) <= VELOCITY_CEILING))
        refuse_keyword(in, r, out, KW_VCONS, P(in).vcons);
    if (P(in).amp_h2 > 0.0f && !(std::fabs(P(in).amp_v2) <= VELOCITY_CEILING))
        refuse_keyword(in, r, out, KW_AMP_V2, P(in).amp_v2);
}

void check_wave_ceilings(const RuleInput& in, const InputRule& r, std::vector<Finding>& out) {
    if (!analytic(in)) return;
    for (int32_t j = 1; j <= std::min(classes_in_use(in), P(in).hsa_count); ++j) {
        if (P(in).hsa[j] > HEIGHT_CEILING && given(in, KW_HSA))
            refuse_keyword(in, r, out, KW_HSA, P(in).hsa[j], 0, j, P(in).hsa_count);
    }
    for (int32_t j = 1; j <= std::min(classes_in_use(in), P(in).tsa_count); ++j) {
        if (P(in).tsa[j] > PERIOD_CEILING && given(in, KW_TSA))
            refuse_keyword(in, r, out, KW_TSA, P(in).tsa[j], 0, j, P(in).tsa_count);
    }
}

void check_game_ceiling(const RuleInput& in, const InputRule& r, std::vector<Finding>& out) {
    if (P(in).game > GAME_CEILING) refuse_keyword(in, r, out, KW_GAME, P(in).game);
}

void check_rnp(const RuleInput& in, const InputRule& r, std::vector<Finding>& out) {
    if (!(std::fabs(P(in).rnp) <= RNP_CEILING)) refuse_keyword(in, r, out, KW_RNP, P(in).rnp);
}

// Tidal amplitudes and the storm set-up, where the analytic level takes
// them (amp_h2 only while the second component is on).
void check_amplitudes(const RuleInput& in, const InputRule& r, std::vector<Finding>& out) {
    if (!analytic(in)) return;
    if (!(std::fabs(P(in).amp_h) <= AMPLITUDE_CEILING))
        refuse_keyword(in, r, out, KW_AMP_H, P(in).amp_h);
    if (P(in).amp_h2 > AMPLITUDE_CEILING) refuse_keyword(in, r, out, KW_AMP_H2, P(in).amp_h2);
    if (!(std::fabs(P(in).hstorm) <= AMPLITUDE_CEILING))
        refuse_keyword(in, r, out, KW_HSTORM, P(in).hstorm);
}

// The reported new bed level is smoothed once, H(i) = Z(i) + c (Z(i+1) -
// 2 Z(i) + Z(i-1)) with c = gamsb / 2. A bed wave of wave number k comes
// out multiplied by 1 - 4 c sin^2(k dx / 2), which lies between 1 - 4 c
// (the shortest wave, two points long) and 1. The smoothing damps every
// wave and amplifies none exactly when 0 <= c <= 1/2, which is also when
// its weights (1 - 2 c, c, c) are none negative, so that H lies between
// the levels of the point and its neighbours. Hence gamsb from 0 to 1: a
// negative gamsb raises every ripple of the bed, one above 1 flips the
// shortest ones and raises them, and the printed bed leaves the real one
// (and its hard layer) by as much as the ripples allow.
void check_gamsb(const RuleInput& in, const InputRule& r, std::vector<Finding>& out) {
    if (!(P(in).gamsb >= 0.0f && P(in).gamsb <= 1.0f))
        refuse_keyword(in, r, out, KW_GAMSB, P(in).gamsb);
}

// The rule rhow > 0 speaks for 0 and below.
void check_rhow_floor(const RuleInput& in, const InputRule& r, std::vector<Finding>& out) {
    if (P(in).rhow > 0.0f && P(in).rhow < RHOW_FLOOR)
        refuse_keyword(in, r, out, KW_RHOW, P(in).rhow);
}

void check_rhos_ceiling(const RuleInput& in, const InputRule& r, std::vector<Finding>& out) {
    if (!(P(in).rhos <= RHOS_CEILING)) refuse_keyword(in, r, out, KW_RHOS, P(in).rhos);
}

void check_te_ceiling(const RuleInput& in, const InputRule& r, std::vector<Finding>& out) {
    if (!(P(in).te <= TE_CEILING)) refuse_keyword(in, r, out, KW_TE, P(in).te);
}

// The mud factor takes rncr where the critical velocity is computed and the
// bed holds mud; without mud fractions it is 1 whatever rncr is.
void check_rncr(const RuleInput& in, const InputRule& r, std::vector<Finding>& out) {
    if (P(in).ucsand != 0.0f || !in.mud_flag) return;
    if (!(std::fabs(P(in).rncr) <= RNCR_CEILING)) refuse_keyword(in, r, out, KW_RNCR, P(in).rncr);
}

// A run of days > 0 steps with deltat; 0 days is the set-up-only run.
void check_deltat(const RuleInput& in, const InputRule& r, std::vector<Finding>& out) {
    if (in.days == 0) return;
    refuse_not_above(in, r, out, KW_DELTAT, P(in).deltat, 0.0f);
}

void check_deltat_run(const RuleInput& in, const InputRule& r, std::vector<Finding>& out) {
    if (in.days <= 0 || !(P(in).deltat > 0.0f)) return;
    const float run = static_cast<float>(in.days) * 86400.0f;
    if (run / P(in).deltat >= 1.0f) return;
    int32_t line = line_of(in, KW_DELTAT);
    add(out, r, in.deck, line,
        msg::deltat_longer_than_run(number(P(in).deltat), !given(in, KW_DELTAT), in.days,
                                    r.allowed));
}

// --- traject table rows ----------------------------------------------------

void check_widths(const RuleInput& in, const InputRule& r, std::vector<Finding>& out) {
    const TrajectTable& t = *in.table;
    for (int32_t i = 1; i <= t.n; ++i) {
        if (t.width[i] > 0.0f) continue;
        add(out, r, in.deck, t.line[i],
            msg::traject_width_refused(i, number(t.width[i]), r.allowed));
    }
}

// Widths above 0 (the rule before speaks for the rest) within the floor
// and ceiling.
void check_width_range(const RuleInput& in, const InputRule& r, std::vector<Finding>& out) {
    const TrajectTable& t = *in.table;
    for (int32_t i = 1; i <= t.n; ++i) {
        const float w = t.width[i];
        if (!(w > 0.0f) || (w >= WIDTH_FLOOR && w <= WIDTH_CEILING)) continue;
        add(out, r, in.deck, t.line[i], msg::traject_width_refused(i, number(w), r.allowed));
    }
}

void check_depths(const RuleInput& in, const InputRule& r, std::vector<Finding>& out) {
    const TrajectTable& t = *in.table;
    for (int32_t i = 1; i <= t.n; ++i) {
        const float depths[] = {t.bed_depth[i], t.hard_depth[i]};
        const char* names[] = {"bed depth zb", "hard-layer depth"};
        for (int32_t k = 0; k < 2; ++k) {
            if (depths[k] >= DEPTH_FLOOR && depths[k] <= DEPTH_CEILING) continue;
            add(out, r, in.deck, t.line[i],
                msg::traject_depth_refused(i, names[k], number(depths[k]), r.allowed));
        }
    }
}

void check_mud_fractions(const RuleInput& in, const InputRule& r, std::vector<Finding>& out) {
    if (!in.mud_flag) return;
    const TrajectTable& t = *in.table;
    for (int32_t i = 1; i <= t.n; ++i) {
        const float fraction = t.mud_fraction[i];
        if (fraction >= 0.0f && fraction <= 1.0f) continue;
        add(out, r, in.deck, t.line[i], msg::traject_mud_refused(i, number(fraction), r.allowed));
    }
}

// --- time series lines -----------------------------------------------------

void refuse_series(const RuleInput& in, const InputRule& r, std::vector<Finding>& out, int32_t i,
                   const char* column, float value, const char* unit) {
    const int32_t line = in.series_line != nullptr ? in.series_line[i] : 0;
    add(out, r, in.series_file, line,
        msg::series_value_refused(i, column, number(value), unit, r.allowed));
}

void check_series_tp(const RuleInput& in, const InputRule& r, std::vector<Finding>& out) {
    for (int32_t i = 1; i <= in.series->n; ++i) {
        if (!(in.series->tp[i] > 0.0f)) refuse_series(in, r, out, i, "Tp", in.series->tp[i], "s");
    }
}

void check_series_hs(const RuleInput& in, const InputRule& r, std::vector<Finding>& out) {
    for (int32_t i = 1; i <= in.series->n; ++i) {
        if (in.series->hs[i] < 0.0f) refuse_series(in, r, out, i, "Hs", in.series->hs[i], "m");
    }
}

void check_series_ceilings(const RuleInput& in, const InputRule& r, std::vector<Finding>& out) {
    for (int32_t i = 1; i <= in.series->n; ++i) {
        if (!(std::fabs(in.series->velocity[i]) <= VELOCITY_CEILING))
            refuse_series(in, r, out, i, "velocity", in.series->velocity[i], "m/s");
        if (in.series->hs[i] > HEIGHT_CEILING)
            refuse_series(in, r, out, i, "Hs", in.series->hs[i], "m");
        if (in.series->tp[i] > PERIOD_CEILING)
            refuse_series(in, r, out, i, "Tp", in.series->tp[i], "s");
    }
}

void check_series_levels(const RuleInput& in, const InputRule& r, std::vector<Finding>& out) {
    for (int32_t i = 1; i <= in.series->n; ++i) {
        if (!(std::fabs(in.series->level[i]) <= SERIES_LEVEL_CEILING))
            refuse_series(in, r, out, i, "level", in.series->level[i], "m");
    }
}

void check_series_angles(const RuleInput& in, const InputRule& r, std::vector<Finding>& out) {
    for (int32_t i = 1; i <= in.series->n; ++i) {
        const float flood = in.series->alfa_f[i];
        const float ebb = in.series->alfa_e[i];
        if (!(flood > 0.0f && flood < 180.0f))
            refuse_series(in, r, out, i, "alfa_f", flood, "degree");
        if (!(ebb > 0.0f && ebb < 180.0f)) refuse_series(in, r, out, i, "alfa_e", ebb, "degree");
    }
}

// --- warnings --------------------------------------------------------------

// A keyword without a default that the deck leaves out carries its marker
// into the model: the wave climate in the analytic modes, the schedule
// always.
void warn_missing(const RuleInput& in, const InputRule& r, std::vector<Finding>& out) {
    if (in.keyword_line == nullptr) return;
    if (analytic(in)) {
        for (const int32_t k : {KW_HSA, KW_TSA, KW_NWAV}) {
            if (given(in, k)) continue;
            add(out, r, in.deck, 0, msg::wave_climate_missing(keyword_info(k).name));
        }
    }
    if (!given(in, KW_RESFLE)) add(out, r, in.deck, 0, msg::resfle_missing());
}

// Lists of the wave climate that do not match nwav: classes without a
// height run without waves; values beyond the classes are never used.
void warn_wave_lists(const RuleInput& in, const InputRule& r, std::vector<Finding>& out) {
    if (!analytic(in) || in.keyword_line == nullptr) return;
    if (!given(in, KW_HSA) || !given(in, KW_TSA) || !given(in, KW_NWAV)) return;
    const int32_t classes = classes_in_use(in);
    for (const int32_t k : {KW_HSA, KW_TSA}) {
        const int32_t count = k == KW_HSA ? P(in).hsa_count : P(in).tsa_count;
        // A tsa list too short is refused.
        if (count == classes || (k == KW_TSA && count < classes)) continue;
        add(out, r, in.deck, line_of(in, k),
            msg::wave_list_count(keyword_info(k).name, count, classes));
    }
    for (int32_t j = 2; j <= classes; ++j) {
        const int32_t before = P(in).nwav[j - 1];
        const int32_t day = P(in).nwav[j];
        if (day > before) continue;
        add(out, r, in.deck, line_of(in, KW_NWAV), msg::nwav_not_increasing(j, day, before));
        return;
    }
}

// The wave climate of a run of `days` days (unknown to the checker): the
// last class goes on after its day.
void warn_wave_climate_ends(const RuleInput& in, const InputRule& r, std::vector<Finding>& out) {
    if (!analytic(in) || in.days <= 0 || !given(in, KW_NWAV)) return;
    const int32_t classes = classes_in_use(in);
    if (classes < 1 || P(in).nwav[classes] >= in.days) return;
    add(out, r, in.deck, line_of(in, KW_NWAV),
        msg::wave_climate_ends(classes, P(in).nwav[classes], in.days));
}

// Whether a keyword plays a part in this run.
bool keyword_in_use(const RuleInput& in, int32_t k) {
    const bool forcing_keyword = (k >= KW_HSTORM && k <= KW_NWAV) ||
                                 (k >= KW_T_PER2 && k <= KW_AMP_V2) || k == KW_ALFA_F ||
                                 k == KW_ALFA_E;
    if (forcing_keyword && !analytic(in)) return k == KW_T_PER;
    const bool mud_keyword = k == KW_UCMUD || k == KW_WSMUD || k == KW_GAMMUD;
    if (mud_keyword && !mud_on(in)) return false;
    return true;
}

// Values of the deck outside the keyword table's sensible ranges, for the
// keywords given and in use.
void warn_ranges(const RuleInput& in, const InputRule& r, std::vector<Finding>& out) {
    if (in.keyword_line == nullptr) return;
    for (int32_t k = 1; k <= MODEL_KEYWORD_COUNT; ++k) {
        if (!given(in, k) || !keyword_in_use(in, k) || k == KW_RESFLE || k == KW_TABLE) continue;
        const KeywordInfo& info = keyword_info(k);
        std::vector<float> values;
        if (k == KW_HSA || k == KW_TSA || k == KW_NWAV) {
            const int32_t n = k == KW_HSA   ? P(in).hsa_count
                              : k == KW_TSA ? P(in).tsa_count
                                            : P(in).wave_classes;
            for (int32_t j = 1; j <= n && j <= WAVE_CLASS_CAPACITY; ++j)
                values.push_back(k == KW_HSA   ? P(in).hsa[j]
                                 : k == KW_TSA ? P(in).tsa[j]
                                               : static_cast<float>(P(in).nwav[j]));
        } else {
            values.push_back(keyword_setting(P(in), k));
        }
        const size_t n = values.size();
        for (size_t j = 0; j < n; ++j) {
            const float value = values[j];
            if (value >= info.range_min && value <= info.range_max) continue;
            const int32_t count = static_cast<int32_t>(n);
            const int32_t item = static_cast<int32_t>(j + 1);
            add(out, r, in.deck, line_of(in, k),
                msg::outside_sensible_range(
                    count > 1 ? msg::keyword_item(info.name, item, count) : info.name,
                    with_unit(keyword_value_text(info, value), info),
                    keyword_value_text(info, info.range_min),
                    with_unit(keyword_value_text(info, info.range_max), info)));
        }
    }
}

void warn_d90_below_d50(const RuleInput& in, const InputRule& r, std::vector<Finding>& out) {
    if (!(P(in).d90 < P(in).d50)) return;
    const int32_t line = given(in, KW_D90) ? line_of(in, KW_D90) : line_of(in, KW_D50);
    add(out, r, in.deck, line, msg::d90_below_d50(number(P(in).d90), number(P(in).d50)));
}

// amp_v2, or a negative amp_h2, while the second component is off.
void warn_second_component_off(const RuleInput& in, const InputRule& r, std::vector<Finding>& out) {
    if (!analytic(in) || P(in).amp_h2 > 0.0f) return;
    if (P(in).amp_v2 != 0.0f || P(in).amp_h2 < 0.0f) {
        const int32_t line = given(in, KW_AMP_V2) ? line_of(in, KW_AMP_V2) : line_of(in, KW_AMP_H2);
        add(out, r, in.deck, line,
            msg::second_component_off(number(P(in).amp_h2), number(P(in).amp_v2)));
    }
}

// A hard layer above the bed: the bed starts at the hard layer there.
void warn_hard_above_bed(const RuleInput& in, const InputRule& r, std::vector<Finding>& out) {
    const TrajectTable& t = *in.table;
    for (int32_t i = 1; i <= t.n; ++i) {
        if (!(t.hard_depth[i] < t.bed_depth[i])) continue;
        add(out, r, in.deck, t.line[i],
            msg::hard_above_bed(i, number(-t.hard_depth[i]), number(-t.bed_depth[i])));
    }
}

// The first row whose bed, at the lowest water level of the forcing, lies
// less than the dry depth under water.
void warn_dry_rows(const RuleInput& in, const InputRule& r, std::vector<Finding>& out,
                   float lowest_level, const std::string& source) {
    const TrajectTable& t = *in.table;
    for (int32_t i = 1; i <= t.n; ++i) {
        const float bed = std::min(t.bed_depth[i], t.hard_depth[i]);
        if (lowest_level + bed >= DRY_DEPTH) continue;
        add(out, r, in.deck, t.line[i],
            msg::traject_row_falls_dry(i, source, number(lowest_level), number(lowest_level + bed),
                                       number(DRY_DEPTH)));
        return;
    }
}

void warn_dry_analytic(const RuleInput& in, const InputRule& r, std::vector<Finding>& out) {
    if (!analytic(in)) return;
    float lowest = P(in).hstorm - std::fabs(P(in).amp_h);
    if (P(in).amp_h2 > 0.0f) lowest -= P(in).amp_h2;
    warn_dry_rows(in, r, out, lowest, "the tide");
}

// In series mode: the first grid point whose bed lies less than the dry
// depth under the series' lowest level, on that level's series line.
void warn_dry_series(const RuleInput& in, const InputRule& r, std::vector<Finding>& out) {
    if (in.grid == nullptr || in.series->n < 1) return;
    int32_t lowest = 1;
    for (int32_t i = 2; i <= in.series->n; ++i) {
        if (in.series->level[i] < in.series->level[lowest]) lowest = i;
    }
    const float level = in.series->level[lowest];
    const ProfileState& g = *in.grid;
    for (int32_t i = 1; i <= in.nx; ++i) {
        const float bed = std::min(g.ZB0[i], g.HARD[i]);
        if (level + bed >= DRY_DEPTH) continue;
        add(out, r, in.series_file, in.series_line != nullptr ? in.series_line[lowest] : 0,
            msg::series_line_falls_dry(lowest, number(level), number(g.X[i]), number(level + bed),
                                       number(DRY_DEPTH)));
        return;
    }
}

// Schedules that lose their reports: listed cycles out of order or within
// the first 12 hours, more than three listed cycles, a time step too long
// for the schedule's spacing, a mode below -3.
void warn_schedule(const RuleInput& in, const InputRule& r, std::vector<Finding>& out) {
    if (in.keyword_line != nullptr && !given(in, KW_RESFLE)) return;
    const int32_t mode = P(in).schedule_mode;
    const int32_t line = line_of(in, KW_RESFLE);
    if (mode > 3) {
        add(out, r, in.deck, line, msg::resfle_too_many_cycles(mode));
        return;
    }
    if (mode < -3) {
        add(out, r, in.deck, line, msg::resfle_no_schedule(mode));
        return;
    }
    if (mode == 0) return;
    const float spacing = mode == -1 ? 900.0f : mode == -2 ? 1800.0f : 3600.0f;
    if (P(in).deltat >= spacing) {
        add(out, r, in.deck, line_of(in, KW_DELTAT) > 0 ? line_of(in, KW_DELTAT) : line,
            msg::deltat_not_below_spacing(number(P(in).deltat), number(spacing)));
        return;
    }
    if (mode < 0) return;
    float reported_until = BLOCK_SPAN;
    for (int32_t j = 1; j <= mode; ++j) {
        const int32_t cycle = P(in).resfle[j];
        const float start = static_cast<float>(cycle - 1) * 3600.0f * P(in).t_per;
        if (start > reported_until) {
            reported_until = start + BLOCK_SPAN;
            continue;
        }
        add(out, r, in.deck, line,
            msg::resfle_cycle_unreported(cycle, readable_real(start / 3600.0f),
                                         readable_real(reported_until / 3600.0f)));
        return;
    }
}

// Rules that need the traject table or the series leave themselves out
// without them.
template <void (*CHECK)(const RuleInput&, const InputRule&, std::vector<Finding>&)>
void with_table(const RuleInput& in, const InputRule& r, std::vector<Finding>& out) {
    if (in.table != nullptr) CHECK(in, r, out);
}
template <void (*CHECK)(const RuleInput&, const InputRule&, std::vector<Finding>&)>
void with_series(const RuleInput& in, const InputRule& r, std::vector<Finding>& out) {
    if (in.series != nullptr) CHECK(in, r, out);
}

constexpr FindingLevel REFUSE = FindingLevel::refuse;
constexpr FindingLevel WARN = FindingLevel::warn;
constexpr RulePhase DECK = RulePhase::deck;
constexpr RulePhase SERIES = RulePhase::series;

// The first word of a message: the keyword (or table row) it is about.
std::string_view subject_of(const Finding& f) {
    const std::string_view m(f.message);
    return m.substr(0, m.find(' '));
}

} // namespace

// clang-format off
const std::vector<InputRule>& input_rules() {
    static const std::vector<InputRule> rules = {
        {"d50", REFUSE, DECK, "d50 <= 0", "d50 must be greater than 0", check_d50},
        {"d90", REFUSE, DECK, "d90 <= 0 where the critical velocity is computed (ucsand = 0) or ibedtr = 2",
         "d90 must be greater than 0", check_d90},
        {"rhow", REFUSE, DECK, "rhow <= 0", "rhow must be greater than 0", check_rhow},
        {"rhos", REFUSE, DECK, "rhos <= rhow", "rhos must be greater than rhow", check_rhos},
        {"por", REFUSE, DECK, "por outside (0, 1)", "por must lie between 0 and 1, both excluded", check_por},
        {"te", REFUSE, DECK, "te <= -20", "te must be greater than -20", check_te},
        {"rks", REFUSE, DECK, "rks <= 0 where ibedtr is not 2", "rks must be greater than 0", check_rks},
        {"t_per", REFUSE, DECK, "t_per <= 0 in the analytic modes or where the output schedule uses the tidal cycle",
         "t_per must be greater than 0", check_t_per},
        {"t_per2", REFUSE, DECK, "t_per2 <= 0 while amp_h2 > 0 (analytic modes)",
         "the second tidal component (amp_h2 > 0) needs t_per2 greater than 0", check_t_per2},
        {"alfa_f, alfa_e", REFUSE, DECK, "alfa_f or alfa_e >= 180 (analytic modes)",
         "the current's angle must lie below 180 degrees", check_angles},
        {"tsa", REFUSE, DECK, "a tsa value of a wave class of nwav <= 0 (analytic modes)",
         "a wave period must be greater than 0", check_tsa},
        {"tsa", REFUSE, DECK, "fewer tsa values than nwav wave classes (analytic modes)",
         "every wave class needs a period", check_tsa_count},
        {"hsa", REFUSE, DECK, "a hsa value of a wave class of nwav < 0 (analytic modes)",
         "a wave height must be 0 or more", check_hsa},
        {"wsand", REFUSE, DECK, "wsand < 0", "wsand must be 0 or more", check_wsand},
        {"wsmud", REFUSE, DECK, "wsmud < 0 with mud on", "wsmud must be 0 or more", check_wsmud},
        {"alfad", REFUSE, DECK, "alfad < 0", "alfad must be 0 or more", check_alfad},
        {"game", REFUSE, DECK, "game < 0", "game must be 0 or more", check_game},
        {"amp_v, vcons, amp_v2", REFUSE, DECK, "|value| > 50 m/s (analytic modes; amp_v2 while amp_h2 > 0)",
         "a velocity must lie within 50 m/s", check_velocities},
        {"hsa, tsa", REFUSE, DECK, "hsa > 100 m or tsa > 1000 s in a wave class of nwav (analytic modes)",
         "a wave height must lie within 100 m and a period within 1000 s", check_wave_ceilings},
        {"game", REFUSE, DECK, "game > 1000", "game must not exceed 1000", check_game_ceiling},
        {"rnp", REFUSE, DECK, "|rnp| > 5", "rnp must lie from -5 to 5", check_rnp},
        {"amp_h, amp_h2, hstorm", REFUSE, DECK, "|value| > 20 m (analytic modes; amp_h2 while amp_h2 > 0)",
         "a tidal amplitude or storm set-up must lie within 20 m", check_amplitudes},
        {"gamsb", REFUSE, DECK, "gamsb outside 0 .. 1, where the smoothing of the reported bed is unstable",
         "gamsb must lie from 0 to 1", check_gamsb},
        {"rhow", REFUSE, DECK, "0 < rhow < 500", "rhow must be at least 500 kg/m3", check_rhow_floor},
        {"rhos", REFUSE, DECK, "rhos > 25000", "rhos must not exceed 25000 kg/m3", check_rhos_ceiling},
        {"te", REFUSE, DECK, "te > 100", "te must not exceed 100 degC", check_te_ceiling},
        {"rncr", REFUSE, DECK, "|rncr| > 10 where the critical velocity is computed (ucsand = 0) and the table supplies mud fractions",
         "rncr must lie from -10 to 10", check_rncr},
        {"deltat", REFUSE, DECK, "deltat <= 0 with days > 0", "deltat must be greater than 0", check_deltat},
        {"deltat", REFUSE, DECK, "days > 0 and deltat longer than the run (no step at all)",
         "deltat must not be longer than the run", check_deltat_run},
        {"traject row", REFUSE, DECK, "width bs <= 0", "the streamtube width must be greater than 0",
         with_table<check_widths>},
        {"traject row", REFUSE, DECK, "width bs above 0 but below 0.01 m or above 100000 m",
         "the streamtube width must lie from 0.01 to 100000 m", with_table<check_width_range>},
        {"traject row", REFUSE, DECK, "bed or hard-layer depth below -30 m or above 500 m",
         "a depth must lie from -30 m (above the reference level) to 500 m", with_table<check_depths>},
        {"traject row", REFUSE, DECK, "mud fraction outside 0 .. 1 where the table supplies mud fractions",
         "a mud fraction must lie from 0 to 1", with_table<check_mud_fractions>},
        {"series line", REFUSE, SERIES, "Tp <= 0", "a wave period must be greater than 0",
         with_series<check_series_tp>},
        {"series line", REFUSE, SERIES, "Hs < 0", "a wave height must be 0 or more",
         with_series<check_series_hs>},
        {"series line", REFUSE, SERIES, "|velocity| > 50 m/s, Hs > 100 m or Tp > 1000 s",
         "a velocity must lie within 50 m/s, a wave height within 100 m and a period within 1000 s",
         with_series<check_series_ceilings>},
        {"series line", REFUSE, SERIES, "|level| > 60 m", "a water level must lie within 60 m",
         with_series<check_series_levels>},
        {"series line", REFUSE, SERIES, "alfa_f or alfa_e outside (0, 180)",
         "an angle must lie between 0 and 180 degrees, both excluded", with_series<check_series_angles>},

        {"hsa, tsa, nwav, resfle", WARN, DECK, "a keyword without default left out (the wave climate in the analytic modes)",
         "", warn_missing},
        {"hsa, tsa, nwav", WARN, DECK, "hsa or tsa not one value per nwav wave class, or nwav days not increasing",
         "", warn_wave_lists},
        {"nwav", WARN, DECK, "the wave climate ends before the last day of the run (the last class goes on)",
         "", warn_wave_climate_ends},
        {"any keyword", WARN, DECK, "a value given outside the keyword's sensible range, where it is used",
         "", warn_ranges},
        {"d90", WARN, DECK, "d90 < d50", "", warn_d90_below_d50},
        {"amp_v2", WARN, DECK, "amp_v2 not 0, or amp_h2 < 0, while the second component is off", "",
         warn_second_component_off},
        {"traject row", WARN, DECK, "hard layer above the bed", "", with_table<warn_hard_above_bed>},
        {"traject row", WARN, DECK, "water depth below the dry depth at the tide's lowest level", "",
         with_table<warn_dry_analytic>},
        {"traject row", WARN, SERIES, "water depth below the dry depth at the series' lowest level", "",
         with_series<warn_dry_series>},
        {"resfle", WARN, DECK, "an output schedule that loses its reports", "", warn_schedule},
    };
    return rules;
}
// clang-format on

void check_input_rules(const RuleInput& in, RulePhase phase, std::vector<Finding>& out) {
    if (in.params == nullptr) return;
    std::vector<Finding> found;
    for (const InputRule& rule : input_rules()) {
        if (rule.phase == phase) rule.check(in, rule, found);
    }
    // A value that is refused is not also warned about.
    for (const Finding& f : found) {
        const bool covered = f.level == FindingLevel::warn &&
                             std::any_of(found.begin(), found.end(), [&](const Finding& r) {
                                 return r.level == FindingLevel::refuse && r.file == f.file &&
                                        r.line == f.line && subject_of(r) == subject_of(f);
                             });
        if (!covered) out.push_back(f);
    }
}

void apply_input_rules(const RuleInput& in, RulePhase phase, std::vector<Finding>& warnings) {
    std::vector<Finding> found;
    check_input_rules(in, phase, found);
    for (const Finding& f : found) {
        if (f.level == FindingLevel::refuse) stop_run(msg::input_refused(finding_text(f)));
    }
    warnings.insert(warnings.end(), found.begin(), found.end());
}

} // namespace braxlin
