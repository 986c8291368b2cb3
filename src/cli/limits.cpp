// The --max-seconds and --max-memory options.
#include "cli/limits.h"

#include <charconv>
#include <cmath>
#include <cstdint>

namespace quorvane::cli {

// One object for the whole process, created on the first call. Steps read it as they start, so an
// option has to be applied before the steps it should limit.
Limits& limits() {
  static Limits value;
  return value;
}

// Names come without the leading dashes. Callers should check here first: apply_limit_option takes
// any name but "max-seconds" as the memory option.
bool is_limit_option(std::string_view name) { return name == "max-seconds" || name == "max-memory"; }

std::optional<std::uint64_t> parse_size(std::string_view text) {
  std::uint64_t shift = 0;
  if (!text.empty()) {
    switch (text.back()) {
      case 'k': case 'K': shift = 10; break;
      case 'm': case 'M': shift = 20; break;
      case 'g': case 'G': shift = 30; break;
      default: break;
    }
    if (shift) text.remove_suffix(1);
  }
  std::uint64_t n = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
  // A lone "M" is empty by now and is refused, as is "12x", where parsing stops early.
  if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  // Refuses what the shift would overflow: with G the largest number is 17179869183.
  if (n > (UINT64_MAX >> shift)) return std::nullopt;
  return n << shift;
}

Result<void, std::string> apply_limit_option(std::string_view name, std::string_view value) {
  if (name == "max-seconds") {
    double s = 0;
    const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), s);
    // from_chars also reads "inf" and "nan", so both are refused here.
    if (value.empty() || ec != std::errc() || end != value.data() + value.size() || !std::isfinite(s) || s < 0)
      return Err{"--max-seconds needs a number of seconds (0 for no limit), not `" + std::string(value) + "`"};
    limits().max_seconds = s;
    return {};
  }
  auto size = parse_size(value);
  // Below a few megabytes nothing could even start.
  if (!size || *size < (std::uint64_t{16} << 20))
    return Err{"--max-memory needs a size of at least 16M, such as 512M or 4G, not `" + std::string(value) + "`"};
  memory_budget::set_limit(*size);
  return {};
}

}  // namespace quorvane::cli
