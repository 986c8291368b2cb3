// Tables through edits of their sheets: a deleted column takes every reference to it (cells,
// calculated columns, names, rules, validations, chart series), rows inserted inside a table take
// its calculated columns, a copied sheet keeps its tables under names of their own, and renames
// respell formulas on protected sheets. Each edit runs on a workbook opened from a saved file and
// is checked in the file it saves.
#include <algorithm>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "../formats/test_files.h"
#include "formats/package/package.h"
#include "formats/xlsx/xlsx_read.h"
#include "formats/xlsx/xlsx_write.h"
#include "formats/xlsx/kept/kept_slots.h"
#include "model/kept_content/content.h"
#include "sheet_fixture.h"

namespace quorvane::test {
namespace QV_UNITY_ID {

RangeRef range_of(std::string_view a1) { return *RangeRef::parse(a1); }

std::string joined(const std::vector<std::string>& items, std::string_view sep) {
  std::string out;
  for (const std::string& s : items) {
    if (!out.empty()) out += sep;
    out += s;
  }
  return out;
}

void formula_at(Sheet& sh, std::string_view a1, std::string_view text) {
  const CellRef at = *CellRef::parse(a1);
  sh.set_cell(at.row, at.col, Cell::with_formula(Formula(text)));
}

// Data: the table Sales on A1:D4 (Item, Qty, Price, Total; Total a calculated column), F6 and F7
// naming it from outside. Other: formulas, a rule, a list and a chart series naming its columns.
// The name `q` reads Sales[Qty].
Workbook fixture() {
  Workbook wb = Workbook::without_sheets();
  wb.sheets.push_back(Workbook::share(Sheet("Data")));
  wb.sheets.push_back(Workbook::share(Sheet("Other")));
  Sheet& data = *wb.sheet_mut(0);
  const char* heads[] = {"Item", "Qty", "Price", "Total"};
  for (std::uint32_t c = 0; c < 4; ++c) data.set_value(0, c, Value::text(heads[c]));
  for (std::uint32_t r = 1; r <= 3; ++r) {
    data.set_value(r, 0, Value::text(std::string(1, char('a' + r - 1))));
    data.set_value(r, 1, Value::number(2.0 * r));
    data.set_value(r, 2, Value::number(2.0 * r + 1));
    formula_at(data, "D" + std::to_string(r + 1), "Sales[[#This Row],[Qty]]*Sales[[#This Row],[Price]]");
  }
  Table t;
  t.id = 1;
  t.name = "Sales";
  t.range = range_of("A1:D4");
  t.style = "TableStyleMedium2";
  for (const char* h : heads) t.columns.push_back(TableColumn{.name = h});
  t.columns[3].formula = "Sales[[#This Row],[Qty]]*Sales[[#This Row],[Price]]";
  data.tables.push_back(t);
  formula_at(data, "F6", "SUM(Sales[[Qty]:[Price]])");
  formula_at(data, "F7", "ROWS(Sales)");
  Sheet& other = *wb.sheet_mut(1);
  formula_at(other, "A1", "SUM(Sales[Qty])");
  formula_at(other, "A2", "SUM(Sales[Price])");
  other.cond_formats.push_back(
      CondFormat{.ranges = {range_of("B1")}, .rule = CfRule::Expression{"COUNT(Sales[Qty])>0", {}}, .priority = 1});
  other.validations.push_back(Validation{.ranges = {range_of("C1")}, .kind = ValidationKind::List, .f1 = "=Sales[Qty]"});
  Chart chart;
  chart.id = 2;
  chart.series.push_back(Series{.values = "Sales[Qty]"});
  other.charts.push_back(chart);
  wb.names.push_back(DefinedName{"q", std::nullopt, "Sales[Qty]"});
  return wb;
}

std::string formulas(const Sheet& sh) {
  std::vector<std::string> out;
  sh.cells.for_each([&](CellRef at, const Cell& c) {
    if (c.formula) out.push_back(at.a1() + "=" + c.formula->text());
  });
  return joined(out, " ");
}

// What the workbook says of the table's columns and of what names them.
std::string summary(const Workbook& wb) {
  std::vector<std::string> parts;
  for (const auto& sh : wb.sheets) {
    parts.push_back(sh->name + ": " + formulas(*sh));
    for (const Table& t : sh->tables) {
      std::vector<std::string> cols;
      for (const TableColumn& c : t.columns) cols.push_back(c.formula ? c.name + "=" + *c.formula : c.name);
      parts.push_back(t.name + " " + t.range.a1() + " " + joined(cols, ","));
    }
    for (const CondFormat& f : sh->cond_formats)
      if (const auto* e = std::get_if<CfRule::Expression>(&f.rule.variant())) parts.push_back("cf " + e->formula);
    for (const Validation& v : sh->validations) parts.push_back("dv " + v.f1);
  }
  for (const DefinedName& n : wb.names) parts.push_back(n.name + "=" + n.formula);
  return joined(parts, "; ");
}

std::string series_of(const Workbook& wb) {
  for (const auto& sh : wb.sheets)
    for (const Chart& c : sh->charts)
      if (!c.series.empty()) return c.series[0].values;
  return "";
}

std::string part_text(const std::string& bytes, const std::string& name) {
  auto pkg = Package::open(bytes);
  if (!pkg) return "";
  auto part = pkg->read(name);
  return part && *part ? **part : "";
}

class TableEdits : public SheetBook {
 protected:
  // Opens the workbook as saved to a file, runs the steps and saves; the saved bytes.
  std::string after(const Workbook& book, const std::vector<std::pair<const char*, const char*>>& steps) {
    auto bytes = write_xlsx(book, XlsxKind::Workbook);
    EXPECT_TRUE(bytes);
    auto opened = read_xlsx(*bytes);
    EXPECT_TRUE(opened);
    reload(std::move(opened->first));
    for (const auto& [id, params] : steps) {
      const std::string out = outcome(id, params);
      EXPECT_NE(out.substr(0, 6), "error:") << id << " " << params << ": " << out;
    }
    auto saved = write_xlsx(wb(), XlsxKind::Workbook);
    EXPECT_TRUE(saved);
    return saved ? *saved : std::string();
  }
};

// Every edit that deletes a column of the table, by whatever road, leaves no reference to it; a
// column that moves is not deleted.
TEST_F(TableEdits, DeletedColumnsTakeTheirReferences) {
  struct Case {
    std::vector<std::pair<const char*, const char*>> steps;
    const char* summary;
    const char* series;
  };
  const char* other_lost = "Other: A1=SUM(#REF!) A2=SUM(Sales[Price]); cf COUNT(#REF!)>0; dv =#REF!; q=#REF!";
  const Case cases[] = {
      {{{"home.deleteColumns", R"({"cols":"B:B","sheet":"Data"})"}},
       "Data: C2=#REF!*Sales[@Price] C3=#REF!*Sales[@Price] C4=#REF!*Sales[@Price] E6=SUM(Sales[Price]) "
       "E7=ROWS(Sales); Sales A1:C4 Item,Price,Total=#REF!*Sales[@Price]; ",
       "#REF!"},
      // Cells deleted beside the table's rows, the band moving left: the same column goes.
      {{{"home.deleteCells", R"({"range":"B1:B4","shift":"left","sheet":"Data"})"}},
       "Data: C2=#REF!*Sales[@Price] C3=#REF!*Sales[@Price] C4=#REF!*Sales[@Price] F6=SUM(Sales[Price]) "
       "F7=ROWS(Sales); Sales A1:C4 Item,Price,Total=#REF!*Sales[@Price]; ",
       "#REF!"},
      // A column moved out of the table leaves it.
      {{{"sheet.moveColumns", R"({"cols":"B:B","before":7,"sheet":"Data"})"}},
       "Data: C2=#REF!*Sales[@Price] C3=#REF!*Sales[@Price] C4=#REF!*Sales[@Price] E6=SUM(Sales[Price]) "
       "E7=ROWS(Sales); Sales A1:C4 Item,Price,Total=#REF!*Sales[@Price]; ",
       "#REF!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.steps[0].first) + " " + c.steps[0].second);
    const std::string saved = after(fixture(), c.steps);
    EXPECT_EQ(series_of(wb()), c.series);
    auto back = read_xlsx(saved);
    ASSERT_TRUE(back);
    EXPECT_EQ(summary(back->first), std::string(c.summary) + other_lost);
    // Nothing in the saved file names the deleted column any more.
    for (const char* part : {"xl/tables/table1.xml", "xl/worksheets/sheet1.xml", "xl/worksheets/sheet2.xml", "xl/workbook.xml"})
      EXPECT_EQ(part_text(saved, part).find("[Qty]"), std::string::npos) << part << ": " << part_text(saved, part);
  }
}

// Columns left out of a resized table are deleted from it; references to a span of columns keep
// the columns left between its ends.
TEST_F(TableEdits, ResizingLeavesOutColumns) {
  const std::string saved = after(fixture(), {{"table.resize", R"({"table":"Sales","range":"A1:B4"})"}});
  auto back = read_xlsx(saved);
  ASSERT_TRUE(back);
  EXPECT_EQ(summary(back->first),
            "Data: D2=Sales[@Qty]*#REF! D3=Sales[@Qty]*#REF! D4=Sales[@Qty]*#REF! F6=SUM(Sales[Qty]) F7=ROWS(Sales); "
            "Sales A1:B4 Item,Qty; Other: A1=SUM(Sales[Qty]) A2=SUM(#REF!); cf COUNT(Sales[Qty])>0; dv =Sales[Qty]; "
            "q=Sales[Qty]");
  EXPECT_EQ(part_text(saved, "xl/tables/table1.xml").find("calculatedColumnFormula"), std::string::npos);
}

// The whole table deleted (its rows, or its sheet): every reference to it is lost, a bare name
// of the table too.
TEST_F(TableEdits, AGoneTableTakesEveryReference) {
  const std::string rows = after(fixture(), {{"home.deleteRows", R"({"rows":"1:4","sheet":"Data"})"}});
  auto back = read_xlsx(rows);
  ASSERT_TRUE(back);
  EXPECT_EQ(summary(back->first),
            "Data: F2=SUM(#REF!) F3=ROWS(#REF!); Other: A1=SUM(#REF!) A2=SUM(#REF!); cf COUNT(#REF!)>0; dv =#REF!; "
            "q=#REF!");
  EXPECT_EQ(series_of(wb()), "#REF!");

  const std::string sheet = after(fixture(), {{"home.deleteSheet", R"({"sheet":"Data"})"}});
  back = read_xlsx(sheet);
  ASSERT_TRUE(back);
  EXPECT_EQ(summary(back->first), "Other: A1=SUM(#REF!) A2=SUM(#REF!); cf COUNT(#REF!)>0; dv =#REF!; q=#REF!");
}

// Moving a column inside the table, or cutting it and inserting it elsewhere in the table, keeps
// the column with its name, its calculated formula and everything that names it.
TEST_F(TableEdits, AColumnMovedInsideTheTableKeepsItsReferences) {
  const char* kept =
      "Other: A1=SUM(Sales[Qty]) A2=SUM(Sales[Price]); cf COUNT(Sales[Qty])>0; dv =Sales[Qty]; q=Sales[Qty]";
  struct Case {
    std::vector<std::pair<const char*, const char*>> steps;
    const char* data;
  };
  const Case cases[] = {
      {{{"sheet.moveColumns", R"({"cols":"D:D","before":1,"sheet":"Data"})"}},
       "Data: B2=Sales[@Qty]*Sales[@Price] B3=Sales[@Qty]*Sales[@Price] B4=Sales[@Qty]*Sales[@Price] "
       "F6=SUM(Sales[[Qty]:[Price]]) F7=ROWS(Sales); Sales A1:D4 Item,Total=Sales[@Qty]*Sales[@Price],Qty,Price; "},
      {{{"edit.cut", R"({"range":"B:B","sheet":"Data"})"}, {"home.insertCopiedCells", R"({"at":"D1","sheet":"Data"})"}},
       "Data: D2=Sales[@Qty]*Sales[@Price] D3=Sales[@Qty]*Sales[@Price] D4=Sales[@Qty]*Sales[@Price] "
       "F6=SUM(Sales[[Qty]:[Price]]) F7=ROWS(Sales); Sales A1:D4 Item,Price,Qty,Total=Sales[@Qty]*Sales[@Price]; "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.steps.back().first);
    const std::string saved = after(fixture(), c.steps);
    auto back = read_xlsx(saved);
    ASSERT_TRUE(back);
    EXPECT_EQ(summary(back->first), std::string(c.data) + kept);
    EXPECT_EQ(series_of(wb()), "Sales[Qty]");
  }
}

// Rows inserted inside a table, by any road, take its calculated column's formula, written for
// their own row; rows inserted above or below it do not.
TEST_F(TableEdits, InsertedRowsTakeTheCalculatedColumns) {
  const std::string f = "Sales[@Qty]*Sales[@Price]";
  const auto col = [&](std::initializer_list<int> rows) {
    std::vector<std::string> out;
    for (int r : rows) out.push_back("D" + std::to_string(r) + "=" + f);
    return joined(out, " ");
  };
  struct Case {
    std::vector<std::pair<const char*, const char*>> steps;
    std::string formulas;  // of the sheet's column D
    const char* range;
  };
  const Case cases[] = {
      {{{"home.insertRows", R"({"rows":"3:3","sheet":"Data"})"}}, col({2, 3, 4, 5}), "A1:D5"},
      {{{"home.insertRows", R"({"rows":"2:3","sheet":"Data"})"}}, col({2, 3, 4, 5, 6}), "A1:D6"},
      // Before the header row the table moves; after its last row it stays as it is.
      {{{"home.insertRows", R"({"rows":"1:1","sheet":"Data"})"}}, col({3, 4, 5}), "A2:D5"},
      {{{"home.insertRows", R"({"rows":"5:5","sheet":"Data"})"}}, col({2, 3, 4}), "A1:D4"},
      // Cells inserted across the table's columns, or across more.
      {{{"home.insertCells", R"({"range":"A3:D3","shift":"down","sheet":"Data"})"}}, col({2, 3, 4, 5}), "A1:D5"},
      {{{"home.insertCells", R"({"range":"A3:E4","shift":"down","sheet":"Data"})"}}, col({2, 3, 4, 5, 6}), "A1:D6"},
      // A row of the table copied in: the paste writes over what the insertion filled.
      {{{"edit.copy", R"({"range":"2:2","sheet":"Data"})"}, {"home.insertCopiedCells", R"({"at":"A3","sheet":"Data"})"}},
       col({2, 3, 4, 5}), "A1:D5"},
      // A resized table fills its new rows, but where a cell holds something already.
      {{{"cell.set", R"({"cell":"D6","input":"9","sheet":"Data"})"}, {"table.resize", R"({"table":"Sales","range":"A1:D6"})"}},
       col({2, 3, 4, 5}), "A1:D6"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.steps.back().first) + " " + c.steps.back().second);
    const std::string saved = after(fixture(), c.steps);
    auto back = read_xlsx(saved);
    ASSERT_TRUE(back);
    const Sheet& data = back->first.sheet(0);
    std::vector<std::string> d;
    data.cells.for_each([&](CellRef at, const Cell& cell) {
      if (at.col == 3 && cell.formula) d.push_back(at.a1() + "=" + cell.formula->text());
    });
    EXPECT_EQ(joined(d, " "), c.formulas);
    ASSERT_EQ(data.tables.size(), 1u);
    EXPECT_EQ(data.tables[0].range.a1(), c.range);
  }
  // The new row computes.
  after(fixture(), {{"home.insertRows", R"({"rows":"3:3","sheet":"Data"})"}});
  ASSERT_TRUE(run("range.setValues", R"({"range":"B3:C3","values":[[10,20]],"sheet":"Data"})"));
  EXPECT_EQ(value(0, "D3"), "200");
}

// A calculated column written with plain references is written for the table's first data row:
// a new row's formula reads its own row; a table with a total row takes rows inserted at it.
TEST_F(TableEdits, CalculatedColumnsWithPlainReferencesAndTotals) {
  Workbook book = fixture();
  Sheet& data = *book.sheet_mut(0);
  for (int r = 2; r <= 4; ++r) formula_at(data, "D" + std::to_string(r), "B" + std::to_string(r) + "*C" + std::to_string(r));
  data.tables[0].columns[3].formula = "B2*C2";
  data.tables[0].totals_row = true;
  data.tables[0].range = range_of("A1:D5");
  data.tables[0].columns[3].totals = TotalsFn::Sum;
  formula_at(data, "D5", "SUBTOTAL(109,Sales[Total])");
  const std::string saved = after(book, {{"home.insertRows", R"({"rows":"5:5","sheet":"Data"})"}});
  auto back = read_xlsx(saved);
  ASSERT_TRUE(back);
  const Sheet& sh = back->first.sheet(0);
  EXPECT_EQ(formulas(sh), "D2=B2*C2 D3=B3*C3 D4=B4*C4 D5=B5*C5 D6=SUBTOTAL(109,Sales[Total]) F7=SUM(Sales[[Qty]:[Price]]) "
                          "F8=ROWS(Sales)");
  EXPECT_EQ(sh.tables[0].range.a1(), "A1:D6");
}

// A copied sheet keeps its tables, each under a name no table or defined name bears, with a new
// id; the copy's formulas, rules and scoped names that named a table name the copy's own, and
// nothing else changes.
TEST_F(TableEdits, ACopiedSheetKeepsItsTables) {
  Workbook book = fixture();
  Sheet& data = *book.sheet_mut(0);
  Table& t = data.tables[0];
  t.banded_cols = true;
  t.first_col = true;
  t.style = "TableStyleLight9";
  t.filter.push_back(FilterEntry{0, FilterCriterion(FilterCriterion::Values{.values = {"a", "b", "c"}})});
  data.cond_formats.push_back(
      CondFormat{.ranges = {range_of("H1")}, .rule = CfRule::Expression{"COUNT(Sales[Qty])>0", {}}, .priority = 1});
  book.names.push_back(DefinedName{"local", 0, "SUM(Sales[Price])"});
  const std::string saved = after(book, {{"sheet.move", R"({"sheet":"Data","to":1,"copy":true})"},
                                         {"sheet.move", R"({"sheet":"Data","to":9,"copy":true})"}});
  auto back = read_xlsx(saved);
  ASSERT_TRUE(back);
  const Workbook& w = back->first;
  ASSERT_EQ(w.sheets.size(), 4u);
  EXPECT_EQ(w.sheet(1).name, "Data (2)");
  EXPECT_EQ(w.sheet(3).name, "Data (3)");
  const std::string copied = "D2=Sales2[@Qty]*Sales2[@Price] D3=Sales2[@Qty]*Sales2[@Price] D4=Sales2[@Qty]*Sales2[@Price] "
                             "F6=SUM(Sales2[[Qty]:[Price]]) F7=ROWS(Sales2)";
  EXPECT_EQ(formulas(w.sheet(1)), copied);
  EXPECT_EQ(formulas(w.sheet(0)), "D2=Sales[@Qty]*Sales[@Price] D3=Sales[@Qty]*Sales[@Price] D4=Sales[@Qty]*Sales[@Price] "
                                  "F6=SUM(Sales[[Qty]:[Price]]) F7=ROWS(Sales)");
  EXPECT_EQ(formulas(w.sheet(2)), "A1=SUM(Sales[Qty]) A2=SUM(Sales[Price])");
  std::set<std::uint32_t> ids;
  for (std::size_t i : {0u, 1u, 3u}) {
    const Sheet& sh = w.sheet(i);
    ASSERT_EQ(sh.tables.size(), 1u) << sh.name;
    const Table& c = sh.tables[0];
    const std::string name = i == 0 ? "Sales" : i == 1 ? "Sales2" : "Sales3";
    EXPECT_EQ(c.name, name);
    EXPECT_EQ(c.range.a1(), "A1:D4");
    EXPECT_EQ(c.style, "TableStyleLight9");
    EXPECT_TRUE(c.banded_cols && c.first_col && c.filter_button);
    EXPECT_EQ(c.filter, w.sheet(0).tables[0].filter);
    EXPECT_EQ(c.filter.size(), 1u);
    EXPECT_EQ(*c.columns[3].formula, name + "[@Qty]*" + name + "[@Price]");
    const auto* rule = std::get_if<CfRule::Expression>(&sh.cond_formats[0].rule.variant());
    ASSERT_TRUE(rule);
    EXPECT_EQ(rule->formula, "COUNT(" + name + "[Qty])>0");
  }
  // Ids are unique in the file the save wrote.
  for (const char* part : {"xl/tables/table1.xml", "xl/tables/table2.xml", "xl/tables/table3.xml"}) {
    const std::string xml = part_text(saved, part);
    const std::size_t at = xml.find(" id=\"");
    ASSERT_NE(at, std::string::npos) << part;
    ids.insert(static_cast<std::uint32_t>(std::stoul(xml.substr(at + 5))));
  }
  EXPECT_EQ(ids.size(), 3u);
  std::vector<std::string> names;
  for (const DefinedName& n : w.names) names.push_back(n.name + (n.scope ? "@" + std::to_string(*n.scope) : "") + "=" + n.formula);
  std::sort(names.begin(), names.end());
  EXPECT_EQ(joined(names, " "), "local@0=SUM(Sales[Price]) local@1=SUM(Sales2[Price]) local@3=SUM(Sales3[Price]) q=Sales[Qty]");

  // The copies compute from their own tables.
  ASSERT_TRUE(run("cell.set", R"j({"cell":"B2","input":"100","sheet":"Data (2)"})j"));
  EXPECT_EQ(value(1, "D2"), "300");
  EXPECT_EQ(value(0, "D2"), "6");
}

// A copy takes the kept content that names only its own sheet, with the relationships and parts
// that content names, and says what it cannot take.
TEST_F(TableEdits, ACopyTakesTheKeptContentThatNamesOnlyItsSheet) {
  sheets({"Data"});
  change([](Workbook& b) {
    KeptContent kept;
    kept.cells.ignored_errors = {
        quorvane::kept::with_slots_of("<ignoredErrors><ignoredError sqref=\"C9\" numberStoredAsText=\"1\"/></ignoredErrors>",
                            "KeptCells::ignored_errors")};
    kept.outline_pr = "<outlinePr summaryBelow=\"0\"/>";
    kept.printer_settings = "rId8";
    kept.ole_objects = {KeptText("<oleObjects><oleObject shapeId=\"1025\" r:id=\"rId9\"/></oleObjects>")};
    kept.header_footer_drawing = Kept<bool, std::string>(false, "<legacyDrawingHF r:id=\"rId10\"/>");
    const auto rel = [](const char* id, const char* kind, const char* target) {
      return KeptRel{id, std::string("http://schemas.openxmlformats.org/officeDocument/2006/relationships/") + kind, target};
    };
    kept.rels = {rel("rId7", "image", "xl/media/image1.png"), rel("rId8", "printerSettings", "xl/printerSettings/p1.bin"),
                 rel("rId9", "oleObject", "xl/embeddings/o1.bin"), rel("rId10", "vmlDrawing", "xl/drawings/hf1.vml")};
    for (const char* name : {"xl/media/image1.png", "xl/printerSettings/p1.bin", "xl/embeddings/o1.bin", "xl/drawings/hf1.vml"})
      kept.parts.push_back(KeptPart{name, "application/octet-stream", {}, std::make_shared<const std::string>("x")});
    b.sheet_mut(0)->kept = std::make_shared<const KeptContent>(std::move(kept));
    b.sheet_mut(0)->kept_background = Kept<std::size_t, std::string>(0, "<picture r:id=\"rId7\"/>");
  });
  EXPECT_EQ(outcome("sheet.move", R"({"sheet":"Data","to":1,"copy":true})"),
            "null told [\"sheet 'Data (2)': the embedded objects of 'Data' were not copied\",\"sheet 'Data (2)': the header "
            "and footer pictures of 'Data' were not copied\"]");
  const Sheet& copy = wb().sheet(1);
  ASSERT_TRUE(copy.kept);
  EXPECT_EQ(copy.kept->cells.ignored_errors, wb().sheet(0).kept->cells.ignored_errors);
  EXPECT_EQ(copy.kept->outline_pr, wb().sheet(0).kept->outline_pr);
  EXPECT_EQ(copy.kept_background.against(0).markup, wb().sheet(0).kept_background.against(0).markup);
  EXPECT_TRUE(copy.kept_background.against(0));
  EXPECT_EQ(copy.kept->printer_settings, std::optional<std::string>("rId8"));
  EXPECT_FALSE(!copy.kept->ole_objects.empty() || copy.kept->header_footer_drawing);
  std::vector<std::string> rels, parts;
  for (const KeptRel& r : copy.kept->rels) rels.push_back(r.id);
  for (const KeptPart& p : copy.kept->parts) parts.push_back(p.name);
  EXPECT_EQ(joined(rels, " "), "rId7 rId8");
  EXPECT_EQ(joined(parts, " "), "xl/media/image1.png xl/printerSettings/p1.bin");
}

// A defined name or another table taking the next number moves the copy's name on; a name whose
// numbered form reads as a cell is numbered after an underscore.
TEST_F(TableEdits, CopiedTableNames) {
  struct Case {
    const char* table;
    const char* defined;  // a defined name of the workbook, or ""
    const char* copy;
  };
  const Case cases[] = {{"Sales", "", "Sales2"}, {"Sales", "sales2", "Sales3"}, {"Table1", "", "Table12"},
                        {"AB", "", "AB_2"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.table);
    Workbook book = fixture();
    Sheet& data = *book.sheet_mut(0);
    data.tables[0].name = c.table;
    data.tables[0].columns[3].formula.reset();
    book.names.clear();
    if (*c.defined) book.names.push_back(DefinedName{c.defined, std::nullopt, "Other!$A$1"});
    after(book, {{"sheet.move", R"({"sheet":"Data","to":1,"copy":true})"}});
    ASSERT_EQ(wb().sheet(1).tables.size(), 1u);
    EXPECT_EQ(wb().sheet(1).tables[0].name, c.copy);
  }
}

// Renaming a sheet or a table respells formulas on protected sheets that name it: no locked
// cell's content changes. A protected structure still refuses the sheet's rename, and the
// protected sheet's cells still refuse an entry.
TEST_F(TableEdits, RenamesRespellFormulasOnProtectedSheets) {
  Workbook book = fixture();
  Sheet& other = *book.sheet_mut(1);
  formula_at(other, "A3", "Data!B2+1");
  other.protection = SheetProtection{};
  const std::string saved = after(book, {{"sheet.rename", R"({"sheet":"Data","name":"Stock"})"},
                                         {"table.rename", R"({"table":"Sales","name":"Orders"})"}});
  auto back = read_xlsx(saved);
  ASSERT_TRUE(back);
  EXPECT_EQ(formulas(back->first.sheet(1)), "A1=SUM(Orders[Qty]) A2=SUM(Orders[Price]) A3=Stock!B2+1");
  EXPECT_EQ(*back->first.sheet(0).tables[0].columns[3].formula, "Orders[@Qty]*Orders[@Price]");
  EXPECT_EQ(outcome("cell.set", R"({"cell":"A3","input":"1","sheet":"Other"})"),
            "error: The cell or chart you're trying to change is on a protected sheet.");
  change([](Workbook& b) { b.protected_structure = true; });
  EXPECT_EQ(outcome("sheet.rename", R"({"sheet":"Stock","name":"Data"})"),
            "error: The workbook is protected and cannot be changed.");
}

}  // namespace QV_UNITY_ID
}  // namespace quorvane::test
