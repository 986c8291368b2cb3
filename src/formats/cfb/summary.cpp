// Reads the application name and the last-saved time from a compound file's summary information
// (a property set stream: a header, one set's format id and offset, then the set's (id, offset)
// pairs and typed values).
#include "formats/cfb/summary.h"

#include <cstdint>

#include "formats/cfb/compound.h"

namespace quorvane {
namespace {

std::uint32_t u32(std::string_view s, std::size_t at) { return Compound::u32_at(s, at); }

// The value of one property of the first set, from its type word on; empty when absent.
std::string_view property(std::string_view stream, std::uint32_t id) {
  if (stream.size() < 48) return {};
  const std::size_t set = u32(stream, 44);  // the first set's offset, after its format id
  if (set > stream.size() || stream.size() - set < 8) return {};
  const std::string_view props = stream.substr(set);
  const std::uint32_t count = u32(props, 4);
  for (std::uint32_t i = 0; i < count && 8 + (std::size_t(i) + 1) * 8 <= props.size(); ++i) {
    if (u32(props, 8 + i * 8) != id) continue;
    const std::size_t at = u32(props, 12 + i * 8);
    if (at > props.size() || props.size() - at < 8) return {};
    return props.substr(at);
  }
  return {};
}

// The application name, an 8-bit string (its code page does not matter for the letters sought).
std::string application_name(std::string_view stream) {
  constexpr std::uint32_t app_name = 0x12, lpstr = 0x1E;
  const std::string_view p = property(stream, app_name);
  if (p.size() < 8 || (u32(p, 0) & 0xFFFF) != lpstr) return {};
  const std::size_t length = u32(p, 4);
  if (length > p.size() - 8) return {};
  const std::string_view name = p.substr(8, length);
  return std::string(name.substr(0, name.find('\0')));
}

// The last-saved time, a file time: 100-nanosecond steps from 1601.
std::optional<double> last_saved_ms(std::string_view stream) {
  constexpr std::uint32_t last_save = 0x0D, filetime = 0x40;
  const std::string_view p = property(stream, last_save);
  if (p.size() < 12 || (u32(p, 0) & 0xFFFF) != filetime) return std::nullopt;
  const std::uint64_t steps = std::uint64_t{u32(p, 4)} | std::uint64_t{u32(p, 8)} << 32;
  constexpr std::uint64_t steps_to_1970 = 116'444'736'000'000'000ULL;
  if (steps <= steps_to_1970) return std::nullopt;
  return double(steps - steps_to_1970) / 10'000.0;
}

}  // namespace

std::optional<SummaryInfo> summary_info(std::string_view file_bytes) {
  auto file = Compound::open(file_bytes);
  if (!file) return std::nullopt;
  auto stream = file->root_stream("\x05SummaryInformation");
  if (!stream || !*stream) return std::nullopt;
  return SummaryInfo{application_name(**stream), last_saved_ms(**stream)};
}

}  // namespace quorvane
