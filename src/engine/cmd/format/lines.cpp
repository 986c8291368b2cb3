// Reading row and column lists, and folding them into disjoint runs.
#include "engine/cmd/format/lines.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "engine/cmd/params.h"
#include "engine/session.h"

namespace quorvane::cmd::format {
namespace {

LinePair lines_of(const RangeRef& r, bool rows) {
  return rows ? LinePair{r.start.row, r.end.row} : LinePair{r.start.col, r.end.col};
}

}  // namespace

Result<std::vector<LinePair>, EngineError> line_targets(const Session& s, const Json& params, bool rows) {
  const std::string_view key = rows ? "rows" : "cols";
  std::vector<LinePair> out;
  if (auto text = str_param(params, key)) {
    std::string_view rest = *text;
    for (;;) {
      const auto comma = rest.find(',');
      const std::string_view piece = rest.substr(0, comma);
      auto r = RangeRef::parse(piece);
      if (!r) return Err{bad(key, "not a range: " + std::string(piece))};
      out.push_back(lines_of(*r, rows));
      if (comma == std::string_view::npos) break;
      rest.remove_prefix(comma + 1);
    }
    return out;
  }
  auto d = s.doc();
  if (!d) return Err{std::move(d).error()};
  for (const RangeRef& r : (*d)->selection.ranges) out.push_back(lines_of(r, rows));
  return out;
}

std::vector<LinePair> coalesce(std::vector<LinePair> pairs) {
  std::erase_if(pairs, [](const LinePair& p) { return p.second < p.first; });
  std::sort(pairs.begin(), pairs.end());
  std::vector<LinePair> out;
  for (const LinePair& p : pairs) {
    if (!out.empty() && std::uint64_t{p.first} <= std::uint64_t{out.back().second} + 1) {
      out.back().second = std::max(out.back().second, p.second);
    } else {
      out.push_back(p);
    }
  }
  return out;
}

}  // namespace quorvane::cmd::format
