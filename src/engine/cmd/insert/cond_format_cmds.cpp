// The conditional-format rule commands. They edit only the sheet's rule list, so no cell
// changes and nothing is recalculated.
#include "engine/cmd/insert/cond_format_cmds.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/bus/services.h"
#include "engine/cmd/insert/rule_from_json.h"
#include "engine/bus/session.h"
#include "engine/typed/params.h"
#include "model/kept_content/content.h"

namespace quorvane::cmd::insert {
namespace {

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

// The rules only the file's extension list holds (other icon sets, formulas over other sheets)
// are no model rules, but rules of the sheet's cells all the same: clearing the rules of cells
// clears them too, a range over cleared cells going as the model's ranges do, a rule with none
// left going whole. Their ranges are the slots found when read.
void clear_extension_rules(Sheet& sh, bool whole_sheet, const std::vector<RangeRef>& cleared) {
  if (!sh.kept || sh.kept->cells.extension_rules.empty()) return;
  auto kept = std::make_shared<KeptContent>(*sh.kept);
  std::vector<KeptText>& rules = kept->cells.extension_rules;
  if (whole_sheet) {
    rules.clear();
  } else {
    std::erase_if(rules, [&](KeptText& rule) {
      const auto slots = rule.slots();
      std::vector<std::optional<std::string>> values(slots.size());
      for (std::size_t i = 0; i < slots.size(); ++i) {
        if (slots[i].kind != SlotKind::Ranges) continue;
        std::string left;
        std::string_view list = rule.value(slots[i]);
        while (!list.empty()) {
          const std::size_t space = list.find(' ');
          const std::string_view word = list.substr(0, space);
          list = space == std::string_view::npos ? std::string_view() : list.substr(space + 1);
          if (word.empty()) continue;
          const auto r = RangeRef::parse(word);
          if (r && std::any_of(cleared.begin(), cleared.end(), [&](const RangeRef& t) { return overlaps(*r, t); }))
            continue;
          if (!left.empty()) left += ' ';
          left += word;
        }
        if (left.empty()) return true;
        values[i] = std::move(left);
      }
      rule = rule.with_values(values);
      return false;
    });
  }
  sh.kept = std::move(kept);
}

// A step given at all, whatever its value, makes the command change the rules.
bool changes_rules(const Params& p) { return p.written("delete") || p.written("moveUp") || p.written("moveDown"); }

}  // namespace

Reply add_cf(Session& s, const Params& p) {
  const std::vector<RangeRef>& ranges = p.ranges();
  const std::size_t sheet = p.sheet();
  // A null rule is a rule (the default one); only a missing key opens the dialog.
  if (!p.written("rule")) {
    s.requests.push_back(UiRequest{UiRequest::Dialog{"newFormattingRule", Json::object()}});
    return Json();
  }
  const Json* given = p.json("rule");
  auto rule = rule_from_json(given ? *given : Json());
  if (!rule) return Err{std::move(rule).error()};
  return edit(s, [&](Ctx& c) -> Result<Json, EngineError> {
    auto sh = c.sheet_mut(sheet);
    if (!sh) return Err{std::move(sh).error()};
    std::vector<CondFormat>& list = (*sh)->cond_formats;
    // A file's largest priority stays the largest rather than wrapping round to the front.
    for (CondFormat& cf : list)
      if (cf.priority < std::numeric_limits<std::uint32_t>::max()) ++cf.priority;
    CondFormat added{.ranges = ranges, .rule = std::move(*rule), .priority = 1, .stop_if_true = false};
    list.insert(list.begin(), std::move(added));
    return Json(JsonObject{{"rule", Json(static_cast<std::uint64_t>(list.size()))}});
  });
}

Reply clear_cf(Session& s, const Params& p) {
  const std::size_t sheet = p.sheet();
  // `sheet` true clears the whole sheet; a name or index of it picks the sheet, as for any target.
  const bool whole_sheet = p.sheet_switch().value_or(false);
  const std::vector<RangeRef>& ranges = p.ranges();
  auto done = edit(s, [&](Ctx& c) -> Result<void, EngineError> {
    auto sh = c.sheet_mut(sheet);
    if (!sh) return Err{std::move(sh).error()};
    std::vector<CondFormat>& list = (*sh)->cond_formats;
    clear_extension_rules(**sh, whole_sheet, ranges);
    if (whole_sheet) {
      list.clear();
      return {};
    }
    for (CondFormat& cf : list)
      std::erase_if(cf.ranges, [&](const RangeRef& r) {
        return std::any_of(ranges.begin(), ranges.end(), [&](const RangeRef& t) { return overlaps(r, t); });
      });
    std::erase_if(list, [](const CondFormat& cf) { return cf.ranges.empty(); });
    return {};
  });
  if (!done) return Err{std::move(done).error()};
  return Json();
}

// Listing is open on a protected sheet; changing the rules restyles cells, so it needs the
// sheet's permission to format cells.
std::vector<NeedsOn> manage_cf_needs(const Session&, const Params& p) {
  if (!changes_rules(p)) return {};
  return {NeedsOn{p.sheet(), Need::FormatCells, {}, {}}};
}

Reply manage_cf(Session& s, const Params& p) {
  const std::size_t sheet = p.sheet();
  if (!changes_rules(p)) {
    auto d = s.doc();
    if (!d) return Err{std::move(d).error()};
    const Workbook& wb = *(*d)->wb;
    if (sheet >= wb.sheets.size()) return listing({});
    return listing(wb.sheet(sheet).cond_formats);
  }
  const std::optional<std::uint32_t> del = p.whole("delete");
  const std::optional<std::uint32_t> up = p.whole("moveUp");
  const std::optional<std::uint32_t> down = p.whole("moveDown");
  auto done = edit(s, [&](Ctx& c) -> Result<void, EngineError> {
    auto sh = c.sheet_mut(sheet);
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
