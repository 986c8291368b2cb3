// Value, CellError and Array: coercions, the ordering of values and the General text of numbers.
#include "core/value.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <limits>

#include "core/assert.h"
#include "core/num.h"
#include "core/text.h"
#include "core/typed_input.h"
#include "core/work_budget.h"

namespace quorvane {
namespace {

// Holds the out-of-line half of values and arrays: building and indexing arrays, coercing a value
// to a bool, text or number, ordering values, and printing numbers as General text. Coercions
// unwrap an array to its top-left element first, then go by kind. Ordering runs from sort_compare
// through compare to compare_numbers or compare_text, with kind_rank for kinds that have no common
// ground. The pointer functions serve the inline copy, release and equality code of the header,
// and depend on its two-word layout.
struct ErrorInfo {
  std::string_view text;
  std::string_view name;
  int number;
};

// In kind order; the numbers rise with it, so comparing errors by kind compares their numbers.
constexpr std::array<ErrorInfo, cell_error_count> error_table = {{
    {"#NULL!", "Null", 1},
    {"#DIV/0!", "Div0", 2},
    {"#VALUE!", "Value", 3},
    {"#REF!", "Ref", 4},
    {"#NAME?", "Name", 5},
    {"#NUM!", "Num", 6},
    {"#N/A", "NA", 7},
    {"#GETTING_DATA", "GettingData", 8},
    {"#SPILL!", "Spill", 9},
    {"#CALC!", "Calc", 14},
    {"#CIRC!", "Circ", 15},
}};

// Indexes by the enum's number, so error_table needs one entry for each kind, in enum order.
const ErrorInfo& info(CellError e) { return error_table[static_cast<std::size_t>(e)]; }

std::weak_ordering order_of(int a, int b) {
  return a < b ? std::weak_ordering::less : a > b ? std::weak_ordering::greater : std::weak_ordering::equivalent;
}

// Ranks values of different kinds, and is not the enum's order: Empty comes first there but after
// Error here. compare settles Empty against a number, text or bool itself, so Empty's rank counts
// only against errors and arrays.
int kind_rank(Value::Kind k) {
  switch (k) {
    case Value::Kind::Number: return 0;
    case Value::Kind::Text: return 1;
    case Value::Kind::Bool: return 2;
    case Value::Kind::Error: return 3;
    case Value::Kind::Empty: return 4;
    case Value::Kind::Array: return 5;
  }
  return 5;
}

// Yields the full lower-case mapping of a text one code point at a time, so a comparison
// can stop at the first difference without lowering whole strings.
class LowerStream {
 public:
  explicit LowerStream(std::string_view s) : s_(s) {}
  // False at the end.
  bool next(char32_t& out) {
    // Code points left over from the last mapping go out before more text is decoded.
    if (idx_ < count_) {
      out = buf_[idx_++];
      return true;
    }
    if (pos_ >= s_.size()) return false;
    auto c = static_cast<unsigned char>(s_[pos_]);
    if (c < 0x80) {
      ++pos_;
      out = c >= 'A' && c <= 'Z' ? c + 32 : c;
      return true;
    }
    Utf8Char u = utf8_decode(s_, pos_);
    pos_ += u.len;
    count_ = lower_full(u.cp, buf_);
    // buf_[0] goes out now, so the next call starts at 1. A character whose lower case is two code
    // points, such as U+0130, thus takes two calls.
    idx_ = 1;
    out = buf_[0];
    return true;
  }

 private:
  std::string_view s_;
  std::size_t pos_ = 0;
  char32_t buf_[3] = {};
  int count_ = 0;
  int idx_ = 0;
};

}  // namespace

std::string_view cell_error_text(CellError e) { return info(e).text; }
std::string_view cell_error_name(CellError e) { return info(e).name; }
int cell_error_number(CellError e) { return info(e).number; }

std::optional<CellError> cell_error_parse(std::string_view text) {
  // Every literal starts with '#' and has at most 16 bytes; typed input asks this of every
  // field of a file, so the upper-cased copy stays on the stack.
  if (text.empty() || text.size() > 16 || text[0] != '#') return std::nullopt;
  char buf[16];
  for (std::size_t i = 0; i < text.size(); ++i) buf[i] = ascii_upper(text[i]);
  const std::string_view up(buf, text.size());
  // The index is the kind because the table is in kind order: "#n/a" becomes "#N/A", found at 6,
  // which is CellError::NA.
  for (std::size_t i = 0; i < error_table.size(); ++i)
    if (error_table[i].text == up) return static_cast<CellError>(i);
  return std::nullopt;
}

// ---- Array ----

Array::Array(std::size_t rows, std::size_t cols, std::vector<Value> data)
    : rows_(rows), cols_(cols), data_(std::move(data)) {}

// The budget's answer is dropped: noting a value does not keep the caller from building it.
void note_large_value(std::size_t bytes) { static_cast<void>(memory_budget::allow(bytes)); }

namespace {

// Counts the 16-byte cells, not the texts they hold, which Value::text notes on its own. 256 cells
// make 4096 bytes, the first size noted.
void note_cells(std::size_t n) {
  if (n * sizeof(Value) >= large_value_bytes) note_large_value(n * sizeof(Value));
}

}  // namespace

std::optional<Array> Array::create(std::size_t rows, std::size_t cols, std::vector<Value> data) {
  std::size_t n = 0;
  // The overflow check also fills n, so it has to come before the comparison with the data's size.
  if (rows == 0 || cols == 0 || __builtin_mul_overflow(rows, cols, &n) || n != data.size()) return std::nullopt;
  note_cells(n);
  return Array(rows, cols, std::move(data));
}

Array Array::row(std::vector<Value> data) {
  if (data.empty()) return scalar(Value::error(CellError::Calc));
  // The size is read before the move: as arguments of one call, the two could run in either order
  // and the length come out as 0.
  std::size_t n = data.size();
  note_cells(n);
  return Array(1, n, std::move(data));
}

Array Array::column(std::vector<Value> data) {
  if (data.empty()) return scalar(Value::error(CellError::Calc));
  std::size_t n = data.size();
  note_cells(n);
  return Array(n, 1, std::move(data));
}

Array Array::scalar(Value v) {
  std::vector<Value> data;
  // push_back moves v in, where a braced list would copy it.
  data.push_back(std::move(v));
  return Array(1, 1, std::move(data));
}

const Value& Array::at(std::size_t r, std::size_t c) const {
  // The last check is for data_ itself, whose length can be changed through data_mut without the
  // dimensions following.
  QV_ASSERT(r < rows_ && c < cols_ && r * cols_ + c < data_.size(), "array index out of range");
  return data_[r * cols_ + c];
}

Array Array::transpose() const {
  std::vector<Value> out;
  out.reserve(rows_ * cols_);
  for (std::size_t i = 0; i < cols_; ++i)
    for (std::size_t j = 0; j < rows_; ++j) {
      // Walks the old columns in turn. In a 2×3 array the second element put out has i = 0 and j =
      // 1, so it comes from index 1 * 3 + 0 = 3.
      std::size_t k = j * cols_ + i;
      out.push_back(k < data_.size() ? data_[k] : Value());
    }
  return Array(cols_, rows_, std::move(out));
}

Value Array::get_broadcast(std::size_t r, std::size_t c) const {
  // A 1×3 row read at (5, 2) gives its third element and at (5, 3) gives #N/A; a 1×1 array answers
  // at every position.
  if (rows_ == 1) r = 0;
  if (cols_ == 1) c = 0;
  if (r < rows_ && c < cols_) {
    std::size_t k = r * cols_ + c;
    if (k < data_.size()) return data_[k];
  }
  return Value::error(CellError::NA);
}

bool Array::operator==(const Array& other) const {
  return rows_ == other.rows_ && cols_ == other.cols_ && data_ == other.data_;
}

// ---- Value ----

Value Value::scalar() const {
  if (!is_array()) return *this;
  const auto& d = as_array().data();
  // The element may itself be an array; the coercions call themselves on the result, so they
  // unwrap one level at a time and never reach their own Array case.
  return d.empty() ? Value() : d.front();
}

std::string Value::display() const {
  if (is_error()) return std::string(cell_error_text(as_error()));
  auto t = to_text();
  // to_text fails here for an array whose top-left element is an error, which then shows as empty
  // text and not as the error's literal.
  return t ? std::move(*t) : std::string();
}

Result<bool, CellError> Value::to_bool() const {
  if (is_array()) return scalar().to_bool();
  switch (kind()) {
    case Kind::Empty: return false;
    case Kind::Number: return as_number() != 0;
    case Kind::Text: {
      const auto& s = as_text();
      // Text is read as one of these two words and not as a number, so "1" gives #VALUE! although
      // the number 1 is true.
      if (iequals_ascii(s, "true")) return true;
      if (iequals_ascii(s, "false")) return false;
      return Err{CellError::Value};
    }
    case Kind::Bool: return as_bool();
    case Kind::Error: return Err{as_error()};
    case Kind::Array: break;
  }
  return Err{CellError::Value};
}

Result<std::string, CellError> Value::to_text() const {
  if (is_array()) return scalar().to_text();
  switch (kind()) {
    case Kind::Empty: return std::string();
    case Kind::Number: return number_to_text(as_number());
    case Kind::Text: return as_text();
    case Kind::Bool: return std::string(as_bool() ? "TRUE" : "FALSE");
    case Kind::Error: return Err{as_error()};
    case Kind::Array: break;
  }
  return Err{CellError::Value};
}

Result<double, CellError> Value::to_number() const {
  if (is_array()) return scalar().to_number();
  switch (kind()) {
    case Kind::Empty: return 0.0;
    case Kind::Number: return as_number();
    case Kind::Text: {
      // Text always reads in the 1900 system, whatever the workbook uses.
      auto n = formula_number_text(as_text());
      if (!n) return Err{CellError::Value};
      // A fraction such as "1 nan/2" reads as NaN; like typed input, give #NUM! instead of
      // letting a non-finite number loose in arithmetic and comparisons.
      if (!std::isfinite(*n)) return Err{CellError::Num};
      return *n;
    }
    case Kind::Bool: return as_bool() ? 1.0 : 0.0;
    case Kind::Error: return Err{as_error()};
    case Kind::Array: break;
  }
  return Err{CellError::Value};
}

// Placement new starts the life of the union's pointer; a plain assignment would first release
// whatever bytes lie there. It is reached from the copy constructor, when this value owns nothing
// yet.
void Value::copy_pointer(const Value& other) {
  if (other.is_text()) new (&text_) TextPtr(other.text_);
  else new (&array_) ArrayPtr(other.array_);  // the array's mark comes with its address
}

void Value::release_pointer() noexcept {
  // An array's address carries its mark, which the count never reads.
  if (is_text()) text_.~TextPtr();
  else array_.~ArrayPtr();
  // Zero words are an Empty value. Left as they were, they would still look like a pointer, and
  // the next release would drop the count a second time.
  words_[0] = 0;
  words_[1] = 0;
}

bool Value::equal_pointer(const Value& other) const {
  if (is_text()) return text_ == other.text_ || *text_ == *other.text_;
  // Equal first words mean one shared array, so the walk over the elements is spared. operator==
  // has already made sure that both sides are the same kind.
  return words_[0] == other.words_[0] || *array_raw() == *other.array_raw();
}

bool Value::reads_alike(const Value& other) const {
  const Kind k = kind();
  if (k != other.kind()) return false;
  switch (k) {
    case Kind::Empty: return true;
    case Kind::Number: return std::bit_cast<std::uint64_t>(number_) == std::bit_cast<std::uint64_t>(other.number_);
    case Kind::Bool: return bool_ == other.bool_;
    case Kind::Error: return error_ == other.error_;
    case Kind::Text: return text_ == other.text_ || *text_ == *other.text_;
    // False even when both values share one array.
    case Kind::Array: return false;
  }
  return false;
}

// ---- Ordering ----

double round15(double x) {
  if (x == 0 || !std::isfinite(x)) return x;
  // One digit before the point and 14 after it make 15: 0.1 + 0.2 is written as
  // 3.00000000000000e-01 and reads back as 0.3. r starts as x, so a failed read changes nothing.
  std::string s = scientific_text(x, 14);
  double r = x;
  std::from_chars(s.data(), s.data() + s.size(), r);
  return r;
}

std::weak_ordering compare_numbers(double x, double y) {
  // Also settles equal infinities, whose difference below would be NaN.
  if (x == y) return std::weak_ordering::equivalent;
  double ax = std::fabs(x), ay = std::fabs(y);
  double big = std::isnan(ax) ? ay : std::isnan(ay) ? ax : std::max(ax, ay);
  double tol = 1e-13 * big;
  double diff = std::fabs(x - y);
  // The tolerance decides when to round, not what is equal: 1 and 1.00000000000001 are within it
  // but still differ at 15 digits, so the first is less. Written as a negation so that a NaN
  // difference comes in here too; round15 hands NaN back unchanged.
  if (!(diff > tol)) {
    x = round15(x);
    y = round15(y);
  }
  if (x < y) return std::weak_ordering::less;
  if (x > y) return std::weak_ordering::greater;
  return std::weak_ordering::equivalent;  // equal, or unordered through NaN
}

std::weak_ordering compare_text(std::string_view a, std::string_view b) {
  LowerStream sa(a), sb(b);
  for (;;) {
    char32_t ca = 0, cb = 0;
    bool ha = sa.next(ca), hb = sb.next(cb);
    // The text that ends first is less, so "ab" comes before "abc"; ending together makes them
    // equal.
    if (!ha || !hb) return order_of(ha ? 1 : 0, hb ? 1 : 0);
    if (ca != cb) return ca < cb ? std::weak_ordering::less : std::weak_ordering::greater;
  }
}

std::weak_ordering compare(const Value& a, const Value& b) {
  using K = Value::Kind;
  K ka = a.kind(), kb = b.kind();
  if (ka == kb) {
    switch (ka) {
      case K::Number: return compare_numbers(a.as_number(), b.as_number());
      case K::Text: return compare_text(a.as_text(), b.as_text());
      case K::Bool: return order_of(a.as_bool(), b.as_bool());
      case K::Error: return order_of(cell_error_number(a.as_error()), cell_error_number(b.as_error()));
      // Two arrays compare as equal whatever they hold; their elements are not looked at.
      case K::Array:
      case K::Empty: return std::weak_ordering::equivalent;
    }
  }
  // Empty stands in for the other side's zero value.
  if (ka == K::Empty || kb == K::Empty) {
    // Empty equals 0, "" and FALSE, which differ from one another by rank, so sort_compare deals
    // with Empty before calling here. r is worked out with Empty on the left.
    bool a_empty = ka == K::Empty;
    const Value& other = a_empty ? b : a;
    std::weak_ordering r = std::weak_ordering::equivalent;
    bool handled = true;
    switch (other.kind()) {
      case K::Number: r = compare_numbers(0.0, other.as_number()); break;
      case K::Text: r = compare_text("", other.as_text()); break;
      case K::Bool: r = order_of(false, other.as_bool()); break;
      default: handled = false;
    }
    // 0 <=> r turns the order round when Empty is on the right: for 5 against Empty, r compares 0
    // with 5 and is less, so the answer is greater.
    if (handled) return a_empty ? r : 0 <=> r;
  }
  return order_of(kind_rank(ka), kind_rank(kb));
}

std::weak_ordering sort_compare(const Value& a, const Value& b) {
  // A lone Empty is the greater side, which puts it last; two are equal.
  if (a.is_empty() || b.is_empty()) return order_of(a.is_empty(), b.is_empty());
  if (a.is_error() && b.is_error()) return std::weak_ordering::equivalent;
  return compare(a, b);
}

// ---- Number text ----

std::string trim_decimal(std::string s) {
  // Without a point the trailing zeros count: "100" must not become "1". With one, "2.500" becomes
  // "2.5" and "3.00" loses its point as well.
  if (s.find('.') == std::string::npos) return s;
  while (!s.empty() && s.back() == '0') s.pop_back();
  while (!s.empty() && s.back() == '.') s.pop_back();
  // A small negative number rounded to "-0.00" has just been cut to "-0".
  if (s == "-0") s = "0";
  return s;
}

std::string sci_text(double x, int significant_digits) {
  if (!std::isfinite(x)) return "0";
  std::string s = scientific_text(x, significant_digits > 0 ? significant_digits - 1 : 0);
  auto e = s.find('e');
  if (e == std::string::npos) return s;
  std::string out = trim_decimal(s.substr(0, e));
  out += 'E';
  std::string_view exp(s);
  exp.remove_prefix(e + 1);
  char sign = '+';
  if (!exp.empty() && (exp[0] == '+' || exp[0] == '-')) {
    sign = exp[0];
    exp.remove_prefix(1);
  }
  out += sign;
  // Pads the exponent to two digits. 1.5e20 at 15 digits has its mantissa trimmed to "1.5" and
  // comes out as "1.5E+20".
  if (exp.size() < 2) out += '0';
  out += exp;
  return out;
}

std::string number_to_text(double x) {
  if (x == 0 || !std::isfinite(x)) return "0";
  double ax = std::fabs(x);
  if (ax < 1e-9 || ax >= 1e15) return sci_text(x, 15);
  // A whole number below 1e15 has at most 15 digits: it is its own General text.
  if (x == std::trunc(x)) {
    std::array<char, 24> buf;
    const auto end = std::to_chars(buf.data(), buf.data() + buf.size(), static_cast<std::int64_t>(x)).ptr;
    return std::string(buf.data(), end);
  }
  int e = static_cast<int>(std::floor(std::log10(ax)));
  // Leaves 15 significant digits: 123.456 has e = 2 and gets 12 decimals before trimming. Just
  // under 1e15 the logarithm can round up to 15, which would ask for -1 decimals; the clamp makes
  // that 0.
  int d = std::clamp(14 - e, 0, 30);
  return trim_decimal(fixed_text(x, d));
}

}  // namespace quorvane
