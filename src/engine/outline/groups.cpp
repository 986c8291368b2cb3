// Outline groups derived in one pass over the line entries, keeping one open group per level.
#include "engine/outline/groups.h"

#include <algorithm>
#include <array>
#include <optional>

namespace quorvane::outline {
namespace {

struct Open {
  std::uint32_t start = 0;
  bool hidden = false;
};

}  // namespace

std::vector<OutlineGroup> groups(const LineMap& lines) {
  std::vector<OutlineGroup> out;
  std::array<std::optional<Open>, max_level + 1> open;  // index = level; 0 unused
  std::optional<std::uint32_t> last;
  auto close_above = [&](std::uint8_t level) {
    for (std::uint8_t l = max_level; l > level; --l) {
      if (!open[l]) continue;
      out.push_back(OutlineGroup{open[l]->start, *last, l, open[l]->hidden});
      open[l].reset();
    }
  };
  for (const auto& [line, entry] : lines) {
    if (entry.outline == 0) continue;
    const std::uint8_t level = std::min(entry.outline, max_level);
    if (last && line != *last + 1) close_above(0);
    close_above(level);
    for (std::uint8_t l = 1; l <= level; ++l) {
      if (!open[l]) open[l] = Open{line, entry.hidden};
      else open[l]->hidden = open[l]->hidden && entry.hidden;
    }
    last = line;
  }
  if (last) close_above(0);
  return out;
}

}  // namespace quorvane::outline
