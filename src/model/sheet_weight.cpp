// The reckoning runs over the lists a copy duplicates, a few operations an item: it costs far
// less than the copy it stands for.
#include "model/sheet_weight.h"

#include <optional>
#include <string>
#include <variant>

namespace quorvane {
namespace {

// What the heap hands out beside each block: its header and its rounding.
constexpr std::uint64_t block_slack = 16;
// A map's node beside its key and value: the links and the colour.
constexpr std::uint64_t map_node = 32 + block_slack;
// A name's formula text held shared: its block with the count beside the text's own.
constexpr std::uint64_t name_text = 96;

std::uint64_t text(const std::string& s) { return s.size() < 16 ? 0 : s.size() + 1 + block_slack; }
std::uint64_t text(const std::optional<std::string>& s) { return s ? text(*s) : 0; }

template <class T>
std::uint64_t list(const std::vector<T>& items) {
  return items.empty() ? 0 : items.size() * sizeof(T) + block_slack;
}

// A list and what each of its items holds besides itself.
template <class T, class Each>
std::uint64_t list(const std::vector<T>& items, Each each) {
  std::uint64_t bytes = list(items);
  for (const T& item : items) bytes += each(item);
  return bytes;
}

// The texts of a rule's kind: bounds, a formula, a text to find, a period or an icon set.
std::uint64_t rule_texts(const CfRule& rule) {
  return std::visit(
      [](const auto& r) -> std::uint64_t {
        std::uint64_t bytes = 0;
        if constexpr (requires { r.a; }) bytes += text(r.a) + text(r.b);
        if constexpr (requires { r.formula; }) bytes += text(r.formula);
        if constexpr (requires { r.text; }) bytes += text(r.text);
        if constexpr (requires { r.period; }) bytes += text(r.period);
        if constexpr (requires { r.set; }) bytes += text(r.set);
        if constexpr (requires { r.stops; }) bytes += list(r.stops);
        if constexpr (requires { r.thresholds; }) bytes += list(r.thresholds);
        return bytes;
      },
      rule.variant());
}

std::uint64_t series_texts(const Series& s) {
  return text(s.name) + text(s.categories) + text(s.values) + text(s.bubble_sizes) + list(s.trendlines);
}

}  // namespace

std::uint64_t item_bytes(const CondFormat& rule) { return list(rule.ranges) + rule_texts(rule.rule); }

std::uint64_t item_bytes(const Validation& v) {
  return list(v.ranges) + text(v.f1) + text(v.f2) + text(v.input_title) + text(v.input_message) + text(v.error_title) +
         text(v.error_message);
}

std::uint64_t item_bytes(const Chart& c) {
  return text(c.title) + text(c.x_title) + text(c.y_title) + text(c.source) + text(c.pivot) + text(c.name) +
         list(c.series, series_texts);
}

std::uint64_t sheet_copy_bytes(const Sheet& sheet) {
  std::uint64_t bytes = sizeof(Sheet) + text(sheet.name) + list(sheet.merges) + list(sheet.edit_ranges);
  bytes += list(sheet.cond_formats, [](const CondFormat& cf) { return item_bytes(cf); });
  bytes += list(sheet.validations, [](const Validation& v) { return item_bytes(v); });
  bytes += list(sheet.tables, [](const Table& t) {
    return text(t.name) + text(t.style) + list(t.columns, [](const TableColumn& c) {
             return text(c.name) + text(c.totals_label) + text(c.formula);
           });
  });
  bytes += list(sheet.charts, [](const Chart& c) { return item_bytes(c); });
  bytes += list(sheet.sparklines, [](const Sparkline& s) { return text(s.source); });
  bytes += list(sheet.images) + list(sheet.shapes) + list(sheet.slicers) + list(sheet.pivots);
  for (const auto& [at, note] : sheet.comments) {
    bytes += map_node + sizeof(note) + text(note.author) + text(note.text) + list(note.dates);
    bytes += list(note.replies, [](const auto& reply) { return text(reply.first) + text(reply.second); });
  }
  for (const auto& [at, link] : sheet.hyperlinks) bytes += map_node + sizeof(link) + text(link.target) + text(link.tooltip);
  bytes += (sheet.spill_ranges.size() + sheet.spilled_values.size()) * (map_node + sizeof(CellRef) + sizeof(Value));
  return bytes;
}

std::uint64_t kept_cells_bytes(const KeptCells& cells) {
  std::uint64_t bytes = sizeof(KeptCells);
  for (const auto* items : {&cells.custom_views, &cells.ignored_errors, &cells.settings, &cells.sort_state, &cells.smart_tags,
                            &cells.web_publish_items, &cells.extension_rules, &cells.validations,
                            &cells.extension_validations, &cells.extensions})
    bytes += list(*items);
  return bytes;
}

std::uint64_t kept_content_bytes(const KeptContent& kept) {
  return sizeof(KeptContent) + kept_cells_bytes(kept.cells) + list(kept.rels) + list(kept.parts);
}

std::uint64_t scoped_names_bytes(std::span<const DefinedName> names, std::size_t scope) {
  std::uint64_t bytes = 0;
  bool any = false;
  // Each copy stands in the list of copies and then in the workbook's list; its formula is written
  // anew (a text held with its count) when it names the sheet or a table: reckoned as written.
  for (const DefinedName& n : names)
    if (n.scope == scope) {
      any = true;
      bytes += 2 * sizeof(DefinedName) + text(n.name) + text(n.comment) + n.formula.size() + 1 + name_text;
    }
  // The workbook's list is made anew at its new length, the old one let go only after.
  if (any) bytes += names.size() * sizeof(DefinedName);
  return bytes;
}

}  // namespace quorvane
