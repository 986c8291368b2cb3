// INDEX, ROWS, COLUMNS, TRANSPOSE and ADDRESS on plain values, and sheet-name quoting.
#include "functions/shape.h"

#include <cmath>
#include <string>

#include "core/cell_ref.h"
#include "core/sheet_name.h"
#include "functions/lookup.h"
#include "functions/util.h"

namespace quorvane::lookup {
namespace {

// The workers below take evaluated arguments and return a value or an error code, and the table at
// the end ties each one to its function name, argument counts and help text. Arguments are
// converted from left to right and the first failure is returned at once, so the order of the
// conversions decides which error a formula shows. Range checks in INDEX and ADDRESS come after
// the conversions they depend on. No state is kept between calls.
constexpr double two_pow_53 = 9'007'199'254'740'992.0;

// Optional numbers of INDEX: read only when supplied, else 0.
Result<double, CellError> num_or_zero(Args args, std::size_t pos) {
  // The 0 matters to index_fn: there it means the whole row or the whole column.
  if (!util::supplied(args, pos)) return 0.0;
  return util::num(args, pos);
}

FnResult index_fn(Args args) {
  const Value& first = util::value_at(args, 0);
  if (first.is_error()) return Err{first.as_error()};
  auto arr = util::as_array(first);
  auto row = num_or_zero(args, 1);
  if (!row) return Err{row.error()};
  auto col = num_or_zero(args, 2);
  if (!col) return Err{col.error()};
  if (util::supplied(args, 3)) {
    auto area = util::num(args, 3);
    if (!area) return Err{area.error()};
    // The area is truncated first, so 1.9 passes as 1 while 2 gives #REF!.
    if (std::trunc(*area) != 1) return Err{CellError::Ref};
  }
  // Signs are tested before truncation: -0.5 is #VALUE!, although it would truncate to 0.
  if (*row < 0 || *col < 0) return Err{CellError::Value};
  double r = std::trunc(*row), c = std::trunc(*col);
  // INDEX(row_vector, n) picks the n-th element of a one-row array.
  if (args.size() == 2 && arr->rows() == 1 && arr->cols() >= 2) {
    // For a 1×5 array and n = 3 this gives row 1, column 3; n = 0 gives row 1, column 0, the whole
    // row.
    c = r;
    r = 1;
  }
  // Compared as doubles, because casting a number too large for size_t would be undefined.
  if (r > static_cast<double>(arr->rows()) || c > static_cast<double>(arr->cols())) return Err{CellError::Ref};
  const auto ri = static_cast<std::size_t>(r), ci = static_cast<std::size_t>(c);
  if (ri > 0 && ci > 0) return arr->at(ri - 1, ci - 1);
  if (ri > 0) {
    if (arr->cols() == 1) return arr->at(ri - 1, 0);
    std::vector<Value> cells;
    cells.reserve(arr->cols());
    for (std::size_t k = 0; k < arr->cols(); ++k) cells.push_back(arr->at(ri - 1, k));
    // Taken before the call, since the vector may already be moved from when the other arguments
    // are evaluated.
    const std::size_t count = cells.size();
    return util::array_val(1, count, std::move(cells));
  }
  if (ci > 0) {
    auto cells = column(*arr, ci - 1);
    if (cells.size() == 1) return cells[0];
    const std::size_t count = cells.size();
    return util::array_val(count, 1, std::move(cells));
  }
  return Value::array(arr);
}

FnResult rows_fn(Args args) {
  const Value& v = util::value_at(args, 0);
  if (v.is_error()) return Err{v.as_error()};
  // A single value counts as one row.
  return Value::number(v.is_array() ? static_cast<double>(v.as_array().rows()) : 1.0);
}

FnResult columns_fn(Args args) {
  const Value& v = util::value_at(args, 0);
  if (v.is_error()) return Err{v.as_error()};
  return Value::number(v.is_array() ? static_cast<double>(v.as_array().cols()) : 1.0);
}

FnResult transpose_fn(Args args) {
  const Value& v = util::value_at(args, 0);
  // A single value, an error included, is its own transpose.
  if (!v.is_array()) return v;
  return Value::array(v.as_array().transpose());
}

// Goes through an integer because std::to_string on a double would print 5 as 5.000000.
std::string whole_number(double x) {
  // |x| is at most 16,384 here, far inside the exact integer range.
  return std::to_string(static_cast<long long>(x));
}

FnResult address_fn(Args args) {
  auto row = util::num(args, 0);
  if (!row) return Err{row.error()};
  auto col = util::num(args, 1);
  if (!col) return Err{col.error()};
  const double r = std::trunc(*row), c = std::trunc(*col);
  double abs_num = 1;
  if (util::supplied(args, 2)) {
    auto a = util::num(args, 2);
    if (!a) return Err{a.error()};
    // An abs_num this large is #NUM!, whereas a moderate one outside 1 to 4, such as 5, is #VALUE!
    // below.
    if (!std::isfinite(*a) || std::fabs(*a) > two_pow_53) return Err{CellError::Num};
    abs_num = std::trunc(*a);
  }
  bool a1 = true;
  if (util::supplied(args, 3)) {
    auto b = util::opt_bool(args, 3, true);
    if (!b) return Err{b.error()};
    a1 = *b;
  }
  // The negated form also refuses a NaN row or column, for which every comparison is false.
  if (!(r >= 1 && r <= 1'048'576) || !(c >= 1 && c <= 16'384) || abs_num < 1 || abs_num > 4)
    return Err{CellError::Value};
  // For row 5, column 3, the modes 1 to 4 give $C$5, C$5, $C5 and C5.
  const bool col_abs = abs_num == 1 || abs_num == 3;
  const bool row_abs = abs_num == 1 || abs_num == 2;
  std::string addr;
  if (a1) {
    if (col_abs) addr += '$';
    addr += col_to_letters(static_cast<std::uint32_t>(c) - 1);
    if (row_abs) addr += '$';
    addr += whole_number(r);
  } else {
    // A relative part puts the given number itself in brackets, so row 5, column 3 in mode 2 is
    // R5C[3].
    addr += row_abs ? "R" + whole_number(r) : "R[" + whole_number(r) + "]";
    addr += col_abs ? "C" + whole_number(c) : "C[" + whole_number(c) + "]";
  }
  if (util::supplied(args, 4)) {
    auto sheet = util::text(args, 4);
    if (!sheet) return Err{sheet.error()};
    // An empty sheet name that was supplied still leaves its mark: !$A$1, without quotes.
    if (sheet->empty()) return Value::text("!" + addr);
    return Value::text(quote_sheet(*sheet, SheetQuoting::Address) + "!" + addr);
  }
  return Value::text(std::move(addr));
}

constexpr FnSpec rows[] = {
    // name        min max lift     category          impl                    signature / description
    {"INDEX",      2,  4,  "0111",  Category::Lookup, finished<index_fn>,     "INDEX(array, row_num, [column_num], [area_num])", "Returns the element, row or column of an array at the given position."},
    {"ROWS",       1,  1,  "0",     Category::Lookup, finished<rows_fn>,      "ROWS(array)", "Counts the rows in an array or range."},
    {"COLUMNS",    1,  1,  "0",     Category::Lookup, finished<columns_fn>,   "COLUMNS(array)", "Counts the columns in an array or range."},
    {"TRANSPOSE",  1,  1,  "0",     Category::Lookup, finished<transpose_fn>, "TRANSPOSE(array)", "Swaps the rows and columns of an array."},
    {"ADDRESS",    2,  5,  "1",     Category::Lookup, finished<address_fn>,   "ADDRESS(row_num, column_num, [abs_num], [a1], [sheet_text])", "Builds a cell address as text from row and column numbers."},
};

}  // namespace

// The table has static storage, so the span stays valid for the whole run.
std::span<const FnSpec> shape_specs() { return rows; }

}  // namespace quorvane::lookup
