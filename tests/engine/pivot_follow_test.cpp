// PivotTables through structural edits: a report before, after and across each edit, a source
// before, inside and after it on its own sheet and on another, renames and deletions of the
// source's sheet, cut blocks, copies and PivotCharts, each checked by a refresh's totals and by the
// saved file.
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "../formats/rules_fixture.h"
#include "../formats/test_files.h"
#include "formats/xlsx/xlsx_read.h"
#include "formats/xlsx/xlsx_write.h"
#include "sheet_fixture.h"

namespace quorvane::test {
namespace {

constexpr std::string_view data_values =
    R"([["Item","Qty"],["a",10],["b",20],["c",30],["d",25],["e",25]])";
constexpr std::string_view cut_message =
    "error: Cannot change this part of a PivotTable report: the change would cut through PivotTable1 (Report!A3:B9).";

class PivotFollow : public SheetBook {
 protected:
  static std::string python_with_openpyxl() {
    for (const char* p : {"python3", "/usr/bin/python3"})
      if (quorvane::test::run(std::string(p) + " -c 'import openpyxl' 2>/dev/null").status == 0) return p;
    return {};
  }

  // Data!A1:B6 (Item and Qty, a total of 110), or the same block at `source_at` on Report, and
  // its PivotTable with Item on rows and the sum of Qty, at Report!A3 (A3:B9).
  void make(std::string_view source_sheet = "Data", std::string_view source_at = "A1",
            std::string_view source = "Data!$A$1:$B$6") {
    sheets({"Data", "Report"});
    ASSERT_TRUE(run("range.setValues", R"({"sheet":")" + std::string(source_sheet) + R"(","range":")" +
                                           std::string(source_at) + R"(","values":)" + std::string(data_values) + "}"));
    auto made = run("insert.pivotTable", R"({"source":")" + std::string(source) +
                                             R"(","rows":["Item"],"values":["Qty"],"destination":"Report!A3"})");
    ASSERT_TRUE(made) << made.error().text();
  }

  const PivotTable* pivot() {
    for (const auto& sh : wb().sheets)
      if (!sh->pivots.empty()) return &sh->pivots.front();
    return nullptr;
  }
  // "anchor range source" of the PivotTable, or "gone".
  std::string where() {
    const PivotTable* p = pivot();
    if (!p) return "gone";
    return p->anchor.a1() + " " + (p->last_range ? p->last_range->a1() : "-") + " " + p->source;
  }
  // Refreshes the PivotTable and answers its grand total (the bottom-right cell of its report),
  // or the refusal.
  std::string total() {
    const std::string r = outcome("pivot.refresh", R"({"pivot":"PivotTable1"})");
    if (r.starts_with("error:")) return r;
    const PivotTable* p = pivot();
    if (!p || !p->last_range) return "no report";
    for (const auto& sh : wb().sheets)
      if (!sh->pivots.empty()) return sh->value(p->last_range->end.row, p->last_range->end.col).display();
    return "no report";
  }
};

struct Case {
  const char* command;
  const char* params;
  const char* where;  // anchor, report and source after the edit; "" when the edit is refused
};

// The report before, after and across each edit of its own sheet: it moves whole, stays, or the
// edit is refused with the workbook unchanged; a refresh then writes it where it stands.
TEST_F(PivotFollow, AReportMovesWholeOrRefusesTheEdit) {
  const Case cases[] = {
      {"home.insertRows", R"({"sheet":"Report","rows":"1:2"})", "A5 A5:B11 Data!$A$1:$B$6"},
      {"home.insertRows", R"({"sheet":"Report","rows":"3:3"})", "A4 A4:B10 Data!$A$1:$B$6"},
      {"home.insertRows", R"({"sheet":"Report","rows":"10:12"})", "A3 A3:B9 Data!$A$1:$B$6"},
      {"home.insertRows", R"({"sheet":"Report","rows":"5:5"})", ""},
      {"home.insertRows", R"({"sheet":"Report","rows":"9:9"})", ""},
      {"home.deleteRows", R"({"sheet":"Report","rows":"1:2"})", "A1 A1:B7 Data!$A$1:$B$6"},
      {"home.deleteRows", R"({"sheet":"Report","rows":"10:10"})", "A3 A3:B9 Data!$A$1:$B$6"},
      {"home.deleteRows", R"({"sheet":"Report","rows":"2:4"})", ""},
      {"home.deleteRows", R"({"sheet":"Report","rows":"3:9"})", "gone"},
      {"home.insertColumns", R"({"sheet":"Report","cols":"A:A"})", "B3 B3:C9 Data!$A$1:$B$6"},
      {"home.insertColumns", R"({"sheet":"Report","cols":"C:D"})", "A3 A3:B9 Data!$A$1:$B$6"},
      {"home.insertColumns", R"({"sheet":"Report","cols":"B:B"})", ""},
      {"home.deleteColumns", R"({"sheet":"Report","cols":"C:C"})", "A3 A3:B9 Data!$A$1:$B$6"},
      {"home.deleteColumns", R"({"sheet":"Report","cols":"B:C"})", ""},
      {"home.deleteColumns", R"({"sheet":"Report","cols":"A:B"})", "gone"},
      // Cells shifted: the band beside the block moves; a report partly in it is cut.
      {"home.insertCells", R"({"sheet":"Report","range":"A1:B1","shift":"down"})", "A4 A4:B10 Data!$A$1:$B$6"},
      {"home.insertCells", R"({"sheet":"Report","range":"A1","shift":"down"})", ""},
      {"home.insertCells", R"({"sheet":"Report","range":"A5:B5","shift":"down"})", ""},
      {"home.insertCells", R"({"sheet":"Report","range":"C5","shift":"right"})", "A3 A3:B9 Data!$A$1:$B$6"},
      {"home.insertCells", R"({"sheet":"Report","range":"A2:A10","shift":"right"})", "B3 B3:C9 Data!$A$1:$B$6"},
      {"home.insertCells", R"({"sheet":"Report","range":"A4:A10","shift":"right"})", ""},
      {"home.deleteCells", R"({"sheet":"Report","range":"A1:B2","shift":"up"})", "A1 A1:B7 Data!$A$1:$B$6"},
      {"home.deleteCells", R"({"sheet":"Report","range":"A5:B5","shift":"up"})", ""},
      {"home.deleteCells", R"({"sheet":"Report","range":"A3:B9","shift":"up"})", "gone"},
      // A column move takes a report whole, or not at all.
      {"sheet.moveColumns", R"({"sheet":"Report","cols":"A:B","before":4})", "C3 C3:D9 Data!$A$1:$B$6"},
      {"sheet.moveColumns", R"({"sheet":"Report","cols":"D:E","before":0})", "C3 C3:D9 Data!$A$1:$B$6"},
      {"sheet.moveColumns", R"({"sheet":"Report","cols":"B:B","before":4})", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.command) + " " + c.params);
    make();
    const Workbook* before = &wb();
    const std::string answer = outcome(c.command, c.params);
    if (!*c.where) {
      EXPECT_EQ(answer, cut_message);
      EXPECT_EQ(&wb(), before) << "a refused edit leaves the workbook as it was";
      EXPECT_EQ(where(), "A3 A3:B9 Data!$A$1:$B$6");
      continue;
    }
    ASSERT_EQ(answer.find("error"), std::string::npos) << answer;
    EXPECT_EQ(where(), c.where);
    if (std::string_view(c.where) == "gone") continue;
    EXPECT_EQ(total(), "110");
    EXPECT_EQ(where(), c.where) << "a refresh writes the report where it stands";
  }
}

// The source before, inside and after each edit of its sheet: it grows and shrinks with lines
// and cells inside it and moves with those before it, as a reference does.
TEST_F(PivotFollow, ASourceOnAnotherSheetGrowsShrinksAndMoves) {
  struct SourceCase {
    const char* command;
    const char* params;
    const char* source;
    const char* filled;  // a record typed into the new line, "" for none
    const char* total;
  };
  const SourceCase cases[] = {
      {"home.insertRows", R"({"sheet":"Data","rows":"1:1"})", "Data!$A$2:$B$7", "", "110"},
      {"home.insertRows", R"({"sheet":"Data","rows":"4:4"})", "Data!$A$1:$B$7", "A4", "115"},
      {"home.insertRows", R"({"sheet":"Data","rows":"7:7"})", "Data!$A$1:$B$6", "A7", "110"},
      {"home.deleteRows", R"({"sheet":"Data","rows":"3:3"})", "Data!$A$1:$B$5", "", "90"},
      {"home.deleteRows", R"({"sheet":"Data","rows":"8:9"})", "Data!$A$1:$B$6", "", "110"},
      {"home.insertColumns", R"({"sheet":"Data","cols":"A:A"})", "Data!$B$1:$C$6", "", "110"},
      {"home.deleteColumns", R"({"sheet":"Data","cols":"C:D"})", "Data!$A$1:$B$6", "", "110"},
      {"home.insertCells", R"({"sheet":"Data","range":"A3:B3","shift":"down"})", "Data!$A$1:$B$7", "A3", "115"},
      {"home.deleteCells", R"({"sheet":"Data","range":"A2:B2","shift":"up"})", "Data!$A$1:$B$5", "", "100"},
      {"sheet.moveColumns", R"({"sheet":"Data","cols":"A:B","before":5})", "Data!$D$1:$E$6", "", "110"},
      {"sheet.rename", R"({"sheet":"Data","name":"My Data"})", "'My Data'!$A$1:$B$6", "", "110"},
  };
  for (const SourceCase& c : cases) {
    SCOPED_TRACE(std::string(c.command) + " " + c.params);
    make();
    ASSERT_EQ(outcome("pivot.refresh", "{}").find("error"), std::string::npos);
    const std::string answer = outcome(c.command, c.params);
    ASSERT_EQ(answer.find("error"), std::string::npos) << answer;
    EXPECT_EQ(where(), std::string("A3 A3:B9 ") + c.source);
    if (*c.filled) {
      const std::string row(c.filled + 1);
      const std::size_t data = *wb().sheet_index(std::string_view(c.source).starts_with("'My") ? "My Data" : "Data");
      put(data, c.filled, "f");
      put(data, "B" + row, "5");
    }
    EXPECT_EQ(total(), c.total);
  }
}

// A column inserted inside the source widens it: the new column needs its heading, as in any
// list a PivotTable reads.
TEST_F(PivotFollow, AColumnInsertedInsideTheSourceWidensIt) {
  make();
  ASSERT_EQ(outcome("home.insertColumns", R"({"sheet":"Data","cols":"B:B"})"), "null");
  EXPECT_EQ(where(), "A3 A3:B9 Data!$A$1:$C$6");
  EXPECT_NE(total().find("The PivotTable field name is not valid."), std::string::npos);
  put(0, "B1", "Note");
  EXPECT_EQ(total(), "110");
}

// The source's sheet deleted: the source is a reference error the PivotTable commands report; the
// report keeps the values it showed.
TEST_F(PivotFollow, TheSourcesSheetDeleted) {
  make();
  ASSERT_EQ(outcome("home.deleteSheet", R"({"sheet":"Data"})"), "null");
  EXPECT_EQ(where(), "A3 A3:B9 #REF!");
  EXPECT_EQ(total(), "error: The reference isn't valid.");
  const std::string fields = outcome("pivot.fields", "{}");
  EXPECT_NE(fields.find(R"("error":"The reference isn't valid.")"), std::string::npos) << fields;
  EXPECT_NE(fields.find(R"("source":"#REF!")"), std::string::npos) << fields;
  EXPECT_EQ(value(0, "B9"), "110");
}

// The source on the report's own sheet: both follow the same edit.
TEST_F(PivotFollow, ASourceOnTheReportsOwnSheet) {
  const Case cases[] = {
      {"home.insertRows", R"({"sheet":"Report","rows":"1:1"})", "A4 A4:B10 Report!$D$2:$E$7"},
      {"home.insertColumns", R"({"sheet":"Report","cols":"C:C"})", "A3 A3:B9 Report!$E$1:$F$6"},
      {"home.insertCells", R"({"sheet":"Report","range":"D3:E3","shift":"down"})", "A3 A3:B9 Report!$D$1:$E$7"},
      {"home.deleteCells", R"({"sheet":"Report","range":"D2:E2","shift":"up"})", "A3 A3:B9 Report!$D$1:$E$5"},
      {"home.deleteColumns", R"({"sheet":"Report","cols":"G:G"})", "A3 A3:B9 Report!$D$1:$E$6"},
  };
  const char* totals[] = {"110", "110", "110", "100", "110"};
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(std::string(c.command) + " " + c.params);
    make("Report", "D1", "Report!$D$1:$E$6");
    ASSERT_EQ(where(), "A3 A3:B9 Report!$D$1:$E$6");
    const std::string answer = outcome(c.command, c.params);
    ASSERT_EQ(answer.find("error"), std::string::npos) << answer;
    EXPECT_EQ(where(), c.where);
    EXPECT_EQ(total(), totals[i]);
  }
}

// The saved file says where the report and its source stand after the edit, read back by the
// program and, where it is installed, by openpyxl.
TEST_F(PivotFollow, TheSavedLocationAndSourceFollow) {
  struct Saved {
    const char* command;
    const char* params;
    const char* location;  // <location ref>
    const char* source;    // <worksheetSource .../>
  };
  const Saved cases[] = {
      {"home.insertRows", R"({"sheet":"Report","rows":"1:2"})", "A5:B11", R"(ref="A1:B6" sheet="Data")"},
      {"home.insertColumns", R"({"sheet":"Report","cols":"A:A"})", "B3:C9", R"(ref="A1:B6" sheet="Data")"},
      {"home.insertRows", R"({"sheet":"Data","rows":"4:4"})", "A3:B9", R"(ref="A1:B7" sheet="Data")"},
      {"sheet.rename", R"({"sheet":"Data","name":"My Data"})", "A3:B9", R"(ref="A1:B6" sheet="My Data")"},
  };
  const std::string py = python_with_openpyxl();
  TempDir dir;
  for (const Saved& c : cases) {
    SCOPED_TRACE(std::string(c.command) + " " + c.params);
    make();
    auto first = write_xlsx(wb(), XlsxKind::Workbook);
    ASSERT_TRUE(first);
    auto opened = read_xlsx(*first);
    ASSERT_TRUE(opened);
    reload(std::move(opened->first));
    ASSERT_EQ(outcome(c.command, c.params).find("error"), std::string::npos);
    auto saved = write_xlsx(wb(), XlsxKind::Workbook);
    ASSERT_TRUE(saved);
    const std::string table = part_of(*saved, "xl/pivotTables/pivotTable1.xml");
    EXPECT_NE(table.find(std::string("<location ref=\"") + c.location + "\""), std::string::npos) << table;
    const std::string cache = part_of(*saved, "xl/pivotCache/pivotCacheDefinition1.xml");
    EXPECT_NE(cache.find(std::string("<worksheetSource ") + c.source + "/>"), std::string::npos) << cache;
    auto back = read_xlsx(*saved);
    ASSERT_TRUE(back);
    reload(std::move(back->first));
    EXPECT_EQ(where().substr(where().find(' ') + 1, std::string_view(c.location).size()), c.location);
    EXPECT_EQ(total(), "110");
    if (py.empty()) continue;
    write_file(dir.file("saved.xlsx"), *saved);
    const quorvane::test::Run r = quorvane::test::run(
        py + " -W ignore -c \"import openpyxl,sys; wb=openpyxl.load_workbook(sys.argv[1]); "
             "p=[p for ws in wb.worksheets for p in ws._pivots][0]; s=p.cache.cacheSource.worksheetSource; "
             "print(p.location.ref, s.ref, s.sheet)\" " +
        dir.file("saved.xlsx") + " 2>&1");
    EXPECT_EQ(r.status, 0) << r.out;
    const std::string source(c.source);
    const std::string ref = source.substr(5, source.find('"', 5) - 5);
    const std::string sheet = source.substr(source.find("sheet=\"") + 7, source.rfind('"') - source.find("sheet=\"") - 7);
    EXPECT_EQ(r.out, std::string(c.location) + " " + ref + " " + sheet + "\n");
  }
  if (py.empty()) GTEST_SKIP() << "no openpyxl";
}

// A cut block holding a whole report takes it along, on its sheet or onto another; a cut of part
// of a report, or a paste over one, is refused.
TEST_F(PivotFollow, ACutReportMovesWithItsCells) {
  make();
  ASSERT_EQ(outcome("pivot.refresh", "{}").find("error"), std::string::npos);
  ASSERT_FALSE(outcome("edit.cut", R"({"range":"Report!A3:B9"})").starts_with("error"));
  EXPECT_FALSE(outcome("edit.paste", R"({"at":"Report!D5"})").starts_with("error"));
  EXPECT_EQ(where(), "D5 D5:E11 Data!$A$1:$B$6");
  EXPECT_EQ(total(), "110");

  make();
  ASSERT_FALSE(outcome("edit.cut", R"({"range":"Report!A3:B9"})").starts_with("error"));
  EXPECT_FALSE(outcome("edit.paste", R"({"sheet":"Data","at":"F2"})").starts_with("error"));
  EXPECT_EQ(where(), "F2 F2:G8 Data!$A$1:$B$6");
  EXPECT_TRUE(wb().sheet(1).pivots.empty());
  EXPECT_EQ(total(), "110");

  make();
  ASSERT_FALSE(outcome("edit.cut", R"({"range":"Report!A3:B5"})").starts_with("error"));
  EXPECT_EQ(outcome("edit.paste", R"({"at":"Report!D5"})"), cut_message);
  ASSERT_FALSE(outcome("edit.cut", R"({"range":"Report!D1:E2"})").starts_with("error"));
  EXPECT_EQ(outcome("edit.paste", R"({"at":"Report!B2"})"), cut_message);
  EXPECT_EQ(where(), "A3 A3:B9 Data!$A$1:$B$6");
}

// Copied rows inserted before a report move it; inserted across it, they are refused.
TEST_F(PivotFollow, InsertedCopiedCellsMoveAReport) {
  make();
  ASSERT_FALSE(outcome("edit.copy", R"({"range":"Data!1:2"})").starts_with("error"));
  ASSERT_EQ(outcome("home.insertCopiedCells", R"({"sheet":"Report","at":"A1"})").find("error"), std::string::npos);
  EXPECT_EQ(where(), "A5 A5:B11 Data!$A$1:$B$6");
  ASSERT_FALSE(outcome("edit.copy", R"({"range":"Data!1:2"})").starts_with("error"));
  EXPECT_NE(outcome("home.insertCopiedCells", R"({"sheet":"Report","at":"A7"})").find("would cut through PivotTable1"),
            std::string::npos);
  EXPECT_EQ(where(), "A5 A5:B11 Data!$A$1:$B$6");
}

// A PivotChart follows its PivotTable: it loses its link when the report goes with its cells, and
// a copied sheet's chart shows the copy's own PivotTable, under the name and id the copy took.
TEST_F(PivotFollow, PivotChartsFollowTheirPivotTable) {
  make();
  ASSERT_FALSE(outcome("insert.pivotChart", R"({"pivot":"PivotTable1","at":"E3"})").starts_with("error"));
  const auto link = [&](std::size_t sheet) { return wb().sheet(sheet).charts.at(0).pivot.value_or("none"); };
  EXPECT_EQ(link(1), "Report!PivotTable1");
  ASSERT_EQ(outcome("sheet.move", R"({"sheet":"Report","to":2,"copy":true})"), "null");
  EXPECT_EQ(link(2), "'Report (2)'!PivotTable2");
  EXPECT_EQ(link(1), "Report!PivotTable1");
  const PivotTable& copy = wb().sheet(2).pivots.at(0);
  EXPECT_EQ(copy.name, "PivotTable2");
  EXPECT_NE(copy.id, wb().sheet(1).pivots.at(0).id);
  ASSERT_EQ(outcome("home.deleteRows", R"({"sheet":"Report","rows":"3:9"})"), "null");
  EXPECT_EQ(link(1), "none");
  EXPECT_EQ(link(2), "'Report (2)'!PivotTable2");
}

// A PivotTable the model keeps as read (over a data connection, say) moves with its cells too, and
// refuses an edit through it.
TEST_F(PivotFollow, AKeptPivotTableFollows) {
  sheets({"Sheet1"});
  change([](Workbook& b) {
    auto parts = std::make_shared<PivotParts>();
    parts->definition = R"(<pivotTableDefinition name="Cube" cacheId="1"><location ref="B3:D8" firstHeaderRow="1"/></pivotTableDefinition>)";
    b.sheet_mut(0)->kept_pivots.push_back(std::move(parts));
  });
  const auto location = [&] {
    const auto& kept = wb().sheet(0).kept_pivots;
    if (kept.empty()) return std::string("gone");
    const std::string& d = kept[0]->definition;
    const std::size_t at = d.find("ref=\"") + 5;
    return d.substr(at, d.find('"', at) - at);
  };
  EXPECT_EQ(outcome("home.insertRows", R"({"rows":"1:2"})"), "null");
  EXPECT_EQ(location(), "B5:D10");
  EXPECT_EQ(outcome("home.insertColumns", R"({"cols":"C:C"})"),
            "error: Cannot change this part of a PivotTable report: the change would cut through Cube (Sheet1!B5:D10).");
  EXPECT_EQ(outcome("home.deleteColumns", R"({"cols":"A:A"})"), "null");
  EXPECT_EQ(location(), "A5:C10");
  const std::string answer = outcome("home.deleteRows", R"({"rows":"5:10"})");
  EXPECT_NE(answer.find("pivotTableDefinition markup named cells the edit deleted and was dropped"), std::string::npos)
      << answer;
  EXPECT_EQ(location(), "gone");
}

}  // namespace
}  // namespace quorvane::test
