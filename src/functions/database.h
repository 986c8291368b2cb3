// The database functions (DSUM ... DVARP): aggregate one field of the records that meet a
// criteria range.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "core/result.h"
#include "core/value.h"
#include "functions/fn_spec.h"

namespace quorvane::database {

struct Selection {
  std::optional<std::size_t> field;     // database column of the field; none when it was empty
  std::vector<std::size_t> records;      // matching database rows (1 and above), ascending
  std::shared_ptr<const Array> database;
};

// The first column whose header names the field (trimmed; text headers case-insensitively,
// number headers by their General text); none when no header matches.
std::optional<std::size_t> find_column(const Array& database, std::string_view name);
// Reads (database, field, criteria) and selects the matching records.
Result<Selection, CellError> select(Args args);
// The Number cells of the field in the matching records; #VALUE! when there is no field.
Result<std::vector<double>, CellError> field_numbers(Args args);

// The twelve rows, in registry order.
std::span<const FnSpec> specs();

}  // namespace quorvane::database
