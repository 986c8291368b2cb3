// The pull reader: tokens, strings, numbers, skipping and the fault messages with positions.
#include "json/json_reader.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <limits>
#include <system_error>

#include "json/json_writer.h"

namespace quorvane {
namespace {

bool is_ws(char c) { return c == ' ' || c == '\n' || c == '\t' || c == '\r'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

void append_utf8(std::string& out, std::uint32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

// Length of the valid UTF-8 sequence at p (leading byte >= 0x80), or 0 when it is invalid.
std::size_t utf8_sequence(const unsigned char* p, const unsigned char* end) {
  const unsigned char c = p[0];
  auto cont = [&](std::size_t k) { return p + k < end && (p[k] & 0xC0) == 0x80; };
  if (c >= 0xC2 && c <= 0xDF) return cont(1) ? 2 : 0;
  if (c >= 0xE0 && c <= 0xEF) {
    if (!cont(1) || !cont(2)) return 0;
    if (c == 0xE0 && p[1] < 0xA0) return 0;   // overlong
    if (c == 0xED && p[1] >= 0xA0) return 0;  // surrogate
    return 3;
  }
  if (c >= 0xF0 && c <= 0xF4) {
    if (!cont(1) || !cont(2) || !cont(3)) return 0;
    if (c == 0xF0 && p[1] < 0x90) return 0;  // overlong
    if (c == 0xF4 && p[1] >= 0x90) return 0;  // beyond U+10FFFF
    return 4;
  }
  return 0;
}

// Eight bytes at a time: does the word hold a byte that ends the plain run of a string
// (quote, backslash, control character or any byte >= 0x80)?
bool has_special(std::uint64_t w) {
  constexpr std::uint64_t ones = 0x0101010101010101ULL;
  constexpr std::uint64_t highs = 0x8080808080808080ULL;
  const std::uint64_t q = w ^ (ones * '"');
  const std::uint64_t b = w ^ (ones * '\\');
  const std::uint64_t has_q = (q - ones) & ~q;
  const std::uint64_t has_b = (b - ones) & ~b;
  const std::uint64_t has_ctl = (w - ones * 0x20) & ~w;
  return ((has_q | has_b | has_ctl) & highs) != 0 || (w & highs) != 0;
}

std::string quoted_debug(std::string_view s) {
  std::string out = "\"";
  for (unsigned char c : s) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '\0': out += "\\0"; break;
      default:
        if (c < 0x20 || c == 0x7F) {
          constexpr char hex[] = "0123456789abcdef";
          out += "\\u{";
          if (c >= 16) out.push_back(hex[c >> 4]);
          out.push_back(hex[c & 15]);
          out += "}";
        } else {
          out.push_back(static_cast<char>(c));
        }
    }
  }
  out += "\"";
  return out;
}

std::string describe_number(const JsonNumber& n) {
  switch (n.kind) {
    case JsonNumber::Kind::UInt: return "integer `" + std::to_string(n.u) + "`";
    case JsonNumber::Kind::Int: return "integer `" + std::to_string(n.i) + "`";
    case JsonNumber::Kind::Float: return "floating point `" + format_f64(n.f) + "`";
  }
  return {};
}

}  // namespace

std::string JsonError::text() const {
  return message + " at line " + std::to_string(line) + " column " + std::to_string(column);
}

double JsonNumber::to_f64() const {
  switch (kind) {
    case Kind::UInt: return static_cast<double>(u);
    case Kind::Int: return static_cast<double>(i);
    case Kind::Float: return f;
  }
  return f;
}

JsonReader::JsonReader(std::string_view text)
    : begin_(text.data()), p_(text.data()), end_(text.data() + text.size()) {}

JsonError JsonReader::error_at(const char* pos, std::string message) const {
  std::uint32_t line = 1;
  const char* line_start = begin_;
  for (const char* q = begin_; q < pos; ++q) {
    if (*q == '\n') {
      ++line;
      line_start = q + 1;
    }
  }
  return JsonError{std::move(message), line, static_cast<std::uint32_t>(pos - line_start)};
}

bool JsonReader::fail(const char* pos, std::string message) {
  err_ = error_at(pos, std::move(message));
  return false;
}

bool JsonReader::fail_peek(std::string message) { return fail(p_ < end_ ? p_ + 1 : end_, std::move(message)); }
bool JsonReader::fail_here(std::string message) { return fail(p_, std::move(message)); }

JsonError JsonReader::take_error() { return std::move(err_); }

JsonError JsonReader::error(std::string message) const { return error_at(p_, std::move(message)); }

JsonError JsonReader::error_at_next(std::string message) {
  skip_ws();
  fail_peek(std::move(message));
  return take_error();
}

JsonError JsonReader::invalid_length(std::size_t found, std::string_view expected) const {
  return error("invalid length " + std::to_string(found) + ", expected " + std::string(expected));
}

JsonError JsonReader::unknown_variant(std::string_view found, std::span<const std::string_view> names) const {
  std::string m = "unknown variant `" + std::string(found) + "`, expected ";
  if (names.empty()) {
    m = "unknown variant `" + std::string(found) + "`, there are no variants";
  } else if (names.size() == 1) {
    m += "`" + std::string(names[0]) + "`";
  } else if (names.size() == 2) {
    m += "`" + std::string(names[0]) + "` or `" + std::string(names[1]) + "`";
  } else {
    m += "one of ";
    for (std::size_t i = 0; i < names.size(); ++i) {
      if (i) m += ", ";
      m += "`" + std::string(names[i]) + "`";
    }
  }
  return error(std::move(m));
}

JsonError JsonReader::missing_field(std::string_view key) const {
  return error("missing field `" + std::string(key) + "`");
}

JsonError JsonReader::duplicate_field(std::string_view key) const {
  return error("duplicate field `" + std::string(key) + "`");
}

void JsonReader::seek(std::size_t offset) {
  p_ = begin_ + std::min(offset, static_cast<std::size_t>(end_ - begin_));
  pending_colon_ = false;
}

void JsonReader::skip_ws() {
  while (p_ < end_ && is_ws(*p_)) ++p_;
}

// Consumes the colon owed after a key, then whitespace; p_ is then at the value (or the end).
bool JsonReader::start_value() {
  if (pending_colon_) {
    skip_ws();
    if (p_ == end_) return fail_peek("EOF while parsing an object");
    if (*p_ != ':') return fail_peek("expected `:`");
    ++p_;
    pending_colon_ = false;
  }
  skip_ws();
  return true;
}

bool JsonReader::parse_ident(const char* rest) {
  for (; *rest; ++rest) {
    if (p_ == end_) return fail_here("EOF while parsing a value");
    if (*p_++ != *rest) return fail_here("expected ident");
  }
  return true;
}

// At the byte after a backslash; appends the unescaped character to scratch_.
bool JsonReader::parse_escape() {
  if (p_ == end_) return fail_here("EOF while parsing a string");
  const char c = *p_++;
  switch (c) {
    case '"': scratch_.push_back('"'); return true;
    case '\\': scratch_.push_back('\\'); return true;
    case '/': scratch_.push_back('/'); return true;
    case 'b': scratch_.push_back('\b'); return true;
    case 'f': scratch_.push_back('\f'); return true;
    case 'n': scratch_.push_back('\n'); return true;
    case 'r': scratch_.push_back('\r'); return true;
    case 't': scratch_.push_back('\t'); return true;
    case 'u': break;
    default: return fail_here("invalid escape");
  }
  auto hex4 = [&](std::uint32_t& v) {
    if (end_ - p_ < 4) {
      p_ = end_;
      return fail_here("EOF while parsing a string");
    }
    v = 0;
    for (int k = 0; k < 4; ++k) {
      const int h = hex_value(*p_++);
      if (h < 0) return fail_here("invalid escape");
      v = v * 16 + static_cast<std::uint32_t>(h);
    }
    return true;
  };
  std::uint32_t cp = 0;
  if (!hex4(cp)) return false;
  if (cp >= 0xDC00 && cp <= 0xDFFF) return fail_here("lone leading surrogate in hex escape");
  if (cp >= 0xD800 && cp <= 0xDBFF) {
    if (p_ == end_) return fail_here("EOF while parsing a string");
    if (*p_ != '\\') {
      ++p_;
      return fail_here("unexpected end of hex escape");
    }
    ++p_;
    if (p_ == end_) return fail_here("EOF while parsing a string");
    if (*p_ != 'u') {
      ++p_;
      return fail_here("unexpected end of hex escape");
    }
    ++p_;
    std::uint32_t low = 0;
    if (!hex4(low)) return false;
    if (low < 0xDC00 || low > 0xDFFF) return fail_here("lone leading surrogate in hex escape");
    cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
  }
  append_utf8(scratch_, cp);
  return true;
}

// At the opening quote. The result points into the input when the text has no escape, else
// into scratch_. Bad UTF-8 is reported at the closing quote, once the text is known to end.
bool JsonReader::parse_string(std::string_view& out) {
  ++p_;
  const char* run = p_;
  bool escaped = false;
  bool bad_utf8 = false;
  for (;;) {
    while (end_ - p_ >= 8) {
      std::uint64_t w;
      std::memcpy(&w, p_, 8);
      if (has_special(w)) break;
      p_ += 8;
    }
    while (p_ < end_) {
      const unsigned char c = static_cast<unsigned char>(*p_);
      if (c == '"' || c == '\\' || c < 0x20) break;
      if (c < 0x80) {
        ++p_;
        continue;
      }
      const std::size_t n =
          utf8_sequence(reinterpret_cast<const unsigned char*>(p_), reinterpret_cast<const unsigned char*>(end_));
      if (n == 0) {
        bad_utf8 = true;
        ++p_;
      } else {
        p_ += n;
      }
      if (end_ - p_ >= 8) break;  // back to the fast scan
    }
    if (p_ == end_) return fail_here("EOF while parsing a string");
    const unsigned char c = static_cast<unsigned char>(*p_);
    if (c == '"') {
      const char* text_end = p_;
      ++p_;
      if (bad_utf8) return fail_here("invalid unicode code point");
      if (escaped) {
        scratch_.append(run, static_cast<std::size_t>(text_end - run));
        out = scratch_;
      } else {
        out = std::string_view(run, static_cast<std::size_t>(text_end - run));
      }
      return true;
    }
    if (c == '\\') {
      if (!escaped) {
        scratch_.clear();
        escaped = true;
      }
      scratch_.append(run, static_cast<std::size_t>(p_ - run));
      ++p_;
      if (!parse_escape()) return false;
      run = p_;
      continue;
    }
    if (c < 0x20) {
      ++p_;
      return fail_here("control character (\\u0000-\\u001F) found while parsing a string");
    }
  }
}

// At '-' or a digit.
bool JsonReader::parse_number(JsonNumber& out) {
  const char* start = p_;
  const bool negative = *p_ == '-';
  if (negative) ++p_;
  if (p_ == end_) return fail_here("EOF while parsing a value");
  std::uint64_t mant = 0;
  bool overflow = false;
  const char first = *p_++;
  if (first == '0') {
    if (p_ < end_ && is_digit(*p_)) return fail_peek("invalid number");
  } else if (first >= '1' && first <= '9') {
    mant = static_cast<std::uint64_t>(first - '0');
    while (p_ < end_ && is_digit(*p_)) {
      const auto d = static_cast<std::uint64_t>(*p_ - '0');
      if (mant > (std::numeric_limits<std::uint64_t>::max() - d) / 10) overflow = true;
      mant = mant * 10 + d;
      ++p_;
    }
  } else {
    return fail_here("invalid number");
  }
  bool is_float = false;
  if (p_ < end_ && *p_ == '.') {
    ++p_;
    if (p_ == end_) return fail_here("EOF while parsing a value");
    if (!is_digit(*p_)) return fail_peek("invalid number");
    while (p_ < end_ && is_digit(*p_)) ++p_;
    is_float = true;
  }
  if (p_ < end_ && (*p_ == 'e' || *p_ == 'E')) {
    ++p_;
    if (p_ < end_ && (*p_ == '+' || *p_ == '-')) ++p_;
    if (p_ == end_) return fail_here("EOF while parsing a value");
    if (!is_digit(*p_++)) return fail_here("invalid number");
    while (p_ < end_ && is_digit(*p_)) ++p_;
    is_float = true;
  }
  if (!is_float && !overflow) {
    if (!negative) {
      out.kind = JsonNumber::Kind::UInt;
      out.u = mant;
      return true;
    }
    if (mant == 0) {
      out.kind = JsonNumber::Kind::UInt;
      out.u = 0;
      return true;
    }
    if (mant <= (std::uint64_t{1} << 63)) {
      out.kind = JsonNumber::Kind::Int;
      out.i = static_cast<std::int64_t>(0 - mant);
      return true;
    }
  }
  out.kind = JsonNumber::Kind::Float;
  double value = 0;
  const auto r = std::from_chars(start, p_, value);
  if (r.ec == std::errc::result_out_of_range) {
    // Tell overflow from underflow by the decimal exponent of the first significant digit.
    const char* e = std::find_if(start, p_, [](char c) { return c == 'e' || c == 'E'; });
    const char* dot = std::find(start, e, '.');
    const char* q = negative ? start + 1 : start;
    while (q < e && (*q == '0' || *q == '.')) ++q;
    long long exp10 = q < dot ? static_cast<long long>(dot - q) - 1 : -static_cast<long long>(q - dot);
    if (e < p_) {
      const char* x = e + 1;
      const bool eneg = *x == '-';
      if (*x == '+' || *x == '-') ++x;
      long long exp_part = 0;
      for (; x < p_; ++x) exp_part = std::min<long long>(exp_part * 10 + (*x - '0'), 1LL << 40);
      exp10 += eneg ? -exp_part : exp_part;
    }
    if (exp10 >= 0) return fail_here("number out of range");
    value = negative ? -0.0 : 0.0;
  }
  out.f = value;
  return true;
}

Result<JsonReader::Next, JsonError> JsonReader::peek() {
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
    default: return is_digit(*p_) ? Next::Number : Next::Other;
  }
}

// Consumes a scalar (or nothing, for a container) to say what stood where something else was due.
std::string JsonReader::describe_unexpected(std::string_view expected) {
  if (p_ == end_) {
    fail_peek("EOF while parsing a value");
    return {};
  }
  std::string what;
  switch (*p_) {
    case 'n':
      ++p_;
      if (!parse_ident("ull")) return {};
      what = "null";
      break;
    case 't':
      ++p_;
      if (!parse_ident("rue")) return {};
      what = "boolean `true`";
      break;
    case 'f':
      ++p_;
      if (!parse_ident("alse")) return {};
      what = "boolean `false`";
      break;
    case '"': {
      std::string_view s;
      if (!parse_string(s)) return {};
      what = "string " + quoted_debug(s);
      break;
    }
    case '[': what = "sequence"; break;
    case '{': what = "map"; break;
    default: {
      if (*p_ != '-' && !is_digit(*p_)) {
        fail_peek("expected value");
        return {};
      }
      JsonNumber n;
      if (!parse_number(n)) return {};
      what = describe_number(n);
    }
  }
  fail_here("invalid type: " + what + ", expected " + std::string(expected));
  return {};
}

JsonError JsonReader::invalid_type(std::string_view expected) {
  if (start_value()) describe_unexpected(expected);
  return take_error();
}

JsonStatus JsonReader::begin_object(std::string_view expected) {
  if (!start_value()) return Err{take_error()};
  if (p_ == end_ || *p_ != '{') {
    describe_unexpected(expected);
    return Err{take_error()};
  }
  if (firsts_.size() >= json_max_depth) {
    fail_peek("recursion limit exceeded");
    return Err{take_error()};
  }
  ++p_;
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
    err_.message.clear();
    return false;
  }
  if (firsts_.back()) {
    firsts_.back() = false;
  } else if (*p_ == ',') {
    ++p_;
    skip_ws();
    if (p_ == end_) return fail_peek("EOF while parsing a value");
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
  pending_colon_ = true;
  return true;
}

Result<bool, JsonError> JsonReader::next_numeric_key(std::uint64_t max, std::string_view expected,
                                                     std::uint64_t& key) {
  if (!member_start()) {
    if (err_.message.empty()) return false;
    return Err{take_error()};
  }
  ++p_;
  if (p_ == end_ || (*p_ != '-' && !is_digit(*p_))) {
    fail_here("invalid value: expected key to be a number in quotes");
    return Err{take_error()};
  }
  JsonNumber n;
  if (!parse_number(n)) return Err{take_error()};
  const std::string wanted(expected);
  if (n.kind == JsonNumber::Kind::Float) {
    fail_here("invalid type: " + describe_number(n) + ", expected " + wanted);
    return Err{take_error()};
  }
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
  if (*p_ == ']') {
    ++p_;
    firsts_.pop_back();
    return false;
  }
  if (firsts_.back()) {
    firsts_.back() = false;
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
  const bool fits = n->kind == JsonNumber::Kind::Int
                        ? n->i >= min && n->i <= max
                        : n->u <= static_cast<std::uint64_t>(std::max<std::int64_t>(max, 0)) && max >= 0;
  if (!fits) {
    fail_here("invalid value: " + describe_number(*n) + ", expected " + std::string(expected));
    return Err{take_error()};
  }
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
    if (!index) return index;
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
  skip_stack_.clear();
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

JsonStatus JsonReader::finish() {
  skip_ws();
  if (p_ != end_) {
    fail_peek("trailing characters");
    return Err{take_error()};
  }
  return {};
}

}  // namespace quorvane
