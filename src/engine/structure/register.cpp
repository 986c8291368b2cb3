// The register of what names cells: one row per feature, in the order an edit runs them.
#include "engine/structure/register.h"

#include <type_traits>
#include <variant>

#include "engine/structure/entries.h"

namespace quorvane::structure {
namespace {

using namespace entry;

// refuse: before anything moves, a cells edit the feature cannot follow.
// move:   a cells edit (lines or cells inserted or deleted, a block moved): its places on the sheet.
// follow: every edit: its formula texts through the edit, and what it names by name.
// copy:   a sheet copied: what the copy holds.
// A handler left out: that edit leaves the feature as it is.
constexpr Entry rows[] = {
    // Re-keyed with their lines; a cell edit or a block leaves them (a column move takes its own
    // entries along). First: floating objects are measured over them.
    {.feature = "line entries", .fields = "Sheet::rows Sheet::cols", .move = move_line_entries},
    // The cells move with the edit itself, before the register runs; every formula follows, and
    // an array formula's range with its cells. A copy's formulas that name a table name the copy's.
    {.feature = "cells", .fields = "Sheet::cells", .follow = follow_cell_formulas, .copy = copy_cell_formulas},
    {.feature = "pictures in cells", .fields = "Sheet::cell_pictures", .move = move_cell_pictures},
    // Mapped; one left a single cell, or with no cell, goes.
    {.feature = "merged cells", .fields = "Sheet::merges", .move = move_merges},
    // Ranges mapped (a rule left with none goes), formulas rewritten for the new first cell; on
    // other sheets their formulas follow what they read.
    {.feature = "conditional formats",
     .fields = "Sheet::cond_formats CondFormat::ranges CondFormat::rule",
     .move = move_cond_formats,
     .follow = follow_cond_formats,
     .copy = copy_cond_formats},
    {.feature = "validations",
     .fields = "Sheet::validations Validation::ranges Validation::f1 Validation::f2",
     .move = move_validations,
     .follow = follow_validations,
     .copy = copy_validations},
    {.feature = "edit ranges", .fields = "Sheet::edit_ranges EditRange::ranges", .move = move_edit_ranges},
    // A shift of part of a table is refused; the range mapped, columns inserted and deleted inside
    // it kept in its column list, its filter's columns with them; calculated columns and custom
    // totals follow as a rule's formulas do. A copied sheet's tables take names of their own.
    {.feature = "tables",
     .fields = "Sheet::tables Table::range Table::columns Table::filter Table::filter_buttons TableColumn::formula "
               "TableColumn::totals_label",
     .refuse = refuse_table_shift,
     .move = move_tables,
     .follow = follow_table_formulas,
     .copy = copy_tables},
    // Its criteria and hidden buttons stay on their columns as columns come and go inside it.
    {.feature = "AutoFilter",
     .fields = "Sheet::autofilter AutoFilter::range AutoFilter::criteria AutoFilter::buttons FilterButton::col",
     .move = move_autofilter},
    // Re-keyed with their cells (gone with them); a note's shape as read is bound to its new cell.
    // A copy's threads take ids of their own: the ids read name the source's.
    {.feature = "notes and threaded comments",
     .fields = "Sheet::comments Comment::kept_shape",
     .move = move_comments,
     .copy = copy_comments},
    {.feature = "hyperlinks", .fields = "Sheet::hyperlinks", .move = move_hyperlinks},
    // An edit that would cut through a report is refused; a report moves whole with its cells, or
    // goes whole with them (its charts lose their link); the source follows as a formula does.
    // Before the charts, whose links follow the reports.
    {.feature = "PivotTables",
     .fields = "Sheet::pivots PivotTable::anchor PivotTable::last_range PivotTable::source",
     .refuse = refuse_pivots,
     .follow = follow_pivots},
    {.feature = "PivotTables kept as read",
     .fields = "Sheet::kept_pivots",
     .refuse = refuse_kept_pivots,
     .follow = follow_kept_pivots},
    // Anchors follow whole lines by their mode (a column move takes those anchored in its
    // columns); series, the source block, titles linked to cells and the part as read follow as
    // formulas; a PivotChart's link follows its PivotTable's sheet. On a copied sheet what named the
    // sheet names the copy (its series, titles, source and part as read), and a PivotChart's link
    // its own PivotTables.
    {.feature = "charts",
     .fields = "Sheet::charts Chart::anchor Chart::series Chart::source Chart::pivot Chart::kept Series::name "
               "Series::categories Series::values Series::bubble_sizes Chart::title_link Chart::x_title_link "
               "Chart::y_title_link",
     .move = move_charts,
     .follow = follow_charts,
     .copy = copy_charts},
    {.feature = "pictures", .fields = "Sheet::images Image::anchor", .move = move_images},
    {.feature = "shapes", .fields = "Sheet::shapes Shape::anchor", .move = move_shapes},
    // Anchored as charts are; a table renamed is followed, a slicer of a deleted column goes; a
    // copy's slicers filter the copy's tables.
    {.feature = "slicers",
     .fields = "Sheet::slicers Slicer::anchor Slicer::table Slicer::column",
     .move = move_slicers,
     .follow = follow_slicers,
     .copy = copy_slicers},
    {.feature = "drawing objects kept as read", .fields = "Sheet::kept_drawing KeptDrawingObject::anchor", .move = move_kept_drawing},
    // A sparkline goes with its cell (gone with it, replaced by a block landing on it); its
    // source follows as a formula does.
    {.feature = "sparklines",
     .fields = "Sheet::sparklines Sparkline::cell Sparkline::source",
     .move = move_sparklines,
     .follow = follow_sparklines,
     .copy = copy_sparklines},
    // A group as read goes back with its own formula (its date axis, a slot of the group): it
    // follows as the sparklines' sources do, and a copy's groups read the copy.
    {.feature = "sparkline groups as read",
     .fields = "Sparkline::kept",
     .follow = follow_sparkline_groups,
     .copy = copy_sparkline_groups},
    // A shape's text linked to a cell (a slot of the element as read) follows its cell as a formula
    // does; a copy's shapes read the copy.
    {.feature = "linked text of shapes",
     .fields = "Shape::kept KeptDrawingObject::element",
     .follow = follow_textlinks,
     .copy = copy_textlinks},
    // Print areas mapped; titles as whole lines; a break with the line it stands above.
    {.feature = "print settings",
     .fields = "Sheet::print PrintSettings::print_areas PrintSettings::title_rows PrintSettings::title_cols "
               "PrintSettings::row_breaks PrintSettings::col_breaks",
     .move = move_print},
    // A copy keeps what names only the sheet (kept_for_copy) and says what it cannot keep; its
    // slots are the row for slots' to carry.
    {.feature = "markup kept as written",
     .fields = "Sheet::kept KeptContent::cells",
     .copy = copy_kept},
    // Kept items with slots (model/kept/slots.h): each slot follows as a reference of its kind
    // does, on every sheet and through every edit; an item whose slot lost its cells goes where its
    // declaration says so, and the edit says so. A copy's slots name the copy. The workbook's
    // settings as read (the area shown when it is embedded) follow the sheet it opens on. The
    // parts held with slots (a control's properties, the VML drawing of controls and objects) follow
    // the same way; a copy takes its controls and objects along with their drawing, under shape
    // numbers of its own (kept_controls.cpp), and its ranges published as web pages under ids of
    // their own (kept_ids.cpp). The lists of cells (scenarios, consolidation sources,
    // watches) name each item that went and keep their counts (slot_lists.cpp); so does an XML map's
    // single cells part, which goes with the last of them (kept_single_cells.cpp).
    {.feature = "slots of kept markup",
     .fields = "KeptCells::ignored_errors KeptCells::sort_state KeptCells::smart_tags KeptCells::web_publish_items "
               "KeptContent::book_settings "
               "KeptContent::controls KeptContent::ole_objects KeptContent::vml KeptContent::parts "
               "KeptCells::extension_rules KeptCells::validations KeptCells::extension_validations KeptCells::extensions "
               "KeptContent::cell_watches KeptContent::scenarios KeptContent::data_consolidate "
               "KeptCells::custom_views",
     .follow = follow_kept_slots,
     .copy = copy_kept_slots},
    // Formulas follow as they have no cell; a copied sheet's own names are copied, naming the copy.
    {.feature = "defined names", .fields = "Workbook::names DefinedName::formula", .follow = follow_names, .copy = copy_names},
    // Held inside the JSON of hidden names, which the row for defined names leaves as they are
    // (their formulas are texts): the changing cells of scenarios follow their cells as a formula's
    // reference does and become "#REF!" with them; a copied sheet's scenarios are copied for it.
    {.feature = "scenarios",
     .fields = "",
     .follow = follow_scenarios,
     .copy = copy_scenarios,
     .texts = "_zq_scenarios"},
    // Watched cells that name their sheet follow as a reference does; one without a sheet is read
    // on whichever sheet is active and follows none.
    {.feature = "watched cells", .fields = "", .follow = follow_watch, .texts = "_zq_watch"},
    // A view saved in the program follows as the sheet's own view: its sheet by its place, its
    // selection with its cells, onto the nearest surviving cells where an edit deletes them.
    {.feature = "custom views made in the program",
     .fields = "",
     .follow = follow_custom_views,
     .copy = copy_custom_views,
     .texts = "_zq_custom_views"},
    {.feature = "chart sheets kept as read",
     .fields = "Workbook::chartsheets KeptChartsheet::part KeptChartsheet::reached",
     .follow = follow_chartsheets},
};

constexpr Unconcerned quiet[] = {
    {"Sheet", "name", "the sheet's own name: what names it follows through the rows above"},
    {"Sheet", "default_col_width default_row_height absent_format_defaults tab_color visibility protection",
     "settings of the whole sheet"},
    {"Sheet", "kept_background",
     "the background picture as read: it names no cell; a copied sheet keeps it with its picture"},
    {"Sheet", "view",
     "where the window stands, its frozen panes and its active cell: the desktop application leaves them "
     "through row and column edits"},
    {"Sheet", "spill_ranges spilled_values", "worked out anew: every structural edit recalculates"},
    {"Sheet", "kept_view",
     "the first view as read: it stays through cell edits as the view does, and a copied sheet keeps it "
     "(a save marks each tab selected or not)"},
    {"Sheet", "writable_", "whether the workbook may write the sheet in place"},
    {"Workbook", "sheets", "the list; each sheet's fields are guarded one by one"},
    {"Workbook",
     "styles theme date_system calc active_sheet props kept_props protected_structure structure_password kept_protection "
     "custom_lists cell_styles vba_project csv_delimiter phonetic_texts text_runs dxf_fonts unformatted_blank",
     "settings and tables of the whole workbook"},
    {"Workbook", "kept", "kept as read: its fields are guarded as KeptContent's"},
    {"KeptContent",
     "package_rels rels slicers header_footer_drawing outline_pr sheet_pr_attrs zero_height printer_settings "
     "external_references r1c1 window book_extensions styles_extensions styles_rels normal_font table_styles theme "
     "theme_fonts",
     "kept as read and written back as read; what they name goes back as the file said it"},
    {"KeptCells", "settings", "phonetic settings, calculation settings and custom properties name no cells"},
    {"KeptContent", "vba_rels vba_parts rich_value_types pivot_caches rich_errors",
     "kept as read and written back as read beside the parts the model writes (the VBA project, the rich "
     "values, the pivot caches); they name no cells, but for an error's details, written only while the cell at "
     "their place holds the formula and the error they were read with"},
    {"KeptContent", "custom_views sheet_id",
     "the workbook's custom views name no cells, and a sheet by the id it was read under, which goes with it; "
     "they go back while a sheet keeps views of its own"},
    {"PivotTable",
     "id name rows columns values filters layout grand_totals_rows grand_totals_cols subtotals subtotals_top style "
     "show_headers calculated_fields kept",
     "the report's fields and look, by source column names; the parts as read go back only while the "
     "PivotTable is the one read"},
    {"Chart", "id kind title legend data_labels gridlines style x_title y_title by_rows name hidden stack",
     "what the chart shows and how; a title's text is its own, or what the cell it is linked to showed "
     "(the link is carried)"},
    {"Series", "color secondary kind smooth trendlines", "how a series is drawn"},
    {"Table",
     "id name header_row totals_row style banded_rows banded_cols first_col last_col filter_button query kept",
     "the table's options and look; the part as read goes back only while the table is the one read"},
    {"TableColumn", "name totals short_as_read", "a column's name and total function, and how its file wrote its formulas"},
    {"Sparkline", "kind color markers", "how it is drawn"},
    {"Slicer", "id caption selected columns", "its buttons and what they select"},
    {"PrintSettings",
     "orientation paper margins scale fit_to gridlines headings center_h center_v header footer different_first "
     "different_odd_even first_header first_footer even_header even_footer hf_scale_with_doc hf_align_with_margins "
     "kept_page_setup absent_page_setup absent_margins kept_print_area kept_print_titles",
     "the page's setup, and header and footer codes"},
    {"AutoFilter", "kept", "the filter as read goes back only while the filter is the one read"},
    {"CondFormat", "priority stop_if_true kept",
     "the rule's order; the rule as read goes back only while the rule is the one read"},
    {"Validation",
     "kind op allow_blank in_cell_dropdown input_title input_message show_input error_title error_message "
     "error_style show_error",
     "what the rule allows and says"},
    {"EditRange", "title password security_descriptor", "who may edit the ranges"},
    {"Comment", "author text replies threaded resolved visible dates kept_text kept_ids", "what a note or a thread says"},
    {"Hyperlink", "target tooltip display external",
     "a link's place is the text it was given: the desktop application does not rewrite it either; the text the "
     "file gave the link, and whether its address leads outside the workbook, name no cells"},
    {"DefinedName", "name scope comment hidden", "a name's scope is a sheet's index, kept in step as sheets come and go"},
    {"Image", "id data mime alt name title hidden crop stack kept", "the picture and its frame"},
    {"Shape", "id kind fill line text format name hidden stack", "the shape and its frame"},
    {"KeptDrawingObject", "placed stack",
     "where the element as read says it stands: the writer moves the element by its anchor's difference"},
    {"KeptChartsheet", "name after visibility", "the chart sheet's tab"},
};

constexpr Unconcerned quiet_more[] = {
    {"SheetView", "show_gridlines show_headings show_formulas show_zeros right_to_left zoom mode",
     "what the window shows: it names no cell"},
    {"SheetView", "top_left active freeze",
     "where the window stands and its frozen panes: as the desktop application leaves a sheet's own view "
     "through row and column edits, its active cell on what moved into it, so do these (a custom view "
     "follows its cells, by its own rows)"},
    {"PivotField", "source_col sort date_group collapsed_items",
     "a PivotTable names its source's columns by their header texts, which edits of cells leave"},
    {"PivotValue", "source_col func name show_as number_format", "a value field by its source column's name"},
    {"PivotFilter", "source_col selected", "a filter field by its source column's name and items"},
    {"PivotCalcField", "name formula", "a calculated field's formula names the source's fields, not cells"},
    {"FilterButton", "hidden_button show_button", "how a column's button shows"},
    {"Trendline", "kind name forward backward intercept display_equation display_r_squared color width dash",
     "how a trendline is drawn; its name is a text"},
};

constexpr Unconcerned quiet_texts[] = {
    {"hidden name", "_zq_scripts",
     "a stored script's steps are the user's words, replayed as given: as a macro's text, no edit rewrites "
     "the cells they name"},
};

// What is kept as read beside the model (model/kept/kept.h): the row covering the field that holds it
// rewrites it with its owner or ends it.
constexpr std::string_view kept_as_read =
    "kept as read beside the model: the row covering the field that holds it rewrites it or ends it";

constexpr Whole whole[] = {
    {"CellRef", "a place: the row covering the field that holds it says how it moves"},
    {"RangeRef", "a rectangle: the row covering the field that holds it says how it moves"},
    {"Anchor", "where a floating object stands: the row covering the field that holds it moves it whole"},
    {"CellStore", "the cells: the row for cells moves them and carries their formulas"},
    {"CellPicture", "a picture in a cell, moved with its cell by the row for pictures in cells"},
    {"LineInfo", "a line's size and look, moved whole with its line by the row for line entries"},
    {"NameText", "a defined name's formula text, carried by the row for defined names"},
    {"CfRule", "a rule's kind and formulas, carried by the row for conditional formats"},
    {"FilterCriterion", "what a filter column keeps (values, conditions, colours): by its column's offset, which the "
                        "AutoFilter's row keeps"},
    {"SheetProtection", "who may change the sheet: names no cell"},
    {"StructureProtection", "who may change the workbook's structure: names no cell"},
    {"PasswordHash", "a password's hash"},
    {"Color", "a colour"},
    {"Font", "a font"},
    {"Style", "a cell format"},
    {"StyleTable", "the workbook's cell formats"},
    {"Theme", "the workbook's theme"},
    {"ThemeFonts", "a theme's faces"},
    {"CalcSettings", "how the workbook calculates"},
    {"DocProps", "the document's properties"},
    {"ShapeFormat", "how a shape looks"},
    {"Crop", "how a picture is cropped"},
    {"TrendlineKind", "a trendline's kind"},
    {"WritableMark", "whether the workbook may write the sheet in place"},
    {"FormatDefaults", "a sheet's default sizes"},
    {"Absent", "a mark of what a file left out"},
    {"TableQueryRef", "the query a table is filled from, kept as read: names a connection, not cells"},
    {"AutoFilterSnapshot", kept_as_read},
    {"AutoFilterMarkup", kept_as_read},
    {"CfSnapshot", kept_as_read},
    {"CfMarkup", kept_as_read},
    {"ChartInPart", kept_as_read},
    {"ChartAsRead", kept_as_read},
    {"NotePlace", kept_as_read},
    {"NoteShape", kept_as_read},
    {"NoteText", kept_as_read},
    {"PageFields", kept_as_read},
    {"PageSetupMarkup", kept_as_read},
    {"PictureMarkup", kept_as_read},
    {"PivotMarkup", kept_as_read},
    {"ShapeInElement", kept_as_read},
    {"SheetViewMarkup", kept_as_read},
    {"SparklineGroupAsRead", kept_as_read},
    {"SparklineLook", kept_as_read},
    {"TableMarkup", kept_as_read},
    {"DrawnAsRead", kept_as_read},
    {"PivotParts", "a PivotTable the model cannot hold, kept as read: the row for PivotTables kept as read moves it"},
    {"KeptRel", "a relationship kept as read"},
    {"KeptRichError",
     "an error's details as read, by its cell's place: written only while the cell there holds the formula and the "
     "error it was read with, so an edit that moves the cell leaves them"},
    {"KeptPart", "a package part kept as read"},
    {"KeptSlicers", "slicers and timelines kept as read"},
    {"KeptText", "kept markup beside its slots: the row for slots of kept markup carries each slot"},
    {"KeptBookViews", "the workbook's custom views as read: they name sheets by id, which a save gives anew"},
    {"KeptTableStyles", "the file's table styles"},
    {"KeptWindow", "the workbook's window as read"},
};


constexpr Guarded guarded[] = {
    {"Sheet", "model/sheet.h"},
    {"Workbook", "model/workbook.h"},
    {"DefinedName", "model/workbook.h"},
    {"KeptChartsheet", "model/workbook.h"},
    {"KeptContent", "model/kept_content/content.h"},
    {"KeptCells", "model/kept_content/content.h"},
    {"PivotTable", "model/features/pivot_table.h"},
    {"Chart", "model/features/chart.h"},
    {"Series", "model/features/series.h"},
    {"Table", "model/features/table.h"},
    {"TableColumn", "model/features/table.h"},
    {"Sparkline", "model/features/sparkline.h"},
    {"Slicer", "model/features/slicer.h"},
    {"PrintSettings", "model/features/print_settings.h"},
    {"AutoFilter", "model/features/autofilter.h"},
    {"CondFormat", "model/features/cond_format.h"},
    {"Validation", "model/features/validation.h"},
    {"EditRange", "model/features/protection.h"},
    {"Comment", "model/features/comment.h"},
    {"Hyperlink", "model/features/comment.h"},
    {"Image", "model/features/picture.h"},
    {"Shape", "model/features/picture.h"},
    {"KeptDrawingObject", "model/features/picture.h"},
    {"SheetView", "model/sheet.h"},
    {"PivotField", "model/features/pivot_fields.h"},
    {"PivotValue", "model/features/pivot_fields.h"},
    {"PivotFilter", "model/features/pivot_fields.h"},
    {"PivotCalcField", "model/features/pivot_fields.h"},
    {"FilterButton", "model/features/autofilter.h"},
    {"Trendline", "model/features/series.h"},
};

}  // namespace

std::span<const Entry> entries() { return rows; }
std::span<const Unconcerned> unconcerned() {
  static const std::vector<Unconcerned> all = [] {
    std::vector<Unconcerned> out(std::begin(quiet), std::end(quiet));
    out.insert(out.end(), std::begin(quiet_more), std::end(quiet_more));
    return out;
  }();
  return all;
}
std::span<const Unconcerned> unconcerned_texts() { return quiet_texts; }
std::span<const Whole> whole_types() { return whole; }
std::span<const Guarded> guarded_types() { return guarded; }

std::string_view edit_kind_name(EditKind kind) {
  switch (kind) {
    case EditKind::InsertLines: return "insert lines";
    case EditKind::DeleteLines: return "delete lines";
    case EditKind::InsertCells: return "insert cells";
    case EditKind::DeleteCells: return "delete cells";
    case EditKind::MoveCells: return "move cells";
    case EditKind::MoveToSheet: return "move cells to another sheet";
    case EditKind::RenameSheet: return "rename a sheet";
    case EditKind::DeleteSheet: return "delete a sheet";
    case EditKind::CopySheet: return "copy a sheet";
    case EditKind::RenameTable: return "rename a table";
    case EditKind::DeleteTableColumn: return "delete a table column";
    case EditKind::RenameTableColumn: return "rename a table column";
    case EditKind::ConvertTable: return "convert a table to a range";
    case EditKind::InsertSheet: return "insert a sheet";
    case EditKind::MoveSheet: return "move a sheet";
  }
  return "";
}

EditKind kind_of(const Edit& edit) {
  return std::visit(
      [](const auto& e) {
        using T = std::decay_t<decltype(e)>;
        if constexpr (std::is_same_v<T, Edit::InsertLines>) return EditKind::InsertLines;
        else if constexpr (std::is_same_v<T, Edit::DeleteLines>) return EditKind::DeleteLines;
        else if constexpr (std::is_same_v<T, Edit::InsertCells>) return EditKind::InsertCells;
        else if constexpr (std::is_same_v<T, Edit::DeleteCells>) return EditKind::DeleteCells;
        else if constexpr (std::is_same_v<T, Edit::MoveBlock>) return EditKind::MoveCells;
        else return EditKind::MoveToSheet;
      },
      edit.v);
}

}  // namespace quorvane::structure
