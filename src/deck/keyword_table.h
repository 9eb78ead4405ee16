// The model's keyword table: the 46 settings of the keyword section in
// their fixed order, each with its type, default, unit, a line of help, a
// sensible physical range and the ModelParameters field it sets. The one
// definition here fills the keyword reader's table, copies the values read
// into ModelParameters, gives the defaults of a deck that names no keyword,
// and serves any tool that documents or checks a deck. Adding a keyword
// means adding its field and its line here.
#pragma once

#include <cstdint>

#include "deck/keyword_reader.h"
#include "model/keyword_settings.h"
#include "model/model_parameters.h"

namespace braxlin {

inline constexpr int32_t MODEL_KEYWORD_COUNT = 46;

// Position of each keyword in the table (1-based, as the reader numbers
// them).
enum ModelKeyword : int32_t {
    KW_PMUD = 1,
    KW_UCMUD,
    KW_WSMUD,
    KW_GAMMUD,
    KW_GAMSL,
    KW_HSTORM,
    KW_AMP_H,
    KW_VCONS,
    KW_AMP_V,
    KW_PHASE,
    KW_T_PER,
    KW_HSA,
    KW_TSA,
    KW_NWAV,
    KW_TE,
    KW_RHOW,
    KW_RHOS,
    KW_POR,
    KW_D50,
    KW_D90,
    KW_WSAND,
    KW_RNCR,
    KW_RKS,
    KW_GAMB,
    KW_GAMS,
    KW_GAME,
    KW_ALFAD,
    KW_RO,
    KW_XRFLD,
    KW_BH,
    KW_DELTAT,
    KW_GAMSB,
    KW_GAMBH1,
    KW_GAMBH2,
    KW_ISWR,
    KW_UCSAND,
    KW_T_PER2,
    KW_AMP_H2,
    KW_AMP_V2,
    KW_RESFLE,
    KW_XREBB,
    KW_TABLE,
    KW_ALFA_F,
    KW_ALFA_E,
    KW_RNP,
    KW_IBEDTR,
};

// One keyword. A keyword without a default carries the no-default marker
// of its type. The range is advisory: a value given outside it is warned
// about; what no formula can take is refused by the input rules.
struct KeywordInfo {
    int32_t index;
    const char* name;
    int32_t type; // KEYWORD_INT, KEYWORD_REAL, KEYWORD_INT_LIST, KEYWORD_REAL_LIST
    int32_t int_default;
    float real_default;
    const char* unit;
    const char* help;
    float range_min;
    float range_max;
    // The field of a scalar keyword (the one of its type); both null for a
    // list, which the set-up copies with its count.
    float ModelParameters::*real_field;
    int32_t ModelParameters::*int_field;
};

// The keywords in table order: MODEL_KEYWORDS[k - 1] is keyword k.
extern const KeywordInfo MODEL_KEYWORDS[MODEL_KEYWORD_COUNT];

// Keyword k (1-based table index).
inline const KeywordInfo& keyword_info(int32_t k) {
    return MODEL_KEYWORDS[k - 1];
}

// Fills the reader's table with the model's keywords: names padded to six
// characters, types, defaults, the no-default markers and the store
// capacity.
void fill_model_keyword_table(KeywordTable& table);

// The value of scalar keyword k in `params`, as a real (0 for a list).
float keyword_setting(const ModelParameters& params, int32_t k);

// The settings of a keyword section that names no keyword: every scalar
// keyword at its default, no wave class, schedule mode 0, the analytic
// forcing mode.
ModelParameters default_model_parameters();

// The value or values of every keyword in `params`: a scalar keyword's one
// value; a wave-climate list's given values; resfle as the schedule mode
// when that is 0 or less, else the listed tidal cycles. A list given with
// no value has none.
KeywordSettings keyword_settings(const ModelParameters& params);

} // namespace braxlin
