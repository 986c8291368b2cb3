// Lines of arrays, row identity and the argument readers shared by the dynamic-array family.
#include "functions/dyn_shared.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "core/num.h"
#include "core/text.h"
#include "functions/calc_kernel.h"

namespace quorvane::dynamic {
namespace {

// Below 2^53, so whole numbers up to this limit are exact in a double and fit easily into a 64-bit
// integer, also when negated.
constexpr double max_whole = 1e15;
constexpr std::size_t max_sheet_rows = 1'048'576;
constexpr std::size_t max_sheet_cols = 16'384;

const Value& cell_or_empty(const Array& a, std::size_t r, std::size_t c) {
  static const Value empty;
  if (r >= a.rows() || c >= a.cols()) return empty;
  const std::size_t i = r * a.cols() + c;
  return i < a.data().size() ? a.data()[i] : empty;
}

// Each value gets a letter for its kind, so that the number 1 and the text 1 yield different keys,
// and a closing mark that separates it from the next cell.
void append_piece(std::string& key, const Value& given) {
  // An array stands for its top-left element (Empty when it has none).
  Value top;
  const Value* p = &given;
  while (p->is_array()) {
    top = p->scalar();
    p = &top;
  }
  const Value& v = *p;
  switch (v.kind()) {
    case Value::Kind::Number: {
      // Zero and negative zero compare equal but differ in their bits, so the sign has to go
      // before the bits are used.
      const double x = unsigned_zero(v.as_number());
      key += 'n';
      // The bit pattern makes the match exact, without rounding: 0.1 + 0.2 and 0.3 get different
      // keys.
      key += std::to_string(std::bit_cast<std::uint64_t>(x));
      break;
    }
    case Value::Kind::Text:
      key += 't';
      key += to_lower_full(v.as_text());
      break;
    case Value::Kind::Bool: key += v.as_bool() ? "btrue" : "bfalse"; break;
    case Value::Kind::Error:
      key += 'x';
      key += std::to_string(cell_error_number(v.as_error()));
      break;
    case Value::Kind::Empty: key += 'e'; break;
    case Value::Kind::Array: break;
  }
  key += '\x01';
}

}  // namespace

Line row_cells(const Array& a, std::size_t row, std::size_t from, std::size_t to) {
  Line out;
  if (to <= from) return out;
  out.reserve(to - from);
  // Columns past the edge of the array yield empty values, so the line has to - from cells
  // whatever the array's width.
  for (std::size_t c = from; c < to; ++c) out.push_back(cell_or_empty(a, row, c));
  return out;
}

Lines rows_of(const Array& a) { return rows_of(a, 0, a.rows()); }

Lines rows_of(const Array& a, std::size_t from, std::size_t to) { return block(a, from, to, 0, a.cols()); }

// Both ranges are half-open. An empty row range gives no lines, while an empty column range gives
// lines without cells; from_rows answers both with a Calc error.
Lines block(const Array& a, std::size_t r0, std::size_t r1, std::size_t c0, std::size_t c1) {
  Lines out;
  if (r1 <= r0) return out;
  out.reserve(r1 - r0);
  for (std::size_t r = r0; r < r1; ++r) out.push_back(row_cells(a, r, c0, c1));
  return out;
}

// Takes the lines by value and uses them up. The longest line sets the width, and shorter ones are
// filled on the right with pad.
FnResult from_rows(Lines rows, const Value& pad) {
  if (rows.empty()) return Err{CellError::Calc};
  std::size_t width = 0;
  for (const Line& l : rows) width = std::max(width, l.size());
  if (width == 0) return Err{CellError::Calc};
  const std::size_t height = rows.size();
  // Dividing the limit avoids an overflow in height * width; the check above has already ruled out
  // a width of 0.
  if (height > util::max_array_cells / width) return Err{CellError::Num};
  std::vector<Value> cells;
  cells.reserve(height * width);
  for (Line& l : rows) {
    const std::size_t given = l.size();
    std::move(l.begin(), l.end(), std::back_inserter(cells));
    cells.insert(cells.end(), width - given, pad);
    Line().swap(l);  // release each row as soon as it is copied
  }
  return util::array_val(height, width, std::move(cells));
}

std::string row_key(std::span<const Value> values) {
  std::string key;
  for (const Value& v : values) append_piece(key, v);
  return key;
}

Result<bool, CellError> truthy(const Value& v) {
  const Value s = v.scalar();
  switch (s.kind()) {
    case Value::Kind::Empty: return false;
    // Text is refused whatever it says, so even the word TRUE as text is an error here.
    case Value::Kind::Text: return Err{CellError::Value};
    case Value::Kind::Error: return Err{s.as_error()};
    case Value::Kind::Number: return s.as_number() != 0.0;
    case Value::Kind::Bool: return s.as_bool();
    case Value::Kind::Array: break;
  }
  return false;
}

Result<std::vector<std::int64_t>, CellError> int_list(const Value& v) {
  auto arr = util::as_array(v);
  std::vector<std::int64_t> out;
  out.reserve(arr->data().size());
  for (const Value& e : arr->data()) {
    auto x = e.to_number();  // text through the typed-input number rule
    if (!x) return Err{x.error()};
    // The limit keeps the values small enough for callers to negate and add. The error is Value
    // here, while opt_count answers the same case with Num.
    if (!std::isfinite(*x) || std::fabs(*x) > max_whole) return Err{CellError::Value};
    out.push_back(saturating_cast<std::int64_t>(std::trunc(*x)));
  }
  return out;
}

bool omitted(Args args, std::size_t pos) { return !util::supplied(args, pos); }

// Keeps an omitted count apart from a count of 0: take_drop keeps all lines for the first, but
// taking 0 lines is an error. Fractions are cut towards zero, so -1.5 becomes -1.
Result<std::optional<std::int64_t>, CellError> opt_count(Args args, std::size_t pos) {
  if (omitted(args, pos)) return std::optional<std::int64_t>{};
  auto x = util::num(args, pos);
  if (!x) return Err{x.error()};
  if (!std::isfinite(*x) || std::fabs(*x) > max_whole) return Err{CellError::Num};
  return std::optional<std::int64_t>{saturating_cast<std::int64_t>(std::trunc(*x))};
}

Result<std::optional<std::shared_ptr<const Array>>, CellError> opt_arr(Args args, std::size_t pos) {
  // An omitted argument gives an empty optional, which callers can tell from an error value,
  // reported as a failure below.
  if (omitted(args, pos)) return std::optional<std::shared_ptr<const Array>>{};
  const Value& v = args[pos].value;
  if (v.is_error()) return Err{v.as_error()};
  return std::optional<std::shared_ptr<const Array>>{util::as_array(v)};
}

Result<Dims, CellError> dims(Args args) {
  // An omitted row or column count stands for 1.
  double size[2] = {1, 1};
  for (std::size_t i = 0; i < 2; ++i) {
    if (omitted(args, i)) continue;
    auto x = util::num(args, i);
    if (!x) return Err{x.error()};
    size[i] = std::trunc(*x);
  }
  // Both sizes are checked for negative values before either is checked for 0, so sizes 0 and -1
  // give Value, not Calc. A size of 0.5 has been truncated to 0 and gives Calc.
  for (double s : size)
    if (!std::isfinite(s) || s < 0) return Err{CellError::Value};
  for (double s : size)
    if (s == 0) return Err{CellError::Calc};
  // The limits are compared as doubles, before the casts below, because converting a double too
  // large for the integer type is undefined.
  if (size[0] > static_cast<double>(max_sheet_rows) || size[1] > static_cast<double>(max_sheet_cols) ||
      size[0] * size[1] > static_cast<double>(util::max_array_cells))
    return Err{CellError::Num};
  return Dims{static_cast<std::size_t>(size[0]), static_cast<std::size_t>(size[1])};
}

Line sequence_elements(double start, double step, std::size_t from, std::size_t to) {
  Line out;
  if (to <= from) return out;
  out.reserve(to - from);
  for (std::size_t k = from; k < to; ++k) {
    // Each element is computed from its index instead of by repeated addition, so rounding errors
    // do not build up and a partial range matches the full run. With start 10 and step 5, the
    // range 2 to 4 gives 20 and 25.
    out.push_back(kernel::finish_number(static_cast<double>(k) * step + start));
  }
  return out;
}

}  // namespace quorvane::dynamic
