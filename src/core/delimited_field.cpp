// Quoting one field of delimited text.
#include "core/delimited_field.h"

namespace quorvane {
namespace {

bool needs_quotes(std::string_view text, std::string_view delimiter, LoneCr cr) {
  const bool quote_cr = cr == LoneCr::Quoted;
  if (delimiter.size() == 1) {
    // One pass over the bytes: this runs once per written cell.
    const char d = delimiter[0];
    for (const char c : text)
      if (c == d || c == '"' || c == '\n' || (quote_cr && c == '\r')) return true;
    return false;
  }
  const std::string_view specials = quote_cr ? std::string_view("\"\n\r") : std::string_view("\"\n");
  return text.find_first_of(specials) != std::string_view::npos ||
         (!delimiter.empty() && text.find(delimiter) != std::string_view::npos);
}

}  // namespace

void append_delimited_field(std::string& out, std::string_view text, std::string_view delimiter, LoneCr cr) {
  if (!needs_quotes(text, delimiter, cr)) {
    out += text;
    return;
  }
  out += '"';
  for (const char c : text) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
}

}  // namespace quorvane
