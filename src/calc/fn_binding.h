// What a function call runs: the evaluator's own form or a registry row, bound once per call.
#pragma once

#include <cstdint>
#include <string_view>

#include "formula/ast.h"
#include "functions/fn_spec.h"

namespace quorvane::calc {

// The calls the evaluator runs itself rather than through the registry.
enum class Form : std::uint8_t {
  None, If, Ifs, IfNa, IfError, Choose, Switch, Let, Lambda, Map, Reduce, Scan, MakeArray, ByRow, ByCol, IsOmitted,
  Row, Rows, Column, Columns, Areas, Index, Offset, Indirect, Sheet, Sheets, IsRef, IsFormula, FormulaText,
  Cell, Text, Subtotal, Aggregate, TrimRange, XLookup, VLookup, HLookup, Volatile, AnchorArray, Phonetic,
  GroupBy, PivotBy,
};

// A registry row the evaluator (SUM, COUNT, AVERAGE over references) or the quick arithmetic
// (ROUND) runs itself.
enum class Special : std::uint8_t { None, Sum, Count, Average, Round };

// What a call by one name runs. A binding is the same for every call by that name: it is found
// once, from the name, and kept for the life of the program in one table.
struct FnBinding {
  std::string_view name;          // as the formula writes it; empty for a name nothing answers
  Form form = Form::None;
  const FnSpec* spec = nullptr;   // the registry row, null when there is none
  Special special = Special::None;
  // The call makes its formula recalculate on every run: a row marked volatile, a form whose
  // cells read cannot be known before it runs (CELL, INDIRECT, OFFSET, ANCHORARRAY), or a name
  // nothing answers (a LAMBDA held by a defined name, say, which may read anything).
  bool volatile_ = false;

  bool takes_arrays() const { return spec && spec->traits.takes_arrays; }
  bool searches_ranges() const { return spec && spec->traits.searches_ranges; }
  bool resizes_criteria() const { return spec && spec->traits.resizes_criteria; }
  bool keeps_empties() const { return spec && spec->traits.keeps_empties; }
};

// The binding of a call, bound on the first call for this node and read from the node after.
const FnBinding& bound(const Expr::Func& call);
// Binds a call made by the evaluator itself (the body of a fitted function value) to a binding
// of its name from this table, so it is never looked up by name.
void bind(const Expr::Func& call, const FnBinding& binding);
// The binding of a name (any letter case and file prefixes allowed for registry rows; forms
// answer only their own upper-case names), found without a node to keep it in.
const FnBinding& binding_of(std::string_view name);
// The binding of a form's own name, for the forms that hand a call back to their registry row.
const FnBinding& binding_of(Form form);
// True when `name`, exactly as formulas write it, names a form or a registry row.
bool known_function(std::string_view name);

}  // namespace quorvane::calc
