// The model's keyword table and its transfer into the keyword reader's
// table.
#include "deck/keyword_table.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace braxlin {

namespace {
// Ties each deck keyword to its type, default and ModelParameters field in one table, and moves
// settings between that table, the keyword reader and the model. Before a section is read, the
// rows are unpacked into the reader's parallel arrays; on the model side, the same rows supply
// defaults and report the settings in use. Scalars are reached through the member pointers, so a
// new scalar row needs no new code in the functions. Lists have both pointers null, and
// keyword_settings picks them out by index. A keyword's number is its row position, so rows must
// keep the order of the ModelKeyword enum.
constexpr int32_t I = KEYWORD_INT;
constexpr int32_t R = KEYWORD_REAL;
constexpr int32_t IL = KEYWORD_INT_LIST;
constexpr int32_t RL = KEYWORD_REAL_LIST;
// In a scalar row the marker fills the default of the type the keyword does not have. In a list
// row both defaults are markers, so a list has no default of its own.
constexpr int32_t NO_I = INT_NO_DEFAULT;
constexpr float NO_R = REAL_NO_DEFAULT;
} // namespace

// clang-format off
const KeywordInfo MODEL_KEYWORDS[MODEL_KEYWORD_COUNT] = {
    {KW_PMUD,   "pmud",   R,  NO_I, 0.0f,     "-",      "mud switch: a negative value turns the mud computations on; -1 when the traject table gives mud fractions", -1.0f, 1.0f, &ModelParameters::pmud, nullptr},
    {KW_UCMUD,  "ucmud",  R,  NO_I, 0.0f,     "m/s",    "critical velocity for mud", 0.0f, 2.0f, &ModelParameters::ucmud, nullptr},
    {KW_WSMUD,  "wsmud",  R,  NO_I, 0.00005f, "m/s",    "fall velocity of mud", 0.0f, 0.01f, &ModelParameters::wsmud, nullptr},
    {KW_GAMMUD, "gammud", R,  NO_I, 1.0f,     "-",      "calibration factor of the mud transport", 0.0f, 10.0f, &ModelParameters::gammud, nullptr},
    {KW_GAMSL,  "gamsl",  R,  NO_I, 0.0f,     "-",      "bed-slope factor; above 0 the bed slope is computed and acts on the sand transport", 0.0f, 10.0f, &ModelParameters::gamsl, nullptr},
    {KW_HSTORM, "hstorm", R,  NO_I, 0.0f,     "m",      "storm set-up added to the analytic water level; -1 or less hides its report line", -1.0f, 10.0f, &ModelParameters::hstorm, nullptr},
    {KW_AMP_H,  "amp_h",  R,  NO_I, 1.0f,     "m",      "water-level amplitude of the main tidal component", 0.0f, 10.0f, &ModelParameters::amp_h, nullptr},
    {KW_VCONS,  "vcons",  R,  NO_I, 0.0f,     "m/s",    "constant current added to the tidal velocity", -3.0f, 3.0f, &ModelParameters::vcons, nullptr},
    {KW_AMP_V,  "amp_v",  R,  NO_I, 0.7f,     "m/s",    "velocity amplitude of the main tidal component", 0.0f, 5.0f, &ModelParameters::amp_v, nullptr},
    {KW_PHASE,  "phase",  R,  NO_I, 2.0f,     "h",      "lead of the velocity over the water level in the main tidal component", -24.0f, 24.0f, &ModelParameters::phase, nullptr},
    {KW_T_PER,  "t_per",  R,  NO_I, 12.0f,    "h",      "period of the main tidal component; also the tidal cycle of the output schedule", 1.0f, 48.0f, &ModelParameters::t_per, nullptr},
    {KW_HSA,    "hsa",    RL, NO_I, NO_R,     "m",      "significant wave height of each wave class", 0.0f, 15.0f, nullptr, nullptr},
    {KW_TSA,    "tsa",    RL, NO_I, NO_R,     "s",      "peak wave period of each wave class; a period of 0 leaves the orbital velocity undefined", 1.0f, 30.0f, nullptr, nullptr},
    {KW_NWAV,   "nwav",   IL, NO_I, NO_R,  "day",    "last day of each wave class, counting the first day of the run as day 1", 1.0f, 100000.0f, nullptr, nullptr},
    {KW_TE,     "te",     R,  NO_I, 20.0f,    "degC",   "water temperature", -2.0f, 40.0f, &ModelParameters::te, nullptr},
    {KW_RHOW,   "rhow",   R,  NO_I, 1025.0f,  "kg/m3",  "density of water", 990.0f, 1100.0f, &ModelParameters::rhow, nullptr},
    {KW_RHOS,   "rhos",   R,  NO_I, 2650.0f,  "kg/m3",  "density of the sediment", 1500.0f, 3000.0f, &ModelParameters::rhos, nullptr},
    {KW_POR,    "por",    R,  NO_I, 0.4f,     "-",      "porosity of the bed", 0.2f, 0.7f, &ModelParameters::por, nullptr},
    {KW_D50,    "d50",    R,  NO_I, 0.00025f, "m",      "median grain diameter of the sand", 0.00005f, 0.002f, &ModelParameters::d50, nullptr},
    {KW_D90,    "d90",    R,  NO_I, 0.0005f,  "m",      "90 % grain diameter of the sand", 0.00005f, 0.01f, &ModelParameters::d90, nullptr},
    {KW_WSAND,  "wsand",  R,  NO_I, 0.02f,    "m/s",    "fall velocity of the sand", 0.0001f, 0.3f, &ModelParameters::wsand, nullptr},
    {KW_RNCR,   "rncr",   R,  NO_I, 1.5f,     "-",      "exponent of the mud effect on the critical velocity of sand", 0.0f, 5.0f, &ModelParameters::rncr, nullptr},
    {KW_RKS,    "rks",    R,  NO_I, 0.1f,     "m",      "bed roughness height", 0.001f, 1.0f, &ModelParameters::rks, nullptr},
    {KW_GAMB,   "gamb",   R,  NO_I, 1.0f,     "-",      "calibration factor of the bed load", 0.0f, 10.0f, &ModelParameters::gamb, nullptr},
    {KW_GAMS,   "gams",   R,  NO_I, 1.0f,     "-",      "calibration factor of the suspended load", 0.0f, 10.0f, &ModelParameters::gams, nullptr},
    {KW_GAME,   "game",   R,  NO_I, 1.0f,     "-",      "calibration factor of the wave contribution to the effective velocity", 0.0f, 10.0f, &ModelParameters::game, nullptr},
    {KW_ALFAD,  "alfad",  R,  NO_I, 1.0f,     "-",      "adaptation factor of the sand and mud transports", 0.0f, 10.0f, &ModelParameters::alfad, nullptr},
    {KW_RO,     "ro",     R,  NO_I, 0.2f,     "-",      "extra turbulence at its peak", 0.0f, 10.0f, &ModelParameters::ro, nullptr},
    {KW_XRFLD,  "xrfld",  R,  NO_I, 100.0f,   "m",      "X where the extra turbulence of flood starts (first point beyond it)", 0.0f, 100000.0f, &ModelParameters::xrfld, nullptr},
    {KW_BH,     "bh",     R,  NO_I, 0.0f,     "m",      "height that scales the rise and decay lengths of the extra turbulence", 0.0f, 50.0f, &ModelParameters::bh, nullptr},
    {KW_DELTAT, "deltat", R,  NO_I, 4.0f,     "s",      "time step", 0.01f, 3600.0f, &ModelParameters::deltat, nullptr},
    {KW_GAMSB,  "gamsb",  R,  NO_I, 0.001f,   "-",      "smoothing coefficient of the reported new bed level", 0.0f, 1.0f, &ModelParameters::gamsb, nullptr},
    {KW_GAMBH1, "gambh1", R,  NO_I, 1.0f,     "-",      "factor of the rise length of the extra turbulence", 0.0f, 10.0f, &ModelParameters::gambh1, nullptr},
    {KW_GAMBH2, "gambh2", R,  NO_I, 1.0f,     "-",      "factor of the decay length of the extra turbulence", 0.0f, 10.0f, &ModelParameters::gambh2, nullptr},
    {KW_ISWR,   "iswr",   I,  1, NO_R,     "-",      "inflow condition: 1 lets the equilibrium transport enter, any other value none", 0.0f, 1.0f, nullptr, &ModelParameters::iswr},
    {KW_UCSAND, "ucsand", R,  NO_I, 0.0f,     "m/s",    "critical velocity of sand; 0 has it computed", 0.0f, 2.0f, &ModelParameters::ucsand, nullptr},
    {KW_T_PER2, "t_per2", R,  NO_I, 0.0f,     "h",      "period of the second tidal component", 0.0f, 1000.0f, &ModelParameters::t_per2, nullptr},
    {KW_AMP_H2, "amp_h2", R,  NO_I, 0.0f,     "m",      "water-level amplitude of the second tidal component; above 0 turns it on", 0.0f, 10.0f, &ModelParameters::amp_h2, nullptr},
    {KW_AMP_V2, "amp_v2", R,  NO_I, 0.0f,     "m/s",    "velocity amplitude of the second tidal component", 0.0f, 5.0f, &ModelParameters::amp_v2, nullptr},
    {KW_RESFLE, "resfle", IL, NO_I, NO_R,  "-",      "output schedule: 0 the first and last step; -1, -2, -3 every 15, 30, 60 min of the first day and of the last tide; or a count and up to 3 tidal cycles (2 or later, increasing) reported hourly", -3.0f, 100000.0f, nullptr, nullptr},
    {KW_XREBB,  "xrebb",  R,  NO_I, 100.0f,   "m",      "X where the extra turbulence of ebb starts (last point before it)", 0.0f, 100000.0f, &ModelParameters::xrebb, nullptr},
    {KW_TABLE,  "table",  I,  0, NO_R,     "-",      "forcing by its sign: positive from a time series, 0 analytic, negative analytic and written", -1000000.0f, 1000000.0f, nullptr, &ModelParameters::table},
    {KW_ALFA_F, "alfa_f", R,  NO_I, 90.0f,    "degree", "angle of the flood current with the berm line, 90 along X; at least 5", 5.0f, 90.0f, &ModelParameters::alfa_f, nullptr},
    {KW_ALFA_E, "alfa_e", R,  NO_I, 90.0f,    "degree", "angle of the ebb current with the berm line, 90 along X; at least 5", 5.0f, 90.0f, &ModelParameters::alfa_e, nullptr},
    {KW_RNP,    "rnp",    R,  NO_I, 1.0f,     "-",      "exponent of the depth scaling of the along-berm velocity", 0.0f, 5.0f, &ModelParameters::rnp, nullptr},
    {KW_IBEDTR, "ibedtr", I,  1, NO_R,     "-",      "bed-load formula: 2 selects the first formula with grain roughness d90", 1.0f, 2.0f, nullptr, &ModelParameters::ibedtr},
};
// clang-format on

void fill_model_keyword_table(KeywordTable& table) {
    // The count must stay within KEYWORD_CAPACITY, which sizes the reader's arrays: 46 of 100
    // places are used here.
    table.count = MODEL_KEYWORD_COUNT;
    // Blanks the whole array first, because the copy below writes just the letters of a name and
    // the reader expects blank padding. sizeof gives the full 600 bytes as long as names is an
    // array member, not a pointer.
    std::memset(table.names, ' ', sizeof table.names);
    // Needs a filled row for every k: if the count were raised without adding a row, the last row
    // would be zeroed and its null name would go to strlen.
    for (int32_t k = 1; k <= MODEL_KEYWORD_COUNT; ++k) {
        const KeywordInfo& info = keyword_info(k);
        // The terminating zero is left out, so short names keep their blanks. For hsa, keyword 12,
        // the offset is 6 * 11 = 66: the letters take places 66 to 68 and blanks remain in 69 to
        // 71. A name longer than six letters would run into the place of the next keyword.
        std::memcpy(table.names + KEYWORD_NAME_LENGTH * (k - 1), info.name, std::strlen(info.name));
        // The reader may turn a list type into a scalar one in this array, so filling the table
        // again brings back the model's own types before another read.
        table.types[k] = info.type;
        table.int_defaults[k] = info.int_default;
        table.real_defaults[k] = info.real_default;
    }
    // These must be the same constants the rows use as NO_I and NO_R, since the reader recognises
    // a missing default by comparing with them.
    table.int_marker = INT_NO_DEFAULT;
    table.real_marker = REAL_NO_DEFAULT;
    table.capacity = KEYWORD_STORE_CAPACITY;
}

// Follows whichever member pointer the row has set, so k must lie in 1 to 46; the lookup does no
// range check.
float keyword_setting(const ModelParameters& params, int32_t k) {
    const KeywordInfo& info = keyword_info(k);
    if (info.real_field != nullptr) return params.*info.real_field;
    // A float holds whole numbers exactly up to 16777216 in size; a larger integer setting may
    // come back rounded.
    if (info.int_field != nullptr) return static_cast<float>(params.*info.int_field);
    // Zero is also a valid scalar value, so the result alone does not tell a list from a scalar
    // set to 0.
    return 0.0f;
}

// Writes each scalar default through its member pointer, such as 12.0 into t_per and 1 into iswr.
// List rows have no pointer, so the lists and their counts keep the values a new ModelParameters
// starts with.
ModelParameters default_model_parameters() {
    ModelParameters p;
    for (const KeywordInfo& info : MODEL_KEYWORDS) {
        if (info.real_field != nullptr) p.*info.real_field = info.real_default;
        if (info.int_field != nullptr) p.*info.int_field = info.int_default;
    }
    return p;
}

// Builds one entry per row, in table order, so entry k - 1 belongs to keyword k. Scalars are
// handled by the two pointer tests and lists by the index tests after them; a row takes one of
// these paths, because list rows have null pointers.
KeywordSettings keyword_settings(const ModelParameters& params) {
    KeywordSettings settings;
    settings.reserve(MODEL_KEYWORD_COUNT);
    for (const KeywordInfo& info : MODEL_KEYWORDS) {
        KeywordSetting s;
        s.name = info.name;
        // Each scalar goes into the vector of its own type and the other vector stays empty, so
        // integers are not passed through a float as they are in keyword_setting.
        if (info.real_field != nullptr) s.reals.push_back(params.*info.real_field);
        if (info.int_field != nullptr) s.integers.push_back(params.*info.int_field);
        // The lists, places 1 .. their count.
        if (info.index == KW_HSA) {
            // Place 0 of the model's lists is unused, hence the + 1. The end pointer is exclusive:
            // a count of 3 copies hsa[1] to hsa[3], and a count of 0 gives an empty list. The
            // count must not be negative or exceed the array.
            s.reals.assign(params.hsa + 1, params.hsa + 1 + params.hsa_count);
        } else if (info.index == KW_TSA) {
            s.reals.assign(params.tsa + 1, params.tsa + 1 + params.tsa_count);
        } else if (info.index == KW_NWAV) {
            // The length comes from wave_classes, while hsa and tsa carry their own counts, so the
            // three lists can come out with different lengths.
            s.integers.assign(params.nwav + 1, params.nwav + 1 + params.wave_classes);
        } else if (info.index == KW_RESFLE) {
            // A first value of 0 or less is the schedule mode; otherwise the
            // listed tidal cycles.
            if (params.schedule_mode <= 0) {
                // Here the mode itself is the whole setting: a mode of -2 gives the single value
                // -2, and resfle is not looked at.
                s.integers.push_back(params.schedule_mode);
            } else {
                // A positive mode is the number of cycles that follow it, so a mode of 2 gives
                // resfle[1] and resfle[2] without the count itself. The cap keeps a larger count
                // from reading past the list.
                const int32_t cycles = std::min(params.schedule_mode, RESFLE_CAPACITY);
                s.integers.assign(params.resfle + 1, params.resfle + 1 + cycles);
            }
        }
        // The entry is built afresh on each pass, so its vectors can be moved out instead of
        // copied.
        settings.push_back(std::move(s));
    }
    return settings;
}

} // namespace braxlin
