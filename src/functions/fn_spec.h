// FnSpec, Arg and Ctx: the row of the function registry and what every implementation receives.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <span>
#include <string_view>
#include <utility>

#include "core/date.h"
#include "core/result.h"
#include "core/value.h"

namespace quorvane {

// The catalogue category of a row; the catalogue shows the enumerator's name.
enum class Category : std::uint8_t {
  Financial,
  Logical,
  Text,
  DateTime,
  Lookup,
  MathTrig,
  Statistical,
  Engineering,
  Information,
  Database,
  Compatibility,
  Web,
  Cube,
  AddIn,
};

// "Financial", "MathTrig", ...
std::string_view category_name(Category c);

// One evaluated argument. `by_ref` is set by the evaluator when the value came through a cell
// or range reference; the aggregating readers then skip text, booleans and empty cells.
struct Arg {
  Value value;
  bool by_ref = false;
  // Cells of the referenced range that `value` leaves out because they lie beyond the sheet's
  // used area (a whole column arrives cut to the used rows). All of them are empty; the
  // counting functions add them without visiting a million cells.
  std::uint64_t unseen_empty = 0;

  // An argument from a plain value, without the reference mark.
  static Arg val(Value v) { return Arg{std::move(v), false}; }
};

struct ArrayIndex;     // functions/array_index.h
class CriteriaTexts;   // functions/criteria.h

// The host interface: the only way an implementation reaches anything beyond its arguments.
class Ctx {
 public:
  virtual ~Ctx() = default;
  // Date system of the workbook whose formula is being evaluated.
  virtual DateSystem date_system() const = 0;
  // Current date and time as a serial day number; one fixed value per recalculation run.
  virtual double now_serial() = 0;
  // Next number of the host's pseudo-random sequence, in [0, 1).
  virtual double random() = 0;
  // What the functions may keep about `array` while it lives (its indexes, packed cells,
  // totals); null when the host keeps nothing, and the function then computes directly.
  virtual ArrayIndex* index_for(const std::shared_ptr<const Array>& /*array*/) { return nullptr; }
  // Criteria texts read lately; null when the host keeps none.
  virtual CriteriaTexts* criteria_texts() { return nullptr; }
};

// The host of callers that hold only plain values (the analysis tools, tests): 1900 dates,
// the clock at 0 and every random draw 0.5.
class FixedCtx final : public Ctx {
 public:
  DateSystem date_system() const override { return DateSystem::D1900; }
  double now_serial() override { return 0.0; }
  double random() override { return 0.5; }
};

using Args = std::span<const Arg>;

// An implementation never fails other than by returning an error value, already passed
// through util::finish.
using FnImpl = Value (*)(Args args, Ctx& ctx);

// max_args of a row that takes any number of arguments (the call still stops at 255).
inline constexpr std::size_t variadic = std::numeric_limits<std::size_t>::max();

// The greatest argument count any call may have, whatever the row says.
inline constexpr std::size_t max_call_args = 255;

// Lift flags are written as a text of '0' and '1', one character per argument position; a
// position beyond the end takes the last character. "1" lifts every position, "0" none.
inline constexpr std::string_view lift_none = "0";
inline constexpr std::string_view lift_all = "1";

// Flags for rows whose positions alternate after a fixed head: `head` first, then `cycle`
// repeated until there are 256 flags (enough for every position a call can have).
template <std::size_t HeadLen, std::size_t CycleLen>
constexpr std::array<char, 256> lift_pattern(const char (&head)[HeadLen], const char (&cycle)[CycleLen]) {
  std::array<char, 256> out{};
  std::size_t i = 0;
  for (; i + 1 < HeadLen && i < out.size(); ++i) out[i] = head[i];
  for (std::size_t k = 0; i < out.size(); ++i, ++k) out[i] = cycle[k % (CycleLen - 1)];
  return out;
}

inline constexpr bool volatile_row = true;

// How the evaluator treats a row beyond counting and lifting its arguments. Set once, by name,
// when the registry is built (registry.cpp), so the registry is the one place that knows them.
struct FnTraits {
  bool takes_arrays = false;      // arguments computed as whole arrays even where a formula intersects
  bool searches_ranges = false;   // searches its ranges through the index kept with an array
  bool resizes_criteria = false;  // given three arguments, the third range takes the first's shape
  bool keeps_empties = false;     // the empty cells of its array result stay empty, not 0
  // GROUPBY and PIVOTBY given the function by name run it as one of their own aggregations.
  bool aggregates_groups = false;
  // A reference to several cells in a lifted position gives #VALUE! instead of running once per
  // cell; an array there still lifts (the functions of the old analysis add-in read one cell).
  bool one_cell_refs = false;
};

// One worksheet function of the registry. Rows are constant data; they hold only views of
// string literals and function pointers.
struct FnSpec {
  std::string_view name;         // upper case, as written in formulas
  std::size_t min_args = 0;
  std::size_t max_args = 0;      // `variadic` for no limit
  std::string_view lift;         // '0'/'1' per position, the last repeating; never empty
  Category category = Category::MathTrig;
  FnImpl func = nullptr;
  std::string_view signature;    // "AVERAGE(number1, [number2], ...)"
  std::string_view description;  // one sentence for the catalogue
  bool volatile_ = false;        // recalculated on every run
  // Which error wins when several arguments hold one (functions/error_order.h); empty: the
  // function's own reading order. Filled in once, by family, when the registry is built.
  std::string_view errors;
  FnTraits traits;               // filled in once, when the registry is built

  // True when a call with `count` arguments is allowed: below 256 and within the limits.
  bool accepts(std::size_t count) const {
    return count <= max_call_args && count >= min_args && count <= max_args;
  }
  // The lift flag of argument position `pos` (from 0).
  bool lifts(std::size_t pos) const {
    if (lift.empty()) return false;
    return lift[pos < lift.size() ? pos : lift.size() - 1] == '1';
  }
};

}  // namespace quorvane
