// The built program saving charts and PivotTables: combo groups and literal series names survive
// repeated conversions, and a PivotTable the file cannot hold is named instead of dropped silently.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "common/corpus.h"
#include "formats/package/zip.h"
#include "program.h"

namespace quorvane::cli {
namespace QV_UNITY_ID {  // unnamed; a jumbo build names it per file

using testing::run_program;
using testing::slurp;
using testing::temp_path;

// Drives the program by command line and checks what it leaves behind: package parts, JSON read
// back, and warnings on standard output or error. Chart workbooks start as a small CSV converted
// to JSON, into which a chart is spliced as text; the PivotTable ones start from a corpus file.
// Later runs read the files of earlier ones in the same directory, so the tests assert an exit
// status before they open its output.
std::string corpus(const std::string& name) { return std::string(QV_CORPUS_DIR) + "/" + name; }

std::string fresh_dir(const std::string& name) {
  const std::string dir = temp_path(name) + "/";
  std::filesystem::create_directories(dir);
  return dir;
}

void write_text(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

// Changes the first match. A missing text fails the test but still returns the input unchanged,
// since gtest's ASSERT macros cannot be used in a function that returns a value.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
  const std::size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

// The name is pasted in as JSON text, so a literal brings its own quotes and null stands bare.
// Column 'B' gives the values Sheet1!$B$2:$B$3, the two data rows under the header.
std::string chart_series(char col, const std::string& kind, const std::string& name) {
  return R"({"name":)" + name + R"(,"categories":"Sheet1!$A$2:$A$3","values":"Sheet1!$)" + col + R"($2:$)" + col +
         R"($3","bubble_sizes":null,"color":null,"secondary":false,"kind":")" + kind +
         R"(","smooth":false,"trendlines":[]})";
}

// A JSON workbook with Month/a/b/c in A1:D1, two data rows and a combo chart of two bar series and
// one line series with the given names (JSON texts).
std::string combo_book(const std::string& dir, const std::string& n1, const std::string& n2, const std::string& n3) {
  const std::string csv = dir + "Sheet1.csv", json = dir + "plain.json";
  write_text(csv, "Month,a,b,c\nJan,1,2,3\nFeb,4,5,6\n");
  EXPECT_EQ(run_program({"convert", csv, json}).status, 0);
  const std::string chart =
      R"("charts": [{"id":1,"kind":"Combo","anchor":{"cell":{"row":5,"col":0},"dx":0,"dy":0,"width":400,"height":300,)"
      R"("mode":"MoveAndSize"},"title":null,"series":[)" +
      chart_series('B', "ColumnClustered", n1) + "," + chart_series('C', "ColumnClustered", n2) + "," +
      chart_series('D', "Line", n3) +
      R"(],"legend":"Right","data_labels":false,"gridlines":true,"style":2,"x_title":null,"y_title":null,)"
      R"("source":null,"by_rows":false,"pivot":null}],)";
  // The searched text must match the spacing the program writes, and the replacement ends in a
  // comma as it does, or the JSON would no longer parse.
  return replaced(slurp(json), R"("charts": [],)", chart);
}

// The text of one part of a saved package; "" when the package has no such part.
std::string part_of(const std::string& xlsx, const std::string& name) {
  const std::string bytes = slurp(xlsx);
  auto zip = ZipReader::open(bytes, 10000);
  // A package that cannot be opened, like a part that cannot be inflated, gives the same "" as an
  // absent part, so a test for absence first asserts that the save succeeded.
  if (!zip) return {};
  for (std::size_t i = 0; i < zip->size(); ++i) {
    if (zip->entry(i).name != name) continue;
    auto data = zip->open_entry(i);
    if (!data) return {};
    auto text = zip->inflate(i, *data, 1 << 24, 1 << 24);
    return text ? *text : std::string();
  }
  return {};
}

// Takes the first bar group, up to but without its closing tag, so that a count over it leaves out
// the series of the line group. Without such a group the result is "" and the count 0.
std::string bar_group(const std::string& chart) {
  const std::size_t open = chart.find("<c:barChart>"), close = chart.find("</c:barChart>");
  return open == std::string::npos || close == std::string::npos ? std::string() : chart.substr(open, close - open);
}

std::size_t count(const std::string& text, const std::string& piece) {
  std::size_t n = 0;
  for (std::size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) ++n;
  return n;
}

TEST(SaveFidelity, ComboKeepsItsBarSeriesThroughConversions) {
  const std::string dir = fresh_dir("combo");
  write_text(dir + "c.json", combo_book(dir, "null", "null", "null"));
  ASSERT_EQ(run_program({"convert", dir + "c.json", dir + "c1.xlsx"}).status, 0);
  ASSERT_EQ(run_program({"convert", dir + "c1.xlsx", dir + "c2.json"}).status, 0);
  // c2.xlsx is written from what was read out of c1.xlsx, so a series lost on loading shows here
  // even when the first save was right.
  ASSERT_EQ(run_program({"convert", dir + "c2.json", dir + "c2.xlsx"}).status, 0);
  for (const char* file : {"c1.xlsx", "c2.xlsx"}) {
    SCOPED_TRACE(file);
    // Both bar series have to share the first group; split over two groups, they would count 1
    // here.
    EXPECT_EQ(count(bar_group(part_of(dir + file, "xl/charts/chart1.xml")), "<c:ser>"), 2u);
  }
  const std::string back = slurp(dir + "c2.json");
  const std::size_t k1 = back.find(R"("kind": "ColumnClustered")");
  ASSERT_NE(k1, std::string::npos) << back;
  // Starting past k1 finds the second bar series, and the search for Line starts from there, so
  // the order of the series is checked as well.
  const std::size_t k2 = back.find(R"("kind": "ColumnClustered")", k1 + 1);
  ASSERT_NE(k2, std::string::npos);
  EXPECT_NE(back.find(R"("kind": "Line")", k2), std::string::npos);
}

TEST(SaveFidelity, SeriesNamesLikeAddressesStayNames) {
  const std::string dir = fresh_dir("names");
  // Q1 and FY2024 also read as cell addresses (column Q row 1, column FY row 2024), yet they are
  // meant as literal names; Sheet1!$B$1 is the true reference among them.
  write_text(dir + "n.json", combo_book(dir, R"("Q1")", R"("Sheet1!$B$1")", R"("FY2024")"));
  ASSERT_EQ(run_program({"convert", dir + "n.json", dir + "n.xlsx"}).status, 0);
  const std::string chart = part_of(dir + "n.xlsx", "xl/charts/chart1.xml");
  EXPECT_NE(chart.find("<c:tx><c:v>Q1</c:v></c:tx>"), std::string::npos) << chart;
  EXPECT_NE(chart.find("<c:tx><c:v>FY2024</c:v></c:tx>"), std::string::npos);
  EXPECT_NE(chart.find("<c:tx><c:strRef><c:f>Sheet1!$B$1</c:f><c:strCache>"), std::string::npos);
  ASSERT_EQ(run_program({"convert", dir + "n.xlsx", dir + "n2.json"}).status, 0);
  const std::string back = slurp(dir + "n2.json");
  // The reference must come back as itself and not as the "a" that B1 holds.
  for (const char* name : {R"("name": "Q1")", R"("name": "Sheet1!$B$1")", R"("name": "FY2024")"})
    EXPECT_NE(back.find(name), std::string::npos) << name;
}

TEST(SaveFidelity, PivotTableWithoutSourceIsNamedWhenLeftOut) {
  if (!std::filesystem::exists(QV_CORPUS_DIR)) QV_CORPUS_MISSING("no corpus");
  const std::string dir = fresh_dir("pivot");
  ASSERT_EQ(run_program({"convert", corpus("poi/test-data/spreadsheet/54436.xlsx"), dir + "p0.json"}).status, 0);
  write_text(dir + "p.json", replaced(slurp(dir + "p0.json"), R"("source": "Sheet1!$A$1:$C$6")",
                                      R"("source": "Nowhere!$A$1:$C$6")"));
  // The raw string keeps its backslashes, because in the JSON output the quotes of the message are
  // escaped; the plain form further down is for standard error.
  const std::string line =
      R"(PivotTable \"PivotTable2\" on sheet \"Sheet1\" was not saved: its source data could not be read)";

  auto broken = run_program({"run", "--in", dir + "p.json", "--cmd", R"(file.saveAs={"path":")" + dir + R"(p.xlsx"})"});
  ASSERT_EQ(broken.status, 0) << broken.err;
  // Matching from the opening to the closing bracket also proves that this is the sole warning in
  // that list.
  EXPECT_NE(broken.out.find(R"("warnings":[")" + line + "\"]"), std::string::npos) << broken.out;
  EXPECT_EQ(part_of(dir + "p.xlsx", "xl/pivotTables/pivotTable1.xml"), "");
  EXPECT_EQ(part_of(dir + "p.xlsx", "xl/pivotCache/pivotCacheDefinition1.xml"), "");

  const std::string plain = "Warning: PivotTable \"PivotTable2\" on sheet \"Sheet1\" was not saved: its source data "
                            "could not be read\n";
  auto converted = run_program({"convert", dir + "p.json", dir + "p3.xlsx"});
  ASSERT_EQ(converted.status, 0);
  EXPECT_NE(converted.err.find(plain), std::string::npos) << converted.err;
  // --quiet must not silence the warning.
  auto out = run_program({"run", "--quiet", "--in", dir + "p.json", "--out", dir + "p4.xlsx"});
  ASSERT_EQ(out.status, 0);
  EXPECT_NE(out.err.find(plain), std::string::npos) << out.err;

  auto fine = run_program({"run", "--in", dir + "p0.json", "--cmd", R"(file.saveAs={"path":")" + dir + R"(ok.xlsx"})"});
  ASSERT_EQ(fine.status, 0) << fine.err;
  // With a readable source the key itself is absent, and finding both parts below shows that the
  // empty results above did not come from wrong part names.
  EXPECT_EQ(fine.out.find("warnings"), std::string::npos) << fine.out;
  EXPECT_NE(part_of(dir + "ok.xlsx", "xl/pivotTables/pivotTable1.xml"), "");
  EXPECT_NE(part_of(dir + "ok.xlsx", "xl/pivotCache/pivotCacheDefinition1.xml"), "");
}

// The shared fixtures through the program: a hidden note stays hidden through a conversion, a
// hidden filter button through a filter of another column, and a custom view follows an inserted
// row, and stays through the deletion of its active cell's row, on the cell that moved into it.
TEST(SaveFidelity, HiddenNotesButtonsAndCustomViewsThroughTheProgram) {
  const std::string fixtures = std::string(QV_CORPUS_DIR) + "/../fixtures/saves-4/";
  if (!std::filesystem::exists(fixtures)) QV_CORPUS_MISSING("the shared fixtures are not at " + fixtures);
  const std::string dir = fresh_dir("saves4");

  ASSERT_EQ(run_program({"convert", fixtures + "note_prefix.xlsx", dir + "note.xlsx"}).status, 0);
  const std::string vml = part_of(dir + "note.xlsx", "xl/drawings/vmlDrawing1.vml");
  EXPECT_NE(vml.find("<x:Visible>False</x:Visible>"), std::string::npos) << vml;
  EXPECT_EQ(vml.find("<x:Visible/>"), std::string::npos) << vml;

  auto filtered = run_program({"run", "--quiet", "--in", fixtures + "hidden_button.xlsx", "--cmd",
                               R"(data.filterBy={"column":"A","values":["I4","I5"]})", "--out", dir + "button.xlsx"});
  ASSERT_EQ(filtered.status, 0) << filtered.err;
  const std::string sheet = part_of(dir + "button.xlsx", "xl/worksheets/sheet1.xml");
  // colId counts from 0 at the left of the filtered range: the new filter goes on column A as 0,
  // the hidden button stays on 2.
  EXPECT_NE(sheet.find(R"(<filterColumn colId="2" hiddenButton="1"/>)"), std::string::npos) << sheet;
  EXPECT_NE(sheet.find(R"(<filterColumn colId="0"><filters><filter val="I4"/>)"), std::string::npos) << sheet;

  auto inserted = run_program({"run", "--quiet", "--in", fixtures + "custom_views.xlsx", "--cmd",
                               R"(home.insertRows={"rows":"1:1"})", "--out", dir + "views.xlsx"});
  ASSERT_EQ(inserted.status, 0) << inserted.err;
  // One row inserted above moves the active cell from B3 to B4.
  EXPECT_NE(part_of(dir + "views.xlsx", "xl/worksheets/sheet1.xml").find(R"(<selection activeCell="B4" sqref="B4"/>)"),
            std::string::npos);
  // Row 3 is the active cell's own, so B3 stays the address and now names what was B4. The run is
  // not quiet, since its output is searched next.
  auto deleted = run_program({"run", "--in", fixtures + "custom_views.xlsx", "--cmd", R"(home.deleteRows={"rows":"3:3"})",
                              "--out", dir + "gone.xlsx"});
  ASSERT_EQ(deleted.status, 0) << deleted.err;
  EXPECT_EQ(deleted.out.find("customSheetViews"), std::string::npos) << deleted.out;
  EXPECT_NE(part_of(dir + "gone.xlsx", "xl/worksheets/sheet1.xml").find(R"(<selection activeCell="B3" sqref="B3"/>)"),
            std::string::npos);
}

}  // namespace
}  // namespace quorvane::cli
