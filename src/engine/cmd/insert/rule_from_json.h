// Reading a conditional-format rule from its JSON parameter: the kind, its options, its style.
#pragma once

#include <string>
#include <string_view>

#include "core/result.h"
#include "engine/engine_error.h"
#include "json/json.h"
#include "model/features/cond_format.h"

namespace quorvane::cmd::insert {

// The rule a "rule" parameter describes. Options of the wrong JSON type take their defaults;
// only a `style` object that reads as no style, an unknown `type` and an unknown `operator` are
// refused, in that order.
Result<CfRule, EngineError> rule_from_json(const Json& rule);

// The look of the rule: its `style` object laid over the default style, else its `preset`.
Result<Style, EngineError> rule_style(const Json& rule);

// The formula text of a cellIs operand typed as `input`: numeric text as given, "=" formulas
// without their leading "=", anything else as a quoted text literal.
std::string operand_text(std::string_view input);

// A data-bar end from {type, value}; anything but an object keeps `fallback`.
CfValueKind threshold_param(const Json* value, CfValueKind fallback);

}  // namespace quorvane::cmd::insert
