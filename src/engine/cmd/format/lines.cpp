// Folding row and column lists into disjoint runs.
#include "engine/cmd/format/lines.h"

#include <algorithm>
#include <cstdint>

namespace quorvane::cmd::format {

std::vector<LinePair> coalesce(std::vector<LinePair> pairs) {
  std::erase_if(pairs, [](const LinePair& p) { return p.second < p.first; });
  // Ordered by first line, so each pair can only meet the last run in `out`.
  std::sort(pairs.begin(), pairs.end());
  std::vector<LinePair> out;
  for (const LinePair& p : pairs) {
    // Adjacent runs join too: {1,3} and {4,6} give {1,6}. Widening keeps the + 1 from wrapping.
    if (!out.empty() && std::uint64_t{p.first} <= std::uint64_t{out.back().second} + 1) {
      // A pair may end inside the run: {1,9} then {2,3} stays {1,9}.
      out.back().second = std::max(out.back().second, p.second);
    } else {
      out.push_back(p);
    }
  }
  return out;
}

}  // namespace quorvane::cmd::format
