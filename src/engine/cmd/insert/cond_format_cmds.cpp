// The conditional-format rule commands. They edit only the sheet's rule list, so no cell
// changes and nothing is recalculated.
#include "engine/cmd/insert/cond_format_cmds.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

#include "engine/cmd/edit.h"
#include "engine/cmd/format/apply.h"
#include "engine/cmd/insert/rule_from_json.h"
#include "engine/cmd/params.h"
#include "engine/session.h"

namespace quorvane::cmd::insert {
namespace {

// Rules restyle the cells they cover, so a sheet whose protection keeps formats fixed refuses
// every change to them.
std::optional<EngineError> refusal(const Session& s, std::size_t sheet) {
  return format::protection_refusal(s, sheet, &SheetProtection::format_cells);
}

bool overlaps(const RangeRef& a, const RangeRef& b) {
  return a.start.row <= b.end.row && b.start.row <= a.end.row && a.start.col <= b.end.col &&
         b.start.col <= a.end.col;
}

Json listing(const std::vector<CondFormat>& rules) {
  JsonArray out;
  out.reserve(rules.size());
  for (const CondFormat& cf : rules) {
    JsonArray ranges;
    ranges.reserve(cf.ranges.size());
    for (const RangeRef& r : cf.ranges) ranges.emplace_back(r.a1());
    out.emplace_back(JsonObject{{"ranges", Json(std::move(ranges))}, {"rule", to_json(cf.rule)}});
  }
  return Json(JsonObject{{"rules", Json(std::move(out))}});
}

}  // namespace

Result<Json, EngineError> add_cf(Session& s, const Json& p) {
  auto ranges = target_ranges(s, p);
  if (!ranges) return Err{std::move(ranges).error()};
  auto sheet = target_sheet(s, p);
  if (!sheet) return Err{std::move(sheet).error()};
  const Json* given = p.is_object() ? p.get("rule") : nullptr;
  if (!given) {
    s.requests.push_back(UiRequest{UiRequest::Dialog{"newFormattingRule", Json::object()}});
    return Json();
  }
  auto rule = rule_from_json(*given);
  if (!rule) return Err{std::move(rule).error()};
  if (auto refused = refusal(s, *sheet)) return Err{std::move(*refused)};
  return edit(s, [&](Ctx& c) -> Result<Json, EngineError> {
    auto sh = c.sheet_mut(*sheet);
    if (!sh) return Err{std::move(sh).error()};
    std::vector<CondFormat>& list = (*sh)->cond_formats;
    // A file's largest priority stays the largest rather than wrapping round to the front.
    for (CondFormat& cf : list)
      if (cf.priority < std::numeric_limits<std::uint32_t>::max()) ++cf.priority;
    CondFormat added{.ranges = *ranges, .rule = std::move(*rule), .priority = 1, .stop_if_true = false};
    list.insert(list.begin(), std::move(added));
    return Json(JsonObject{{"rule", Json(static_cast<std::uint64_t>(list.size()))}});
  });
}

Result<Json, EngineError> clear_cf(Session& s, const Json& p) {
  auto sheet = target_sheet(s, p);
  if (!sheet) return Err{std::move(sheet).error()};
  const bool whole_sheet = bool_param(p, "sheet").value_or(false);
  auto ranges = target_ranges(s, p);
  if (!ranges) return Err{std::move(ranges).error()};
  if (auto refused = refusal(s, *sheet)) return Err{std::move(*refused)};
  auto done = edit(s, [&](Ctx& c) -> Result<void, EngineError> {
    auto sh = c.sheet_mut(*sheet);
    if (!sh) return Err{std::move(sh).error()};
    std::vector<CondFormat>& list = (*sh)->cond_formats;
    if (whole_sheet) {
      list.clear();
      return {};
    }
    for (CondFormat& cf : list)
      std::erase_if(cf.ranges, [&](const RangeRef& r) {
        return std::any_of(ranges->begin(), ranges->end(), [&](const RangeRef& t) { return overlaps(r, t); });
      });
    std::erase_if(list, [](const CondFormat& cf) { return cf.ranges.empty(); });
    return {};
  });
  if (!done) return Err{std::move(done).error()};
  return Json();
}

Result<Json, EngineError> manage_cf(Session& s, const Json& p) {
  auto sheet = target_sheet(s, p);
  if (!sheet) return Err{std::move(sheet).error()};
  const bool changes = p.is_object() && (p.get("delete") || p.get("moveUp") || p.get("moveDown"));
  if (!changes) {
    auto d = s.doc();
    if (!d) return Err{std::move(d).error()};
    const Workbook& wb = *(*d)->wb;
    if (*sheet >= wb.sheets.size()) return listing({});
    return listing(wb.sheet(*sheet).cond_formats);
  }
  if (auto refused = refusal(s, *sheet)) return Err{std::move(*refused)};
  const std::optional<std::uint32_t> del = u32_param(p, "delete");
  const std::optional<std::uint32_t> up = u32_param(p, "moveUp");
  const std::optional<std::uint32_t> down = u32_param(p, "moveDown");
  auto done = edit(s, [&](Ctx& c) -> Result<void, EngineError> {
    auto sh = c.sheet_mut(*sheet);
    if (!sh) return Err{std::move(sh).error()};
    std::vector<CondFormat>& list = (*sh)->cond_formats;
    // Each step counts the rules the list holds after the steps before it.
    if (del && *del < list.size()) list.erase(list.begin() + *del);
    if (up && *up >= 1 && *up < list.size()) std::swap(list[*up - 1], list[*up]);
    if (down && std::uint64_t{*down} + 1 < list.size()) std::swap(list[*down], list[*down + 1]);
    for (std::size_t i = 0; i < list.size(); ++i) list[i].priority = static_cast<std::uint32_t>(i + 1);
    return {};
  });
  if (!done) return Err{std::move(done).error()};
  return Json();
}

}  // namespace quorvane::cmd::insert
