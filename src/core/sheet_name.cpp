// Sheet-name quoting, one rule with the cases each reader of reference texts adds.
#include "core/sheet_name.h"

#include "core/cell_ref.h"
#include "core/text.h"

namespace quorvane {
namespace {

bool ascii_digit(char c) { return c >= '0' && c <= '9'; }

// Letters and digits in the Unicode sense, "." and "_"; a sequence that is no UTF-8 is none.
bool valid_chars(std::string_view name) {
  for (std::size_t i = 0; i < name.size();) {
    const auto b = static_cast<unsigned char>(name[i]);
    if (b < 0x80) {
      const bool ok = (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || ascii_digit(name[i]) || b == '.' || b == '_';
      if (!ok) return false;
      ++i;
      continue;
    }
    const Utf8Char c = utf8_decode(name, i);
    if (!c.valid || !(is_alphabetic(c.cp) || is_numeric(c.cp))) return false;
    i += c.len;
  }
  return true;
}

bool bare(std::string_view name) { return !name.empty() && !ascii_digit(name[0]) && valid_chars(name); }

}  // namespace

bool sheet_needs_quotes(std::string_view name, SheetQuoting rule) {
  switch (rule) {
    case SheetQuoting::Link: return !bare(name);
    case SheetQuoting::Address: {
      if (bare(name)) return false;
      if (!name.starts_with('[')) return true;
      const std::size_t close = name.find(']');
      return !(close != std::string_view::npos && close > 1 && valid_chars(name.substr(1, close - 1)) &&
               bare(name.substr(close + 1)));
    }
    case SheetQuoting::Formula: {
      if (!bare(name)) return true;
      if (name.size() > 1 && name[0] == '.' && ascii_digit(name[1])) return true;
      const auto a1 = parse_a1_prefix(name);
      if (a1 && a1->rest.empty()) return true;
      return iequals_ascii(name, "TRUE") || iequals_ascii(name, "FALSE");
    }
  }
  return true;
}

std::string quote_sheet(std::string_view name, SheetQuoting rule) {
  if (!sheet_needs_quotes(name, rule)) return std::string(name);
  std::string out = "'";
  out.reserve(name.size() + 2);
  for (char c : name) {
    if (c == '\'') out += '\'';
    out += c;
  }
  out += '\'';
  return out;
}

std::string unquote_sheet(std::string_view text) {
  if (text.size() < 2 || text.front() != '\'' || text.back() != '\'') return std::string(text);
  const std::string_view inner = text.substr(1, text.size() - 2);
  std::string out;
  out.reserve(inner.size());
  for (std::size_t i = 0; i < inner.size(); ++i) {
    out += inner[i];
    if (inner[i] == '\'' && i + 1 < inner.size() && inner[i + 1] == '\'') ++i;
  }
  return out;
}

}  // namespace quorvane
