// The model's keyword table: the 46 settings of the keyword section in
// their fixed order, each with its type, default, unit, a line of help and
// a sensible physical range. The one definition here fills the keyword
// reader's table and serves any tool that documents or checks a deck.
#pragma once

#include <cstdint>

#include "deck/keyword_reader.h"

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
// of its type. The range is advisory: the model itself takes any value.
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
};

// The keywords in table order: MODEL_KEYWORDS[k - 1] is keyword k.
extern const KeywordInfo MODEL_KEYWORDS[MODEL_KEYWORD_COUNT];

// Fills the reader's table with the model's keywords: names padded to six
// characters, types, defaults, the no-default markers and the store
// capacity.
void fill_model_keyword_table(KeywordTable& table);

} // namespace braxlin
