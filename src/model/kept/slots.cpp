// Kept markup with slots, and the slots every kept field declares.
#include "model/kept/slots.h"

#include <utility>

namespace quorvane {

KeptText::KeptText(std::string markup, std::vector<KeptSlot> slots)
    : body_(std::make_shared<const Body>(Body{std::move(markup), std::move(slots)})) {}

KeptText KeptText::with_values(std::span<const std::optional<std::string>> values) const {
  if (!body_) return *this;
  Body next;
  next.slots = body_->slots;
  const std::string_view was = body_->markup;
  std::size_t from = 0;
  std::int64_t shift = 0;
  bool changed = false;
  for (std::size_t i = 0; i < next.slots.size(); ++i) {
    KeptSlot& slot = next.slots[i];
    const std::size_t at = slot.at;
    next.markup.append(was.substr(from, at - from));
    slot.at = static_cast<std::uint32_t>(static_cast<std::int64_t>(at) + shift);
    if (i < values.size() && values[i] && *values[i] != was.substr(at, slot.size)) {
      next.markup += *values[i];
      shift += static_cast<std::int64_t>(values[i]->size()) - static_cast<std::int64_t>(slot.size);
      slot.size = static_cast<std::uint32_t>(values[i]->size());
      changed = true;
    } else {
      next.markup.append(was.substr(at, slot.size));
    }
    from = at + body_->slots[i].size;
  }
  if (!changed) return *this;
  next.markup.append(was.substr(from));
  KeptText out;
  out.body_ = std::make_shared<const Body>(std::move(next));
  return out;
}

namespace {

constexpr SlotRule ignored_error_slots[] = {{.name = "sqref", .kind = SlotKind::Ranges, .loss = SlotLoss::Drop}};

// Why fields name no cells, or which row carries what they name.
constexpr std::string_view no_cells = "names no cells";
constexpr std::string_view by_markup_row =
    "rewritten at each edit by the register's row for markup kept as written (engine/structure/kept_cells.cpp), "
    "which finds its ranges, cells and formulas by name then";
constexpr std::string_view parts_as_read =
    "package parts and relationships copied byte for byte; a part whose references must follow edits is read "
    "into a field with slots instead";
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
    {.field = "KeptContent::ole_objects", .without = not_carried},
    {.field = "KeptContent::controls", .without = not_carried},
    {.field = "KeptContent::outline_pr", .without = no_cells},
    {.field = "KeptContent::zero_height", .without = no_cells},
    {.field = "KeptContent::printer_settings", .without = no_cells},
    {.field = "KeptContent::vml", .without = not_carried},
    {.field = "KeptContent::sheet_id", .without = no_cells},
    {.field = "KeptContent::external_references", .without = no_cells},
    {.field = "KeptContent::r1c1", .without = no_cells},
    {.field = "KeptContent::window", .without = no_cells},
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
};

}  // namespace

std::span<const KeptSlotDecl> kept_slot_decls() { return decls; }

std::span<const SlotRule> slot_rules(std::string_view field) {
  for (const KeptSlotDecl& d : decls)
    if (d.field == field) return d.rules;
  return {};
}

}  // namespace quorvane
