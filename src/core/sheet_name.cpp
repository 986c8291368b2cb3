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

// The name with every apostrophe doubled, as it stands between the quotes.
void append_doubled(std::string& out, std::string_view name) {
  for (char c : name) {
    if (c == '\'') out += '\'';
    out += c;
  }
}

// Where the name in apostrophes that begins the text closes (the index of its last apostrophe),
// doubled apostrophes passed over; none when the text begins otherwise or the quote never closes.
std::optional<std::size_t> closing_quote(std::string_view text) {
  if (text.empty() || text.front() != '\'') return std::nullopt;
  for (std::size_t i = 1; i < text.size(); ++i) {
    if (text[i] != '\'') continue;
    if (i + 1 < text.size() && text[i + 1] == '\'') {
      ++i;
      continue;
    }
    return i;
  }
  return std::nullopt;
}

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

void append_quoted_sheet(std::string& out, std::string_view name, SheetQuoting rule) {
  if (!sheet_needs_quotes(name, rule)) {
    out += name;
    return;
  }
  out += '\'';
  append_doubled(out, name);
  out += '\'';
}

std::string quote_sheet(std::string_view name, SheetQuoting rule) {
  std::string out;
  out.reserve(name.size() + 2);
  append_quoted_sheet(out, name, rule);
  return out;
}

void append_quoted_span(std::string& out, std::string_view first, std::string_view last, SheetQuoting rule) {
  const bool quote = sheet_needs_quotes(first, rule) || sheet_needs_quotes(last, rule);
  if (quote) out += '\'';
  append_doubled(out, first);
  out += ':';
  append_doubled(out, last);
  if (quote) out += '\'';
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

SheetPrefix split_sheet_prefix(std::string_view text) {
  if (const auto close = closing_quote(text); close && *close + 1 < text.size() && text[*close + 1] == '!')
    return SheetPrefix{text.substr(0, *close + 1), text.substr(*close + 2), true};
  const std::size_t bang = text.rfind('!');
  if (bang == std::string_view::npos) return SheetPrefix{std::nullopt, text, false};
  return SheetPrefix{text.substr(0, bang), text.substr(bang + 1), false};
}

}  // namespace quorvane
