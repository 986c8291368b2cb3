// The words the parser reads as something other than a name: a function name's file prefixes, a row
// number standing alone, and the other language's TRUE and FALSE.
#include "formula/parser.h"

#include <charconv>
#include <string>

#include "core/cell_ref.h"
#include "core/text.h"
#include "formula/file_prefix.h"

namespace quorvane {

std::string normalize_function_name(std::string_view name) {
  std::string up = ascii_upper(name);
  constexpr std::string_view later = "_XLFN.";
  if (up.starts_with(later)) {
    // A function of a later version than the file's reader: the prefix goes before a function
    // files write with it, and stays before any other name (one this program does not know,
    // such as another producer's DISPIMG), so the name reads, shows and saves as written.
    std::string_view rest = std::string_view(up).substr(later.size());
    if (rest.starts_with("_XLWS.")) rest.remove_prefix(6);
    const bool trim_call = rest == "_TRO_ALL" || rest == "_TRO_LEADING" || rest == "_TRO_TRAILING";
    if (trim_call || file_function_name(rest)) return std::string(rest);
    return up;
  }
  for (std::string_view prefix : {"_XLWS.", "_XLUDF."}) {
    if (up.starts_with(prefix)) return up.substr(prefix.size());
  }
  return up;
}

std::optional<RowWord> word_is_row(std::string_view text) {
  bool abs = !text.empty() && text.front() == '$';
  while (!text.empty() && text.front() == '$') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::uint32_t v = 0;
  auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (ec != std::errc() || p != text.data() + text.size()) return std::nullopt;
  if (v < 1 || v > CellRef::max_row + 1) return std::nullopt;
  return RowWord{v - 1, abs};
}

std::optional<bool> boolean_alias(std::string_view word) {
  if (iequals_ascii(word, "VERDADERO")) return true;
  if (iequals_ascii(word, "FALSO")) return false;
  return std::nullopt;
}

}  // namespace quorvane
