// Kept markup with slots, and the slots every kept field declares.
#include "model/kept/slots.h"

#include <algorithm>
#include <cstdint>
#include <utility>

namespace quorvane {

KeptText::KeptText(std::string markup, std::vector<KeptSlot> slots)
    : body_(std::make_shared<const Body>(Body{std::move(markup), std::move(slots)})) {}

KeptText KeptText::with_values(std::span<const std::optional<std::string>> values) const { return edited(values, {}); }

KeptText KeptText::edited(std::span<const std::optional<std::string>> values, std::span<const bool> lost) const {
  if (!body_) return *this;
  const std::string_view was = body_->markup;
  const std::vector<KeptSlot>& slots = body_->slots;
  // The edits, by where they start: elements taken away, then values replaced outside them.
  struct Change {
    std::size_t at;
    std::size_t size;
    std::string_view text;
  };
  std::vector<Change> removed;
  for (std::size_t i = 0; i < slots.size() && i < lost.size(); ++i)
    if (lost[i] && slots[i].drop_size > 0) removed.push_back({slots[i].drop_at, slots[i].drop_size, {}});
  std::sort(removed.begin(), removed.end(), [](const Change& x, const Change& y) { return x.at < y.at; });
  std::vector<Change> merged;
  for (const Change& r : removed)
    if (!merged.empty() && r.at < merged.back().at + merged.back().size)
      merged.back().size = std::max(merged.back().size, r.at + r.size - merged.back().at);
    else
      merged.push_back(r);
  const auto inside_removed = [&](std::size_t at) {
    for (const Change& r : merged)
      if (at >= r.at && at < r.at + r.size) return true;
    return false;
  };
  std::vector<Change> changes = merged;
  for (std::size_t i = 0; i < slots.size() && i < values.size(); ++i)
    if (values[i] && !inside_removed(slots[i].at) && *values[i] != was.substr(slots[i].at, slots[i].size))
      changes.push_back({slots[i].at, slots[i].size, *values[i]});
  if (changes.empty()) return *this;
  std::sort(changes.begin(), changes.end(), [](const Change& x, const Change& y) { return x.at < y.at; });
  // Where a position of the markup as it was stands in the new one.
  const auto moved = [&](std::size_t pos) {
    std::int64_t shift = 0;
    for (const Change& c : changes)
      if (c.at < pos && c.at + c.size <= pos) shift += static_cast<std::int64_t>(c.text.size()) - static_cast<std::int64_t>(c.size);
    return static_cast<std::uint32_t>(static_cast<std::int64_t>(pos) + shift);
  };
  Body next;
  std::size_t from = 0;
  for (const Change& c : changes) {
    next.markup.append(was.substr(from, c.at - from));
    next.markup.append(c.text);
    from = c.at + c.size;
  }
  next.markup.append(was.substr(from));
  for (const KeptSlot& slot : slots) {
    if (inside_removed(slot.at)) continue;
    KeptSlot s = slot;
    s.at = moved(slot.at);
    const std::size_t i = static_cast<std::size_t>(&slot - slots.data());
    if (i < values.size() && values[i]) s.size = static_cast<std::uint32_t>(values[i]->size());
    if (slot.drop_size > 0) {
      s.drop_at = moved(slot.drop_at);
      s.drop_size = moved(slot.drop_at + slot.drop_size) - s.drop_at;
    }
    next.slots.push_back(s);
  }
  KeptText out;
  out.body_ = std::make_shared<const Body>(std::move(next));
  return out;
}

namespace {

constexpr SlotRule ignored_error_slots[] = {
    {.name = "sqref", .kind = SlotKind::Ranges, .loss = SlotLoss::Drop, .drops = "ignoredError"}};

// A sort's range and the column each condition sorts by.
constexpr SlotRule sort_state_slots[] = {
    {.name = "ref", .kind = SlotKind::Ranges, .loss = SlotLoss::Drop, .within = "sortState"},
    {.name = "ref", .kind = SlotKind::Ranges, .loss = SlotLoss::Drop, .within = "sortCondition", .drops = "sortCondition"}};
// The cell each group of smart tags marks.
constexpr SlotRule smart_tag_slots[] = {
    {.name = "r", .kind = SlotKind::Ranges, .loss = SlotLoss::Drop, .within = "cellSmartTags", .drops = "cellSmartTags"}};
// The range each item publishes as a web page.
constexpr SlotRule web_publish_slots[] = {
    {.name = "sourceRef", .kind = SlotKind::Ranges, .loss = SlotLoss::Drop, .within = "webPublishItem", .drops = "webPublishItem"}};

// Why fields name no cells, or which row carries what they name.
// The area shown when the workbook is embedded in another document: cells of the sheet it opens on
// (the active one; the element names no sheet), which it stays on as a view does.
constexpr SlotRule book_setting_slots[] = {
    {.name = "ref", .kind = SlotKind::Ranges, .loss = SlotLoss::Nearest, .within = "oleSize"}};

constexpr std::string_view no_cells = "names no cells";
constexpr std::string_view by_markup_row =
    "rewritten at each edit by the register's row for markup kept as written (engine/structure/kept_cells.cpp), "
    "which finds its ranges, cells and formulas by name then";
constexpr std::string_view parts_as_read =
    "package parts and relationships copied byte for byte; a part whose references must follow edits is read "
    "into a field with slots instead";
constexpr std::string_view by_controls_row =
    "carried by the register's row for form controls and embedded objects (engine/structure/kept_controls.cpp)";
constexpr std::string_view by_lists_row =
    "carried item by item by the register's row for lists of cells kept as read "
    "(engine/structure/kept_cell_lists.h)";
constexpr std::string_view not_carried =
    "kept as read and written back as read: what it names stays where the file put it";

// Every field of the kept types, each with its slots or why it has none. Kept in the order of
// model/kept/content.h.
constexpr KeptSlotDecl decls[] = {
    {.field = "KeptContent::package_rels", .without = parts_as_read},
    {.field = "KeptContent::rels", .without = parts_as_read},
    {.field = "KeptContent::parts", .without = parts_as_read,
     .carried_elsewhere = "ref sqref r f fmlaLink fmlaRange textlink <f> <formula> <sqref>"},
    {.field = "KeptContent::slicers",
     .without = "slicers and timelines name tables and PivotTables by name; their shapes follow as floating objects"},
    {.field = "KeptContent::cells", .without = "the lists of KeptCells, each declared on its own"},
    {.field = "KeptContent::header_footer_drawing", .without = no_cells},
    // Anchors follow whole lines and a control's linked cells follow as formulas, by the register's
    // row for form controls and embedded objects (engine/structure/kept_controls.cpp).
    {.field = "KeptContent::ole_objects", .without = by_controls_row, .carried_elsewhere = "<col> <row>"},
    {.field = "KeptContent::controls", .without = by_controls_row, .carried_elsewhere = "<col> <row>"},
    {.field = "KeptContent::outline_pr", .without = no_cells},
    {.field = "KeptContent::sheet_pr_attrs", .without = no_cells},
    {.field = "KeptContent::zero_height", .without = no_cells},
    {.field = "KeptContent::printer_settings", .without = no_cells},
    {.field = "KeptContent::vml", .without = by_controls_row,
     .carried_elsewhere = "<Anchor> <FmlaLink> <FmlaRange> <FmlaTxbx>"},
    {.field = "KeptContent::sheet_id", .without = no_cells},
    // Each item carried with its cells, and dropped alone with a word, by the register's row for
    // lists of cells kept as read (engine/structure/kept_cell_lists.h): a list's counts and the
    // scenario it shows stay true.
    {.field = "KeptContent::scenarios", .without = by_lists_row, .carried_elsewhere = "r sqref"},
    {.field = "KeptContent::data_consolidate", .without = by_lists_row, .carried_elsewhere = "ref sheet"},
    {.field = "KeptContent::cell_watches", .without = by_lists_row, .carried_elsewhere = "r"},
    {.field = "KeptContent::external_references", .without = no_cells},
    {.field = "KeptContent::r1c1", .without = no_cells},
    {.field = "KeptContent::window", .without = no_cells},
    // Held as written, and their slots found by these rules when an edit walks them
    // (engine/structure/kept_slots.cpp): a few small elements of the workbook part.
    {.field = "KeptContent::book_settings", .rules = book_setting_slots},
    {.field = "KeptContent::book_extensions", .without = not_carried},
    {.field = "KeptContent::styles_extensions", .without = no_cells},
    {.field = "KeptContent::styles_rels", .without = no_cells},
    {.field = "KeptContent::normal_font", .without = no_cells},
    {.field = "KeptContent::table_styles", .without = no_cells},
    {.field = "KeptContent::custom_views",
     .without = "names sheets by the file's sheet ids, which a save gives anew (sheet_id); the views' cells are "
                "KeptCells::custom_views"},
    {.field = "KeptContent::theme", .without = no_cells},
    {.field = "KeptContent::theme_fonts", .without = no_cells},
    {.field = "KeptCells::ignored_errors", .rules = ignored_error_slots},
    {.field = "KeptCells::extensions", .without = by_markup_row, .carried_elsewhere = "sqref <sqref> <f>"},
    {.field = "KeptCells::extension_rules", .without = by_markup_row, .carried_elsewhere = "sqref <sqref> <f> <formula>"},
    {.field = "KeptCells::validations", .without = by_markup_row, .carried_elsewhere = "sqref <formula1> <formula2>"},
    {.field = "KeptCells::extension_validations", .without = by_markup_row,
     .carried_elsewhere = "sqref <sqref> <f> <formula1> <formula2>"},
    {.field = "KeptCells::custom_views", .without = by_markup_row,
     .carried_elsewhere = "sqref activeCell topLeftCell"},
    {.field = "KeptCells::sort_state", .rules = sort_state_slots},
    {.field = "KeptCells::smart_tags", .rules = smart_tag_slots},
    {.field = "KeptCells::web_publish_items", .rules = web_publish_slots},
    {.field = "KeptCells::settings",
     .without = "phonetic settings, calculation settings and custom properties name no cells"},
    {.field = "KeptContent::vba_rels", .without = parts_as_read},
    {.field = "KeptContent::vba_parts", .without = "the VBA project's signatures: bytes that name no cells"},
    {.field = "KeptContent::rich_value_types", .without = "which keys of rich values are left out: names no cells"},
};

}  // namespace

std::span<const KeptSlotDecl> kept_slot_decls() { return decls; }

std::span<const SlotRule> slot_rules(std::string_view field) {
  for (const KeptSlotDecl& d : decls)
    if (d.field == field) return d.rules;
  return {};
}

}  // namespace quorvane
