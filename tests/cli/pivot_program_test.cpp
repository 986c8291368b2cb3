// The built program with PivotTables through sheet copies and deletions: a copied report takes an
// id and a name of its own in the saved file, and a report whose source sheet went is saved as
// the cells it showed.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "common/corpus.h"
#include "formats/package/package.h"
#include "program.h"

namespace quorvane::cli {
namespace QV_UNITY_ID {

using testing::run_program;
using testing::slurp;
using testing::temp_path;

std::string part_of(const std::string& file, const std::string& name) {
  const std::string bytes = slurp(file);
  auto pkg = Package::open(bytes);
  if (!pkg) return "";
  auto p = pkg->read(name);
  return p && *p ? **p : "";
}

// Every `name="…" cacheId="…"` of the saved PivotTable parts, in part order.
std::string pivot_names(const std::string& file) {
  std::string out;
  for (int t = 1;; ++t) {
    const std::string def = part_of(file, "xl/pivotTables/pivotTable" + std::to_string(t) + ".xml");
    if (def.empty()) return out;
    const auto name = def.find(" name=\"");
    const auto cache = def.find(" cacheId=\"");
    if (name == std::string::npos || cache == std::string::npos) return out + "?";
    out += def.substr(name + 7, def.find('"', name + 7) - name - 7) + ":" +
           def.substr(cache + 10, def.find('"', cache + 10) - cache - 10) + " ";
  }
}

// Data!A1:B6 (Item and Qty, a total of 110) and its PivotTable at Report!A3, saved by the program.
std::string report_book() {
  const std::string out = temp_path("report.xlsx");
  auto o = run_program(
      {"run", "--cmd", R"j(sheet.rename={"sheet":"Sheet1","name":"Data"})j", "--cmd",
       R"j(range.setValues={"sheet":"Data","range":"A1","values":[["Item","Qty"],["a",10],["b",20],["c",30],["d",25],["e",25]]})j",
       "--cmd", R"j(home.insertSheet={})j", "--cmd", R"j(sheet.rename={"sheet":"Sheet1","name":"Report"})j", "--cmd",
       R"j(insert.pivotTable={"source":"Data!$A$1:$B$6","rows":["Item"],"values":["Qty"],"destination":"Report!A3"})j",
       "--out", out, "--quiet"});
  EXPECT_EQ(o.status, 0) << o.err;
  return out;
}

// Copies of a sheet holding a PivotTable, read from a file or made in the session, take the
// next free names and ids; they share the file's cache, written once, and each refreshes by its
// own name.
TEST(ProgramPivots, CopiedReportsTakeNamesAndIdsOfTheirOwn) {
  const std::string book = report_book();
  const std::string copies = temp_path("report_copies.xlsx");
  auto o = run_program({"run", "--in", book, "--cmd", R"j(sheet.move={"sheet":"Report","copy":true,"to":2})j", "--cmd",
                        R"j(sheet.move={"sheet":"Report","copy":true,"to":3})j", "--cmd",
                        R"j(pivot.refresh={"pivot":"PivotTable3"})j", "--out", copies});
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_NE(o.out.find(R"j({"command":"pivot.refresh","result":{"range":"A3:B9","records":5}})j"), std::string::npos)
      << o.out;
  EXPECT_EQ(pivot_names(copies), "PivotTable1:1 PivotTable2:1 PivotTable3:1 ");
  EXPECT_NE(part_of(copies, "xl/workbook.xml").find(R"j(<pivotCaches><pivotCache cacheId="1" r:id=)j"), std::string::npos);
  auto ids = run_program({"run", "--in", copies, "--cmd", R"j(pivot.fields={"pivot":3})j", "--cmd",
                          R"j(pivot.fields={"pivot":"PivotTable2"})j"});
  ASSERT_EQ(ids.status, 0) << ids.err;

  // Made in the session: each copy's cache is built and written for it.
  const std::string fresh = temp_path("report_fresh_copies.xlsx");
  auto made = run_program(
      {"run", "--cmd", R"j(range.setValues={"range":"A1","values":[["Item","Qty"],["a",10],["b",20]]})j", "--cmd",
       R"j(insert.pivotTable={"source":"Sheet1!$A$1:$B$3","rows":["Item"],"values":["Qty"],"destination":"Sheet1!E3"})j",
       "--cmd", R"j(sheet.move={"sheet":"Sheet1","copy":true,"to":1})j", "--out", fresh, "--quiet"});
  ASSERT_EQ(made.status, 0) << made.err;
  EXPECT_EQ(pivot_names(fresh), "PivotTable1:1 PivotTable2:2 ");
}

// A file's PivotTable with a name of its own keeps it; its copy takes "PivotTable1", written into
// the parts saved as read.
TEST(ProgramPivots, ACopyOfAFilesReportIsRenamedInItsParts) {
  const std::string file = std::string(QV_CORPUS_DIR) + "/poi/test-data/spreadsheet/64450.xlsx";
  if (!std::ifstream(file)) QV_CORPUS_MISSING("no 64450.xlsx");
  const std::string out = temp_path("copied_64450.xlsx");
  auto o = run_program({"run", "--in", file, "--cmd", R"j(sheet.move={"sheet":"Hoja 2","copy":true,"to":2})j", "--out",
                        out, "--quiet"});
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(pivot_names(out), "Hoja 2:1 PivotTable1:1 ");
}

// The source's sheet deleted: a PivotTable read from a file stays a PivotTable, its cache as
// read, where its report stands; only a refresh fails, before and after a save. Readers show the
// report (LibreOffice where it is installed). One made in the session and never saved has no cache
// to keep: it is saved as the cells it showed, and the save says so.
TEST(ProgramPivots, AReportWithoutItsSourceStaysAPivotTable) {
  const std::string book = report_book();
  const std::string out = temp_path("no_source.xlsx");
  auto o = run_program({"run", "--in", book, "--cmd", R"j(home.deleteSheet={"sheet":"Data"})j", "--cmd",
                        R"j(pivot.refresh={"pivot":"PivotTable1"})j", "--out", out});
  // The refresh is refused; the report stays.
  EXPECT_NE(o.status, 0);
  EXPECT_NE(o.err.find("The reference isn't valid."), std::string::npos) << o.err;
  auto saved = run_program({"run", "--in", book, "--cmd", R"j(home.deleteSheet={"sheet":"Data"})j", "--out", out,
                            "--print", "A3:B9", "--csv", "--quiet"});
  ASSERT_EQ(saved.status, 0) << saved.err;
  EXPECT_EQ(saved.err.find("was not saved"), std::string::npos) << saved.err;
  const std::string report = "Row Labels,Sum of Qty\na,10\nb,20\nc,30\nd,25\ne,25\nGrand Total,110\n";
  EXPECT_EQ(saved.out, report);
  const std::string table = part_of(out, "xl/pivotTables/pivotTable1.xml");
  EXPECT_NE(table.find(R"(<location ref="A3:B9")"), std::string::npos) << table;
  EXPECT_NE(part_of(out, "xl/workbook.xml").find("<pivotCache "), std::string::npos);
  // The cache as read, its source the sheet it was made from.
  const std::string cache = part_of(out, "xl/pivotCache/pivotCacheDefinition1.xml");
  EXPECT_NE(cache.find(R"(<worksheetSource ref="A1:B6" sheet="Data"/>)"), std::string::npos) << cache;
  EXPECT_NE(part_of(out, "xl/pivotCache/pivotCacheRecords1.xml"), "");
  auto back = run_program({"run", "--in", out, "--print", "A3:B9", "--csv", "--quiet"});
  ASSERT_EQ(back.status, 0) << back.err;
  EXPECT_EQ(back.out, report);
  auto refreshed = run_program({"run", "--in", out, "--cmd", R"j(pivot.refresh={"pivot":"PivotTable1"})j"});
  EXPECT_NE(refreshed.status, 0);
  EXPECT_NE(refreshed.err.find("The reference isn't valid."), std::string::npos) << refreshed.err;
  // The same moved by rows inserted above it: the kept part stands where the report went.
  const std::string moved = temp_path("no_source_moved.xlsx");
  auto down = run_program({"run", "--in", book, "--cmd", R"j(home.deleteSheet={"sheet":"Data"})j", "--cmd",
                           R"j(home.insertRows={"sheet":"Report","rows":"1:2"})j", "--out", moved, "--quiet"});
  ASSERT_EQ(down.status, 0) << down.err;
  EXPECT_NE(part_of(moved, "xl/pivotTables/pivotTable1.xml").find(R"(<location ref="A5:B11")"), std::string::npos);

  // Made in the session: no cache to keep.
  const std::string fresh = temp_path("no_source_fresh.xlsx");
  auto made = run_program(
      {"run", "--cmd", R"j(sheet.rename={"sheet":"Sheet1","name":"Data"})j", "--cmd",
       R"j(range.setValues={"sheet":"Data","range":"A1","values":[["Item","Qty"],["a",10],["b",20]]})j", "--cmd",
       R"j(home.insertSheet={"name":"Report"})j", "--cmd",
       R"j(insert.pivotTable={"source":"Data!$A$1:$B$3","rows":["Item"],"values":["Qty"],"destination":"Report!A3"})j",
       "--cmd", R"j(home.deleteSheet={"sheet":"Data"})j", "--out", fresh, "--quiet"});
  ASSERT_EQ(made.status, 0) << made.err;
  EXPECT_NE(made.err.find(R"j(PivotTable "PivotTable1" on sheet "Report" was not saved: its source data could not be read)j"),
            std::string::npos)
      << made.err;
  EXPECT_EQ(part_of(fresh, "xl/pivotTables/pivotTable1.xml"), "");

  if (std::system("command -v soffice >/dev/null 2>&1") != 0) GTEST_SKIP() << "LibreOffice is not installed";
  const std::string dir = temp_path("no_source_lo");
  const std::string cmd = "mkdir -p " + dir + " && cp " + out + " " + dir + "/r.xlsx && cd " + dir +
                          " && timeout 180 soffice -env:UserInstallation=file://" + dir +
                          "/profile --headless --convert-to csv r.xlsx >/dev/null 2>&1";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  const std::string shown = slurp(dir + "/r.csv");
  for (const char* line : {"a,10", "e,25", "110"}) EXPECT_NE(shown.find(line), std::string::npos) << line << "\n" << shown;
}

}  // namespace QV_UNITY_ID
}  // namespace quorvane::cli
