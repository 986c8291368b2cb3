// Formula parser: formula text to an Expr tree, or a ParseError with message and position.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "core/result.h"
#include "formula/ast.h"
#include "formula/lexer.h"
#include "formula/parse_error.h"

namespace quorvane {

// Expressions nest at most this many levels (parentheses, calls, operands of prefix operators).
inline constexpr int max_nesting = 256;
// No parsed tree is deeper than this. Chains built by loops ("1+1+...", "5%%%", "F(1)(2)(3)")
// are otherwise unbounded; the cap keeps every tree walkable by any consumer with a bounded stack.
inline constexpr std::uint32_t max_tree_depth = 4096;
// A call holds fewer than this many arguments.
inline constexpr std::size_t max_arguments = 256;

// The tree of a formula text; one leading "=" is dropped. Positions in errors are byte offsets
// into the text after that "=". other_convention selects the lexer's other convention.
Result<Expr, ParseError> parse_syntax(std::string_view text, bool other_convention);
inline Result<Expr, ParseError> parse(std::string_view text) { return parse_syntax(text, false); }
// A defined name's formula, with or without a leading "=": as parse, except that references
// joined by commas at the top level ("Sheet1!A1:B2,Sheet1!D1:E2", as files write print areas and
// names over several ranges) read as their union, as the name stands for them. The tree holds
// that union bare, without a parenthesis around it, so that printing it writes the name as it
// was written: every reader of a name's text reads it here, and writes it back with `print`.
Result<Expr, ParseError> parse_name_formula(std::string_view text);

// Upper-cases ASCII letters and drops one of the file prefixes "_XLWS.", "_XLUDF.", or "_XLFN."
// (with an "_XLWS." after it) before a function files write with that prefix; before any other
// name "_XLFN." stays ("_XLFN.DISPIMG").
std::string normalize_function_name(std::string_view name);

struct RowWord {
  std::uint32_t row = 0;  // zero-based
  bool abs = false;
};
// A whole-row end such as "5" or "$5" (leading "$"s skipped); none unless 1 to 1,048,576.
std::optional<RowWord> word_is_row(std::string_view text);

// Range of two cells without a sheet on the right merges into one range reference;
// any other pair of operands becomes a Binary node.
Expr combine(BinaryOp op, Expr&& lhs, Expr&& rhs);

// How messages name a token: "`)`", "end of formula", "Number(2.0)", "Word(\"abc\")", ...
std::string describe(const Token& token);

// The structured reference for a table name and the raw text of one bracket token; the error
// is the message alone (the caller knows the position).
Result<StructRef, std::string> parse_struct(std::string_view table, std::string_view text);

// Tables renamed by a reader: the new name by the old one, its ASCII letters lower-cased.
using TableRenames = std::map<std::string, std::string, std::less<>>;

// While alive on its thread, a table name as a file wrote it right before a bracket ("T1[Qty]",
// "Has Space[Qty]", "TRUE[Qty]", which no formula can otherwise read as that table), ASCII letter
// case ignored, is read as the name `renames` gives it, so that a reader that renamed such a
// table has every formula naming it follow. Scopes nest; the innermost speaks. `renames` must
// outlive the scope.
class ReadTableRenames {
 public:
  explicit ReadTableRenames(const TableRenames& renames);
  ~ReadTableRenames();
  ReadTableRenames(const ReadTableRenames&) = delete;
  ReadTableRenames& operator=(const ReadTableRenames&) = delete;

  // Whether a scope with any rename is alive: the lexer looks for names only then.
  static bool active();
  // The new name of the table named by `text`, the whole text standing right before a bracket.
  static std::optional<std::string_view> renamed(std::string_view text);
  // How many names this thread has read renamed: a reader that keeps a part as the file wrote it
  // compares the count before and after reading its formulas, for such a part names the old name.
  static std::uint64_t uses();

 private:
  ReadTableRenames* prev_;
  const TableRenames& renames_;
  std::size_t longest_ = 0;  // bytes of the longest old name: longer texts are not looked up
};

// "VERDADERO" and "FALSO" in any ASCII case; none otherwise.
std::optional<bool> boolean_alias(std::string_view word);

}  // namespace quorvane
