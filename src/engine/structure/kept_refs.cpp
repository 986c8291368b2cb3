// The register's rows for references inside drawing markup and sparkline groups kept as read: a
// shape's text linked to a cell (`textlink`) and a sparkline group's date axis (its own `xm:f`).
// The markup goes back as read, so what it names follows every edit as a formula does: each is a
// slot found when the markup was read (model/kept/slots.h), carried by `slots_carried` and
// `slots_copied` as every kept slot is.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/work_budget.h"
#include "engine/edit/edit.h"
#include "engine/rewrite/rewrite.h"
#include "engine/structure/entries.h"
#include "engine/structure/kept_slots.h"
#include "formats/package/xml.h"
#include "formats/xlsx/kept/kept_slots.h"

namespace quorvane::structure {

namespace {

// The drawing elements as read of each sheet (shapes the model holds, objects it does not), each
// through `carry`; a sheet is copied only when one changed.
template <class Carry1>
void drawn_through(edit::Ctx& c, std::size_t from, std::size_t to, Carry1 carry) {
  for (std::size_t i = from; i < to; ++i) {
    const Sheet& now = c.wb.sheet(i);
    if (now.shapes.empty() && now.kept_drawing.empty()) continue;
    std::vector<std::pair<std::size_t, KeptText>> shapes;
    for (std::size_t k = 0; k < now.shapes.size(); ++k) {
      if (work::piece()) return;
      const Shape& s = now.shapes[k];
      const auto read = s.kept.against(s);
      if (!read || read.markup->xml.slots().empty()) continue;
      KeptText moved = carry(read.markup->xml, now.name);
      if (moved.markup().data() != read.markup->xml.markup().data()) shapes.emplace_back(k, std::move(moved));
    }
    std::vector<std::pair<std::size_t, KeptText>> objects;
    for (std::size_t k = 0; k < now.kept_drawing.size(); ++k) {
      if (work::piece()) return;
      const KeptText& xml = now.kept_drawing[k].element.xml;
      if (xml.slots().empty()) continue;
      KeptText moved = carry(xml, now.name);
      if (moved.markup().data() != xml.markup().data()) objects.emplace_back(k, std::move(moved));
    }
    if (shapes.empty() && objects.empty()) continue;
    auto sh = c.sheet_mut(i);
    if (!sh) continue;
    for (auto& found : shapes)
      (*sh)->shapes[found.first].kept = (*sh)->shapes[found.first].kept.rewritten([&](ShapeInElement&, DrawnAsRead& d) {
        d.xml = std::move(found.second);
        return true;
      });
    for (auto& [k, xml] : objects) (*sh)->kept_drawing[k].element.xml = std::move(xml);
  }
}

// Each sheet's sparkline groups as read, each group once, through `carry`; the sparklines of a
// changed group name the new one.
template <class Carry1>
void sparkline_groups_through(edit::Ctx& c, std::size_t from, std::size_t to, Carry1 carry) {
  using Group = std::shared_ptr<const SparklineGroupAsRead>;
  for (std::size_t i = from; i < to; ++i) {
    const Sheet& now = c.wb.sheet(i);
    if (now.sparklines.empty()) continue;
    std::unordered_map<const SparklineGroupAsRead*, Group> changed;
    for (const Sparkline& s : now.sparklines) {
      if (work::piece()) return;
      const auto read = s.kept.against(s.look());
      if (!read || !*read.markup || changed.contains(read.markup->get())) continue;
      const SparklineGroupAsRead& group = **read.markup;
      if (group.xml.slots().empty()) continue;
      // The group is written anew: a long one is asked of the budget first.
      if (work::piece(group.xml.markup().size())) return;
      KeptText xml = carry(group.xml, now.name);
      if (xml.markup().data() == group.xml.markup().data()) continue;
      auto next = std::make_shared<SparklineGroupAsRead>(group);
      next->xml = std::move(xml);
      changed.emplace(read.markup->get(), std::move(next));
    }
    if (changed.empty()) continue;
    auto sh = c.sheet_mut(i);
    if (!sh) continue;
    for (Sparkline& s : (*sh)->sparklines)
      s.kept = s.kept.rewritten([&](SparklineLook&, Group& g) {
        if (const auto found = changed.find(g.get()); found != changed.end()) g = found->second;
        return true;
      });
  }
}

// The markup's slots through the edit. Their loss writes "#REF!" and never drops the markup.
KeptText followed(const KeptText& xml, std::string_view host, const Carry& c) {
  return slots_carried(xml, host, c).value_or(xml);
}

}  // namespace

namespace entry {

void follow_textlinks(Carry& c) {
  if (!c.map) return;
  drawn_through(c.c, 0, c.c.wb.sheets.size(),
                [&](const KeptText& xml, std::string_view host) { return followed(xml, host, c); });
}

void copy_textlinks(Copying& c) {
  // The copy's shapes read the copy, as its formulas do.
  drawn_through(c.c, c.copy, c.copy + 1, [&](const KeptText& xml, std::string_view) { return slots_copied(xml, c); });
}

void follow_sparkline_groups(Carry& c) {
  if (!c.map) return;
  sparkline_groups_through(c.c, 0, c.c.wb.sheets.size(),
                           [&](const KeptText& xml, std::string_view host) { return followed(xml, host, c); });
}

void copy_sparkline_groups(Copying& c) {
  // The copy's groups read the copy, as its sparklines do.
  sparkline_groups_through(c.c, c.copy, c.copy + 1,
                           [&](const KeptText& xml, std::string_view) { return slots_copied(xml, c); });
}

}  // namespace entry
}  // namespace quorvane::structure
