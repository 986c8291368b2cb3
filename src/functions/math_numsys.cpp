// Roman numerals (ROMAN, ARABIC), positional notation (BASE, DECIMAL) and matrix algebra
// (MMULT, MDETERM, MINVERSE, MUNIT).
#include "functions/math_specs.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#include "core/text.h"
#include "functions/math_args.h"
#include "functions/util.h"

namespace quorvane::math {
namespace {

using detail::number;

constexpr double two_pow_53 = 9007199254740992.0;

struct Letter {
  char c;
  int value;
};
constexpr Letter letters[] = {{'I', 1}, {'V', 5}, {'X', 10}, {'L', 50}, {'C', 100}, {'D', 500}, {'M', 1000}};

int letter_value(char c) {
  for (const auto& l : letters) {
    if (l.c == c) return l.value;
  }
  return 0;
}

// n (0 to 3999) in Roman numerals. Form 0 is the classic notation. A decimal place whose digit
// is 4 or 9 is written as a subtractive pair (CD, CM); each step of the form lets the smaller
// letter of that pair move down one letter (C, L, X, V, I) while the pair still fits in what
// is left, and the rest is written the same way: 499 is LDVLIV in form 1, XDIX in form 2.
std::string roman_text(int n, int form) {
  constexpr char chars[] = {'M', 'D', 'C', 'L', 'X', 'V', 'I'};
  constexpr int values[] = {1000, 500, 100, 50, 10, 5, 1};
  constexpr int last = 6;
  std::string out;
  for (int i = 0; i <= last; i += 2) {  // M, C, X, I: one decimal place each
    const int digit = n / values[i];
    if (digit % 5 == 4) {
      const int big = digit == 4 ? i - 1 : i - 2;  // D for 400, M for 900
      int small = i;
      for (int step = 0; step < form && small < last && values[big] - values[small + 1] <= n; ++step) ++small;
      out += chars[small];
      out += chars[big];
      n -= values[big] - values[small];
    } else {
      if (digit >= 5) out += chars[i - 1];
      out.append(static_cast<std::size_t>(digit % 5), chars[i]);
      n %= values[i];
    }
  }
  return out;
}

FnResult roman(Args args) {
  auto n = util::num(args, 0);
  if (!n) return Err{n.error()};
  const double x = std::trunc(*n);
  double form = 0;
  if (args.size() >= 2) {
    const Value f = util::scalar(args[1].value);
    if (f.is_bool()) {
      form = f.as_bool() ? 0 : 4;
    } else {
      auto v = util::num(args, 1);
      if (!v) return Err{v.error()};
      form = std::trunc(*v);
    }
  }
  if (!(x >= 0 && x <= 3999) || !(form >= 0 && form <= 4)) return Err{CellError::Value};
  std::string out = roman_text(static_cast<int>(x), static_cast<int>(form));
  return Value::text(std::move(out));
}

FnResult arabic(Args args) {
  auto t = util::text(args, 0);
  if (!t) return Err{t.error()};
  std::string_view s = trim(*t);
  if (utf8_length(s) >= 256) return Err{CellError::Value};
  bool negative = false;
  if (!s.empty() && s.front() == '-') {
    negative = true;
    s.remove_prefix(1);
  }
  std::vector<int> values;
  values.reserve(s.size());
  for (char c : s) {
    const int v = letter_value(ascii_upper(c));
    if (v == 0) return Err{CellError::Value};
    values.push_back(v);
  }
  // No well-formedness rule. Read from the right, a letter smaller than the largest one met so
  // far subtracts and any other adds: IIII is 4, IC 99, and IIIIIIV 5 - 6 = -1.
  double total = 0;
  int largest = 0;
  for (std::size_t i = values.size(); i-- > 0;) {
    if (values[i] < largest) {
      total -= values[i];
    } else {
      total += values[i];
      largest = values[i];
    }
  }
  return number(negative ? -total : total);
}

FnResult base(Args args) {
  auto v = detail::nums<2>(args);
  if (!v) return Err{v.error()};
  auto w = util::opt_num(args, 2, 0);
  if (!w) return Err{w.error()};
  const double n = std::trunc((*v)[0]);
  const double r = std::trunc((*v)[1]);
  const double width = std::trunc(*w);
  if (!(n >= 0 && n < two_pow_53) || !(r >= 2 && r <= 36) || !(width >= 0 && width <= 255)) {
    return Err{CellError::Num};
  }
  constexpr std::string_view digits = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  auto rest = static_cast<std::uint64_t>(n);
  const auto radix = static_cast<std::uint64_t>(r);
  std::string out;
  do {
    out.push_back(digits[rest % radix]);
    rest /= radix;
  } while (rest != 0);
  while (out.size() < static_cast<std::size_t>(width)) out.push_back('0');
  std::reverse(out.begin(), out.end());
  return Value::text(std::move(out));
}

FnResult decimal(Args args) {
  auto t = util::text(args, 0);
  if (!t) return Err{t.error()};
  auto rv = util::num(args, 1);
  if (!rv) return Err{rv.error()};
  const double r = std::trunc(*rv);
  if (!(r >= 2 && r <= 36)) return Err{CellError::Num};
  if (utf8_length(*t) >= 256) return Err{CellError::Num};
  const std::string_view s = trim(*t);
  double value = 0;
  for (char c : s) {
    const char u = ascii_upper(c);
    int d = 99;
    if (u >= '0' && u <= '9') d = u - '0';
    if (u >= 'A' && u <= 'Z') d = u - 'A' + 10;
    if (d >= r) return Err{CellError::Num};
    value = value * r + d;
  }
  if (value >= two_pow_53) return Err{CellError::Num};
  return number(value);
}

struct Matrix {
  std::size_t rows = 0;
  std::size_t cols = 0;
  std::vector<double> v;  // row by row
  double& at(std::size_t r, std::size_t c) { return v[r * cols + c]; }
};

// An argument as a matrix of numbers: an error element is the result, any other
// non-number (text, boolean, empty) gives #VALUE!.
Result<Matrix, CellError> matrix(const Arg& arg) {
  const auto a = util::as_array(arg.value);
  Matrix m{a->rows(), a->cols(), {}};
  m.v.reserve(a->data().size());
  for (const Value& e : a->data()) {
    if (e.is_error()) return Err{e.as_error()};
    if (!e.is_number()) return Err{CellError::Value};
    m.v.push_back(e.as_number());
  }
  return m;
}

FnResult to_value_array(const Matrix& m) {
  std::vector<Value> out;
  out.reserve(m.v.size());
  for (double x : m.v) out.push_back(std::isfinite(x) ? Value::number(x) : Value::error(CellError::Num));
  return util::array_val(m.rows, m.cols, std::move(out));
}

FnResult mmult(Args args) {
  auto a = matrix(args[0]);
  if (!a) return Err{a.error()};
  auto b = matrix(args[1]);
  if (!b) return Err{b.error()};
  if (a->cols != b->rows) return Err{CellError::Value};
  // Sizes are checked in floating point so that no product can overflow.
  const double cells = static_cast<double>(a->rows) * static_cast<double>(b->cols);
  if (cells > 1e7 || cells * static_cast<double>(a->cols) > 2e9) return Err{CellError::Num};
  Matrix out{a->rows, b->cols, std::vector<double>(a->rows * b->cols, 0.0)};
  for (std::size_t i = 0; i < a->rows; ++i) {
    for (std::size_t j = 0; j < a->cols; ++j) {
      const double f = a->at(i, j);
      if (f == 0) continue;
      for (std::size_t c = 0; c < b->cols; ++c) out.at(i, c) += b->at(j, c) * f;
    }
  }
  return to_value_array(out);
}

constexpr std::size_t max_square = 2000;

Result<Matrix, CellError> square_matrix(const Arg& arg) {
  auto m = matrix(arg);
  if (!m) return Err{m.error()};
  if (m->rows != m->cols) return Err{CellError::Value};
  if (m->rows > max_square) return Err{CellError::Num};
  return m;
}

// The first row at or below `from` with the largest magnitude in column `col`.
std::size_t pivot_row(Matrix& m, std::size_t from, std::size_t col) {
  std::size_t best = from;
  for (std::size_t r = from + 1; r < m.rows; ++r) {
    if (std::fabs(m.at(r, col)) > std::fabs(m.at(best, col))) best = r;
  }
  return best;
}

void swap_rows(Matrix& m, std::size_t a, std::size_t b) {
  for (std::size_t c = 0; c < m.cols; ++c) std::swap(m.at(a, c), m.at(b, c));
}

FnResult mdeterm(Args args) {
  auto mr = square_matrix(args[0]);
  if (!mr) return Err{mr.error()};
  Matrix& m = *mr;
  const std::size_t n = m.rows;
  double det = 1;
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t p = pivot_row(m, i, i);
    if (m.at(p, i) == 0) {
      det = 0;
      break;
    }
    if (p != i) {
      swap_rows(m, p, i);
      det = -det;
    }
    const double pivot = m.at(i, i);
    for (std::size_t r = i + 1; r < n; ++r) {
      const double f = m.at(r, i) / pivot;
      if (f == 0) continue;
      for (std::size_t c = i; c < n; ++c) m.at(r, c) -= f * m.at(i, c);
    }
    det *= pivot;
  }
  if (!std::isfinite(det)) return Err{CellError::Num};
  if (std::fabs(det) > 1e-300) det = detail::sig15(det);
  return number(det);
}

FnResult minverse(Args args) {
  auto mr = square_matrix(args[0]);
  if (!mr) return Err{mr.error()};
  Matrix& a = *mr;
  const std::size_t n = a.rows;
  double largest = 0;
  for (double x : a.v) largest = std::max(largest, std::fabs(x));
  const double tolerance = 1e-15 * std::max(1e-300, largest);
  Matrix inv{n, n, std::vector<double>(n * n, 0.0)};
  for (std::size_t i = 0; i < n; ++i) inv.at(i, i) = 1;
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t p = pivot_row(a, i, i);
    if (!(std::fabs(a.at(p, i)) > tolerance)) return Err{CellError::Num};
    if (p != i) {
      swap_rows(a, p, i);
      swap_rows(inv, p, i);
    }
    // Rows are scaled by their pivots only at the end: the same elimination as normalising
    // each pivot row first, but it keeps simple inverses such as that of {4,7;2,6} exact.
    const double pivot = a.at(i, i);
    for (std::size_t r = 0; r < n; ++r) {
      if (r == i) continue;
      const double f = a.at(r, i) / pivot;
      if (f == 0) continue;
      for (std::size_t c = 0; c < n; ++c) {
        a.at(r, c) -= f * a.at(i, c);
        inv.at(r, c) -= f * inv.at(i, c);
      }
    }
  }
  for (std::size_t r = 0; r < n; ++r) {
    const double pivot = a.at(r, r);
    for (std::size_t c = 0; c < n; ++c) inv.at(r, c) /= pivot;
  }
  for (double& x : inv.v) {
    if (std::fabs(x) < 1e-15) x = 0;
  }
  return to_value_array(inv);
}

FnResult munit(Args args) {
  auto v = util::num(args, 0);
  if (!v) return Err{v.error()};
  const double n = std::trunc(*v);
  if (!std::isfinite(n) || n < 1) return Err{CellError::Value};
  // 3163² is the first square above the largest array a function may build.
  if (n >= 3163) return Err{CellError::Num};
  const auto size = static_cast<std::size_t>(n);
  std::vector<Value> out(size * size, Value::number(0));
  for (std::size_t i = 0; i < size; ++i) out[i * size + i] = Value::number(1);
  return util::array_val(size, size, std::move(out));
}

constexpr auto M = Category::MathTrig;

constexpr FnSpec rows[] = {
    // name      min max lift       cat impl                  signature, description
    {"ROMAN",    1,  2,  lift_all,  M, finished<roman>,    "ROMAN(number, [form])", "Converts a number to Roman numerals in one of five styles."},
    {"ARABIC",   1,  1,  lift_all,  M, finished<arabic>,   "ARABIC(text)", "Converts Roman numerals to a number."},
    {"BASE",     2,  3,  lift_all,  M, finished<base>,     "BASE(number, radix, [min_length])", "Writes a number in another base, padded with zeros."},
    {"DECIMAL",  2,  2,  lift_all,  M, finished<decimal>,  "DECIMAL(text, radix)", "Reads text in a given base as a number."},
    {"MMULT",    2,  2,  lift_none, M, finished<mmult>,    "MMULT(array1, array2)", "Matrix product of two arrays."},
    {"MDETERM",  1,  1,  lift_none, M, finished<mdeterm>,  "MDETERM(array)", "Determinant of a square matrix."},
    {"MINVERSE", 1,  1,  lift_none, M, finished<minverse>, "MINVERSE(array)", "Inverse of a square matrix."},
    {"MUNIT",    1,  1,  lift_all,  M, finished<munit>,    "MUNIT(dimension)", "Identity matrix of the given size."},
};

}  // namespace

std::span<const FnSpec> numsys_specs() { return rows; }

}  // namespace quorvane::math
