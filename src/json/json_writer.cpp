// JSON text output: float and string layout, and the compact and pretty writers.
#include "json/json_writer.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace quorvane {
namespace {

// Lays out the shortest scientific digits ("d.ddde±XX" from to_chars) in our float text.
// `pos_low`/`pos_high` bound the decimal exponents written positionally.
void layout_float(std::string& out, const char* sci, std::size_t len, int pos_low, int pos_high) {
  std::size_t i = 0;
  if (sci[0] == '-') {
    out.push_back('-');
    i = 1;
  }
  char digits[32];
  std::size_t nd = 0;
  for (; i < len && sci[i] != 'e'; ++i) {
    // Dropping the point leaves a plain run of digits whose first one has weight 10^exp:
    // 1.2345e+03 gives 12345 with `exp` 3.
    if (sci[i] != '.') digits[nd++] = sci[i];
  }
  int exp = 0;
  // `from_chars` accepts a minus but not a plus, so a plus is stepped over; otherwise the parse
  // would fail and leave `exp` at 0.
  std::from_chars(sci + i + 1 + (sci[i + 1] == '+' ? 1 : 0), sci + len, exp);
  if (exp >= pos_low && exp <= pos_high) {
    if (exp >= 0) {
      const std::size_t int_digits = static_cast<std::size_t>(exp) + 1;
      // Zeros fill the places beyond the stored digits: 15 with `exp` 3 becomes 1500.0, while
      // 12345 with `exp` 3 becomes 1234.5.
      for (std::size_t k = 0; k < int_digits; ++k) out.push_back(k < nd ? digits[k] : '0');
      out.push_back('.');
      if (nd > int_digits) {
        out.append(digits + int_digits, nd - int_digits);
      } else {
        out.push_back('0');
      }
    } else {
      out.append("0.");
      // One zero fewer than the size of the exponent, since the first digit fills the last of
      // those places: 15 with `exp` -5 becomes 0.000015.
      out.append(static_cast<std::size_t>(-exp - 1), '0');
      out.append(digits, nd);
    }
    return;
  }
  out.push_back(digits[0]);
  if (nd > 1) {
    out.push_back('.');
    out.append(digits + 1, nd - 1);
  }
  out.push_back('e');
  out.push_back(exp < 0 ? '-' : '+');
  char buf[8];
  // Writing the exponent anew drops the zero padding from `to_chars`, so 1e-07 comes out as 1e-7.
  auto r = std::to_chars(buf, buf + sizeof buf, exp < 0 ? -exp : exp);
  out.append(buf, r.ptr);
}

template <class F>
void append_float(std::string& out, F x, int pos_low, int pos_high) {
  // JSON has no text for infinities or NaN, and their `to_chars` output has no exponent for
  // `layout_float` to parse.
  if (!std::isfinite(x)) {
    out.append("null");
    return;
  }
  if (x == 0) {
    out.append(std::signbit(x) ? "-0.0" : "0.0");
    return;
  }
  char buf[64];
  // Formatting in the argument's own type matters: the float 0.1f gives 0.1, but widened to double
  // it would give 0.10000000149011612.
  auto r = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::scientific);
  layout_float(out, buf, static_cast<std::size_t>(r.ptr - buf), pos_low, pos_high);
}

constexpr char hex_digits[] = "0123456789abcdef";

}  // namespace

// The upper bound is inclusive: 1e15 prints as 1000000000000000.0 and 1e16 as 1e+16.
void append_f64(std::string& out, double x) { append_float(out, x, -5, 15); }
void append_f32(std::string& out, float x) { append_float(out, x, -6, 12); }

std::string format_f64(double x) {
  std::string s;
  append_f64(s, x);
  return s;
}

std::string format_f32(float x) {
  std::string s;
  append_f32(s, x);
  return s;
}

void append_json_string(std::string& out, std::string_view s) {
  out.push_back('"');
  std::size_t run = 0;  // start of the pending run of bytes copied as they are
  for (std::size_t i = 0; i < s.size(); ++i) {
    // Without the cast, bytes from 0x80 up would be negative where char is signed, and UTF-8 text
    // would be taken for control characters.
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (c >= 0x20 && c != '"' && c != '\\') continue;
    // Flushes the bytes before the escaped one; the run is empty when two escapes are adjacent.
    out.append(s.data() + run, i - run);
    run = i + 1;
    switch (c) {
      case '"': out.append("\\\""); break;
      case '\\': out.append("\\\\"); break;
      case '\b': out.append("\\b"); break;
      case '\t': out.append("\\t"); break;
      case '\n': out.append("\\n"); break;
      case '\f': out.append("\\f"); break;
      case '\r': out.append("\\r"); break;
      default: {
        const char esc[] = {'\\', 'u', '0', '0', hex_digits[c >> 4], hex_digits[c & 15]};
        out.append(esc, sizeof esc);
      }
    }
  }
  out.append(s.data() + run, s.size() - run);
  out.push_back('"');
}

void JsonWriter::newline_indent(std::size_t level) {
  out_.push_back('\n');
  out_.append(level * 2, ' ');
}

void JsonWriter::before_value() {
  // `key` has already written the comma and indentation for this member, so its value gets
  // neither.
  if (after_key_) {
    after_key_ = false;
    return;
  }
  if (has_members_.empty()) return;
  if (has_members_.back()) out_.push_back(',');
  has_members_.back() = true;
  // The depth includes the container being filled, so members of the outermost one are indented by
  // two spaces.
  if (layout_ == Layout::Pretty) newline_indent(has_members_.size());
}

void JsonWriter::key(std::string_view k) {
  before_value();
  append_json_string(out_, k);
  out_.append(layout_ == Layout::Pretty ? ": " : ":");
  after_key_ = true;
}

void JsonWriter::begin_object() {
  before_value();
  out_.push_back('{');
  has_members_.push_back(false);
}

void JsonWriter::end_object() {
  // Needs an open container, since `back` on an empty vector is undefined. Popping before
  // indenting lines the brace up with the line that opened it.
  const bool members = has_members_.back();
  has_members_.pop_back();
  if (members && layout_ == Layout::Pretty) newline_indent(has_members_.size());
  out_.push_back('}');
}

void JsonWriter::begin_array() {
  before_value();
  out_.push_back('[');
  has_members_.push_back(false);
}

void JsonWriter::end_array() {
  const bool members = has_members_.back();
  has_members_.pop_back();
  if (members && layout_ == Layout::Pretty) newline_indent(has_members_.size());
  out_.push_back(']');
}

void JsonWriter::null() {
  before_value();
  out_.append("null");
}

void JsonWriter::boolean(bool b) {
  before_value();
  out_.append(b ? "true" : "false");
}

void JsonWriter::integer(std::int64_t i) {
  before_value();
  // The longest 64-bit integer, -9223372036854775808, takes 20 characters, so the buffer suffices.
  char buf[24];
  auto r = std::to_chars(buf, buf + sizeof buf, i);
  out_.append(buf, r.ptr);
}

void JsonWriter::unsigned_integer(std::uint64_t u) {
  before_value();
  char buf[24];
  auto r = std::to_chars(buf, buf + sizeof buf, u);
  out_.append(buf, r.ptr);
}

void JsonWriter::number(double x) {
  before_value();
  append_f64(out_, x);
}

void JsonWriter::number_f32(float x) {
  before_value();
  append_f32(out_, x);
}

void JsonWriter::string(std::string_view s) {
  before_value();
  append_json_string(out_, s);
}

void JsonWriter::raw(std::string_view json_text) {
  // The text counts as one value for commas and indentation, and its own spacing is kept in either
  // layout.
  before_value();
  out_.append(json_text);
}

// Values built in memory are at most as deep as the code that built them or the reader's
// nesting limit, so plain recursion is bounded here.
void JsonWriter::json(const Json& v) {
  // The `std::get` indexes follow the order shared by Kind and the variant. Reordering either
  // means changing these too, as a mismatched index throws.
  switch (v.kind()) {
    case Json::Kind::Null: null(); break;
    case Json::Kind::Bool: boolean(std::get<1>(v.v_)); break;
    case Json::Kind::Int: integer(std::get<2>(v.v_)); break;
    case Json::Kind::UInt: unsigned_integer(std::get<3>(v.v_)); break;
    case Json::Kind::Float: number(std::get<4>(v.v_)); break;
    case Json::Kind::String: string(std::get<5>(v.v_)); break;
    case Json::Kind::Array:
      begin_array();
      for (const Json& e : std::get<6>(v.v_)) json(e);
      end_array();
      break;
    case Json::Kind::Object:
      begin_object();
      for (const auto& [k, e] : std::get<7>(v.v_)) {
        // Sets the flag that makes the value written next follow its key directly.
        key(k);
        json(e);
      }
      end_object();
      break;
  }
}

}  // namespace quorvane
