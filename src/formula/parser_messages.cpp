// How parse messages name a token: the debug texts of numbers, strings and the other tokens.
#include "formula/parser.h"

#include <charconv>
#include <cmath>
#include <string>

#include "core/text.h"

namespace quorvane {
namespace {

// Rust-like debug text of a float: shortest round-trip digits, ".0" on whole numbers, and
// exponent form below 1e-4 or from 1e16.
std::string describe_number(double x) {
  // Zero is answered first because its magnitude is below 1e-4 and would come out as "0e0" further
  // down. -0.0 compares equal to 0, so only the sign bit tells them apart.
  if (x == 0) return std::signbit(x) ? "-0.0" : "0.0";
  char buf[64];
  // With no precision given, to_chars writes the fewest digits that read back as the same double.
  // Scientific form puts one digit before the point, so 125 gives "1.25e+02": digits "125",
  // exponent 2.
  auto r = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::scientific);
  std::string_view sci(buf, std::size_t(r.ptr - buf));
  std::string out;
  if (sci.front() == '-') {
    out += '-';
    sci.remove_prefix(1);
  }
  std::size_t epos = sci.find('e');
  std::string digits;
  for (char c : sci.substr(0, epos))
    if (c != '.') digits += c;
  int exp = 0;
  std::string_view es = sci.substr(epos + 1);
  // from_chars accepts a leading "-" but not a "+".
  if (!es.empty() && es.front() == '+') es.remove_prefix(1);
  std::from_chars(es.data(), es.data() + es.size(), exp);
  double mag = std::fabs(x);
  if (mag < 1e-4 || mag >= 1e16) {
    out += digits[0];
    if (digits.size() > 1) {
      out += '.';
      out.append(digits, 1);
    }
    out += 'e';
    out += std::to_string(exp);
    return out;
  }
  if (exp >= 0) {
    // The exponent is one less than the count of integer digits. 1500 has digits "15" and exponent
    // 3, so two zeros are added for "1500.0"; 12.5 has "125" and exponent 1, so it splits after
    // two digits.
    std::size_t int_len = std::size_t(exp) + 1;
    if (digits.size() <= int_len) {
      out += digits;
      out.append(int_len - digits.size(), '0');
      out += ".0";
    } else {
      out.append(digits, 0, int_len);
      out += '.';
      out.append(digits, int_len);
    }
  } else {
    out += "0.";
    // 0.00125 has digits "125" and exponent -3, so two zeros go between the point and the digits.
    out.append(std::size_t(-exp - 1), '0');
    out += digits;
  }
  return out;
}

void append_debug_text(std::string& out, std::string_view s) {
  out += '"';
  // Walks code points, not bytes, so that the controls U+0080 to U+009F are recognized and other
  // non-ASCII characters are copied whole.
  for (char32_t c : CodePoints(s)) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) {
          char hex[16];
          auto r = std::to_chars(hex, hex + sizeof hex, static_cast<std::uint32_t>(c), 16);
          out += "\\u{";
          out.append(hex, r.ptr);
          out += '}';
        } else {
          utf8_append(out, c);
        }
    }
  }
  out += '"';
}

}  // namespace

std::string describe(const Token& t) {
  switch (t.tok) {
    case Tok::RParen:
      return "`)`";
    case Tok::Comma:
      return "`,`";
    case Tok::Eof:
      return "end of formula";
    case Tok::Number:
      return "Number(" + describe_number(t.number) + ")";
    case Tok::Text:
    case Tok::Word:
    case Tok::Func:
    case Tok::Struct:
    case Tok::Op: {
      std::string out(tok_name(t.tok));
      out += '(';
      append_debug_text(out, t.text);
      out += ')';
      return out;
    }
    case Tok::Bool:
      return t.boolean ? "Bool(true)" : "Bool(false)";
    case Tok::Error:
      return "Error(" + std::string(cell_error_name(t.error)) + ")";
    // One sheet reads as Sheet("a", None), a span of two as Sheet("a", Some("b")).
    case Tok::Sheet: {
      std::string out = "Sheet(";
      append_debug_text(out, t.text);
      out += ", ";
      if (t.second_sheet) {
        out += "Some(";
        append_debug_text(out, *t.second_sheet);
        out += ')';
      } else {
        out += "None";
      }
      out += ')';
      return out;
    }
    case Tok::Trim:
      return t.trim == TrimMode::Leading ? "Trim(Leading)" : t.trim == TrimMode::Trailing ? "Trim(Trailing)" : "Trim(All)";
    default:
      return std::string(tok_name(t.tok));
  }
}

}  // namespace quorvane
