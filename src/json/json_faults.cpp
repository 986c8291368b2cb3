// Fault messages: where a read stopped, and the texts that say what stood there instead.
#include "json/json_reader.h"

#include <string>

#include "json/json_reader_internal.h"
#include "json/json_writer.h"

namespace quorvane {

using detail::describe_number;
using detail::is_digit;

namespace {

// Bytes are taken as unsigned char so that those from 0x80 up, the parts of multi-byte UTF-8
// characters, do not turn negative and pass for control characters; they are copied unchanged.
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

}  // namespace

std::string detail::describe_number(const JsonNumber& n) {
  switch (n.kind) {
    case JsonNumber::Kind::UInt: return "integer `" + std::to_string(n.u) + "`";
    case JsonNumber::Kind::Int: return "integer `" + std::to_string(n.i) + "`";
    case JsonNumber::Kind::Float: return "floating point `" + format_f64(n.f) + "`";
  }
  return {};
}

std::string JsonError::text() const {
  return message + " at line " + std::to_string(line) + " column " + std::to_string(column);
}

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

// Returning false lets a bool parsing step store its fault and report failure in one statement. A
// later call replaces the stored fault.
bool JsonReader::fail(const char* pos, std::string message) {
  err_ = error_at(pos, std::move(message));
  return false;
}

// Pointing one past the offending byte makes the column count it: a bad first byte is column 1,
// where fail_here would give 0. At the end of the text there is no such byte, so the position
// stays at end_.
bool JsonReader::fail_peek(std::string message) { return fail(p_ < end_ ? p_ + 1 : end_, std::move(message)); }
bool JsonReader::fail_here(std::string message) { return fail(p_, std::move(message)); }

// Moves the fault out of err_, so it is meant to be taken once per failure.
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

// Consumes a scalar (or nothing, for a container) to say what stood where something else was due.
std::string JsonReader::describe_unexpected(std::string_view expected) {
  // The returned string is empty on every path; the outcome is the fault left in err_, which
  // invalid_type then takes.
  if (p_ == end_) {
    fail_peek("EOF while parsing a value");
    return {};
  }
  std::string what;
  switch (*p_) {
    case 'n':
      ++p_;
      // A misspelt literal returns here, so that the "invalid type" message below does not replace
      // its own fault.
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
    // A container is named without being consumed, so its fault is placed just before the bracket.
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
  // For a scalar, p_ now stands after it: `true` at the start of the text, where a string was due,
  // gives "invalid type: boolean `true`, expected a string" at column 4.
  fail_here("invalid type: " + what + ", expected " + std::string(expected));
  return {};
}

JsonError JsonReader::invalid_type(std::string_view expected) {
  if (start_value()) describe_unexpected(expected);
  return take_error();
}

}  // namespace quorvane
