// KeptContent: what an XLSX package held that the model does not, carried so a round trip loses nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "model/font.h"
#include "model/kept/kept.h"
#include "model/kept_content/slicers.h"
#include "model/kept/slots.h"
#include "model/theme.h"

namespace quorvane {

struct PivotParts;  // model/features/pivot_table.h

// One relationship as the file stated it. `target` is a resolved part name for an internal
// relationship and the target exactly as written for an external one.
struct KeptRel {
  std::string id;
  std::string rel_type;
  std::string target;
  bool external = false;
  bool operator==(const KeptRel&) const = default;
};

// One package part copied byte for byte, with its own relationships (ids as read).
struct KeptPart {
  std::string name;  // as resolved from the relationship that reached it, letter case as written
  std::string content_type;
  std::vector<KeptRel> rels;
  std::shared_ptr<const std::string> bytes;  // shared, so copies of the workbook never copy them
  // A body that names cells (a control's properties, the VML drawing of controls and objects),
  // beside its slots, found once when read; `bytes` then views this same markup, so a save writes
  // what the edits made of it. Set through `hold`.
  KeptText text;
  void hold(KeptText body) {
    bytes = body.shared_markup();
    text = std::move(body);
  }
};

// Worksheet markup kept as written that names the sheet's cells: a row, column or cell edit
// rewrites it where it names cells, and drops an element that can no longer follow. The lists of
// `KeptText` hold their references as slots (model/kept/slots.h), which the register's row for
// slots carries; the custom views are rewritten by the row for kept markup, which finds their
// references at each edit.
struct KeptCells {
  std::vector<KeptText> ignored_errors;            // `ignoredErrors` elements, slots their `sqref`s
  std::vector<KeptText> extensions;                // extension-list entries the model does not hold (`ext`), slots their ranges
  std::vector<KeptText> extension_rules;           // rules only the extension list holds (`x14:conditionalFormatting`), slots their ranges and formulas
  std::vector<KeptText> validations;               // validations over no cell (`dataValidation`), slots as rules'
  std::vector<KeptText> extension_validations;     // the same in the extension form (`x14:dataValidation`)
  std::vector<KeptText> custom_views;              // `customSheetViews`: the views the workbook's custom views show
  // Sheet elements the model holds nothing of, as read (written back at their places by name):
  std::vector<KeptText> settings;           // `phoneticPr`, `sheetCalcPr`, `customProperties` (naming parts)
  std::vector<KeptText> sort_state;         // `sortState` of the sheet's own, slots its `ref`s
  std::vector<KeptText> smart_tags;         // `smartTags`, slots their cells
  std::vector<KeptText> web_publish_items;  // `webPublishItems`, slots the ranges they publish

  bool empty() const {
    return ignored_errors.empty() && extensions.empty() && extension_rules.empty() && validations.empty() &&
           extension_validations.empty() && custom_views.empty() && settings.empty() && sort_state.empty() &&
           smart_tags.empty() && web_publish_items.empty();
  }
};

// The workbook's custom views (`customWorkbookViews`) as written, beside the sheet each view shows
// first: a view names it by the file's sheet id, which a save gives anew.
struct KeptBookViews {
  std::string element;
  std::vector<std::pair<std::string, std::string>> sheets;  // the file's sheet ids, each with its sheet's name
};

// The Latin faces of a theme's font scheme: what the model holds of the scheme.
struct ThemeFonts {
  std::string major;
  std::string minor;
  bool operator==(const ThemeFonts&) const = default;
};

// A file's custom table styles: the `tableStyles` element, its `dxfId`s numbering `dxfs`.
struct KeptTableStyles {
  std::string element;
  std::vector<std::string> dxfs;  // each a `dxf` element
};

// The active sheet the model made of the tab a file showed.
struct ActiveSheetAsRead {
  std::size_t sheet = 0;
  std::size_t count = 0;  // the number of sheets
  std::string name;
  bool operator==(const ActiveSheetAsRead&) const = default;
};

// The workbook's first window as its file set it.
struct KeptWindow {
  std::string attrs;  // the settings the model does not hold (scroll bars, tab bar, place, size), as written
  std::optional<std::uint32_t> first_sheet;  // the first tab the tab bar shows
  // The tab shown where the model cannot show it, while the model's active sheet is still the one
  // it made of it: a chart sheet (by its index among the workbook's chart sheets) or a sheet not
  // shown (none).
  Kept<ActiveSheetAsRead, std::optional<std::size_t>> active_tab;
};

// A rich value as a file wrote it: its structure's keys (each a name and a type letter) and its
// values, in the same order.
struct RichValueAsRead {
  std::vector<std::pair<std::string, std::string>> keys;
  std::vector<std::string> values;
  bool operator==(const RichValueAsRead&) const = default;
};

// A cell's error the cell format cannot hold (#SPILL!, #CALC!) as read: the cell, the formula it
// held and the error's type as its rich value numbers it, beside that rich value, which says more
// of the error (why an array could not spill, over how many cells). It names its cell by place:
// a save writes it while the cell there still holds that formula and that error, and writes the
// error alone otherwise.
struct KeptRichError {
  std::uint32_t row = 0;
  std::uint32_t col = 0;
  std::uint8_t error_type = 0;
  std::string formula;
  std::shared_ptr<const RichValueAsRead> value;
};

// The kept content of one owner: the workbook or one worksheet. Never edited once read, but for
// the cell markup, which an edit of the owner's cells rewrites in a copy.
struct KeptContent {
  std::vector<KeptRel> package_rels;  // workbook only: added to the package's relationships
  std::vector<KeptRel> rels;          // added to the owner part's relationships
  std::vector<KeptPart> parts;        // in the order copied
  std::shared_ptr<const KeptSlicers> slicers;  // the workbook's caches, or a sheet's parts and shapes

  // Worksheets only.
  KeptCells cells;
  // The header and footer pictures' drawing (`legacyDrawingHF`), beside whether the header and
  // footer texts named a picture (`&G`) when read: it goes while none names one.
  Kept<bool, std::string> header_footer_drawing;
  // `oleObjects` and `controls` (zero or one each), or an `mc:AlternateContent` holding one; slots
  // the rows and columns of their anchors.
  std::vector<KeptText> ole_objects;
  std::vector<KeptText> controls;
  std::optional<std::string> outline_pr;             // `outlinePr`: where summary rows and columns stand
  std::optional<std::string> sheet_pr_attrs;         // `sheetPr`'s own attributes the model does not hold (codeName)
  // Rows hidden by default: the model's default row height when read (0) beside the height the
  // file stated, which goes back with `zeroHeight` while the rows still take no room.
  Kept<float, std::string> zero_height;
  std::optional<std::string> printer_settings;  // the page setup's relationship id as read
  // The VML drawing without note shapes, its body held (`KeptPart::hold`) with slots its shapes'
  // anchors and links to cells.
  std::optional<KeptPart> vml;
  std::optional<std::string> sheet_id;          // the file's sheetId, which the workbook's custom views name
  // Lists naming cells item by item, as read: the scenarios (`scenarios`), the consolidation
  // sources (`dataConsolidate`) and the watched cells (`cellWatches`), each element a list of zero
  // or one item whose references are slots; an edit carries each item with its cells, and drops
  // the one whose cells it deleted.
  std::vector<KeptText> scenarios;  // `scenarios` (zero or one), slots each scenario's cells and the selection
  std::vector<KeptText> data_consolidate;  // `dataConsolidate` (zero or one), slots each source's range and sheet
  std::vector<KeptText> cell_watches;  // `cellWatches` (zero or one), slots each watched cell
  // The rich values of the sheet's errors the cell format cannot hold, by cell, rows then columns.
  std::vector<KeptRichError> rich_errors;

  // Workbook only.
  std::optional<std::string> external_references;  // `externalReferences`, rebuilt with the ids as read
  bool r1c1 = false;                               // formulas are shown in R1C1 reference style
  std::optional<KeptWindow> window;
  // Workbook elements the model holds nothing of, as read: file sharing (read-only recommended),
  // the area shown when embedded (slots its `ref`, cells of the active sheet), smart tag settings,
  // web publishing, recovery settings.
  std::vector<KeptText> book_settings;
  std::vector<std::string> book_extensions;    // the workbook part's extension-list entries
  std::vector<std::string> styles_extensions;  // the styles part's extension-list entries
  std::vector<KeptRel> styles_rels;       // the styles part's relationships its entries name
  // The Normal style's `font` where it differs from the first format's, beside the font of the
  // workbook's default format then: it goes while that font is as read.
  Kept<Font, std::string> normal_font;
  std::optional<KeptTableStyles> table_styles;
  // Written while a sheet keeps the views they show (`KeptCells::custom_views`).
  std::optional<KeptBookViews> custom_views;
  // The theme part as read while the model's theme is still the one read from it; else the font
  // scheme as read (it names the faces of other scripts) while its Latin faces are the theme's.
  Kept<Theme, std::string> theme;
  Kept<ThemeFonts, std::string> theme_fonts;
  // The VBA project's own relationships as read (its signatures), and the parts they reach: written
  // with the project, which goes back unchanged.
  std::vector<KeptRel> vba_rels;
  std::vector<KeptPart> vba_parts;
  // The rich-value types part (which keys of rich values stay out of the file and of comparisons),
  // written beside the rich values a save writes.
  std::optional<KeptPart> rich_value_types;
  // The pivot caches the workbook lists that no PivotTable uses (a cube's, say), as read: each
  // cache's parts (`PivotParts::cache`, the numbers of the formats they name) beside its number.
  std::vector<std::pair<std::uint32_t, std::shared_ptr<const PivotParts>>> pivot_caches;

  bool empty() const {
    return package_rels.empty() && rels.empty() && parts.empty() && !slicers && cells.empty() &&
           !header_footer_drawing && ole_objects.empty() && controls.empty() && !outline_pr && !sheet_pr_attrs && !zero_height &&
           !printer_settings && !vml && scenarios.empty() && data_consolidate.empty() && cell_watches.empty() && rich_errors.empty() && !external_references && !r1c1 && !window && book_settings.empty() &&
           book_extensions.empty() && styles_extensions.empty() && styles_rels.empty() && !normal_font && !table_styles && !custom_views && !theme &&
           !theme_fonts && pivot_caches.empty();
  }
};

// A list of kept items with slots as the register walks it: the field (as the slots' declaration
// names it) and the element an edit names when it drops an item.
struct SlottedList {
  std::string_view field;
  std::string_view element;
  std::vector<KeptText>* items;
};
// Every list of items with slots that kept content holds: each field declared with a list
// (`KeptSlotDecl::list`, model/kept_content/decls.cpp), in the order declared.
std::vector<SlottedList> slotted_lists(KeptContent& kept);
bool has_slots(const KeptContent& kept);

}  // namespace quorvane
