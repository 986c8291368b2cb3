// Calculated fields: formulas over a pivot table's field names, compiled once per computation
// and evaluated per report cell on the sums of the fields they name.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"
#include "core/value.h"
#include "formula/ast.h"
#include "model/features/pivot_table.h"
#include "model/workbook.h"

namespace quorvane::pivot_calc {

// Only this many calculated fields of a definition count; later ones are ignored.
inline constexpr std::size_t max_calc_fields = 256;
// The longest formula text, in bytes.
inline constexpr std::size_t max_formula_bytes = 8'192;
// The prefix of the private names that stand for fields inside a compiled formula.
inline constexpr std::string_view private_prefix = "__pcf";

struct Compiled {
  std::vector<std::string> names;  // the fields used, in order of first use, spelled canonically
  Expr expr;                       // field i stands as the name "__pcf" followed by i
};

// A written field name -> its canonical name, or none when no field has it.
using Resolver = std::function<std::optional<std::string>(std::string_view)>;
// A source field's canonical name -> its value for the report cell being evaluated.
using FieldValue = std::function<Value(std::string_view)>;

// The formula (with or without "=") compiled against the fields; failures are whole sentences.
Result<Compiled, std::string> compile(std::string_view formula, const Resolver& resolve);
// The constant node of a value: Empty as 0, an array as its top-left element.
Expr literal(const Value& v);
// The compiled formula with field i bound to values[i]: Empty and empty arrays give 0, an array
// its top-left element.
Value eval(const Workbook& wb, const Compiled& c, std::span<const Value> values);

// The compiled calculated fields of one pivot table (its first 256).
struct CalcSet {
  std::vector<std::string> names;
  std::vector<Result<Compiled, std::string>> compiled;

  // Each formula compiled against the source columns, then the calculated fields, by name.
  CalcSet(const PivotTable& pivot, std::span<const std::string> source_names);

  // The calculated field named `name` (trimmed, ASCII case ignored).
  std::optional<std::size_t> index(std::string_view name) const;
  // Whether field k reaches itself through the calculated fields its formula names.
  bool is_cyclic(std::size_t k) const;
  // The source fields that field k depends on, directly or through other calculated fields.
  std::vector<std::string> source_refs(std::size_t k) const;
  // Field k's value for one report cell; circles and chains deeper than 64 give #REF!, a field
  // that did not compile #NAME?.
  Value value(std::size_t k, const Workbook& wb, const FieldValue& field_value) const;

 private:
  Value value_in(std::size_t k, int depth, const Workbook& wb, const FieldValue& field_value,
                 std::vector<std::optional<Value>>& memo, std::vector<bool>& busy) const;
};

}  // namespace quorvane::pivot_calc
