// The input rules: one table of what a deck (its keywords, its traject
// table rows, its time-series lines and the run length) must hold for the
// model's formulas to be defined, and of what is suspicious. The run's
// set-up and braxlin-check both apply this table, so that the checker
// knows no more than the run and the run no less than the checker.
//
// Each rule has a level. A refusal names the keyword (or table row, or
// series line), its value, its file and line and what is allowed; the run
// stops on it before the time loop. A warning lets the run go on and is
// written on standard error. Every rule applies only where its value is
// used: the tide's periods not in series mode, d90 only where a formula
// takes it, mud fractions only where the table supplies them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/finding.h"
#include "deck/keyword_reader.h"
#include "deck/traject_table.h"
#include "model/model_parameters.h"
#include "model/model_types.h"

namespace braxlin {

// When a rule can be applied: once the deck is read (keywords, traject
// table, run length), or once the time series is read (series mode).
enum class RulePhase { deck, series };

// What the rules look at. Pointers left null leave their rules out.
struct RuleInput {
    const ModelParameters* params = nullptr; // after the copies and the mud-fraction rule
    std::string deck;                        // the deck's file name
    // Line of the entry that gives keyword k (places 1 .. MODEL_KEYWORD_COUNT);
    // 0 when the deck leaves it out.
    const int32_t* keyword_line = nullptr;
    const TrajectTable* table = nullptr; // rows with their lines
    bool mud_flag = false;               // the table supplies mud fractions
    const ProfileState* grid = nullptr;  // X, ZB0 and HARD of points 1 .. nx
    int32_t nx = 0;
    const ForcingSeries* series = nullptr;
    const int32_t* series_line = nullptr; // line of data line i (places 1 .. n)
    std::string series_file;
    int32_t days = -1; // length of the run; -1 when not known (the checker)
};

// One rule of the table: what it is about, its level, the condition that
// breaks it and what is allowed, and the check that finds it.
struct InputRule {
    const char* subject; // the keyword, "traject row" or "series line"
    FindingLevel level;
    RulePhase phase;
    const char* condition; // when the rule speaks, where the value is used
    const char* allowed;   // what is allowed instead
    void (*check)(const RuleInput& in, const InputRule& rule, std::vector<Finding>& out);
};

// The whole table, in the order the rules are applied.
const std::vector<InputRule>& input_rules();

// Applies every rule of `phase` and appends what it finds.
void check_input_rules(const RuleInput& in, RulePhase phase, std::vector<Finding>& out);

// The run's use of the rules: applies those of `phase`, stops the run with
// the first refusal's line, and appends the warnings to `warnings`.
void apply_input_rules(const RuleInput& in, RulePhase phase, std::vector<Finding>& warnings);

} // namespace braxlin
