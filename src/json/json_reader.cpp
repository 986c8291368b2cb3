// The pull reader: what its callers call, from containers and scalars to skipping whole values.
#include "json/json_reader.h"

#include <algorithm>

#include "json/json_reader_internal.h"

namespace quorvane {

using detail::describe_number;
using detail::is_digit;

// Integers are converted only here, so a UInt or Int above 2^53 in size may be rounded; code that
// needs the exact value reads u or i by kind instead.
double JsonNumber::to_f64() const {
  switch (kind) {
    case Kind::UInt: return static_cast<double>(u);
    case Kind::Int: return static_cast<double>(i);
    case Kind::Float: return f;
  }
  return f;
}

// No text is copied: all three pointers aim into the caller's buffer. The end is found by
// comparing p_ with end_, so the text needs no terminating zero.
JsonReader::JsonReader(std::string_view text)
    : begin_(text.data()), p_(text.data()), end_(text.data() + text.size()) {}

// Moves only the read position; firsts_ keeps its state, so the same containers must be open as
// when the offset was taken. An offset past the end is clamped to the end.
void JsonReader::seek(std::size_t offset) {
  p_ = begin_ + std::min(offset, static_cast<std::size_t>(end_ - begin_));
  // The target is a value start, so no colon is owed there. Right after next_key the offset still
  // lies before the colon; calling peek() first consumes it and makes offset() usable for a later
  // return.
  pending_colon_ = false;
}

Result<JsonReader::Next, JsonError> JsonReader::peek() {
  // Repeated peeks are harmless: once the colon is consumed, start_value only skips whitespace
  // that is already gone.
  if (!start_value()) return Err{take_error()};
  if (p_ == end_) return Next::End;
  switch (*p_) {
    case 'n': return Next::Null;
    case 't':
    case 'f': return Next::Bool;
    case '"': return Next::String;
    case '[': return Next::Array;
    case '{': return Next::Object;
    case '-': return Next::Number;
    // One byte decides, so the answer is no promise that the value is well formed: `tru` peeks as
    // Bool and fails only in read_bool.
    default: return is_digit(*p_) ? Next::Number : Next::Other;
  }
}

JsonStatus JsonReader::begin_object(std::string_view expected) {
  if (!start_value()) return Err{take_error()};
  if (p_ == end_ || *p_ != '{') {
    describe_unexpected(expected);
    return Err{take_error()};
  }
  // Checked before the bracket is consumed, so the fault points at the bracket. With 127
  // containers open, one more is refused.
  if (firsts_.size() >= json_max_depth) {
    fail_peek("recursion limit exceeded");
    return Err{take_error()};
  }
  ++p_;
  // The new entry says that no member was read yet, which lets member_start take the first key
  // without a comma. The entry is popped where the closing brace is consumed, so firsts_.size()
  // stays equal to the depth.
  firsts_.push_back(true);
  return {};
}

JsonStatus JsonReader::begin_array(std::string_view expected) {
  if (!start_value()) return Err{take_error()};
  if (p_ == end_ || *p_ != '[') {
    describe_unexpected(expected);
    return Err{take_error()};
  }
  if (firsts_.size() >= json_max_depth) {
    fail_peek("recursion limit exceeded");
    return Err{take_error()};
  }
  ++p_;
  // Arrays and objects share firsts_. It does not record which kind is open, so the caller must
  // pair begin_array with next_element or end_array, and begin_object with the key calls or
  // end_object.
  firsts_.push_back(true);
  return {};
}

// Before an object member: consumes the comma or the closing brace. True when a member
// follows, with p_ at its opening quote; false (and err_ empty) after the closing brace.
bool JsonReader::member_start() {
  skip_ws();
  if (p_ == end_) return fail_peek("EOF while parsing an object");
  if (*p_ == '}') {
    ++p_;
    firsts_.pop_back();
    // False means both "closed" and "failed", and the callers tell them apart by whether the
    // message is empty. A message left over from earlier would turn a normal close into an error.
    err_.message.clear();
    return false;
  }
  // The first member needs no comma. For `{,` the flag is cleared here and the comma then fails
  // the quote test below as "key must be a string".
  if (firsts_.back()) {
    firsts_.back() = false;
  } else if (*p_ == ',') {
    ++p_;
    skip_ws();
    if (p_ == end_) return fail_peek("EOF while parsing a value");
    // A brace right after a comma is caught here, so `{"a":1,}` is refused although `{}` and
    // `{"a":1}` both close normally.
    if (*p_ == '}') return fail_peek("trailing comma");
  } else {
    return fail_peek("expected `,` or `}`");
  }
  if (*p_ != '"') return fail_peek("key must be a string");
  return true;
}

Result<bool, JsonError> JsonReader::next_key(std::string_view& key) {
  if (!member_start()) {
    if (err_.message.empty()) return false;
    return Err{take_error()};
  }
  if (!parse_string(key)) return Err{take_error()};
  // The colon is only noted as owed; the next call that goes through start_value consumes it. A
  // missing colon is therefore reported when the value is read, not with the key.
  pending_colon_ = true;
  return true;
}

Result<bool, JsonError> JsonReader::next_numeric_key(std::uint64_t max, std::string_view expected,
                                                     std::uint64_t& key) {
  if (!member_start()) {
    if (err_.message.empty()) return false;
    return Err{take_error()};
  }
  // Steps over the opening quote that member_start left in place. The test below is what
  // parse_number requires of its first byte, and it also refuses a space before the number.
  ++p_;
  if (p_ == end_ || (*p_ != '-' && !is_digit(*p_))) {
    fail_here("invalid value: expected key to be a number in quotes");
    return Err{take_error()};
  }
  JsonNumber n;
  if (!parse_number(n)) return Err{take_error()};
  const std::string wanted(expected);
  // Integers too large for 64 bits also arrive as Float, so they are reported as an invalid type
  // rather than as out of range.
  if (n.kind == JsonNumber::Kind::Float) {
    fail_here("invalid type: " + describe_number(n) + ", expected " + wanted);
    return Err{take_error()};
  }
  // Kind::Int is always negative, so it fails without a look at max. The range is judged before
  // the closing quote: with max 255, the key "300x" is reported for its value, not for the x.
  if (n.kind == JsonNumber::Kind::Int || n.u > max) {
    fail_here("invalid value: " + describe_number(n) + ", expected " + wanted);
    return Err{take_error()};
  }
  if (p_ == end_ || *p_ != '"') {
    fail_peek("expected `\"`");
    return Err{take_error()};
  }
  ++p_;
  key = n.u;
  pending_colon_ = true;
  return true;
}

Result<bool, JsonError> JsonReader::next_element() {
  skip_ws();
  if (p_ == end_) {
    fail_peek("EOF while parsing a list");
    return Err{take_error()};
  }
  // Tested before the first-element flag, so an empty array ends at once. The pop makes the
  // enclosing container current again.
  if (*p_ == ']') {
    ++p_;
    firsts_.pop_back();
    return false;
  }
  if (firsts_.back()) {
    firsts_.back() = false;
    // Nothing checks that a value starts here: `[,` yields true, and the following read fails at
    // the comma.
    return true;
  }
  if (*p_ != ',') {
    fail_peek("expected `,` or `]`");
    return Err{take_error()};
  }
  ++p_;
  skip_ws();
  if (p_ == end_) {
    fail_peek("EOF while parsing a value");
    return Err{take_error()};
  }
  if (*p_ == ']') {
    fail_peek("trailing comma");
    return Err{take_error()};
  }
  return true;
}

// Takes the place of the next_element call that would have returned false. After that call the
// entry is already popped, and a second pop would remove the enclosing container's.
JsonStatus JsonReader::end_array() {
  skip_ws();
  if (p_ == end_) {
    fail_peek("EOF while parsing a list");
    return Err{take_error()};
  }
  if (*p_ == ']') {
    ++p_;
    firsts_.pop_back();
    return {};
  }
  if (*p_ == ',') {
    ++p_;
    skip_ws();
    fail_peek(p_ < end_ && *p_ == ']' ? "trailing comma" : "trailing characters");
  } else {
    fail_peek("trailing characters");
  }
  return Err{take_error()};
}

// Called once the member's value has been read. A comma and a second member fail here just as any
// other byte does.
JsonStatus JsonReader::end_object() {
  skip_ws();
  if (p_ == end_) {
    fail_peek("EOF while parsing an object");
    return Err{take_error()};
  }
  if (*p_ != '}') {
    fail_peek("expected value");
    return Err{take_error()};
  }
  ++p_;
  firsts_.pop_back();
  return {};
}

Result<bool, JsonError> JsonReader::read_null() {
  if (!start_value()) return Err{take_error()};
  // Whitespace and an owed colon are gone even when the answer is false, but the value itself is
  // untouched, so another read can follow. At the end of the text the answer is also false, and
  // that next read reports the fault.
  if (p_ == end_ || *p_ != 'n') return false;
  ++p_;
  if (!parse_ident("ull")) return Err{take_error()};
  return true;
}

Result<bool, JsonError> JsonReader::read_bool(std::string_view expected) {
  if (!start_value()) return Err{take_error()};
  if (p_ < end_ && *p_ == 't') {
    ++p_;
    if (!parse_ident("rue")) return Err{take_error()};
    return true;
  }
  if (p_ < end_ && *p_ == 'f') {
    ++p_;
    if (!parse_ident("alse")) return Err{take_error()};
    // This false is a value that was read, not a failure; callers must test the Result itself
    // before they look at the bool.
    return false;
  }
  describe_unexpected(expected);
  return Err{take_error()};
}

Result<JsonNumber, JsonError> JsonReader::read_number(std::string_view expected) {
  if (!start_value()) return Err{take_error()};
  if (p_ < end_ && (*p_ == '-' || is_digit(*p_))) {
    JsonNumber n;
    if (!parse_number(n)) return Err{take_error()};
    return n;
  }
  describe_unexpected(expected);
  return Err{take_error()};
}

Result<std::uint64_t, JsonError> JsonReader::read_unsigned(std::uint64_t max, std::string_view expected) {
  auto n = read_number(expected);
  if (!n) return Err{std::move(n).error()};
  // The spelling decides, not the value: `1.0` is a Float and is refused even where 1 would fit.
  if (n->kind == JsonNumber::Kind::Float) {
    fail_here("invalid type: " + describe_number(*n) + ", expected " + std::string(expected));
    return Err{take_error()};
  }
  if (n->kind == JsonNumber::Kind::Int || n->u > max) {
    fail_here("invalid value: " + describe_number(*n) + ", expected " + std::string(expected));
    return Err{take_error()};
  }
  return n->u;
}

Result<std::int64_t, JsonError> JsonReader::read_signed(std::int64_t min, std::int64_t max,
                                                        std::string_view expected) {
  auto n = read_number(expected);
  if (!n) return Err{std::move(n).error()};
  if (n->kind == JsonNumber::Kind::Float) {
    fail_here("invalid type: " + describe_number(*n) + ", expected " + std::string(expected));
    return Err{take_error()};
  }
  // Negative numbers are compared as signed, the others as unsigned. A negative max would become
  // huge when cast, so it is raised to 0 first and the last test then refuses: with max -1, the
  // number 0 passes `0 <= 0` but fails `max >= 0`.
  const bool fits = n->kind == JsonNumber::Kind::Int
                        ? n->i >= min && n->i <= max
                        : n->u <= static_cast<std::uint64_t>(std::max<std::int64_t>(max, 0)) && max >= 0;
  if (!fits) {
    fail_here("invalid value: " + describe_number(*n) + ", expected " + std::string(expected));
    return Err{take_error()};
  }
  // The cast cannot overflow, because u was just found to be no larger than max.
  return n->kind == JsonNumber::Kind::Int ? n->i : static_cast<std::int64_t>(n->u);
}

Result<std::string_view, JsonError> JsonReader::read_string(std::string_view expected) {
  if (!start_value()) return Err{take_error()};
  if (p_ < end_ && *p_ == '"') {
    std::string_view s;
    if (!parse_string(s)) return Err{take_error()};
    return s;
  }
  describe_unexpected(expected);
  return Err{take_error()};
}

Result<std::size_t, JsonError> JsonReader::read_unit_variant(std::span<const std::string_view> names) {
  if (!start_value()) return Err{take_error()};
  // Returns the first match, so with a repeated name the lower index wins. An unknown name builds
  // its error while the view of the name is still valid.
  auto lookup = [&](std::string_view name) -> Result<std::size_t, JsonError> {
    for (std::size_t i = 0; i < names.size(); ++i) {
      if (names[i] == name) return i;
    }
    return Err{unknown_variant(name, names)};
  };
  if (p_ < end_ && *p_ == '"') {
    std::string_view s;
    if (!parse_string(s)) return Err{take_error()};
    return lookup(s);
  }
  if (p_ < end_ && *p_ == '{') {
    // The object is opened and closed within this call and never enters firsts_, but it must still
    // obey the same depth limit as one opened by begin_object.
    if (firsts_.size() >= json_max_depth) {
      fail_peek("recursion limit exceeded");
      return Err{take_error()};
    }
    ++p_;
    skip_ws();
    if (p_ == end_ || *p_ != '"') {
      describe_unexpected("variant identifier");
      return Err{take_error()};
    }
    std::string_view s;
    if (!parse_string(s)) return Err{take_error()};
    auto index = lookup(s);
    // An unknown name is reported before its content is looked at.
    if (!index) return index;
    // Lets read_null consume the colon through start_value, as it would after next_key.
    pending_colon_ = true;
    auto null = read_null();
    if (!null) return Err{std::move(null).error()};
    if (!*null) {
      describe_unexpected("unit variant");
      return Err{take_error()};
    }
    skip_ws();
    if (p_ == end_) {
      fail_peek("EOF while parsing an object");
      return Err{take_error()};
    }
    if (*p_ != '}') {
      fail_peek("expected value");
      return Err{take_error()};
    }
    ++p_;
    return index;
  }
  if (p_ == end_) {
    fail_peek("EOF while parsing a value");
  } else {
    fail_peek("expected value");
  }
  return Err{take_error()};
}

JsonStatus JsonReader::skip() {
  if (!start_value() || !skip_any()) return Err{take_error()};
  return {};
}

// One value of any depth; the open containers live on skip_stack_, not on the call stack.
bool JsonReader::skip_any() {
  // A skip that failed midway leaves its open containers behind; without this they would be taken
  // as part of the new value.
  skip_stack_.clear();
  // Receives keys and strings nobody needs. Parsing them may overwrite scratch_, so a key from
  // next_key that had escapes must be copied before the value is skipped.
  std::string_view ignored;
  for (;;) {
    // A value is due at p_ (whitespace skipped).
    if (p_ == end_) return fail_peek("EOF while parsing a value");
    bool opened = false;
    switch (*p_) {
      case '"':
        if (!parse_string(ignored)) return false;
        break;
      case 'n':
        ++p_;
        if (!parse_ident("ull")) return false;
        break;
      case 't':
        ++p_;
        if (!parse_ident("rue")) return false;
        break;
      case 'f':
        ++p_;
        if (!parse_ident("alse")) return false;
        break;
      case '[':
        ++p_;
        skip_ws();
        if (p_ == end_) return fail_peek("EOF while parsing a list");
        // An empty container is a finished value and never goes on the stack; otherwise its
        // closing bracket would be met where a value is due.
        if (*p_ == ']') {
          ++p_;
        } else {
          skip_stack_.push_back('[');
          opened = true;
        }
        break;
      case '{':
        ++p_;
        skip_ws();
        if (p_ == end_) return fail_peek("EOF while parsing an object");
        if (*p_ == '}') {
          ++p_;
          break;
        }
        if (*p_ != '"') return fail_peek("key must be a string");
        // The first key is read here and later ones after their comma below, so the top of the
        // loop always stands at a value.
        if (!parse_string(ignored)) return false;
        skip_ws();
        if (p_ == end_) return fail_peek("EOF while parsing an object");
        if (*p_ != ':') return fail_peek("expected `:`");
        ++p_;
        skip_ws();
        skip_stack_.push_back('{');
        opened = true;
        break;
      default: {
        if (*p_ != '-' && !is_digit(*p_)) return fail_peek("expected value");
        JsonNumber n;
        if (!parse_number(n)) return false;
      }
    }
    // A container just opened owes its first value, so the closing step must wait.
    if (opened) continue;
    // After a value: close containers until another value is due.
    for (;;) {
      if (skip_stack_.empty()) return true;
      skip_ws();
      const bool in_array = skip_stack_.back() == '[';
      if (p_ == end_) return fail_peek(in_array ? "EOF while parsing a list" : "EOF while parsing an object");
      if (*p_ == (in_array ? ']' : '}')) {
        ++p_;
        skip_stack_.pop_back();
        continue;
      }
      if (*p_ != ',') return fail_peek(in_array ? "expected `,` or `]`" : "expected `,` or `}`");
      ++p_;
      skip_ws();
      if (p_ == end_) return fail_peek("EOF while parsing a value");
      if (*p_ == (in_array ? ']' : '}')) return fail_peek("trailing comma");
      if (!in_array) {
        if (*p_ != '"') return fail_peek("key must be a string");
        if (!parse_string(ignored)) return false;
        skip_ws();
        if (p_ == end_) return fail_peek("EOF while parsing an object");
        if (*p_ != ':') return fail_peek("expected `:`");
        ++p_;
        skip_ws();
      }
      break;
    }
  }
}

// Looks only at the text, not at firsts_, so the outermost container must already have been closed
// by its own call. For `1 2` the fault lies at the 2.
JsonStatus JsonReader::finish() {
  skip_ws();
  if (p_ != end_) {
    fail_peek("trailing characters");
    return Err{take_error()};
  }
  return {};
}

}  // namespace quorvane
