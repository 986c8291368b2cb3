// Params: a typed command's parameters, read and checked by the bus against the command's
// parameter rows before its handler runs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "core/cell_ref.h"
#include "core/result.h"
#include "engine/typed/param.h"
#include "engine/engine_error.h"
#include "engine/style/patch.h"
#include "json/json.h"
#include "model/color.h"

namespace quorvane {

class Session;
struct CommandSpec;

// First and last line of a run of whole rows or columns, inclusive.
using LinePair = std::pair<std::uint32_t, std::uint32_t>;

// The values of one run of a typed command. Handlers ask by parameter name; a name that is not
// one of the command's parameters, or asked as another kind, is a bug. Texts are views into the
// parameters the caller sent, which outlive the handler.
class Params {
 public:
  std::string_view command() const;
  // The parameters as the caller sent them (an object; null became {}).
  const Json& raw() const { return *raw_; }
  // Whether the caller gave the parameter a value of its kind.
  bool given(std::string_view name) const;

  std::optional<bool> flag(std::string_view name) const;
  // Text and Word: the given value, else the row's fallback, else none. A SheetRange reads as its
  // text too, checked to name a range on an existing sheet.
  std::optional<std::string_view> text(std::string_view name) const;
  std::optional<std::string_view> word(std::string_view name) const;
  // Word: the position of the value among the row's words (the fallback's when absent).
  std::optional<std::size_t> choice(std::string_view name) const;
  // Whole, Integer and Number (and a Word that takes numbers): the value, else the row's fallback.
  std::optional<std::uint32_t> whole(std::string_view name) const;
  std::optional<double> number(std::string_view name) const;
  // Integer: the value (saturated to the 64-bit range), else the row's fallback.
  std::optional<std::int64_t> integer(std::string_view name) const;
  std::optional<Color> colour(std::string_view name) const;
  const StylePatch* style(std::string_view name) const;
  std::optional<CellRef> cell(std::string_view name) const;
  std::optional<RangeRef> range(std::string_view name) const;
  // Object, Array, Json, Texts and Numbers: the value as given (a list's items of another type
  // are the handler's to pass over).
  const Json* json(std::string_view name) const;
  // Rows and Cols: the given list, else the lines of the selection's ranges.
  const std::vector<LinePair>& lines(std::string_view name) const;

  // The sheet the command works on: from its Targets or Sheet parameter, else the active sheet.
  std::size_t sheet() const { return sheet_; }
  // Targets: the ranges given, else the selection's.
  const std::vector<RangeRef>& ranges() const { return ranges_; }
  // The first of ranges(), or A1 when there is none.
  RangeRef first_range() const;

  // "invalid parameters for `{command}`: {message}".
  EngineError bad(std::string_view message) const;

 private:
  friend class ParamsReader;
  struct Choice {
    std::size_t index;
    std::string_view word;
  };
  using Value = std::variant<std::monostate, bool, std::string_view, double, Choice, Color, StylePatch, CellRef,
                             RangeRef, std::vector<LinePair>, const Json*>;
  struct Slot {
    bool given = false;
    Value value;
  };
  const Slot& slot(std::string_view name, std::initializer_list<ParamKind> kinds) const;

  const CommandSpec* spec_ = nullptr;
  const Json* raw_ = nullptr;
  std::vector<Slot> slots_;  // one per parameter row, in row order
  std::size_t sheet_ = 0;
  std::vector<RangeRef> ranges_;
};

// Reads and checks the parameters of a typed command: unknown keys, required parameters, enum
// words, bounds and references. Errors are invalid parameters for the command's id, or plain
// messages where a parameter row gives one.
Result<Params, EngineError> read_params(const Session& s, const CommandSpec& spec, const Json& params);

// The refusal of a command whose needs the protection of its sheet or workbook does not allow.
std::optional<EngineError> check_needs(const Session& s, const CommandSpec& spec, const Params& args);
// The same for needs that depend on what a command finds (a paste of whole rows needs to insert
// rows, one of a block does not), checked by its handler on the sheet it will change.
std::optional<EngineError> refuse_needs(const Session& s, std::size_t sheet, Needs needs);

}  // namespace quorvane
