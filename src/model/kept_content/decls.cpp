// The declarations of kept content's fields: the slots each one's markup holds (the rules its
// reader finds them by) and, for a list of items with slots, where the list lies, so that the
// lists an edit walks and the checks over read files come from this one table.
#include <algorithm>
#include <iterator>
#include <vector>

#include "model/kept_content/content.h"

namespace quorvane {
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

// The rows and columns of a control's or an embedded object's anchor (`anchor` > `from`, `to`),
// zero-based; an anchor never loses its cells, it stays on the nearest.
constexpr std::string_view ns_xdr = "http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing";
constexpr SlotRule anchor_slots[] = {
    {.name = "col", .ns = ns_xdr, .kind = SlotKind::AnchorLine, .loss = SlotLoss::Nearest, .within = "from",
     .anchor = AnchorPart::FromCol},
    {.name = "row", .ns = ns_xdr, .kind = SlotKind::AnchorLine, .loss = SlotLoss::Nearest, .within = "from",
     .anchor = AnchorPart::FromRow},
    {.name = "col", .ns = ns_xdr, .kind = SlotKind::AnchorLine, .loss = SlotLoss::Nearest, .within = "to",
     .anchor = AnchorPart::ToCol},
    {.name = "row", .ns = ns_xdr, .kind = SlotKind::AnchorLine, .loss = SlotLoss::Nearest, .within = "to",
     .anchor = AnchorPart::ToRow}};
// A VML shape's anchor, and the cells a control shows, fills its list from or writes its state to:
// formulas, which read as a reference error once their cells go.
constexpr std::string_view ns_vml_excel = "urn:schemas-microsoft-com:office:excel";
constexpr SlotRule vml_slots[] = {
    {.name = "Anchor", .ns = ns_vml_excel, .kind = SlotKind::VmlAnchor, .loss = SlotLoss::Nearest},
    {.name = "FmlaLink", .ns = ns_vml_excel, .kind = SlotKind::Formula, .loss = SlotLoss::Error},
    {.name = "FmlaRange", .ns = ns_vml_excel, .kind = SlotKind::Formula, .loss = SlotLoss::Error},
    {.name = "FmlaTxbx", .ns = ns_vml_excel, .kind = SlotKind::Formula, .loss = SlotLoss::Error}};
// The same links in a control's properties part (`formControlPr`).
constexpr SlotRule control_prop_slots[] = {
    {.name = "fmlaLink", .kind = SlotKind::Formula, .loss = SlotLoss::Error},
    {.name = "fmlaRange", .kind = SlotKind::Formula, .loss = SlotLoss::Error},
    {.name = "fmlaTxbx", .kind = SlotKind::Formula, .loss = SlotLoss::Error},
    // An XML map's single cells (their own part, `singleXmlCells`): each cell goes alone with its cell.
    {.name = "r", .kind = SlotKind::Ref, .loss = SlotLoss::Drop, .within = "singleXmlCell", .drops = "singleXmlCell"}};
// Kept rules and validations: the ranges they stand on (a cut pasted leaves them, as it leaves the
// sheet's own rules), and their formulas, written for the first cell of the first range (rebased
// when an edit moves or deletes it). A range whose cells all go takes the item; a formula that
// loses a reference reads "#REF!". Elements are found by namespace:
// `xm` for the extension list's, the main one for a rule's or validation's own.
constexpr std::string_view xm_namespace = "http://schemas.microsoft.com/office/excel/2006/main";
constexpr std::string_view main_namespace = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
constexpr SlotRule kept_rule_slots[] = {
    {.name = "sqref", .kind = SlotKind::Ranges, .loss = SlotLoss::Drop, .stands = true},
    {.name = "ref", .kind = SlotKind::Ranges, .loss = SlotLoss::Drop, .stands = true},
    {.name = "sqref", .ns = xm_namespace, .kind = SlotKind::Ranges, .loss = SlotLoss::Drop, .stands = true},
    {.name = "f", .ns = xm_namespace, .kind = SlotKind::RelativeFormula, .loss = SlotLoss::Error},
    {.name = "formula", .ns = main_namespace, .kind = SlotKind::RelativeFormula, .loss = SlotLoss::Error},
    {.name = "formula1", .ns = main_namespace, .kind = SlotKind::RelativeFormula, .loss = SlotLoss::Error},
    {.name = "formula2", .ns = main_namespace, .kind = SlotKind::RelativeFormula, .loss = SlotLoss::Error}};
// Extension entries kept as written: protected ranges of the later form, each standing on its own
// cells (`xm:sqref`), so that one whose cells all go goes alone and the others stay, as a list of
// ignored-error marks of that form does; what else an entry holds is carried as a kept rule's.
constexpr SlotRule extension_slots[] = {
    {.name = "sqref", .ns = xm_namespace, .kind = SlotKind::Ranges, .loss = SlotLoss::Drop, .within = "protectedRange",
     .drops = "protectedRange", .stands = true},
    {.name = "sqref", .ns = xm_namespace, .kind = SlotKind::Ranges, .loss = SlotLoss::Drop, .within = "ignoredError",
     .drops = "ignoredError", .stands = true},
    {.name = "sqref", .kind = SlotKind::Ranges, .loss = SlotLoss::Drop, .stands = true},
    {.name = "ref", .kind = SlotKind::Ranges, .loss = SlotLoss::Drop, .stands = true},
    {.name = "sqref", .ns = xm_namespace, .kind = SlotKind::Ranges, .loss = SlotLoss::Drop, .stands = true},
    {.name = "f", .ns = xm_namespace, .kind = SlotKind::RelativeFormula, .loss = SlotLoss::Error},
    {.name = "formula", .ns = main_namespace, .kind = SlotKind::RelativeFormula, .loss = SlotLoss::Error},
    {.name = "formula1", .ns = main_namespace, .kind = SlotKind::RelativeFormula, .loss = SlotLoss::Error},
    {.name = "formula2", .ns = main_namespace, .kind = SlotKind::RelativeFormula, .loss = SlotLoss::Error}};

// Why fields name no cells, or which row carries what they name.
// The area shown when the workbook is embedded in another document: cells of the sheet it opens on
// (the active one; the element names no sheet), which it stays on as a view does.
constexpr SlotRule book_setting_slots[] = {
    {.name = "ref", .kind = SlotKind::Ranges, .loss = SlotLoss::Nearest, .within = "oleSize"}};

// The scenarios of a sheet: the cells each one changes, which it goes with, and the cells selected
// when the list was last shown, which keep what is left of them (the first cell when none is).
constexpr SlotRule scenario_slots[] = {
    {.name = "sqref", .kind = SlotKind::Ranges, .loss = SlotLoss::Error, .within = "scenarios"},
    {.name = "r", .kind = SlotKind::Ref, .loss = SlotLoss::Drop, .within = "inputCells", .drops = "scenario"}};
// The sources a consolidation sums, each a range on the sheet beside it; a source goes alone with
// its cells or its sheet. A source in another workbook (named by its relationship) holds no slot.
constexpr SlotRule consolidation_slots[] = {
    {.name = "ref", .kind = SlotKind::Ref, .loss = SlotLoss::Drop, .within = "dataRef", .drops = "dataRef"},
    {.name = "sheet", .kind = SlotKind::Sheet, .loss = SlotLoss::Drop, .within = "dataRef", .drops = "dataRef"}};
// The cells a file's watch window watches, each `cellWatch` going alone with its cell.
constexpr SlotRule cell_watch_slots[] = {
    {.name = "r", .kind = SlotKind::Ref, .loss = SlotLoss::Drop, .within = "cellWatch", .drops = "cellWatch"}};

// A sheet's custom views: the cells each view selects, shows first and filters, which stay on the
// nearest cells as a view does (a cut pasted leaves them, as it leaves the sheet's own view), and
// the line each page break stands after, which the break goes with (engine/structure/slot_views.cpp).
constexpr SlotRule custom_view_slots[] = {
    {.name = "sqref", .kind = SlotKind::Ranges, .loss = SlotLoss::Nearest, .stands = true},
    {.name = "ref", .kind = SlotKind::Ranges, .loss = SlotLoss::Nearest, .stands = true},
    {.name = "activeCell", .kind = SlotKind::Ranges, .loss = SlotLoss::Nearest, .stands = true},
    {.name = "topLeftCell", .kind = SlotKind::Ranges, .loss = SlotLoss::Nearest, .stands = true},
    {.name = "id", .kind = SlotKind::BreakLine, .loss = SlotLoss::Drop, .within = "brk", .drops = "brk", .stands = true}};

constexpr std::string_view names_no_cells = "names no cells";
constexpr std::string_view copied_as_read =
    "package parts and relationships copied byte for byte; a part whose references must follow edits is read "
    "into a field with slots instead";
constexpr std::string_view not_carried =
    "kept as read and written back as read: what it names stays where the file put it";

// Every field of the kept types, each with its slots or why it has none. Kept in the order of
// model/kept_content/content.h.
constexpr KeptSlotDecl content_decls[] = {
    {.field = "KeptContent::package_rels", .without = copied_as_read},
    {.field = "KeptContent::rels", .without = copied_as_read},
    // A control's properties part is held with its slots (`KeptPart::hold`), carried by the row for
    // form controls and embedded objects (engine/structure/kept_controls.cpp); so is an XML map's
    // single cells part, carried cell by cell (engine/structure/kept_single_cells.cpp). Other parts are
    // copied byte for byte (`copied_as_read`): a part whose references must follow edits is read
    // into a field with slots instead.
    {.field = "KeptContent::parts", .rules = control_prop_slots,
     .carried_elsewhere = "ref sqref r f textlink <f> <formula> <sqref>"},
    {.field = "KeptContent::slicers",
     .without = "slicers and timelines name tables and PivotTables by name; their shapes follow as floating objects"},
    {.field = "KeptContent::cells", .without = "the lists of KeptCells, each declared on its own"},
    {.field = "KeptContent::header_footer_drawing", .without = names_no_cells},
    {.field = "KeptContent::ole_objects", .rules = anchor_slots, .element = "oleObjects",
     .list = [](KeptContent& k) { return &k.ole_objects; }},
    {.field = "KeptContent::controls", .rules = anchor_slots, .element = "controls",
     .list = [](KeptContent& k) { return &k.controls; }},
    {.field = "KeptContent::outline_pr", .without = names_no_cells},
    {.field = "KeptContent::sheet_pr_attrs", .without = names_no_cells},
    {.field = "KeptContent::zero_height", .without = names_no_cells},
    {.field = "KeptContent::printer_settings", .without = names_no_cells},
    // Held as a part (`KeptPart::hold`), its slots carried by the row for form controls and embedded
    // objects (engine/structure/kept_controls.cpp).
    {.field = "KeptContent::vml", .rules = vml_slots},
    {.field = "KeptContent::sheet_id", .without = names_no_cells},
    // Each item carried with its cells, and dropped alone with a word, by the row for slots; what a
    // list needs beyond one slot (a source's range on the sheet beside it, the names of the items
    // that went, its counts and the scenario it shows) is engine/structure/slot_lists.cpp's.
    {.field = "KeptContent::scenarios", .rules = scenario_slots, .element = "scenarios",
     .list = [](KeptContent& k) { return &k.scenarios; }},
    {.field = "KeptContent::data_consolidate", .rules = consolidation_slots, .element = "dataConsolidate",
     .list = [](KeptContent& k) { return &k.data_consolidate; }},
    {.field = "KeptContent::cell_watches", .rules = cell_watch_slots, .element = "cellWatches",
     .list = [](KeptContent& k) { return &k.cell_watches; }},
    {.field = "KeptContent::external_references", .without = names_no_cells},
    {.field = "KeptContent::r1c1", .without = names_no_cells},
    {.field = "KeptContent::window", .without = names_no_cells},
    // Slots found when read; the register's row for slots carries them on the active sheet
    // (engine/structure/kept_slots.cpp, follow_book_settings).
    {.field = "KeptContent::book_settings", .rules = book_setting_slots},
    {.field = "KeptContent::book_extensions", .without = not_carried},
    {.field = "KeptContent::styles_extensions", .without = names_no_cells},
    {.field = "KeptContent::styles_rels", .without = names_no_cells},
    {.field = "KeptContent::normal_font", .without = names_no_cells},
    {.field = "KeptContent::table_styles", .without = names_no_cells},
    {.field = "KeptContent::custom_views",
     .without = "names sheets by the file's sheet ids, which a save gives anew (sheet_id); the views' cells are "
                "KeptCells::custom_views"},
    {.field = "KeptContent::theme", .without = names_no_cells},
    {.field = "KeptContent::theme_fonts", .without = names_no_cells},
    {.field = "KeptCells::ignored_errors", .rules = ignored_error_slots, .element = "ignoredErrors",
     .list = [](KeptContent& k) { return &k.cells.ignored_errors; }},
    {.field = "KeptCells::extensions", .rules = extension_slots, .element = "ext",
     .list = [](KeptContent& k) { return &k.cells.extensions; }},
    {.field = "KeptCells::extension_rules", .rules = kept_rule_slots, .element = "x14:conditionalFormatting",
     .list = [](KeptContent& k) { return &k.cells.extension_rules; }},
    {.field = "KeptCells::validations", .rules = kept_rule_slots, .element = "dataValidation",
     .list = [](KeptContent& k) { return &k.cells.validations; }},
    // A validation over no cell, kept declaring the prefixes it writes (`x14`, `xm`): its formulas
    // follow edits as a kept validation's do, its range ("#REF!") names no cell to follow.
    {.field = "KeptCells::extension_validations", .rules = kept_rule_slots, .element = "x14:dataValidation",
     .list = [](KeptContent& k) { return &k.cells.extension_validations; }},
    {.field = "KeptCells::custom_views", .rules = custom_view_slots, .element = "customSheetViews",
     .list = [](KeptContent& k) { return &k.cells.custom_views; }},
    {.field = "KeptCells::sort_state", .rules = sort_state_slots, .element = "sortState",
     .list = [](KeptContent& k) { return &k.cells.sort_state; }},
    {.field = "KeptCells::smart_tags", .rules = smart_tag_slots, .element = "smartTags",
     .list = [](KeptContent& k) { return &k.cells.smart_tags; }},
    {.field = "KeptCells::web_publish_items", .rules = web_publish_slots, .element = "webPublishItems",
     .list = [](KeptContent& k) { return &k.cells.web_publish_items; }},
    {.field = "KeptCells::settings",
     .without = "phonetic settings, calculation settings and custom properties name no cells"},
    {.field = "KeptContent::vba_rels", .without = copied_as_read},
    {.field = "KeptContent::vba_parts", .without = "the VBA project's signatures: bytes that name no cells"},
    {.field = "KeptContent::rich_value_types", .without = "which keys of rich values are left out: names no cells"},
    {.field = "KeptContent::pivot_caches", .without = "caches no PivotTable uses: their sources name connections"},
    {.field = "KeptContent::rich_errors",
     .without = "an error's details, written only while the cell at its place holds the formula and the error it "
                "was read with: an edit that moves the cell leaves them, and the error is written alone"},
};

}  // namespace

std::span<const KeptSlotDecl> kept_slot_decls() {
  static const std::vector<KeptSlotDecl> all = [] {
    std::vector<KeptSlotDecl> out(std::begin(content_decls), std::end(content_decls));
    const auto types = kept_type_decls();
    out.insert(out.end(), types.begin(), types.end());
    return out;
  }();
  return all;
}

std::span<const SlotRule> slot_rules(std::string_view field) {
  for (const KeptSlotDecl& d : kept_slot_decls())
    if (d.field == field) return d.rules;
  return {};
}

std::vector<SlottedList> slotted_lists(KeptContent& kept) {
  std::vector<SlottedList> out;
  for (const KeptSlotDecl& d : kept_slot_decls())
    if (d.list) out.push_back(SlottedList{d.field, d.element, d.list(kept)});
  return out;
}

bool has_slots(const KeptContent& kept) {
  for (const SlottedList& list : slotted_lists(const_cast<KeptContent&>(kept)))
    for (const KeptText& item : *list.items)
      if (!item.slots().empty()) return true;
  return false;
}

}  // namespace quorvane
