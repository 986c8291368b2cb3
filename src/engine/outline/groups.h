// Outline groups of a sheet's rows or columns, derived from the outline levels of their entries.
#pragma once

#include <cstdint>
#include <vector>

#include "model/geometry.h"

namespace quorvane {

// One derived group; its summary line is the line right after `end`.
struct OutlineGroup {
  std::uint32_t start = 0;
  std::uint32_t end = 0;
  std::uint8_t level = 1;  // 1 to 7
  bool hidden = false;     // every line of the group is hidden
  bool operator==(const OutlineGroup&) const = default;
};

namespace outline {

// The deepest outline level; deeper levels in files count as this.
inline constexpr std::uint8_t max_level = 7;

// For each level L, every maximal run of consecutive lines at level L or deeper, in the order
// the runs end (a deeper group before the group holding it). One pass, no recursion.
std::vector<OutlineGroup> groups(const LineMap& lines);

// Puts lines first..last one outline level deeper (at most max_level), creating their entries.
void group(LineMap& lines, std::uint32_t first, std::uint32_t last);
// Takes lines first..last one level out; lines leaving the outline show again, and the summary
// line after `last` loses its collapsed mark unless a group still ends at `last`. `last_line` is
// the grid's last row or column, past which no summary line stands.
void ungroup(LineMap& lines, std::uint32_t first, std::uint32_t last, std::uint32_t last_line);

}  // namespace outline
}  // namespace quorvane
