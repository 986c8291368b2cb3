// Every edit kind against every kind of feature that names cells: one workbook holds them all,
// read from a saved file; each edit runs on it, and the file saved after it is read back by the
// program and, where it is installed, by openpyxl. Each feature must name what a formula naming
// the same cells names after the same edit: the workbook's Oracle sheet holds one such formula per
// feature, and the rewriting of formulas is the rule every feature follows.
#include <algorithm>
#include <map>
#include <set>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "../formats/test_files.h"
#include "formats/xlsx/xlsx_read.h"
#include "formats/xlsx/xlsx_write.h"
#include "engine/names/stash.h"
#include "engine/structure/register.h"
#include "engine/whatif/scenario_store.h"
#include "formats/xlsx/kept/kept_slots.h"
#include "model/kept_content/content.h"
#include "picture_fixture.h"
#include "sheet_fixture.h"

namespace quorvane::test {
namespace QV_UNITY_ID {

using Summary = std::map<std::string, std::string>;

// The parsed result is dereferenced unchecked, so the text must be a valid A1 range. The texts
// passed here are literals of the workbook below, such as "B10:C11".
RangeRef range_of(std::string_view a1) { return *RangeRef::parse(a1); }
// As range_of, for a single cell: the text must be a valid address, such as "C5".
CellRef cell_of(std::string_view a1) { return *CellRef::parse(a1); }

// A text without sheet names and "$" signs: where features of the edited sheet stand.
std::string plain(std::string text) {
  // A list validation writes its source with "=" and the text of an Oracle formula has none. With
  // the sign gone, "=$A$1:$A$5" and "Data!$A$1:$A$5" both end as "A1:A5".
  if (text.starts_with('=')) text.erase(0, 1);
  // This has to run ahead of the loop over "!" below, which would otherwise take the "!" of
  // "#REF!" for the end of a sheet name, erase "REF!" and leave a lone "#". Each turn removes one
  // "#REF!", so the loop ends.
  for (std::size_t at; (at = text.find("#REF!")) != std::string::npos;) text.replace(at, 5, "#REF");
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Only the sign goes, so absolute and relative references to the same cell read alike:
    // "$A$9>0" becomes "A9>0".
    if (text[i] == '$') continue;
    if (text[i] == '\'') {
      // The quoted name is skipped up to its closing quote and "!". In "'Data Set'!$A$1" the quote
      // opens at 0 and closes at 9; i moves to the "!" at 10 and the loop's own step goes on to
      // 11, leaving "A1".
      const std::size_t end = text.find("'!", i + 1);
      if (end != std::string::npos) {
        i = end + 1;
        continue;
      }
    }
    // A quote with no "'!" after it names no sheet and is kept like any other character.
    out += text[i];
  }
  // Bare sheet names ahead of "!".
  for (std::size_t bang; (bang = out.find('!')) != std::string::npos;) {
    // The name is found by walking back from the "!" over letters, digits and underscores, so
    // "SUM(Data!A1)" stops at the bracket and becomes "SUM(A1)".
    std::size_t start = bang;
    while (start > 0 && (std::isalnum(static_cast<unsigned char>(out[start - 1])) || out[start - 1] == '_')) --start;
    // The "!" is erased along with the name, so every turn leaves one fewer and the loop ends.
    out.erase(start, bang - start + 1);
  }
  // Only a text that is nothing but a lost reference counts as gone. "Data!#REF!" comes down to
  // "#REF" and answers "-", while "#REF!>0" stays as "#REF>0", because the rule that holds the
  // formula may still stand.
  return out == "#REF" ? "-" : out;
}

// Each feature, and the formula that names the same cells (Oracle!A1 down: the key, Oracle!B1
// down: the formula). Features of Data are compared where they stand; texts of Other as written.
struct Feature {
  // The same word has to be used in summary(), expected(), probes(), the apart list of a case and,
  // for what openpyxl reads, the Python script. They are matched by this text alone.
  const char* key;
  // Written with its "=", which book() cuts off before making the formula.
  const char* oracle;
};
// Each address has to match the place where the feature is put: by book(), by the commands the
// edit test runs before it saves the file, or, for the two slicers, by the commands at the start
// of each case. Apart from the slicers, the edit test compares the two sides before the first
// edit.
constexpr Feature data_features[] = {
    {"merge", "=Data!B10:C11"},
    {"row entry", "=Data!13:13"},
    {"cf range", "=Data!A8:A12"},
    {"cf formula", "=Data!$A$9>0"},
    {"dv range", "=Data!E8:E12"},
    {"dv formula", "=Data!$A$1:$A$5"},
    {"edit range", "=Data!E3:E4"},
    {"table", "=Data!B20:D25"},
    {"calculated column", "=Data!$A$2*2"},
    {"autofilter", "=Data!F10:G15"},
    {"note", "=Data!C5"},
    {"thread", "=Data!C6"},
    {"link", "=Data!C7"},
    {"cell picture", "=Data!B8"},
    {"chart", "=Data!F2"},
    {"chart series", "=Data!$A$1:$A$5"},
    {"picture", "=Data!H2"},
    {"shape", "=Data!J2"},
    {"slicer", "=Data!L2"},
    {"qty slicer", "=Data!N2"},
    {"sparkline", "=Data!E5"},
    {"sparkline source", "=Data!A5:D5"},
    {"print area", "=Data!A1:D30"},
    {"print titles", "=Data!1:2"},
    {"row break", "=Data!15:15"},
    {"column break", "=Data!E:E"},
    {"pivot report", "=Data!F40:G46"},
    {"pivot source", "=Data!$A$1:$B$6"},
    {"name", "=Data!$A$1:$A$10"},
    {"array", "=Data!H5:H6"},
    {"kept marks", "=Data!C9"},
    {"chart title", "=Data!$C$19"},
    {"file view", "=Data!C18"},
    {"scenario", "=Data!C15"},
    {"watch", "=Data!C16"},
    {"program view", "=Data!C17"},
};
// These texts keep their sheet names and "$" signs, so renaming Data shows up here, where plain()
// would hide it. The two that name Sales show a table being renamed or converted in the same way.
constexpr Feature other_features[] = {
    {"other cf", "=Data!$A$3>0"},
    {"other dv", "=Data!$A$1:$A$3"},
    {"other series", "=Data!$B$1:$B$5"},
    {"other sparkline", "=Data!A2:D2"},
    {"other pivot source", "=Data!$A$1:$B$6"},
    {"table pivot source", "=Sales"},
    {"table reference", "=SUM(Sales[Qty])"},
    {"other chart title", "=Data!$C$20"},
};

// Data: values, and one of each feature; Other: what reads Data from elsewhere.
Workbook book() {
  // The order of the names fixes the places used below: Data is sheet 0, Other 1 and Oracle 2.
  Workbook wb = Workbook::without_sheets();
  for (const char* name : {"Data", "Other", "Oracle"}) wb.sheets.push_back(Workbook::share(Sheet(name)));
  Sheet& data = *wb.sheet_mut(0);
  // Each cell of A1:D30 gets a number of its own, the row index times ten plus the column's place:
  // B7 holds 6 * 10 + 1 + 1 = 62. Some are overwritten by headers further down.
  for (std::uint32_t r = 0; r < 30; ++r)
    for (std::uint32_t c = 0; c < 4; ++c) data.set_cell(r, c, Cell(Value::number(r * 10 + c + 1)));
  // A1 and B1 become the headers of A1:B6, the source of two of the PivotTables. The commands that
  // make them ask for the fields Item and Qty by these names.
  data.set_cell(0, 0, Cell(Value::text("Item")));
  data.set_cell(0, 1, Cell(Value::text("Qty")));
  data.merges = {range_of("B10:C11")};
  // The index counts from zero, so this is row 13. The size 33 is the mark summary() knows the row
  // by wherever an edit takes it; the Python script looks for the same height as 24.75, which is
  // 33 * 0.75.
  data.rows[12] = LineInfo{.size = 33.0f, .custom = true};
  data.cond_formats.push_back(CondFormat{.ranges = {range_of("A8:A12")}, .rule = CfRule::Expression{"$A$9>0", {}}, .priority = 1});
  data.validations.push_back(Validation{.ranges = {range_of("E8:E12")}, .kind = ValidationKind::List, .f1 = "=$A$1:$A$5"});
  data.edit_ranges.push_back(EditRange{.title = "Open", .ranges = {range_of("E3:E4")}});
  Table t;
  t.id = 1;
  t.name = "Sales";
  t.range = range_of("B20:D25");
  for (const char* n : {"Item", "Qty", "Total"}) t.columns.push_back(TableColumn{.name = n});
  // The formula names no sheet, while its Oracle twin reads "Data!$A$2*2". After plain() both are
  // "A2*2".
  t.columns[2].formula = "$A$2*2";
  // The table's header cells B20:D20 have to hold the column names in place of the numbers set
  // above. The case that renames a column types over C20, the Qty header.
  for (std::uint32_t c = 0; c < 3; ++c) data.set_cell(19, 1 + c, Cell(Value::text(t.columns[c].name)));
  data.tables.push_back(t);
  data.autofilter = AutoFilter{.range = range_of("F10:G15")};
  // F10 and G10 are the header cells of the filtered range; nothing else fills these columns, as
  // the numbers end at D.
  data.set_cell(9, 5, Cell(Value::text("F")));
  data.set_cell(9, 6, Cell(Value::text("G")));
  data.comments[cell_of("C5")] = Comment{.author = "A", .text = "note"};
  // Both comments live in one map and only the threaded flag tells them apart, here and in
  // summary().
  data.comments[cell_of("C6")] = Comment{.author = "B", .text = "thread", .threaded = true};
  data.hyperlinks[cell_of("C7")] = Hyperlink{.target = "https://example.com"};
  const std::string png = make_png(2, 2);
  // Row and column count from zero: 7 and 1 are B8.
  data.set_picture(7, 1, std::make_shared<const CellPicture>(CellPicture{{png.begin(), png.end()}, "image/png", "in cell"}));
  Chart chart;
  chart.id = 2;
  chart.anchor = Anchor{.cell = cell_of("F2"), .width = 200, .height = 100, .mode = AnchorMode::MoveOnly};
  chart.series.push_back(Series{.values = "Data!$A$1:$A$5"});
  chart.title = "191";
  chart.title_link = "Data!$C$19";
  data.charts.push_back(chart);
  Image image;
  image.id = 3;
  image.anchor = Anchor{.cell = cell_of("H2"), .width = 20, .height = 20, .mode = AnchorMode::MoveOnly};
  image.data = make_image_bytes({png.begin(), png.end()});
  image.mime = "image/png";
  data.images.push_back(image);
  Shape shape;
  shape.id = 4;
  shape.anchor = Anchor{.cell = cell_of("J2"), .width = 30, .height = 20, .mode = AnchorMode::MoveOnly};
  data.shapes.push_back(shape);
  // A source without a sheet name means the sparkline's own sheet. The sparkline on Other has to
  // write "Data!" ahead of its range.
  data.sparklines.push_back(Sparkline{.cell = cell_of("E5"), .source = "A5:D5"});
  data.print.print_areas = {range_of("A1:D30")};
  // Lines of the print settings count from zero: rows 0 and 1 are the titles "1:2", row break 14
  // reads as "15:15" and column break 4 as "E:E".
  data.print.title_rows = std::pair<std::uint32_t, std::uint32_t>{0, 1};
  data.print.row_breaks = {14};
  data.print.col_breaks = {4};
  Formula array("A1:A2");
  // The formula stands in H5, the first cell of its array range; row 4 and column 7 below are that
  // cell. An edit has to move the cell and this range together.
  array.array = range_of("H5:H6");
  data.set_cell(4, 7, Cell::with_formula(std::move(array)));
  KeptContent kept;
  // The address in the markup, C9, is the one summary() cuts out again after each edit, so it has
  // to agree with the "kept marks" formula.
  kept.cells.ignored_errors = {quorvane::kept::with_slots_of(
      "<ignoredErrors><ignoredError sqref=\"C9\" numberStoredAsText=\"1\"/></ignoredErrors>", "KeptCells::ignored_errors")};
  // The guid is the same as that of the workbook view kept further down: in the file format this
  // is what ties a sheet's part of a custom view to the view itself.
  kept.cells.custom_views = {quorvane::kept::with_slots_of(
      "<customSheetViews><customSheetView guid=\"{6F2C1B7A-0000-4000-8000-000000000002}\" scale=\"100\">"
      "<selection activeCell=\"C18\" sqref=\"C18\"/></customSheetView></customSheetViews>",
      "KeptCells::custom_views")};
  // The same id stands in the workbook view below as its activeSheetId, and in the pair that gives
  // the id the name Data.
  kept.sheet_id = "1";
  data.kept = std::make_shared<const KeptContent>(std::move(kept));
  KeptContent book_kept;
  book_kept.custom_views = KeptBookViews{
      "<customWorkbookViews><customWorkbookView name=\"Look\" guid=\"{6F2C1B7A-0000-4000-8000-000000000002}\" "
      "windowWidth=\"800\" windowHeight=\"600\" activeSheetId=\"1\"/></customWorkbookViews>",
      {{"1", "Data"}}};
  wb.kept = std::make_shared<const KeptContent>(std::move(book_kept));
  // The defined name Total has nothing to do with the table column of that name; summary() looks
  // for it among the workbook's names.
  wb.names.push_back(DefinedName{.name = "Total", .formula = "Data!$A$1:$A$10"});

  Sheet& other = *wb.sheet_mut(1);
  other.cond_formats.push_back(CondFormat{.ranges = {range_of("A1:A5")}, .rule = CfRule::Expression{"Data!$A$3>0", {}}, .priority = 1});
  other.validations.push_back(Validation{.ranges = {range_of("B1")}, .kind = ValidationKind::List, .f1 = "=Data!$A$1:$A$3"});
  Chart elsewhere;
  elsewhere.id = 6;
  elsewhere.anchor = Anchor{.cell = cell_of("D2"), .width = 200, .height = 100};
  elsewhere.series.push_back(Series{.values = "Data!$B$1:$B$5"});
  elsewhere.title = "201";
  elsewhere.title_link = "Data!$C$20";
  other.charts.push_back(elsewhere);
  other.sparklines.push_back(Sparkline{.cell = cell_of("C1"), .source = "Data!A2:D2"});
  // Row 0, column 6 is G1, the cell summary() reads "table reference" from. It names the table and
  // column by name, so it changes on a rename rather than when cells move.
  other.set_cell(0, 6, Cell::with_formula(Formula("SUM(Sales[Qty])")));

  Sheet& oracle = *wb.sheet_mut(2);
  // The count runs on through both lists, so "other cf" follows the last Data feature directly. A
  // gap would end the reading early, since expected() stops at the first row without a key or a
  // formula.
  std::uint32_t row = 0;
  for (const std::span<const Feature> list : {std::span<const Feature>(data_features), std::span<const Feature>(other_features)})
    for (const Feature& f : list) {
      oracle.set_cell(row, 0, Cell(Value::text(f.key)));
      // The row moves on only with this second cell, so a key and its formula share a row. The "="
      // is cut because formula texts are held without it.
      oracle.set_cell(row++, 1, Cell::with_formula(Formula(std::string_view(f.oracle).substr(1))));
    }
  return wb;
}

// Ranges are parted by a space, as a file writes them in one sqref, so the result can be compared
// with what openpyxl reads. No ranges give an empty text.
std::string joined(const std::vector<RangeRef>& ranges) {
  std::string out;
  for (const RangeRef& r : ranges) out += (out.empty() ? "" : " ") + r.a1();
  return out;
}

// Both ends count from zero and are included: (0, 1, false) gives "1:2" and (4, 4, true) gives
// "E:E", the form a formula uses for whole lines.
std::string lines(std::uint32_t first, std::uint32_t last, bool cols) {
  return cols ? col_to_letters(first) + ":" + col_to_letters(last) : std::to_string(first + 1) + ":" + std::to_string(last + 1);
}

// What the program reads of each feature: where it stands ("-" when it is gone) or its text.
Summary summary(const Workbook& wb) {
  Summary s;
  // Every key starts as gone and is overwritten only by a feature that is found. A lost feature
  // therefore shows as "-" against the expected address, and looking up a known key cannot fail.
  for (const Feature& f : data_features) s[f.key] = "-";
  for (const Feature& f : other_features) s[f.key] = "-";
  // The second name is the one the rename case gives the sheet. When neither is there, as after
  // the sheet is deleted, every feature of Data stays "-".
  if (auto i = wb.sheet_index("Data"); i || wb.sheet_index("Data Set")) {
    const Sheet& d = wb.sheet(i ? *i : *wb.sheet_index("Data Set"));
    if (!d.merges.empty()) s["merge"] = d.merges[0].a1();
    // The row is found by its size and not by its place, so after a row is inserted at the top the
    // same entry answers "14:14".
    for (const auto& [row, info] : d.rows)
      if (info.size == 33.0f) s["row entry"] = lines(row, row, false);
    // Where a list holds several entries, the last one met gives the answer, here and in the loops
    // below.
    for (const CondFormat& cf : d.cond_formats) {
      s["cf range"] = joined(cf.ranges);
      // The rule must be an expression: std::get throws for another kind, and the workbook holds
      // only this one.
      s["cf formula"] = plain(std::get<CfRule::Expression>(cf.rule.variant()).formula);
    }
    for (const Validation& v : d.validations) {
      s["dv range"] = joined(v.ranges);
      s["dv formula"] = plain(v.f1);
    }
    for (const EditRange& e : d.edit_ranges) s["edit range"] = joined(e.ranges);
    for (const Table& t : d.tables) {
      s["table"] = t.range.a1();
      for (const TableColumn& c : t.columns)
        if (c.formula) s["calculated column"] = plain(*c.formula);
    }
    if (d.autofilter) s["autofilter"] = d.autofilter->range.a1();
    // One loop fills two keys, chosen by the flag, so a note that turned into a thread would show
    // as a missing note.
    for (const auto& [at, c] : d.comments) s[c.threaded ? "thread" : "note"] = at.a1();
    for (const auto& [at, h] : d.hyperlinks) s["link"] = at.a1();
    for (const auto& [at, p] : d.cell_pictures) s["cell picture"] = at.a1();
    for (const Chart& c : d.charts) {
      s["chart"] = c.anchor.cell.a1();
      if (!c.series.empty()) s["chart series"] = plain(c.series[0].values);
      if (c.title_link) s["chart title"] = plain(*c.title_link);
    }
    for (const Image& i : d.images) s["picture"] = i.anchor.cell.a1();
    for (const Shape& x : d.shapes) s["shape"] = x.anchor.cell.a1();
    for (const Slicer& x : d.slicers) s[x.column == "Qty" ? "qty slicer" : "slicer"] = x.anchor.cell.a1();
    for (const Sparkline& x : d.sparklines) {
      s["sparkline"] = x.cell.a1();
      s["sparkline source"] = plain(x.source);
    }
    if (!d.print.print_areas.empty()) s["print area"] = joined(d.print.print_areas);
    if (d.print.title_rows) s["print titles"] = lines(d.print.title_rows->first, d.print.title_rows->second, false);
    for (std::uint32_t b : d.print.row_breaks) s["row break"] = lines(b, b, false);
    for (std::uint32_t b : d.print.col_breaks) s["column break"] = lines(b, b, true);
    for (const PivotTable& p : d.pivots) {
      if (p.last_range) s["pivot report"] = p.last_range->a1();
      s["pivot source"] = plain(p.source);
    }
    // The cell that holds the array formula moves with the edits, so all cells are searched for it
    // instead of looking in H5.
    d.cells.for_each([&](CellRef, const Cell& c) {
      if (c.formula && c.formula->array) s["array"] = c.formula->array->a1();
    });
    if (d.kept && !d.kept->cells.ignored_errors.empty()) {
      const std::string x(d.kept->cells.ignored_errors[0].markup());
      // 7 is the length of the text searched for, opening quote included; the address runs from
      // there to the next quote. The markup of the workbook above gives "C9".
      const std::size_t at = x.find("sqref=\"") + 7;
      s["kept marks"] = x.substr(at, x.find('"', at) - at);
    }
    if (d.kept && !d.kept->cells.custom_views.empty()) {
      const std::string x(d.kept->cells.custom_views[0].markup());
      const std::size_t at = x.find("sqref=\"") + 7;
      s["file view"] = x.substr(at, x.find('"', at) - at);
    }
  }
  // What the hidden names hold: the scenario's cell on its sheet, the watched cell, the view of the
  // sheet it shows by its place.
  const auto data_place = [&](std::size_t i) {
    // The place comes from stored JSON, so it is checked against the number of sheets first. After
    // a sheet is inserted ahead of Data, the stored 0 has to become 1: left at 0 it would name
    // "First", and the view would read as gone.
    return i < wb.sheets.size() && (wb.sheet(i).name == "Data" || wb.sheet(i).name == "Data Set");
  };
  // A scenario names its sheet by name. It counts only while that name leads to Data, so a name
  // left behind by a rename shows as "-".
  for (const whatif::Scenario& sc : whatif::load_scenarios(wb.names))
    if (wb.sheet_index(sc.sheet) && data_place(*wb.sheet_index(sc.sheet))) s["scenario"] = plain(sc.changing);
  // The watched cells are an array of texts. The workbook watches a single one, so the first is
  // enough.
  if (const Json watch = stash_get(wb, stash_watch); watch.is_array() && !watch.as_array()->empty())
    if (const std::string* text = watch.as_array()->front().as_string()) s["watch"] = plain(*text);
  // Views are held by name, "mine" being the one the edit test saves. The selection is compared as
  // it is stored, without plain(), so it has to be a bare address such as "C17".
  if (const Json views = stash_get(wb, stash_custom_views); const Json* view = views.get("mine"))
    if (const Json* at = view->get("sheet"); at && at->as_u64() && data_place(*at->as_u64()))
      s["program view"] = *view->get("selection")->as_string();
  // The search goes by name because the same list also holds the hidden names of the scenarios.
  for (const DefinedName& n : wb.names)
    if (n.name == "Total") s["name"] = plain(n.formula);
  if (auto i = wb.sheet_index("Other")) {
    const Sheet& o = wb.sheet(*i);
    for (const CondFormat& cf : o.cond_formats) s["other cf"] = std::get<CfRule::Expression>(cf.rule.variant()).formula;
    // The "=" of the list source is cut by hand, as plain() would take the sheet name with it and
    // a rename of Data would go unseen.
    for (const Validation& v : o.validations) s["other dv"] = v.f1.substr(1);
    for (const Chart& c : o.charts) {
      s["other series"] = c.series.at(0).values;
      if (c.title_link) s["other chart title"] = *c.title_link;
    }
    for (const Sparkline& x : o.sparklines) s["other sparkline"] = x.source;
    // Two PivotTables stand on Other, placed at A20 and A40. Counted from zero their rows are 19
    // and 39, so 30 parts the one over cells from the one over the table.
    for (const PivotTable& p : o.pivots) s[p.anchor.row < 30 ? "other pivot source" : "table pivot source"] = p.source;
    if (const Cell* c = o.cell(0, 6); c && c->formula) s["table reference"] = c->formula->text();
  }
  return s;
}

// What a formula naming the same cells names after the edit.
Summary expected(const Workbook& wb) {
  Summary s;
  // Oracle is an ordinary sheet of the edited workbook, so its formulas have been through the same
  // edit as the features. No case may delete or rename it: it is looked up by name and taken
  // unchecked.
  const Sheet& oracle = wb.sheet(*wb.sheet_index("Oracle"));
  for (std::uint32_t row = 0;; ++row) {
    const Cell* key = oracle.cell(row, 0);
    const Cell* f = oracle.cell(row, 1);
    if (!key || !f || !f->formula) break;
    const std::string name = key->value.is_text() ? key->value.as_text() : std::string();
    const bool elsewhere = std::any_of(std::begin(other_features), std::end(other_features),
                                       [&](const Feature& o) { return name == o.key; });
    // Both sides have to be cut down alike: plain() for what stands on Data, the text as written
    // for what reads it from Other, just as summary() does.
    s[name] = elsewhere ? f->formula->text() : plain(f->formula->text());
    // What stood on a deleted sheet went with it.
    if (!elsewhere && !wb.sheet_index("Data") && !wb.sheet_index("Data Set")) s[name] = "-";
  }
  return s;
}

// Slicers live in the model alone (a save writes none): they are checked on the session's workbook.
bool session_only(std::string_view key) { return key == "slicer" || key == "qty slicer"; }

// The same read by openpyxl, for the features it reads.
constexpr const char* openpyxl_summary = R"(
import openpyxl, re, sys
wb = openpyxl.load_workbook(sys.argv[1])
out = {}
def plain(t):
    t = re.sub(r"('[^']*'|[A-Za-z0-9_]+)!", "", (t or "").replace("#REF!", "#REF")).replace("$", "")
    t = t[1:] if t.startswith("=") else t
    return "-" if t == "#REF" else t
data = next((wb[n] for n in ("Data", "Data Set") if n in wb.sheetnames), None)
if data is not None:
    for m in data.merged_cells.ranges: out["merge"] = str(m)
    for r, d in data.row_dimensions.items():
        if d.height and abs(d.height - 24.75) < 0.5: out["row entry"] = "%d:%d" % (r, r)
    for cf in data.conditional_formatting:
        out["cf range"] = str(cf.sqref)
        out["cf formula"] = plain(cf.rules[0].formula[0])
    for v in data.data_validations.dataValidation:
        out["dv range"] = str(v.sqref); out["dv formula"] = plain(v.formula1)
    for t in data.tables.values(): out["table"] = t.ref
    if data.auto_filter.ref: out["autofilter"] = data.auto_filter.ref
    for row in data.iter_rows():
        for c in row:
            if c.comment is not None: out["note" if c.comment.text.startswith("note") else "thread"] = c.coordinate
            if c.hyperlink is not None: out["link"] = c.coordinate
    for ch in data._charts:
        out["chart series"] = plain(ch.series[0].val.numRef.f)
        out["chart title"] = plain(ch.title.tx.strRef.f)
    if data.print_area: out["print area"] = plain(data.print_area if isinstance(data.print_area, str) else ",".join(data.print_area))
    if data.print_title_rows: out["print titles"] = plain(data.print_title_rows)
    for b in data.row_breaks.brk: out["row break"] = "%d:%d" % (b.id + 1, b.id + 1)
    for p in data._pivots:
        out["pivot report"] = p.location.ref
        out["pivot source"] = p.cache.cacheSource.worksheetSource.ref
if "Total" in wb.defined_names: out["name"] = plain(wb.defined_names["Total"].attr_text)
other = wb["Other"]
for cf in other.conditional_formatting: out["other cf"] = cf.rules[0].formula[0]
for v in other.data_validations.dataValidation: out["other dv"] = v.formula1
for ch in other._charts:
    out["other series"] = ch.series[0].val.numRef.f
    out["other chart title"] = ch.title.tx.strRef.f
for k in sorted(out): print(k + "=" + out[k])
)";

// Adds the search for a Python with openpyxl to the workbook session of SheetBook, whose reload(),
// outcome() and wb() the test below works through.
class RegisterEdits : public SheetBook {
 protected:
  static std::string python() {
    // Importing openpyxl is the test, not merely finding the program: a Python without the module
    // fails the command and the next candidate is tried.
    for (const char* p : {"python3", "/usr/bin/python3"})
      if (quorvane::test::run(std::string(p) + " -c 'import openpyxl' 2>/dev/null").status == 0) return p;
    // An empty answer lets the edit test leave out the openpyxl half of every case and still check
    // the program's own reading.
    return {};
  }
};

using structure::EditKind;

// One edit, run from a fresh reading of the file. The kinds are read by the RegisterRows test
// alone, the steps and exceptions by the RegisterEdits test alone, so a change to the steps needs
// the kinds brought in line by hand.
struct EditCase {
  const char* kind;
  // The kinds of edit the case runs through the register.
  std::vector<EditKind> kinds;
  // Command ids with their parameters, run in this order in one session. A paste depends on the
  // cut or copy ahead of it, and a step that answers an error ends the test.
  std::vector<std::pair<const char*, const char*>> steps;
  // Features whose carrying is not a formula's, with what they name after the edit.
  std::vector<std::pair<const char*, const char*>> apart = {};
};

const std::vector<EditCase>& edit_cases() {
  using enum EditKind;
  // What a case must leave is worked out from Oracle and written down only where it differs.
  // Deleting row 9, for one, turns the range A8:A12 into A8:A11 and the formula $A$9>0 into
  // #REF!>0, and the conditional format has to show both.
  static const std::vector<EditCase> cases = {
      {"insert lines", {InsertLines}, {{"home.insertRows", R"({"sheet":"Data","rows":"1:1"})"}}},
      {"insert lines inside", {InsertLines}, {{"home.insertRows", R"({"sheet":"Data","rows":"9:9"})"}}},
      {"delete lines", {DeleteLines}, {{"home.deleteRows", R"({"sheet":"Data","rows":"9:9"})"}}},
      {"insert columns", {InsertLines}, {{"home.insertColumns", R"({"sheet":"Data","cols":"A:A"})"}}},
      // The table's Qty column goes with its slicer, in the same walk as the lines; the slicer of
      // another column stays. The views stay, on the column that took the deleted one's place.
      {"delete columns", {DeleteLines}, {{"home.deleteColumns", R"({"sheet":"Data","cols":"C:C"})"}},
       {{"qty slicer", "-"}, {"file view", "C18"}, {"program view", "C17"}}},
      {"insert cells", {InsertCells}, {{"home.insertCells", R"({"sheet":"Data","range":"B1:D1","shift":"down"})"}}},
      {"insert cells right", {InsertCells}, {{"home.insertCells", R"({"sheet":"Data","range":"A3:A30","shift":"right"})"}}},
      {"delete cells", {DeleteCells}, {{"home.deleteCells", R"({"sheet":"Data","range":"B2:D2","shift":"up"})"}}},
      // The rule's range goes, and its formula with it.
      {"delete cells left", {DeleteCells}, {{"home.deleteCells", R"({"sheet":"Data","range":"A5:A30","shift":"left"})"}},
       {{"cf formula", "-"}}},
      {"move cells", {InsertLines, MoveCells, DeleteLines}, {{"sheet.moveColumns", R"({"sheet":"Data","cols":"A:A","before":4})"}}},
      {"insert copied cells", {InsertLines},
       {{"edit.copy", R"({"range":"Data!50:50"})"}, {"home.insertCopiedCells", R"({"sheet":"Data","at":"A1"})"}}},
      {"rename a sheet", {RenameSheet}, {{"sheet.rename", R"({"sheet":"Data","name":"Data Set"})"}}},
      // A PivotTable read from the file whose source sheet is gone keeps its parts as read, the
      // cache among them: read back, its source is the one the cache was made from, which no
      // longer reads. So does the one over the table that went with the sheet.
      {"delete a sheet", {DeleteSheet, DeleteTableColumn}, {{"home.deleteSheet", R"({"sheet":"Data"})"}},
       {{"other pivot source", "Data!$A$1:$B$6"}, {"table pivot source", "Sales"}}},
      {"copy a sheet", {CopySheet}, {{"sheet.move", R"({"sheet":"Data","to":3,"copy":true})"}}},
      {"insert a sheet", {InsertSheet}, {{"home.insertSheet", R"({"name":"First","before":0})"}}},
      {"move a sheet", {MoveSheet}, {{"sheet.move", R"({"sheet":"Data","to":2})"}}},
      {"rename a table", {RenameTable}, {{"table.rename", R"({"table":"Sales","name":"Stock"})"}}},
      // Typing over the Qty header renames the column: what names it follows, its slicer too
      // (no longer the "Qty" one; the summary keeps the last slicer it meets).
      {"rename a table column", {RenameTableColumn}, {{"cell.set", R"({"sheet":"Data","cell":"C20","input":"Amount"})"}},
       {{"qty slicer", "-"}, {"slicer", "N2"}}},
      // The table is gone; what named it names its cells.
      {"convert a table", {ConvertTable}, {{"table.convertToRange", R"({"table":"Sales"})"}},
       {{"table", "-"}, {"calculated column", "-"}}},
      // A cut block pasted elsewhere: formula texts follow it; what stands on its cells is the
      // paste's own to carry.
      {"move cells by a paste", {MoveCells},
       {{"edit.cut", R"({"range":"Data!A1:B6"})"}, {"edit.paste", R"({"sheet":"Data","at":"P1"})"}}},
      {"move cells to another sheet", {MoveToSheet},
       {{"edit.cut", R"({"range":"Data!A1:B6"})"}, {"edit.paste", R"({"sheet":"Other","at":"P1"})"}}},
  };
  return cases;
}

// Each row of the register, with the features of the workbook above that show what it carries;
// a row whose feature needs content only a file made elsewhere gives (its only element) the test
// that follows it through its edits instead.
const std::map<std::string_view, std::vector<std::string_view>>& probes() {
  // The first text must be the register's own name of the row, letter for letter. An entry
  // starting with "test: " names a test as Suite.Name; any other is a key of the two feature
  // tables. The test below checks the names in both directions.
  static const std::map<std::string_view, std::vector<std::string_view>> rows = {
      {"line entries", {"row entry"}},
      {"cells", {"array", "table reference"}},
      {"pictures in cells", {"cell picture"}},
      {"merged cells", {"merge"}},
      {"conditional formats", {"cf range", "cf formula", "other cf"}},
      {"validations", {"dv range", "dv formula", "other dv"}},
      {"edit ranges", {"edit range"}},
      {"tables", {"table", "calculated column"}},
      {"AutoFilter", {"autofilter"}},
      {"notes and threaded comments", {"note", "thread"}},
      {"hyperlinks", {"link"}},
      {"PivotTables", {"pivot report", "pivot source", "other pivot source", "table pivot source"}},
      {"PivotTables kept as read", {"test: PivotFollow.AKeptPivotTableFollows"}},
      {"charts", {"chart", "chart series", "other series", "chart title", "other chart title"}},
      {"pictures", {"picture"}},
      {"shapes", {"shape"}},
      {"slicers", {"slicer", "qty slicer"}},
      {"drawing objects kept as read", {"test: KeptCharts.ADrawingObjectKeptAsReadMovesWithItsCells"}},
      {"sparklines", {"sparkline", "sparkline source", "other sparkline"}},
      {"sparkline groups as read", {"test: KeptRefs.ShapeLinksAndSparklineDateAxesFollowEveryRoad"}},
      {"linked text of shapes", {"test: KeptRefs.ShapeLinksAndSparklineDateAxesFollowEveryRoad"}},
      {"print settings", {"print area", "print titles", "row break", "column break"}},
      {"markup kept as written", {"file view"}},
      {"slots of kept markup",
       {"kept marks", "file view", "test: KeptRefs.FormControlsFollowEveryRoad",
        "test: KeptRefs.ScenariosConsolidationAndWatchesFollowEveryRoad",
        "test: KeptRefs.AnXmlMapsSingleCellsFollowTheirCells"}},
      {"defined names", {"name"}},
      {"scenarios", {"scenario"}},
      {"watched cells", {"watch"}},
      {"custom views made in the program", {"program view"}},
      {"chart sheets kept as read", {"test: KeptCharts.ReferencesFollowRowsAndRenamesWhileTheRestStaysAsRead"}},
  };
  return rows;
}

// Every row of the register is probed: its features stand in the workbook every edit case runs
// on (or a test named for it follows it), and the cases run every kind of edit its handlers
// serve, so each handler is seen moving what it names on the edits its row lists.
TEST(RegisterRows, EveryRowIsProbedOnEveryEditItServes) {
  std::set<std::string_view> keys;
  for (const Feature& f : data_features) keys.insert(f.key);
  for (const Feature& f : other_features) keys.insert(f.key);
  // The kinds of all cases together: a handler counts as exercised when some case runs the edit,
  // whichever case that is.
  std::set<EditKind> run;
  for (const EditCase& c : edit_cases()) run.insert(c.kinds.begin(), c.kinds.end());
  // GoogleTest lists every test linked into this program, also those a filter leaves out, so a
  // test named in probes() has to be built into the same binary.
  const auto* tests = ::testing::UnitTest::GetInstance();
  for (const structure::Entry& e : structure::entries()) {
    SCOPED_TRACE(e.feature);
    const auto probe = probes().find(e.feature);
    if (probe == probes().end()) {
      // A row without a probe is reported and passed over, so one run names every row that lacks
      // one.
      ADD_FAILURE() << "the row \"" << e.feature
                    << "\" of the register has no probe: give the workbook of this test a feature it carries, "
                       "with the formula naming the same cells, and name it in probes()";
      continue;
    }
    for (std::string_view key : probe->second) {
      if (!key.starts_with("test: ")) {
        EXPECT_TRUE(keys.contains(key)) << key;
        continue;
      }
      // Cuts the 6 characters of "test: ", leaving the Suite.Name that the loops below put
      // together for each test.
      const std::string_view name = key.substr(6);
      bool found = false;
      for (int i = 0; i < tests->total_test_suite_count() && !found; ++i) {
        const auto* suite = tests->GetTestSuite(i);
        for (int j = 0; j < suite->total_test_count() && !found; ++j)
          found = std::string(suite->name()) + "." + suite->GetTestInfo(j)->name() == name;
      }
      EXPECT_TRUE(found) << "no test " << name;
    }
    // The edits this row must be seen on, derived from the handlers it has. A kind may be listed
    // twice, by move and by follow, which only repeats the lookup.
    std::vector<EditKind> served;
    if (e.refuse || e.move)
      for (EditKind k : {EditKind::InsertLines, EditKind::DeleteLines, EditKind::InsertCells, EditKind::DeleteCells,
                         EditKind::MoveCells})
        served.push_back(k);
    // A copy handler is asked for on one edit alone, the copying of a sheet.
    if (e.copy) served.push_back(EditKind::CopySheet);
    // A row that follows references is asked for on every kind from the first up to MoveSheet, by
    // their order in the enum. A kind declared after MoveSheet would not be asked for here until
    // the bound is moved.
    if (e.follow)
      for (int k = 0; k <= static_cast<int>(EditKind::MoveSheet); ++k) served.push_back(static_cast<EditKind>(k));
    for (EditKind k : served)
      EXPECT_TRUE(run.contains(k)) << "no case runs the edit \"" << structure::edit_kind_name(k) << "\"";
  }
  // The other direction: a probe left behind by a row that was renamed or removed fails here, so
  // the two lists cannot drift apart.
  for (const auto& [row, _] : probes()) {
    // Held in a variable so that begin() and end() below come from the same object.
    const auto rows = structure::entries();
    EXPECT_TRUE(std::any_of(rows.begin(), rows.end(), [&](const structure::Entry& e) { return e.feature == row; }))
        << row << " is no row of the register";
  }
}

// The workbook is built, completed by commands and saved once; each case then reads that file,
// edits it and compares three readings: the session's own, the saved file read back by the
// program, and the same file read by openpyxl.
TEST_F(RegisterEdits, EveryEditCarriesEveryFeature) {
  const std::vector<EditCase>& cases = edit_cases();
  // The file every case starts from, with its PivotTables made by the program.
  reload(book());
  // A failed command answers with a text starting "error", which is how every step here is
  // checked. This report starts at F40, clear of the other features of Data.
  ASSERT_FALSE(outcome("insert.pivotTable", R"({"source":"Data!$A$1:$B$6","rows":["Item"],"values":["Qty"],"destination":"Data!F40"})")
                   .starts_with("error"));
  ASSERT_FALSE(outcome("insert.pivotTable", R"({"source":"Data!$A$1:$B$6","rows":["Item"],"values":["Qty"],"destination":"Other!A20"})")
                   .starts_with("error"));
  // The source is the table's name and not a range, so this PivotTable has to follow renames of
  // the table and its column.
  ASSERT_FALSE(outcome("insert.pivotTable", R"({"source":"Sales","rows":["Item"],"values":["Qty"],"destination":"Other!A40"})")
                   .starts_with("error"));
  // What the hidden names hold: a scenario, a watched cell and a view of Data.
  ASSERT_FALSE(outcome("data.scenarioAdd", R"({"name":"s","changing":"Data!C15","values":[1]})").starts_with("error"));
  ASSERT_FALSE(outcome("formulas.watchWindow", R"({"add":"Data!C16"})").starts_with("error"));
  // The order matters: the view records the sheet and selection of the moment, so Data must be
  // active and C17 selected before it is saved.
  ASSERT_FALSE(outcome("sheet.activate", R"({"sheet":"Data"})").starts_with("error"));
  ASSERT_FALSE(outcome("selection.set", R"({"range":"C17"})").starts_with("error"));
  ASSERT_FALSE(outcome("view.customViews", R"({"save":"mine"})").starts_with("error"));
  auto file = write_xlsx(wb(), XlsxKind::Workbook);
  ASSERT_TRUE(file);
  {
    auto first = read_xlsx(*file);
    ASSERT_TRUE(first);
    // Without this check a feature that never reached the file could read "-" on both sides of a
    // later comparison and pass unseen.
    const Summary start = summary(first->first);
    for (const Feature& f : data_features)
      if (!session_only(f.key)) EXPECT_NE(start.at(f.key), "-") << f.key << " is not in the file";
    // Before any edit the feature and its formula must already agree, which catches an address in
    // the tables that does not match the workbook. Slicers are left out, as the file holds none.
    const Summary want = expected(first->first);
    for (const auto& [key, value] : want)
      if (!session_only(key)) EXPECT_EQ(start.at(key), value) << key;
  }
  const std::string py = python();
  TempDir dir;
  for (const EditCase& c : cases) {
    SCOPED_TRACE(c.kind);
    // Read again for every case, so no edit builds on the one before it.
    auto opened = read_xlsx(*file);
    ASSERT_TRUE(opened);
    reload(std::move(opened->first));
    // Slicers are not in the file, so they are put back after each reading and ahead of the edit,
    // at the places the Oracle formulas name.
    for (const char* slicer : {R"({"sheet":"Data","table":"Sales","column":"Item","at":"L2"})",
                               R"({"sheet":"Data","table":"Sales","column":"Qty","at":"N2"})"})
      ASSERT_FALSE(outcome("table.insertSlicer", slicer).starts_with("error"));
    for (const auto& [id, params] : c.steps) {
      const std::string answer = outcome(id, params);
      ASSERT_FALSE(answer.starts_with("error")) << id << " " << params << ": " << answer;
    }
    // The session is summed up as well as the saved file because the slicers can be seen only
    // here.
    const Summary session = summary(wb());
    Summary session_want = expected(wb());
    auto saved = write_xlsx(wb(), XlsxKind::Workbook);
    ASSERT_TRUE(saved);
    auto back = read_xlsx(*saved);
    ASSERT_TRUE(back);
    const Summary got = summary(back->first);
    // The expected side comes from the saved file too, so the Oracle formulas have passed through
    // the same writing and reading as the features they are held against.
    Summary want = expected(back->first);
    // An exception replaces the formula's answer on both sides, as its key may be a slicer,
    // checked on the session, or a feature checked on the file.
    for (const auto& [key, value] : c.apart) want[key] = session_want[key] = value;
    for (const auto& [key, value] : want)
      if (session_only(key)) {
        // Compared with the formulas of the session's Oracle, since this value never passes
        // through a file.
        EXPECT_EQ(session.at(key), session_want.at(key)) << key;
      } else {
        EXPECT_EQ(got.at(key), value) << key;
      }
    // Only the rest of this case is left out; the next one still gets the program's own checks.
    if (py.empty()) continue;
    write_file(dir.file("edited.xlsx"), *saved);
    write_file(dir.file("summary.py"), openpyxl_summary);
    // Errors are joined to the output so that a failure shows the Python message. Warnings are
    // silenced because they would land among the key=value lines parsed below.
    const quorvane::test::Run r =
        quorvane::test::run(py + " -W ignore " + dir.file("summary.py") + " " + dir.file("edited.xlsx") + " 2>&1");
    ASSERT_EQ(r.status, 0) << r.out;
    std::string from_program;
    Summary read_by_openpyxl;
    std::size_t start = 0;
    // Each line is taken up to its line break, with which the script's print ends every line.
    for (std::size_t end; (end = r.out.find('\n', start)) != std::string::npos; start = end + 1) {
      const std::string line = r.out.substr(start, end - start);
      // The cut is at the first "=": keys hold none, but a value may.
      read_by_openpyxl[line.substr(0, line.find('='))] = line.substr(line.find('=') + 1);
    }
    // openpyxl is held against what the program read from the same file, and only for the keys the
    // script printed. Each of them must be a key of summary(), or at() throws.
    for (const auto& [key, value] : read_by_openpyxl) EXPECT_EQ(value, got.at(key)) << key << " read by openpyxl";
  }
  // Marked as skipped only at the end, after every case has had the program's checks; a failure
  // among those still counts as a failure.
  if (py.empty()) GTEST_SKIP() << "no openpyxl";
}

}  // namespace QV_UNITY_ID
}  // namespace quorvane::test
