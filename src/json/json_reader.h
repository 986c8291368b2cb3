// JsonReader: a pull reader over JSON text in memory, with exact fault messages and positions.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "json/json_value.h"

namespace quorvane {

// One read fault. `line` counts from 1; `column` counts the bytes of that line up to and
// including the byte at which reading stopped (0 when the input ends at the start of a line).
struct JsonError {
  std::string message;
  std::uint32_t line = 0;
  std::uint32_t column = 0;

  // "message at line L column C".
  std::string text() const;
  bool operator==(const JsonError&) const = default;
};

using JsonStatus = Result<void, JsonError>;

// A JSON number as written: integers keep their exact value, everything else is a double.
struct JsonNumber {
  enum class Kind : std::uint8_t { UInt, Int, Float };
  Kind kind = Kind::UInt;
  std::uint64_t u = 0;  // Kind::UInt
  std::int64_t i = 0;   // Kind::Int (always negative)
  double f = 0;         // Kind::Float

  double to_f64() const;
};

// Values read into the model may nest this deep (arrays and objects, the outermost counting);
// skipped values may nest at any depth.
inline constexpr std::size_t json_max_depth = 127;

class JsonReader {
 public:
  // What the next value is, judged by its first byte.
  enum class Next : std::uint8_t { Null, Bool, Number, String, Array, Object, End, Other };

  // The text must outlive the reader.
  explicit JsonReader(std::string_view text);
  explicit JsonReader(const char* text) : JsonReader(std::string_view(text)) {}
  explicit JsonReader(std::string&&) = delete;

  // The kind of the next value, without consuming it (the colon after a key is consumed).
  Result<Next, JsonError> peek();

  // Containers. begin_* consume the opening bracket (failing with "invalid type: …, expected "
  // followed by `expected` for any other value) and count against json_max_depth.
  JsonStatus begin_object(std::string_view expected);
  // Reads the next key and returns true, or consumes the closing brace and returns false. The
  // key stays valid until the next read; the value must be read or skipped next.
  Result<bool, JsonError> next_key(std::string_view& key);
  // Like next_key for objects keyed by whole numbers written directly inside the quotes
  // ("12"): the number must fit [0, max] ("invalid value: integer `N`, expected " and `expected`),
  // a key not starting like a number fails with "invalid value: expected key to be a number in
  // quotes", and anything between the number and the closing quote with "expected `\"`".
  Result<bool, JsonError> next_numeric_key(std::uint64_t max, std::string_view expected, std::uint64_t& key);
  JsonStatus begin_array(std::string_view expected);
  // True when another element follows; false after consuming the closing bracket.
  Result<bool, JsonError> next_element();
  // Closes an array whose wanted elements were read; any further element is "trailing characters".
  JsonStatus end_array();
  // Closes an object whose one wanted member was read (a variant written as {"Name": content}).
  JsonStatus end_object();

  // Scalars. Each fails with "invalid type: …, expected " and `expected` for another kind of value.
  // read_null consumes a null and answers true, or consumes nothing and answers false.
  Result<bool, JsonError> read_null();
  Result<bool, JsonError> read_bool(std::string_view expected);
  Result<JsonNumber, JsonError> read_number(std::string_view expected);
  // Integers within [min, max]: a float is an invalid type, an integer outside the range an
  // "invalid value: integer `N`, expected " and `expected`.
  Result<std::uint64_t, JsonError> read_unsigned(std::uint64_t max, std::string_view expected);
  Result<std::int64_t, JsonError> read_signed(std::int64_t min, std::int64_t max, std::string_view expected);
  // The unescaped text, valid until the next read.
  Result<std::string_view, JsonError> read_string(std::string_view expected);
  // A unit variant written as "Name" or {"Name": null}; the index into `names`.
  Result<std::size_t, JsonError> read_unit_variant(std::span<const std::string_view> names);

  // Skips one value of any depth without recursion.
  JsonStatus skip();
  // Reads one value of any kind into a Json (counting against json_max_depth).
  Result<Json, JsonError> read_value();
  // After the top value: only whitespace may follow.
  JsonStatus finish();

  // Fault builders for readers of particular forms.
  // At the byte last consumed.
  JsonError error(std::string message) const;
  // At the next unread byte (after whitespace).
  JsonError error_at_next(std::string message);
  // "invalid type: <next value>, expected <expected>": consumes a scalar to describe it.
  JsonError invalid_type(std::string_view expected);
  JsonError invalid_length(std::size_t found, std::string_view expected) const;
  JsonError unknown_variant(std::string_view found, std::span<const std::string_view> names) const;
  JsonError missing_field(std::string_view key) const;
  JsonError duplicate_field(std::string_view key) const;

  // Byte offset of the next unread byte, and a way back to it: a reader may skip a value and
  // come back for it once it knows how to read it. seek() must return to a value start.
  std::size_t offset() const { return static_cast<std::size_t>(p_ - begin_); }
  void seek(std::size_t offset);
  std::size_t depth() const { return firsts_.size(); }

 private:
  JsonError error_at(const char* pos, std::string message) const;
  bool fail(const char* pos, std::string message);
  bool fail_peek(std::string message);  // at the byte p_ points to
  bool fail_here(std::string message);  // at p_ (bytes consumed)
  JsonError take_error();
  bool start_value();
  void skip_ws();
  bool parse_string(std::string_view& out);
  bool parse_escape();
  bool parse_number(JsonNumber& out);
  bool parse_ident(const char* rest);
  bool member_start();
  bool skip_any();
  bool read_any(Json& out);
  std::string describe_unexpected(std::string_view expected);

  const char* begin_;
  const char* p_;
  const char* end_;
  bool pending_colon_ = false;
  std::vector<bool> firsts_;   // per open container: no member read yet
  std::string scratch_;        // unescaped text of the last string with escapes
  std::vector<std::uint8_t> skip_stack_;
  JsonError err_;
};

}  // namespace quorvane

namespace quorvane {

// A whole text holding one JSON value (whitespace around it allowed).
Result<Json, JsonError> parse_json(std::string_view text);

}  // namespace quorvane
