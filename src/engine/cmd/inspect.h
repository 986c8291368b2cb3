// The inspect command family: read-only views of documents, ranges, cells, history and commands.
#pragma once

#include <span>

#include "core/value.h"
#include "engine/bus/command.h"
#include "json/json.h"

namespace quorvane::cmd::inspect {

// The family's rows in registry order.
std::span<const CommandSpec> specs();

// A value as plain JSON: null, number (non-finite gives null), string, boolean,
// {"error": literal} or an array of rows.
Json value_json(const Value& v);

// Cells one "sheet.read" may answer at most.
inline constexpr std::uint64_t read_cell_limit = 1'000'000;

}  // namespace quorvane::cmd::inspect
