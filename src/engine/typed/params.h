// Params: a typed command's parameters, read and checked by the bus against the command's
// parameter rows before its handler runs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "core/assert.h"
#include "core/cell_ref.h"
#include "core/result.h"
#include "engine/typed/param.h"
#include "engine/engine_error.h"
#include "engine/typed/style_patch.h"
#include "json/json.h"
#include "model/color.h"

namespace quorvane {

class SessionState;

// First and last line of a run of whole rows or columns, inclusive.
using LinePair = std::pair<std::uint32_t, std::uint32_t>;

// A Column value as the caller wrote it: column letters ("C", "$c": an absolute column), a whole
// number (an offset from the block's first column), or any other text (a header name). Which
// forms a command takes, and what it says to the others, is its handler's to decide.
struct ColumnPick {
  enum class Form : std::uint8_t { Letters, Offset, Name };
  Form form = Form::Letters;
  std::uint32_t index = 0;  // Letters: the column number (A is 0); Offset: the offset
  std::string_view name;    // Name: the text as given
};

// Needs on one sheet, as a row's needs rule finds them; `cell` is where UnlockedCells applies
// (the active cell when none), `lines` the whole lines it applies to instead.
struct NeedsOn {
  struct Lines {
    bool cols = false;
    std::uint32_t first = 0;
    std::uint32_t last = 0;
  };
  std::size_t sheet = 0;
  Needs needs;
  std::optional<CellRef> cell;
  std::optional<Lines> lines;
  // The refusal of this command when it is not the one every edit gives (a locked cell, a
  // protected sheet).
  std::string_view refusal{};
};

// The values of one run of a typed command. Handlers ask by parameter name; a name that is not
// one of the command's parameters, or asked as another kind, is a bug. Texts are views into the
// parameters the caller sent, which outlive the handler. An item of a Records parameter is a
// Params of its own, read by the record's member rows.
class Params {
 public:
  // How an item of a Records list was given.
  enum class Shape : std::uint8_t { Object, Text, Other };

  std::string_view command() const { return command_; }
  // What the command's parameter faults are reported for: its row's subject.
  std::string_view subject() const { return subject_; }
  // Whether the caller gave the parameter a value of its kind.
  bool given(std::string_view name) const;
  // Whether the row has a parameter of that name (for a handler that serves several rows).
  bool has(std::string_view name) const;
  // Whether the caller wrote the key at all, a null or a value of another kind included: for
  // the few settings that a null clears, or that count by their presence.
  bool written(std::string_view name) const;
  // Whether the caller wrote the key as JSON null (which reads as absent everywhere else).
  bool null(std::string_view name) const;
  // Whether the caller wrote no key at all (a command that then opens its dialog).
  bool nothing_written() const { return keys_written_ == 0; }
  // Targets: `sheet` written as true or false, a switch some commands read beside the sheet
  // (a name or an index) that the targets take.
  std::optional<bool> sheet_switch() const { return sheet_switch_; }
  // Targets: whether the ranges came from a `range` text (not a `cell` or the selection), and
  // whether the caller wrote a `sheet` at all.
  bool range_given() const { return range_given_; }
  bool sheet_written() const { return sheet_written_; }

  std::optional<bool> flag(std::string_view name) const;
  // Text and Word: the given value, else the row's fallback, else none. A SheetRange reads as its
  // text too, checked to name a range on an existing sheet.
  std::optional<std::string_view> text(std::string_view name) const;
  std::optional<std::string_view> word(std::string_view name) const;
  // Word bound to an enumeration: the enumerator of the value (the fallback's when absent).
  // Asking for another enumeration than the row's is a bug.
  template <class E>
  std::optional<E> choice(std::string_view name) const {
    const Param& p = row(name);
    QV_ASSERT(p.bound == &word_tag<E>, "a word asked as an enumeration its row is not bound to");
    const auto i = position(name);
    if (!i) return std::nullopt;
    if (*i == p.words.size()) return static_cast<E>(p.ignored_code);  // an unknown word, ignored
    return static_cast<E>(p.codes[*i]);
  }
  // Word: the text as the caller wrote it, for the few settings stored as typed once the word
  // is known; none when no text was given.
  std::optional<std::string_view> spelling(std::string_view name) const;
  // Whole, Integer and Number (and a Word that takes numbers): the value, else the row's fallback.
  std::optional<std::uint32_t> whole(std::string_view name) const;
  std::optional<double> number(std::string_view name) const;
  // Integer: the value (saturated to the 64-bit range), else the row's fallback.
  std::optional<std::int64_t> integer(std::string_view name) const;
  std::optional<Color> colour(std::string_view name) const;
  const StylePatch* style(std::string_view name) const;
  std::optional<CellRef> cell(std::string_view name) const;
  std::optional<RangeRef> range(std::string_view name) const;
  std::optional<ColumnPick> column(std::string_view name) const;
  // Object, Array, Json, Texts and Numbers: the value as given (a list's items of another type
  // are the handler's to pass over). A Texts given as one text (`or_one`) is that text.
  const Json* json(std::string_view name) const;
  // Texts: the texts of the list, items of another type passed over.
  std::vector<std::string_view> texts(std::string_view name) const;
  // Records: the items in order (empty when absent).
  std::span<const Params> records(std::string_view name) const;
  // Records item: how it was given (an object; a text, or another JSON value, standing for its
  // first member).
  Shape shape() const { return shape_; }
  // Rows and Cols: the given list, else the lines of the selection's ranges.
  const std::vector<LinePair>& lines(std::string_view name) const;

  // The sheet the command works on: from its Targets or Sheet parameter, else the active sheet.
  std::size_t sheet() const { return sheet_; }
  // Targets: the ranges given, else the selection's.
  const std::vector<RangeRef>& ranges() const { return ranges_; }
  // The first of ranges(), or A1 when there is none.
  RangeRef first_range() const;

  // What reading took without refusing it and the caller should hear of: each word of a row that
  // takes unknown words that was none of its words (words.h, `taken_word`), once each, in the
  // order read, those of records' items included. The bus tells them beside the result.
  std::span<const std::string> warnings() const { return warnings_; }

  // "invalid parameters for `{subject}`: {message}".
  EngineError bad(std::string_view message) const;
  // Word: the row's refusal of `given` (its command's own text, or the one wording), for a handler
  // that finds a word it cannot use after the row has read it: none written where the command
  // cannot do without one, or a sample whose script failed.
  EngineError refuse_word(std::string_view name, std::string_view given) const;

 private:
  friend class ParamsReader;
  struct Choice {
    std::size_t index;
    std::string_view spelling;  // the text as the caller wrote it
  };
  using Value = std::variant<std::monostate, bool, std::string_view, double, Choice, Color, StylePatch, CellRef,
                             RangeRef, std::vector<LinePair>, const Json*, ColumnPick, std::vector<Params>>;
  struct Slot {
    bool given = false;
    Value value;
    bool written = false;
    bool null = false;
  };
  const Param& row(std::string_view name) const;
  // Word: the position of the value among the row's words (the fallback's when absent); one past
  // the last word for an unknown word the row ignores.
  std::optional<std::size_t> position(std::string_view name) const;
  const Slot& slot(std::string_view name, std::initializer_list<ParamKind> kinds) const;

  std::span<const Param> args_;
  std::string_view command_;
  std::string_view subject_;
  std::vector<Slot> slots_;  // one per parameter row, in row order
  std::size_t sheet_ = 0;
  std::vector<RangeRef> ranges_;
  Shape shape_ = Shape::Object;
  std::size_t keys_written_ = 0;
  std::optional<bool> sheet_switch_;
  bool range_given_ = false;
  bool sheet_written_ = false;
  std::vector<std::string> warnings_;
};

// What reading takes of a command's row: its id, the subject its faults are reported for, its
// parameter rows, and the groups of keys of which a call must give one.
struct RowArgs {
  std::string_view command;
  std::string_view subject;
  std::span<const Param> args;
  std::span<const OneOf> required{};
};

// Reads and checks the parameters of a typed command: unknown keys, required parameters, enum
// words, bounds and references. Errors are invalid parameters for the command's subject (the
// shared target readers name `sheet`, `range` and `cell`, a line list its key), or plain messages
// where a parameter row gives one.
Result<Params, EngineError> read_params(const SessionState& s, const RowArgs& row, const Json& params);

}  // namespace quorvane
