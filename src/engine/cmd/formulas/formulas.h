// The formulas command family: AutoSum, defined names, the function catalogue, formula
// auditing, step-by-step evaluation and the calculation settings.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string_view>

#include "engine/command.h"
#include "json/json.h"
#include "model/workbook.h"

namespace quorvane::cmd::formulas {

// The family's rows in registry order.
std::span<const CommandSpec> specs();

// Every worksheet function the engine knows: the registry's rows plus the functions the
// evaluator computes itself, as {"category", "description", "name", "signature"} objects sorted
// by name in byte order. Built afresh on each call.
JsonArray function_list();

}  // namespace quorvane::cmd::formulas
