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

// Texts and arrays from this size on are noted to the memory budget (core/work_budget.h): input
// decides how many are built, and a run that passes the budget stops.
inline constexpr std::size_t large_value_bytes = 4096;
void note_large_value(std::size_t bytes);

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

  Value() noexcept : words_{0, 0} {}  // Empty
  Value(const Value& other) { copy_from(other); }
  Value(Value&& other) noexcept { move_from(other); }
  // Safe when `other` lives inside this value (an element of its array): it is taken first.
  Value& operator=(const Value& other) {
    if (this != &other) {
      Value taken(other);
      release();
      move_from(taken);
    }
    return *this;
  }
  Value& operator=(Value&& other) noexcept {
    if (this != &other) {
      Value taken(std::move(other));
      release();
      move_from(taken);
    }
    return *this;
  }
  ~Value() { release(); }

  static Value empty() { return Value(); }
  static Value number(double x) {
    Value v;
    v.number_ = x;
    v.words_[1] = tag_of(Kind::Number);
    return v;
  }
  static Value text(std::string_view s) { return text(std::make_shared<const std::string>(s)); }
  static Value text(const char* s) { return text(std::string_view(s)); }
  static Value text(const std::string& s) { return text(std::string_view(s)); }
  static Value text(std::string&& s) { return text(std::make_shared<const std::string>(std::move(s))); }
  static Value text(std::shared_ptr<const std::string> s) {
    if (!counted(s)) [[unlikely]]
      s = std::make_shared<const std::string>(s ? *s : std::string());
    if (s->size() >= large_value_bytes) note_large_value(s->size());
    Value v;
    new (&v.text_) TextPtr(std::move(s));
    return v;
  }
  // The text of `text` (a Text value) held through `owner`, which keeps it alive (a band that
  // lends its texts to copies of it): the text itself is not read, since its size was looked at
  // when it was made, and copying a million borrowed cells then touches no text's memory.
  static Value lent_text(const Value& text, const std::shared_ptr<const void>& owner) {
    if (!counted(owner)) [[unlikely]]
      return text;
    Value v;
    new (&v.text_) TextPtr(owner, &text.as_text());
    return v;
  }
  static Value boolean(bool b) {
    Value v;
    v.bool_ = b;
    v.words_[1] = tag_of(Kind::Bool);
    return v;
  }
  static Value error(CellError e) {
    Value v;
    v.error_ = e;
    v.words_[1] = tag_of(Kind::Error);
    return v;
  }
  static Value array(Array a) { return array(std::make_shared<const Array>(std::move(a))); }
  static Value array(std::shared_ptr<const Array> a) {
    if (!counted(a)) [[unlikely]]
      a = std::make_shared<const Array>(a ? *a : Array::scalar(Value()));
    Value v;
    new (&v.array_) ArrayPtr(std::move(a));
    v.words_[0] |= array_bit;
    return v;
  }

  Kind kind() const {
    const std::uint64_t tag = words_[1];
    if (tag < pointer_floor) return static_cast<Kind>(tag);
    return (words_[0] & array_bit) ? Kind::Array : Kind::Text;
  }
  bool is_empty() const { return words_[1] == tag_of(Kind::Empty); }
  bool is_number() const { return words_[1] == tag_of(Kind::Number); }
  bool is_text() const { return holds_pointer() && !(words_[0] & array_bit); }
  bool is_bool() const { return words_[1] == tag_of(Kind::Bool); }
  bool is_error() const { return words_[1] == tag_of(Kind::Error); }
  bool is_array() const { return holds_pointer() && (words_[0] & array_bit); }

  // Payload accessors; the kind must match (std::bad_variant_access otherwise).
  double as_number() const { return expect(is_number()), number_; }
  const std::string& as_text() const { return expect(is_text()), *text_; }
  const std::shared_ptr<const std::string>& text_ptr() const { return expect(is_text()), text_; }
  bool as_bool() const { return expect(is_bool()), bool_; }
  CellError as_error() const { return expect(is_error()), error_; }
  const Array& as_array() const { return expect(is_array()), *array_raw(); }
  // A pointer of its own to the array (the value keeps its pointer marked as an array's).
  std::shared_ptr<const Array> array_ptr() const { return expect(is_array()), ArrayPtr(array_, array_raw()); }

  // An array's top-left element (Empty when it has none); any other value itself.
  Value scalar() const;
  // Error text for errors, else to_text; empty when to_text fails.
  std::string display() const;

  // Coercions: an error passes through, an array coerces through its top-left element.
  Result<bool, CellError> to_bool() const;
  Result<std::string, CellError> to_text() const;
  Result<double, CellError> to_number() const;

  // Strict equality: same kind, equal payloads (0 == -0, NaN equals nothing, case counts).
  // Every write-back of a result asks it of the stored value, so the kinds without a pointer
  // are compared here, in the caller; texts and arrays out of line.
  bool operator==(const Value& other) const {
    const std::uint64_t tag = words_[1];
    if (tag < pointer_floor) {
      if (tag != other.words_[1]) return false;
      switch (static_cast<Kind>(tag)) {
        case Kind::Number: return number_ == other.number_;
        case Kind::Bool: return bool_ == other.bool_;
        case Kind::Error: return error_ == other.error_;
        default: return true;
      }
    }
    if (!other.holds_pointer() || ((words_[0] ^ other.words_[0]) & array_bit)) return false;
    return equal_pointer(other);
  }
  // No reader can tell the two apart: same kind and contents, a number to the bit (0 and -0
  // differ, a NaN matches its own bits), a text to the byte. Arrays never match (they are not
  // walked element by element). What a kept copy of values is checked against.
  bool reads_alike(const Value& other) const;

 private:
  using TextPtr = std::shared_ptr<const std::string>;
  using ArrayPtr = std::shared_ptr<const Array>;

  // Sixteen bytes, no kind byte of its own: a large sheet holds a value per cell and the
  // calculation one per formula, and a third more for a kind would cost every one of them.
  // - A text or an array is a shared pointer, its object's address in the first word and its
  //   count's in the second. A count lives at an address far above the other kinds' tags, so a
  //   second word of at least `pointer_floor` says "a pointer"; an array's first word carries
  //   `array_bit` (objects are aligned to 8), which the count never reads, and is taken off
  //   wherever the array itself is reached.
  // - Any other kind keeps its payload in the first word and its Kind in the second.
  // A pointer without a count (an empty owner) cannot be told from the other kinds, so such a
  // text or array is copied into one of its own when the value is made.
  static constexpr std::uint64_t pointer_floor = 8;
  static constexpr std::uint64_t array_bit = 1;
  static constexpr std::uint64_t tag_of(Kind k) { return static_cast<std::uint64_t>(k); }
  template <class P>
  static bool counted(const P& p) {
    return p && p.use_count() > 0;
  }
  const Array* array_raw() const { return reinterpret_cast<const Array*>(words_[0] & ~array_bit); }

  // A tagged union rather than a std::variant: values are copied, moved and dropped on every
  // evaluation step, and the kinds without a pointer (most of them) then cost a few stores.
  bool holds_pointer() const { return words_[1] >= pointer_floor; }
  static void expect(bool right_kind) {
    if (!right_kind) [[unlikely]]
      throw std::bad_variant_access();
  }
  // The kinds without a pointer are copied here, in the caller; the others out of line.
  [[gnu::always_inline]] void copy_from(const Value& other) {
    if (other.holds_pointer()) [[unlikely]]
      return copy_pointer(other);
    words_[0] = other.words_[0];
    words_[1] = other.words_[1];
  }
  // Leaves `other` Empty.
  [[gnu::always_inline]] void move_from(Value& other) noexcept {
    words_[0] = other.words_[0];
    words_[1] = other.words_[1];
    other.words_[0] = 0;
    other.words_[1] = 0;
  }
  [[gnu::always_inline]] void release() noexcept {
    if (holds_pointer()) [[unlikely]]
      release_pointer();
  }
  void copy_pointer(const Value& other);
  void release_pointer() noexcept;
  // Equality of two texts or two arrays (the kinds already equal).
  bool equal_pointer(const Value& other) const;

  union {
    std::uint64_t words_[2];  // the whole value, copied as is for the kinds without a pointer
    double number_;
    bool bool_;
    CellError error_;
    TextPtr text_;
    ArrayPtr array_;
  };
};
static_assert(sizeof(Value) == 16, "a value is two words");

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
