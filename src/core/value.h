// Value, CellError and Array: the one representation of data in the engine.
#pragma once

#include <compare>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "core/result.h"

namespace quorvane {

// The eleven error kinds, in their fixed order (the order is also the comparison order).
enum class CellError : std::uint8_t { Null, Div0, Value, Ref, Name, Num, NA, GettingData, Spill, Calc, Circ };

inline constexpr int cell_error_count = 11;

// "#DIV/0!" and friends.
std::string_view cell_error_text(CellError e);
// The kind's name as written in JSON ("Div0").
std::string_view cell_error_name(CellError e);
// 1 for #NULL! ... 9 for #SPILL!, 14 for #CALC!, 15 for #CIRC!.
int cell_error_number(CellError e);
// Error literal: ASCII letters upper-cased, no trimming; none for anything else.
std::optional<CellError> cell_error_parse(std::string_view text);

class Value;

// A rows × cols matrix of values, row by row; immutable once shared inside a Value.
class Array {
 public:
  // None when a dimension is 0, rows × cols overflows, or the element count differs.
  static std::optional<Array> create(std::size_t rows, std::size_t cols, std::vector<Value> data);
  static Array row(std::vector<Value> data);     // empty gives a 1×1 #CALC!
  static Array column(std::vector<Value> data);  // empty gives a 1×1 #CALC!
  static Array scalar(Value v);

  std::size_t rows() const { return rows_; }
  std::size_t cols() const { return cols_; }
  const std::vector<Value>& data() const { return data_; }
  std::vector<Value>& data_mut() { return data_; }
  const Value& at(std::size_t r, std::size_t c) const;
  Array transpose() const;
  // A dimension of size 1 repeats; outside the array gives #N/A.
  Value get_broadcast(std::size_t r, std::size_t c) const;

  bool operator==(const Array& other) const;

 private:
  Array(std::size_t rows, std::size_t cols, std::vector<Value> data);
  std::size_t rows_ = 1;
  std::size_t cols_ = 1;
  std::vector<Value> data_;
};

class Value {
 public:
  enum class Kind : std::uint8_t { Empty, Number, Text, Bool, Error, Array };

  Value() = default;  // Empty
  static Value empty() { return Value(); }
  static Value number(double x) { return Value(Payload(std::in_place_index<1>, x)); }
  static Value text(std::string_view s) {
    return Value(Payload(std::in_place_index<2>, std::make_shared<const std::string>(s)));
  }
  static Value text(const char* s) { return text(std::string_view(s)); }
  static Value text(const std::string& s) { return text(std::string_view(s)); }
  static Value text(std::string&& s) {
    return Value(Payload(std::in_place_index<2>, std::make_shared<const std::string>(std::move(s))));
  }
  static Value text(std::shared_ptr<const std::string> s) {
    return Value(Payload(std::in_place_index<2>, std::move(s)));
  }
  static Value boolean(bool b) { return Value(Payload(std::in_place_index<3>, b)); }
  static Value error(CellError e) { return Value(Payload(std::in_place_index<4>, e)); }
  static Value array(Array a) {
    return Value(Payload(std::in_place_index<5>, std::make_shared<const Array>(std::move(a))));
  }
  static Value array(std::shared_ptr<const Array> a) { return Value(Payload(std::in_place_index<5>, std::move(a))); }

  Kind kind() const { return static_cast<Kind>(v_.index()); }
  bool is_empty() const { return v_.index() == 0; }
  bool is_number() const { return v_.index() == 1; }
  bool is_text() const { return v_.index() == 2; }
  bool is_bool() const { return v_.index() == 3; }
  bool is_error() const { return v_.index() == 4; }
  bool is_array() const { return v_.index() == 5; }

  // Payload accessors; the kind must match.
  double as_number() const { return std::get<1>(v_); }
  const std::string& as_text() const { return *std::get<2>(v_); }
  const std::shared_ptr<const std::string>& text_ptr() const { return std::get<2>(v_); }
  bool as_bool() const { return std::get<3>(v_); }
  CellError as_error() const { return std::get<4>(v_); }
  const Array& as_array() const { return *std::get<5>(v_); }
  const std::shared_ptr<const Array>& array_ptr() const { return std::get<5>(v_); }

  // An array's top-left element (Empty when it has none); any other value itself.
  Value scalar() const;
  // Error text for errors, else to_text; empty when to_text fails.
  std::string display() const;

  // Coercions: an error passes through, an array coerces through its top-left element.
  Result<bool, CellError> to_bool() const;
  Result<std::string, CellError> to_text() const;
  Result<double, CellError> to_number() const;

  // Strict equality: same variant, equal payloads (0 == -0, NaN equals nothing, case counts).
  bool operator==(const Value& other) const;

 private:
  using Payload = std::variant<std::monostate, double, std::shared_ptr<const std::string>, bool, CellError,
                               std::shared_ptr<const Array>>;
  explicit Value(Payload p) : v_(std::move(p)) {}
  Payload v_;
};

// The single ordering of values used by comparison operators, sorting and lookups.
std::weak_ordering compare(const Value& a, const Value& b);
// Sorting order: Empty last, all errors equal, else compare.
std::weak_ordering sort_compare(const Value& a, const Value& b);
// Numbers within 1e-13 of the larger magnitude compare after rounding to 15 significant digits.
std::weak_ordering compare_numbers(double x, double y);
// Character by character after full Unicode lower-casing.
std::weak_ordering compare_text(std::string_view a, std::string_view b);
double round15(double x);
// General text of a number: 15 significant digits, scientific below 1e-9 and from 1e15.
std::string number_to_text(double x);
std::string sci_text(double x, int significant_digits);
std::string trim_decimal(std::string s);

}  // namespace quorvane
