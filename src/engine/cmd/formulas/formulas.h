// The formulas command family: AutoSum, defined names, the function catalogue, formula
// auditing, step-by-step evaluation and the calculation settings.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "engine/state/calc_port.h"
#include "engine/bus/command.h"
#include "engine/names/name_uses.h"
#include "json/json.h"
#include "model/workbook.h"

namespace quorvane::cmd::formulas {

// The family's rows in registry order.
std::span<const CommandSpec> specs();

// Every worksheet function the engine knows: the registry's rows plus the functions the
// evaluator computes itself, as {"category", "description", "name", "signature"} objects sorted
// by name in byte order. Built afresh on each call.
JsonArray function_list();

// Whether the text may be a defined name: it starts with a letter, "_" or "\\", holds only
// letters, digits, ".", "?", "\\" and "_" (Unicode letters and digits count), is at most 255
// bytes of UTF-8, and is neither an A1 cell nor an R1C1-style reference.
bool valid_name(std::string_view text);

// Makes every formula that refers to the name `old_name` (seen from `old_scope`: a sheet index,
// or none for the workbook) refer to `new_name` instead: cell formulas, defined names, and the
// formulas of conditional formats and data validations, on every sheet where that name is the
// one visible (a sheet-scoped name of the same text hides a workbook-scoped one). Formulas that
// do not parse, or do not use the name, keep their text. Never fails. The cells looked at are
// those `uses` lists as mentioning the name; `wb`'s sheets must still be the snapshot's. Gives
// the cells whose formulas were rewritten, by sheet and in the order `uses` lists them.
std::vector<ChangedCell> rename_name_in_formulas(Workbook& wb, names::NameUses& uses, std::string_view old_name,
                                                 std::optional<std::size_t> old_scope, std::string_view new_name);

// The function-library menus, recently used functions, Use in Formula and the watch window.
std::span<const CommandSpec> library_specs();

}  // namespace quorvane::cmd::formulas
