// The array-formula scan: per-node rules and the argument tables of worksheet functions.
#include "formats/xlsx/cells/array_formula.h"

#include <algorithm>

#include "core/sheet_name.h"
#include "core/text.h"
#include "formula/parser.h"

namespace quorvane {
namespace {

// Walks a formula's syntax tree to tell whether its cell must be stored as an array formula. Two
// flags travel up from the leaves: the value may hold several values, and an array has met a
// position that is evaluated element by element. On the way down goes the array context, which
// stops an array from counting as such a meeting. Definitions of names and literal INDIRECT texts
// are parsed and scanned by the same walk, so they draw on one shared budget and see the same LET
// bindings. Where the walk gives up, it sets both flags.
bool one_of(std::string_view name, std::initializer_list<std::string_view> list) {
  return std::find(list.begin(), list.end(), name) != list.end();
}

// Whether the function takes a whole array at argument position i.
bool takes_array(std::string_view f, std::size_t i) {
  // Positions count from 0, and names compare exactly, so they must arrive in upper case.
  if (one_of(f, {"OR", "SUM", "MIN", "MAX", "VAR", "AND", "XOR", "RSQ", "ROW", "MINA", "MAXA", "MODE", "VARP",
                 "KURT", "SKEW", "ROWS", "COUNT", "SUMSQ", "STDEV", "VAR.S", "VAR.P", "DEVSQ", "COVAR", "SLOPE",
                 "STEYX", "AREAS", "ISREF", "MMULT", "COUNTA", "MEDIAN", "STDEVP", "AVEDEV", "SKEW.P", "CORREL",
                 "COLUMN", "CONCAT", "VSTACK", "HSTACK", "AVERAGE", "PRODUCT", "STDEV.S", "STDEV.P", "GEOMEAN",
                 "HARMEAN", "SUMXMY2", "PEARSON", "COLUMNS", "MDETERM", "AVERAGEA", "SUMX2MY2", "SUMX2PY2",
                 "MINVERSE", "MODE.SNGL", "INTERCEPT", "TRANSPOSE", "FREQUENCY", "COUNTBLANK", "SUMPRODUCT",
                 "ANCHORARRAY", "COVARIANCE.P", "COVARIANCE.S"}))
    return true;
  if (one_of(f, {"IRR", "MIRR", "INDEX", "LARGE", "SMALL", "SORT", "TAKE", "DROP", "TOROW", "TOCOL", "UNIQUE",
                 "EXPAND", "OFFSET", "COUNTIF", "QUARTILE", "WRAPROWS", "WRAPCOLS", "PERCENTILE", "CHOOSECOLS",
                 "CHOOSEROWS", "QUARTILE.INC", "QUARTILE.EXC", "PERCENTILE.INC", "PERCENTILE.EXC"}))
    return i == 0;
  if (one_of(f, {"RANK", "RANK.EQ", "RANK.AVG", "MATCH", "XMATCH", "VLOOKUP", "HLOOKUP"})) return i == 1;
  if (one_of(f, {"NPV", "XNPV", "LOOKUP", "SUBTOTAL", "FORECAST", "FORECAST.LINEAR"})) return i >= 1;
  if (one_of(f, {"XIRR", "TREND", "FILTER", "SORTBY", "LINEST", "LOGEST", "GROWTH", "FORECAST.ETS.STAT",
                 "FORECAST.ETS.SEASONALITY"}))
    return i <= 1;
  if (one_of(f, {"XLOOKUP", "FORECAST.ETS", "FORECAST.ETS.CONFINT"})) return i == 1 || i == 2;
  // Position 1 is the criterion; an array there asks for one result per criterion.
  if (one_of(f, {"SUMIF", "AVERAGEIF"})) return i != 1;
  // The range to aggregate comes first, then pairs of range and criterion, so ranges sit at 0 and
  // the odd positions. In SUMIFS(A1:A9,B1:B9,C1:C3) the array at position 2 is a criterion and
  // lifts the call.
  if (one_of(f, {"SUMIFS", "MINIFS", "MAXIFS", "AVERAGEIFS"})) return i == 0 || i % 2 == 1;
  if (f == "COUNTIFS") return i % 2 == 0;
  if (one_of(f, {"TEXTJOIN", "AGGREGATE"})) return i >= 2;
  // A function in none of the tables counts as taking single values, so an array passed to it
  // lifts the call.
  return false;
}

// Functions whose result counts as several values whatever their arguments are. Scan::call asks
// this only after the functions with size rules of their own.
bool always_multi(std::string_view f) {
  return one_of(f, {"MAP", "SCAN", "SORT", "TAKE", "DROP", "TOROW", "TOCOL", "MMULT", "TREND", "BYROW", "BYCOL",
                    "FILTER", "SORTBY", "UNIQUE", "VSTACK", "HSTACK", "EXPAND", "LINEST", "LOGEST", "GROWTH",
                    "GROUPBY", "PIVOTBY", "SEQUENCE", "WRAPROWS", "WRAPCOLS", "MINVERSE", "RANDARRAY", "TRANSPOSE",
                    "FREQUENCY", "MAKEARRAY", "CHOOSEROWS", "CHOOSECOLS", "ANCHORARRAY"});
}

// Accepts only a number written in the formula; a reference to a cell holding 1 fails, since the
// scan reads no cell values. With exact_one set, at_least is ignored.
bool is_number_literal(const Expr& e, double at_least, bool exact_one = false) {
  const auto* n = e.as<Expr::Number>();
  if (!n) return false;
  return exact_one ? n->value == 1 : n->value >= at_least;
}

const Reference* ref_of(const Expr& e) {
  const auto* r = e.as<Expr::Ref>();
  return r ? &r->ref : nullptr;
}

// Both ends are inclusive, so A1:C1 gives 2 - 0 + 1 = 3.
std::uint64_t ref_cols(const Reference& r) {
  const RangeRef rr = r.range();
  return std::uint64_t{rr.end.col} - rr.start.col + 1;
}
std::uint64_t ref_rows(const Reference& r) {
  const RangeRef rr = r.range();
  return std::uint64_t{rr.end.row} - rr.start.row + 1;
}

// Needed beside the flags because expr clears multi under the implicit intersection operator:
// =@A1:A3 comes back with neither flag set.
bool contains_implicit(const Expr& tree) {
  bool found = false;
  tree.walk([&](const Expr& e) {
    if (const auto* u = e.as<Expr::Unary>(); u && u->op == UnaryOp::Implicit) found = true;
  });
  return found;
}

}  // namespace

namespace array_formula {

// `sheet` is where unqualified names are looked up, and array_ctx says that an enclosing function
// already evaluates this node as an array.
Scan::Flags Scan::expr(const Expr& node, std::size_t sheet, bool array_ctx, int depth) {
  // Both flags set makes the final answer yes. The depth limit also ends a name whose definition
  // refers to itself, because each definition is scanned one level deeper.
  if (budget_ == 0 || depth >= max_depth) return {true, true};
  --budget_;
  switch (node.kind()) {
    case Expr::Kind::Number:
    case Expr::Kind::Text:
    case Expr::Kind::Bool:
    case Expr::Kind::Error:
    case Expr::Kind::Missing:
      return {};
    case Expr::Kind::Array: {
      const auto& rows = node.as<Expr::Array>()->rows;
      // {1} is a single value, while {1,2} and {1;2} are several.
      return {rows.size() >= 2 || (rows.size() == 1 && rows[0].size() >= 2), false};
    }
    case Expr::Kind::Ref: {
      const Reference& r = node.as<Expr::Ref>()->ref;
      const bool span = r.sheet.as_span() != nullptr;
      const auto* range = std::get_if<RefKind::Range>(&r.kind.v);
      // A1:A1 counts as one cell. One cell across a span of sheets is still several values, and so
      // is a reference of a kind not tested here.
      const bool single = std::holds_alternative<RefKind::Cell>(r.kind.v) ||
                          (range && range->first.cell() == range->second.cell());
      return {single ? span : true, false};
    }
    case Expr::Kind::Name:
      return name(node.as<Expr::Name>()->name, sheet, array_ctx, depth);
    case Expr::Kind::StructRef:
      return structured(*node.as<Expr::StructRef>()->ref, sheet);
    case Expr::Kind::Unary: {
      const auto& u = *node.as<Expr::Unary>();
      const Flags in = expr(*u.operand, sheet, array_ctx, depth + 1);
      switch (u.op) {
        case UnaryOp::Spill:
        case UnaryOp::TrimLeading:
        case UnaryOp::TrimTrailing:
        case UnaryOp::TrimAll:
          return {true, in.lifted};
        case UnaryOp::Implicit:
          // The operator reduces the value to one, but lifting that happened inside the operand
          // still has to be reported, as in @(A1:A3+1).
          return {false, in.lifted};
        default:
          return {in.multi, in.lifted || (in.multi && !array_ctx)};
      }
    }
    case Expr::Kind::Binary: {
      const auto& b = *node.as<Expr::Binary>();
      const Flags l = expr(*b.lhs, sheet, array_ctx, depth + 1);
      const Flags r = expr(*b.rhs, sheet, array_ctx, depth + 1);
      // These operators build references instead of computing element by element, so they do not
      // lift; the size of the result is not worked out and is taken as several.
      if (b.op == BinaryOp::Range || b.op == BinaryOp::Union || b.op == BinaryOp::Intersect)
        return {true, l.lifted || r.lifted};
      Flags out{l.multi || r.multi, l.lifted || r.lifted};
      // =A1:A3+1 is lifted here, while the product in SUMPRODUCT(A1:A3*2) is not, because its
      // argument is scanned in array context.
      if (out.multi && !l.lifted && !r.lifted && !array_ctx) out.lifted = true;
      return out;
    }
    case Expr::Kind::Paren:
      return expr(*node.as<Expr::Paren>()->inner, sheet, array_ctx, depth + 1);
    case Expr::Kind::Apply:
      return {true, false};
    case Expr::Kind::Func:
      return call(*node.as<Expr::Func>(), sheet, array_ctx, depth);
  }
  return {true, true};
}

Scan::Flags Scan::name(const std::string& text, std::size_t sheet, bool array_ctx, int depth) {
  // Searched from the newest binding back, so an inner LET hides an outer one, and both hide the
  // workbook's names.
  for (auto it = bindings_.rbegin(); it != bindings_.rend(); ++it)
    if (iequals_ascii(it->name, text)) return it->flags;
  std::string_view bare = text;
  if (const SheetPrefix p = split_sheet_prefix(text); p.sheet) {
    if (const auto idx = host_.sheet_index(unquote_sheet(*p.sheet))) sheet = *idx;
    bare = p.rest;
  }
  if (const auto def = host_.name(bare, sheet)) {
    auto tree = parse_name_formula(def->formula);
    if (!tree) return {true, false};
    // A sheet-level name resolves the names inside its definition on its own sheet, not on the one
    // the formula is in.
    return expr(*tree, def->scope.value_or(sheet), array_ctx, depth + 1);
  }
  return {host_.table_columns(bare).has_value(), false};
}

Scan::Flags Scan::structured(const StructRef& ref, std::size_t sheet) {
  // A reference without a table name means the table around the formula's own cell.
  const std::optional<std::size_t> columns =
      ref.table.empty() ? host_.table_columns_at(sheet, row_, col_) : host_.table_columns(ref.table);
  const bool single_row = std::any_of(ref.items.begin(), ref.items.end(), [](StructItem i) {
    return i == StructItem::Headers || i == StructItem::Totals || i == StructItem::ThisRow;
  });
  bool single_col = false;
  if (ref.first_column) {
    single_col = !ref.last_column || iequals_ascii(*ref.first_column, *ref.last_column);
  } else {
    single_col = columns && *columns == 1;
  }
  // Single only when both one row and one column are certain: Table1[@Price] is, Table1[Price] is
  // not. An unknown table without a named column leaves single_col false, which gives several.
  return {!(single_row && single_col), false};
}

Scan::Flags Scan::call(const Expr::Func& f, std::size_t sheet, bool array_ctx, int depth) {
  const auto& args = f.args;
  const std::string& fn = f.name;
  if (fn == "LET" && args.size() > 2) {
    const std::size_t last = args.size() - 1;
    const std::size_t pushed_from = bindings_.size();
    // For LET(x,1,y,2,x+y) last is 4, so the pairs start at 0 and 2. Each value is scanned before
    // its name is pushed, so it sees the earlier names only. A value's flags count only where its
    // name is used.
    for (std::size_t i = 0; i + 1 < last; i += 2) {
      const auto* n = args[i].as<Expr::Name>();
      if (!n) continue;
      const Flags v = expr(args[i + 1], sheet, array_ctx, depth + 1);
      bindings_.push_back({n->name, v});
    }
    const Flags out = expr(args[last], sheet, array_ctx, depth + 1);
    // Drops this call's names so that they are not visible outside the LET.
    bindings_.resize(pushed_from);
    return out;
  }
  if (args.size() > 255) return {true, true};
  const bool all_array = one_of(fn, {"MMULT", "TREND", "LINEST", "LOGEST", "GROWTH", "MDETERM", "MINVERSE",
                                     "TRANSPOSE", "FREQUENCY", "SUMPRODUCT"});
  Flags out;
  bool lifting = false;
  std::vector<Flags> arg_flags;
  arg_flags.reserve(args.size());
  for (std::size_t i = 0; i < args.size(); ++i) {
    // Context is inherited by nested calls. SUM is not in the all_array list, so SUM(A1:A3*2)
    // lifts where SUMPRODUCT(A1:A3*2) does not.
    const bool ctx = all_array || (fn == "INDEX" && i == 0) || array_ctx;
    const Flags a = expr(args[i], sheet, ctx, depth + 1);
    arg_flags.push_back(a);
    out.lifted = out.lifted || a.lifted;
    // ABS(A1:A3) gets here. Inside SUMPRODUCT the call still yields several values through
    // `lifting`, but is not marked lifted.
    if (a.multi && !takes_array(fn, i)) {
      lifting = true;
      if (!ctx) out.lifted = true;
    }
  }
  auto any_multi = [&] {
    return std::any_of(arg_flags.begin(), arg_flags.end(), [](const Flags& a) { return a.multi; });
  };
  if (one_of(fn, {"IF", "IFS", "IFNA", "IFERROR", "SWITCH", "CHOOSE"})) {
    out.multi = any_multi();
  } else if (fn == "ROW" || fn == "COLUMN") {
    out.multi = !arg_flags.empty() && arg_flags[0].multi;
  } else if (fn == "OFFSET") {
    // Without a height and width the result has the size of the reference. With a height alone the
    // width still comes from the reference, so both are checked. With both given, only two literal
    // 1s make it single.
    if (args.size() <= 3) {
      out.multi = !arg_flags.empty() && arg_flags[0].multi;
    } else if (args.size() == 4) {
      out.multi = !is_number_literal(args[3], 0, true) || arg_flags[0].multi;
    } else {
      out.multi = !is_number_literal(args[3], 0, true) || !is_number_literal(args[4], 0, true);
    }
  } else if (fn == "INDEX") {
    // An index of 0 selects a whole row or column, so only literals of at least 1 prove a single
    // cell: INDEX(A1:A9,2) is single, INDEX(A1:C9,0,2) is not.
    out.multi = true;
    if (args.size() == 2) {
      const Reference* r = ref_of(args[0]);
      if (is_number_literal(args[1], 1) && r && ref_cols(*r) == 1) out.multi = false;
    } else if (args.size() >= 3) {
      if (is_number_literal(args[1], 1) && is_number_literal(args[2], 1)) out.multi = false;
    }
  } else if (fn == "XLOOKUP") {
    out.multi = true;
    const Reference* lookup = args.size() >= 3 ? ref_of(args[1]) : nullptr;
    const Reference* ret = args.size() >= 3 ? ref_of(args[2]) : nullptr;
    if (!lifting && lookup && ret)
      out.multi = ref_cols(*lookup) == 1 ? ref_cols(*ret) > 1 : ref_rows(*ret) > 1;
  } else if (fn == "INDIRECT") {
    out.multi = true;
    const auto* text = args.empty() ? nullptr : args[0].as<Expr::Text>();
    const auto* a1 = args.size() >= 2 ? args[1].as<Expr::Bool>() : nullptr;
    const bool r1c1 = args.size() >= 2 && a1 && !a1->value;
    // A literal text can be parsed and scanned as the reference it names; text computed at run
    // time stays several.
    if (text && !r1c1) {
      auto tree = parse_syntax(*text->value, false);
      if (tree) out.multi = expr(*tree, sheet, array_ctx, depth + 1).multi;
    }
  } else if (always_multi(fn)) {
    out.multi = true;
  } else {
    // A function name that is also a defined name has a result of unknown size, so it counts as
    // several.
    out.multi = lifting || host_.name(fn, sheet).has_value();
  }
  return out;
}

}  // namespace array_formula

bool needs_array(const ArrayScanHost& host, std::size_t sheet, std::uint32_t row, std::uint32_t col,
                 const Expr& tree) {
  array_formula::Scan scan(host, row, col);
  const array_formula::Scan::Flags f = scan.expr(tree, sheet, false, 0);
  return f.multi || f.lifted || contains_implicit(tree);
}

bool needs_array(const ArrayScanHost& host, std::size_t sheet, std::uint32_t row, std::uint32_t col,
                 const FormulaView& formula) {
  const auto tree = formula.expr_arc();
  if (!tree) return false;
  return needs_array(host, sheet, row, col, *tree);
}

std::optional<std::size_t> WorkbookScanHost::sheet_index(std::string_view name) const {
  return book_.sheet_index(name);
}

std::optional<ArrayScanHost::NameDef> WorkbookScanHost::name(std::string_view name, std::size_t sheet) const {
  const DefinedName* n = book_.name(name, sheet);
  if (!n) return std::nullopt;
  return NameDef{n->formula, n->scope};
}

std::optional<std::size_t> WorkbookScanHost::table_columns(std::string_view name) const {
  const auto at = book_.table(name);
  if (!at) return std::nullopt;
  return book_.sheet(at->sheet).tables[at->table].columns.size();
}

std::optional<std::size_t> WorkbookScanHost::table_columns_at(std::size_t sheet, std::uint32_t row,
                                                               std::uint32_t col) const {
  // The index must be checked before the sheet is fetched with it.
  if (sheet >= book_.sheets.size()) return std::nullopt;
  const Table* t = book_.sheet(sheet).table_at(row, col);
  if (!t) return std::nullopt;
  return t->columns.size();
}

bool needs_array(const Workbook& book, std::size_t sheet, std::uint32_t row, std::uint32_t col,
                 const FormulaView& formula) {
  // The temporary host lives until the call returns, which covers the scan that holds a reference
  // to it.
  return needs_array(WorkbookScanHost(book), sheet, row, col, formula);
}

}  // namespace quorvane
