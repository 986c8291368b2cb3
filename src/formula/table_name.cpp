// Which texts a table may bear as its name.
#include "formula/table_name.h"

#include <cstdint>

#include "core/cell_ref.h"
#include "core/text.h"

namespace quorvane {
namespace {

// The longest name a table may bear, as for defined names.
constexpr std::size_t most_chars = 255;

bool letter_start(char32_t c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == '\\' || (c > 169 && is_alphabetic(c));
}

bool kept_char(char32_t c, bool first) {
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '.') return true;
  if (c == '\\') return first;
  return c > 127 && (is_alphabetic(c) || is_numeric(c));
}

// "R", "C", "RC", "R5", "C3", "R5C3" in any letter case, with row and column numbers in range:
// a reference in R1C1 notation.
bool r1c1_reference(std::string_view s) {
  std::size_t i = 0;
  auto number = [&](std::uint64_t most) {
    std::uint64_t v = 0;
    std::size_t digits = 0;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
      if (++digits > 7) return false;
      v = v * 10 + std::uint64_t(s[i++] - '0');
    }
    return digits == 0 || (v >= 1 && v <= most);
  };
  bool any = false;
  if (i < s.size() && (s[i] == 'R' || s[i] == 'r')) {
    ++i;
    any = true;
    if (!number(1048576)) return false;
  }
  if (i < s.size() && (s[i] == 'C' || s[i] == 'c')) {
    ++i;
    any = true;
    if (!number(16384)) return false;
  }
  return any && i == s.size();
}

}  // namespace

TableNameFault table_name_fault(std::string_view name) {
  if (name.empty()) return TableNameFault::Invalid;
  if (whole_a1_cell(name) || r1c1_reference(name)) return TableNameFault::Cell;
  if (const std::size_t colon = name.find(':'); colon != std::string_view::npos &&
                                                whole_a1_cell(name.substr(0, colon)) &&
                                                whole_a1_cell(name.substr(colon + 1)))
    return TableNameFault::Cell;
  std::size_t chars = 0;
  for (auto it = CodePoints(name).begin(); it != CodePoints(name).end(); ++it) {
    const char32_t c = *it;
    if (++chars > most_chars) return TableNameFault::Invalid;
    if (chars == 1 ? !letter_start(c) : !kept_char(c, false)) return TableNameFault::Invalid;
  }
  if (iequals_ascii(name, "TRUE") || iequals_ascii(name, "FALSE")) return TableNameFault::Invalid;
  return TableNameFault::Usable;
}

}  // namespace quorvane
