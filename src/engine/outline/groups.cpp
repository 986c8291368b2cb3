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
  // Closes from the deepest level up, so an inner group reaches `out` before the one around it.
  // Each group ends at `last`, so this must run before `last` moves on to the current line.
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

void group(LineMap& lines, std::uint32_t first, std::uint32_t last) {
  // The counter is 64 bits wide so that the loop still ends when `last` is the largest 32-bit
  // value.
  for (std::uint64_t line = first; line <= last; ++line) {
    LineInfo& e = lines[static_cast<std::uint32_t>(line)];
    e.outline = static_cast<std::uint8_t>(std::min<int>(e.outline + 1, max_level));
  }
}

void ungroup(LineMap& lines, std::uint32_t first, std::uint32_t last, std::uint32_t last_line) {
  for (std::uint64_t line = first; line <= last; ++line) {
    LineInfo& e = lines[static_cast<std::uint32_t>(line)];
    // Lines leaving the outline show again.
    if (e.outline <= 1) e.hidden = false;
    // Capped before subtracting, so a stored 9 counts as 7 and becomes 6, while 0 stays 0.
    e.outline = static_cast<std::uint8_t>(std::max<int>(std::min<int>(e.outline, max_level) - 1, 0));
  }
  if (last >= last_line) return;
  // Derived only now, from the lowered levels: lines taken from level 2 to 1 can still form a
  // group ending at `last`.
  const auto gs = groups(lines);
  const bool ends_here = std::any_of(gs.begin(), gs.end(), [&](const OutlineGroup& g) { return g.end == last; });
  if (!ends_here)
    if (auto it = lines.find(last + 1); it != lines.end()) it->second.collapsed = false;
}

}  // namespace quorvane::outline
