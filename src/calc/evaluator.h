// Evaluator: one formula's evaluation at a sheet, row and column over a Host.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "calc/ev.h"
#include "calc/host.h"
#include "core/deep_stack.h"
#include "core/result.h"
#include "core/value.h"
#include "formula/ast.h"
#include "functions/calc_kernel.h"
#include "functions/fn_spec.h"

namespace quorvane::calc {

// A node nested deeper than this gives #CALC!.
inline constexpr std::size_t max_depth = 400;
// Arrays the evaluator builds (operators, IF, TEXT, references read as values, the
// higher-order functions) are refused above this many cells, as lifted calls are.
inline constexpr std::uint64_t max_array_cells = 10'000'000;
// References larger than this are cut to the used range before their values are read.
inline constexpr std::uint64_t trim_to_used_cells = 16'384;
// An operator's operand larger than this gives #NUM!: its empty cells count as elements too.
inline constexpr std::uint64_t max_operand_cells = 16'000'000;

using ExprList = std::span<const Expr>;
// A row or column position of INDEX as read from its argument, or the error of reading it.
using IndexNo = Result<std::int64_t, CellError>;

// What a call runs (fn_binding.h).
struct FnBinding;
enum class Form : std::uint8_t;

enum class AggKind : std::uint8_t { Sum, Count, Average };

// The running totals of SUM, COUNT and AVERAGE over references: the kernel's sum (with the first
// error met) and the count of numbers.
struct AggAcc {
  kernel::RangeSum sum;
  std::uint64_t count = 0;
};

class Evaluator {
 public:
  Evaluator(Host& host, std::size_t sheet, std::uint32_t row, std::uint32_t col)
      : host(host), sheet(sheet), row(row), col(col) {}

  Scope scopes;
  Host& host;
  std::size_t sheet;
  std::uint32_t row;
  std::uint32_t col;
  std::size_t depth = 1;
  // The formula's offset from the tree it shares with the other cells of its shape: relative
  // references in the tree are read moved by it (RefAnchor::row_at / col_at).
  std::int32_t row_offset = 0;
  std::int32_t col_offset = 0;
  // Set while a formula read as an ordinary formula of a file is computed outside an argument
  // that takes a whole array: a range where one value is expected is then intersected with the
  // formula's row or column.
  bool intersect = false;
  // Set when the formula reached a call of a function that neither the engine nor the workbook
  // defines (a macro's own function, say): the cell then keeps the value it was saved with.
  bool called_unknown = false;
  // A cell holding a plain value, with that value, read already from a shared array (INDEX).
  std::optional<std::pair<Area, Value>> known_cell;

  // With the nesting check; continues on a fresh stack when this one runs low.
  Ev eval(const Expr& e);
  // The host's value of a cell. Reading a cell may compute it, and so nest the evaluation of
  // another formula without passing through eval (a chain of cells, each reading the one before
  // as an operand): the read continues on a fresh stack when this one runs low.
  Value read_cell(std::size_t s, std::uint32_t r, std::uint32_t c) {
    if (stack_has_room()) [[likely]]
      return host.cell_value(s, r, c);
    return read_cell_on_fresh_stack(s, r, c);
  }
  Value read_cell_on_fresh_stack(std::size_t s, std::uint32_t r, std::uint32_t c);
  Ev eval_inner(const Expr& e);
  Ev eval_on_fresh_stack(const Expr& e);
  Ev array_constant(const Expr& e);
  Ev reference(const Reference& r);
  Ev apply(const Expr& e);
  Ev reference_op(BinaryOp op, const Expr& lhs, const Expr& rhs);
  Ev operator_chain(const Expr::Binary& top);
  Ev special_unary(UnaryOp op, const Expr& operand);
  Value value(const Expr& e);
  // The value of a position that takes one value: with `intersect` set, a range gives the cell
  // it shares with the formula's row or column.
  // A literal, a single cell or a value operator's result meets nothing but itself, so it
  // takes value's direct path.
  Value one_value(const Expr& e) {
    return intersect && !meets_only_itself(e) ? deref(intersected(eval(e))) : value(e);
  }
  static bool meets_only_itself(const Expr& e);
  // An operator's operand: one_value, with areas larger than max_operand_cells refused.
  Value operand(const Expr& e);
  // A reference narrowed to the cell in the formula's row or column (#VALUE! when there is none
  // or it has several areas); other results are returned unchanged.
  Ev intersected(Ev ev) const;
  Value deref(const Ev& ev);
  Value deref(Ev&& ev);  // moves a value out
  Value area_value(const Area& a);
  // The areas a reference names; #REF! when a sheet it names is not there.
  Ev reference_areas(const Reference& r);
  Ev name(std::string_view text);
  Ev struct_ref(const StructRef& s);
  Ev unary(UnaryOp op, const Expr& operand);
  Ev binary(BinaryOp op, const Expr& lhs, const Expr& rhs);
  Result<double, CellError> arg_num(ExprList args, std::size_t index, double def);

  // Calls (eval_call.cpp).
  Ev call(const Expr::Func& call);
  // A form handing its call back to its registry row as it stands.
  Ev builtin(Form form, ExprList args);
  // A call through its binding; `name` is the call's own, looked up in scope when no row answers.
  Ev builtin(const FnBinding& binding, std::string_view name, ExprList args);
  // A registry row's call from evaluated arguments (SUMIF and AVERAGEIF size their third
  // range by the first).
  // The arguments are moved from.
  Value call_built(const FnSpec& spec, std::span<Ev> evs);
  Ev aggregate(AggKind kind, ExprList args);
  void aggregate_area(AggKind kind, const Area& a, AggAcc& acc);
  void aggregate_value(AggKind kind, const Value& v, bool by_ref, AggAcc& acc);
  // An evaluated argument as the registry receives it; `searched` when the row searches its
  // ranges through an index kept with their arrays.
  Arg to_arg(const Ev& ev, bool searched = false);
  // area_value for an area that is searched through such an index.
  Value searched_area_value(const Area& a);

  // Conditionals (eval_cond.cpp).
  Ev if_(ExprList args);
  Ev ifs(ExprList args);
  Ev if_error(ExprList args, bool na_only);
  Ev choose(ExprList args);
  Ev switch_(ExprList args);

  // LET, LAMBDA and the higher-order functions (eval_lambda.cpp).
  Ev let(ExprList args);
  Ev lambda(ExprList args);
  Ev isomitted(ExprList args);
  LambdaPtr lambda_arg(const Expr& e);
  // The LAMBDA a function's name stands for, when `name` (any letter case, a leading "_xleta."
  // allowed) names a worksheet function; null otherwise.
  static LambdaPtr eta(std::string_view name);
  // A LAMBDA ready to be called with `arity` arguments: a function's name gets that many
  // parameters passed on to it; any other LAMBDA is returned as it is.
  static LambdaPtr fitted(const LambdaPtr& fn, std::size_t arity);
  Ev apply_lambda(const Lambda& l, ExprList args);
  Ev call_lambda_values(const Lambda& l, Scope bindings);
  Ev map(ExprList args);
  Ev reduce(ExprList args, bool scan);
  Ev makearray(ExprList args);
  Ev by_line(ExprList args, bool by_col);
  // GROUPBY and PIVOTBY, whose function may be a LAMBDA (eval_grouped.cpp).
  Ev grouped(ExprList args, bool pivot);

  // Reference functions (eval_refs.cpp).
  Ev row_or_col(ExprList args, bool is_col);
  Ev rows_or_cols(ExprList args, bool is_col);
  Ev areas(ExprList args);
  Ev sheet_fn(ExprList args, bool count);
  Ev isref(ExprList args);
  Ev formula_info(ExprList args, bool text);
  Ev phonetic(ExprList args);
  Ev index(ExprList args);
  Ev index_one(const Ev& src, const IndexNo& row, const IndexNo& col, std::int64_t area, bool only_row);
  void note_plain_cell(const Ev& src, const Ev& picked);
  Ev offset(ExprList args);
  Ev indirect(ExprList args);
  // INDIRECT of a reference text already computed; `args` are INDIRECT's own arguments.
  Ev indirect_of(const Value& ref_text, ExprList args);
  RangeRef trim_lines(const Area& a);

  // CELL and TEXT (eval_cell_text.cpp).
  Ev cell_info(ExprList args);
  Ev text(ExprList args);

  // SUBTOTAL and AGGREGATE (eval_subtotal.cpp).
  Ev subtotal(ExprList args, bool is_aggregate);

  // Trimming (eval_trim.cpp).
  Ev trimrange(ExprList args);
  Result<std::pair<bool, bool>, CellError> trim_mode(ExprList args, std::size_t pos);
  Result<Ev, CellError> trim_ev(const Ev& ev, bool rl, bool rt, bool cl, bool ct);
  Ev trim_ref(TrimMode mode, const Expr& operand);

  // XLOOKUP's reference path (eval_xlookup.cpp).
  Ev xlookup(ExprList args);
  // Each of several lookup values found in the lookup area L and answered from the return line R.
  Ev xlookup_each(ExprList args, const Value& needles, const Area& L, const Area& R, bool vertical);

  // VLOOKUP and HLOOKUP, reading only the cells they use inside a loop of tables
  // (eval_lookup.cpp).
  Ev vh_lookup(ExprList args, bool horizontal);
  // The part of an area that reading its values covers (large areas end at the used range).
  Area used_part(const Area& a);

  DateSystem date_system() const { return host.workbook().date_system; }
  bool has_sheet(std::size_t s) const { return s < host.workbook().sheets.size(); }
};

// While alive, trees other than the formula's own (a defined name's, a reference text's) are
// read unmoved.
class Unmoved {
 public:
  explicit Unmoved(Evaluator& ev) : ev_(ev), rows_(ev.row_offset), cols_(ev.col_offset) {
    ev.row_offset = ev.col_offset = 0;
  }
  ~Unmoved() {
    ev_.row_offset = rows_;
    ev_.col_offset = cols_;
  }
  Unmoved(const Unmoved&) = delete;
  Unmoved& operator=(const Unmoved&) = delete;

 private:
  Evaluator& ev_;
  std::int32_t rows_;
  std::int32_t cols_;
};

// The worksheet functions' host interface, answered through the evaluator's host.
class FnCtx final : public Ctx {
 public:
  explicit FnCtx(Evaluator& ev) : ev_(ev) {}
  DateSystem date_system() const override { return ev_.date_system(); }
  double now_serial() override { return ev_.host.now_serial(); }
  double random() override { return ev_.host.random(); }
  ArrayIndex* index_for(const std::shared_ptr<const Array>& array) override { return ev_.host.index_for(array); }
  CriteriaTexts* criteria_texts() override { return ev_.host.criteria_texts(); }

 private:
  Evaluator& ev_;
};

// An argument that was written but left empty, as the second one in F(1,,2).
inline bool is_missing(ExprList args, std::size_t i) { return i < args.size() && args[i].kind() == Expr::Kind::Missing; }
// Present and not left empty.
inline bool is_given(ExprList args, std::size_t i) { return i < args.size() && args[i].kind() != Expr::Kind::Missing; }

}  // namespace quorvane::calc
