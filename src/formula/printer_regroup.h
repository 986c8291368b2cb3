// Where printed formula text would read back as another formula: the printer's decisions on
// when a symbol gives way to its call form and how the two ends of a range are kept apart.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "formula/ast.h"

namespace quorvane::detail {

// What the text of a node follows right away: a union's "," and an intersecting space read what
// comes next more tightly than "%" binds, and the space only when a reference starts after it.
// The symbol of a trim range holding a bare union, which is never written as a call, is
// DotSymbol for ":." and ".:.", which read as trim symbols only before "$", a letter or a digit,
// and LeadingSymbol for ".:", which stands before anything.
enum class Before : std::uint8_t { Other, Union, Space, DotSymbol, LeadingSymbol };

// Where the pieces of a range being printed start in the output.
struct RangeMarks {
  std::size_t lhs = 0;
  std::size_t sep = 0;
  std::size_t rhs = 0;
  std::string_view trim_function;  // for a trim operator: its function form, when the symbol cannot be used
  // False for a trim range holding a union outside parentheses, whose "," a call would read as a
  // second argument.
  bool call = true;
  // False where no trim symbol can stand, whatever starts the right side; the function form is
  // then written before the range, and trim_function is empty.
  bool symbol = true;
};

// Before the separator of a range: the left side must end where its text ends.
void end_range_lhs(std::string& out, const Expr* lhs, std::string_view sep);

// True when the text of e holds a union's "," outside any parentheses, call or array.
bool has_bare_union(const Expr& e);

// True when a space written after the text of an "@" or "#" operator reads as an intersection,
// which it does only after a word, a table reference, ")" or "#REF!": "@5 x" and "A1# x" do not
// read at all.
bool intersects_after(const Expr& e);

// An "@" before a range separator takes the whole range when its operand and the word after the
// separator read as one reference: "@p:L" reads "p:L" as columns, "@A1:B2" as one range. True
// when that happens to the operand of an "@" followed by the separator of `range`.
bool joins_next_word(const Expr& operand, const Expr& range);

bool is_rows_ending_in_a_number(const Expr& e);

// True when the symbol form of a trim range over a range of two expressions would not read back
// where it stands: its left side regroups with what precedes it (see left_edge_regroups), a
// prefix "-" or "+" starting its right side would take what a following tight operator binds
// ("L.:-p L" reads as L.:-(p L)), or a following intersecting space would not intersect after
// its right side ("L.:5 L" does not read). `before` is what the trim range follows; `tight` and
// `space` tell that it is followed by an operator binding at least as tightly as a prefix "-", or
// by an intersecting space.
bool trim_symbol_regroups(const Expr::Binary& range, Before before, bool tight, bool space);

// True when a trim range over two expressions, written with its symbol as the left side of
// `range` (a range of two expressions, or a trim operator around one, being written with the
// marks m), would end in a word that joins the first word of range's right side into one
// reference: "F(G).:.L:L" reads "L:L" as columns.
bool trim_joins_next_word(const Expr::Binary& trimmed, const Expr& range, const RangeMarks& m);

// After the right side of a range: keeps it from running into the separator, or writes the trim
// operator in its function form where no symbol can stand before that right side.
void end_range_rhs(std::string& out, const RangeMarks& m);

// True when a trim over a stored range written with its symbol right after the symbol of a
// range that keeps it (the end of out) would join that range's last word: after "x.:", "I:.P"
// reads "x.:I" as columns. Reads the written text back to tell.
bool joins_range_before(std::string_view out, const RangeMarks& m, const Expr& trim);

// A function name that would not read back as itself as shown (display_function_name): reading
// takes a file prefix off ("_XLWS.X" is the function "X", "_XLFN.XLOOKUP" is "XLOOKUP"), and a
// name that is empty or starts like a number does not read as a function at all. Such a name is
// written behind a prefix reading removes ("_XLUDF.").
bool function_name_needs_prefix(std::string_view name);

}  // namespace quorvane::detail
