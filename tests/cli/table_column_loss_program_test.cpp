// The built program deleting a table's column with the cells of its sheet (whole columns, cells
// shifted left, a column moved out of its table): every feature that named the column names "#REF!"
// in the saved file (cells on both sheets, a table's own cells, a span of columns that keeps its
// other end, a rule, a validation, a defined name, a slicer), every feature naming the other
// columns still names them after they moved, and undo gives back the workbook saved before the
// edit, part for part.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "formats/package/package.h"
#include "program.h"

namespace quorvane::cli {
namespace QV_UNITY_ID {

using testing::run_program;
using testing::slurp;
using testing::temp_path;

// Data: the table Sales on A1:E4 (Item, Qty, Price, Total reading Qty and Price, Region) and
// beside it G1:G4 summing its columns; Other reads Qty and Price, with a rule and a validation on
// each, the names q (Qty) and p (Price), a PivotTable of Sales, two slicers (Region, Qty) and a
// chart of Data!A1:C4.
std::string loss_script() {
  const std::string path = temp_path("table_loss.jsonl");
  std::ofstream(path) << R"js(sheet.rename={"sheet":"Sheet1","name":"Data"}
range.setValues={"range":"A1:E4","values":[["Item","Qty","Price","Total","Region"],["a",2,10,null,"N"],["b",4,10,null,"S"],["c",6,5,null,"N"]]}
insert.table={"range":"A1:E4","name":"Sales"}
range.setValues={"range":"D2:D4","values":[["=[@Qty]*[@Price]"],["=[@Qty]*[@Price]"],["=[@Qty]*[@Price]"]]}
range.setValues={"range":"G1:G4","values":[["=SUM(Sales[Qty])"],["=SUM(Sales[Price])"],["=SUM(Sales[[Qty]:[Price]])"],["=COUNTA(Sales[Region])"]]}
home.insertSheet={"name":"Other"}
range.setValues={"sheet":"Other","range":"A1:A3","values":[["=SUM(Sales[Qty])"],["=SUM(Sales[Price])*2"],["=Data!C2"]]}
home.conditionalFormat={"sheet":"Other","range":"A1:A3","rule":{"type":"expression","formula":"A1>SUM(Sales[Qty])","preset":"lightRedFill"}}
home.conditionalFormat={"sheet":"Other","range":"B1:B3","rule":{"type":"expression","formula":"B1>SUM(Sales[Price])","preset":"yellowFill"}}
data.validation={"sheet":"Other","range":"C1:C3","type":"custom","formula1":"C1<=SUM(Sales[Qty])"}
data.validation={"sheet":"Other","range":"D1:D3","type":"custom","formula1":"D1<=SUM(Sales[Price])"}
formulas.defineName={"name":"q","refersTo":"=Sales[Qty]"}
formulas.defineName={"name":"p","refersTo":"=Sales[Price]"}
insert.pivotTable={"source":"Sales","destination":"Other!F3","rows":["Item"],"values":["Qty","Price"]}
sheet.activate={"sheet":"Data"}
insert.slicer={"table":"Sales","column":"Region","at":"J2"}
insert.slicer={"table":"Sales","column":"Qty","at":"J12"}
insert.chart={"range":"Data!A1:C4","type":"column","at":"L2"}
)js";
  return path;
}

std::string part(const std::string& file, const std::string& name) {
  const std::string bytes = slurp(file);  // the package reads from these bytes
  auto pkg = Package::open(bytes);
  if (!pkg) return "";
  auto p = pkg->read(name);
  return p && *p ? **p : "";
}

// The parts of a saved file whose bytes differ from another's, the time of the save aside.
std::vector<std::string> parts_differing(const std::string& a, const std::string& b) {
  const std::string left = slurp(a), right = slurp(b);
  auto pa = Package::open(left);
  auto pb = Package::open(right);
  if (!pa || !pb) return {"(no package)"};
  std::vector<std::string> out;
  const std::vector<std::string> names = pa->entry_names();
  if (names != pb->entry_names()) out.push_back("(the list of parts)");
  for (const std::string& name : names) {
    if (name == "docProps/core.xml") continue;
    auto x = pa->read(name);
    auto y = pb->read(name);
    if (!x || !y || *x != *y) out.push_back(name);
  }
  return out;
}

bool has(const std::string& text, const std::string& what) { return text.find(what) != std::string::npos; }

struct LossCase {
  const char* label;
  const char* edit;
};

TEST(ProgramTableColumnLoss, EveryFeatureLosesTheColumnAndUndoGivesItBack) {
  const std::string script = loss_script();
  const std::string before = temp_path("table_loss_before.xlsx");
  auto o = run_program({"run", "--quiet", "--script", script, "--out", before});
  ASSERT_EQ(o.status, 0) << o.err;
  const LossCase cases[] = {
      {"whole column", R"(home.deleteColumns={"sheet":"Data","cols":"B:B"})"},
      {"cells shifted left", R"(home.deleteCells={"sheet":"Data","range":"B1:B4","shift":"left"})"},
      {"column moved out of its table", R"(sheet.moveColumns={"cols":"B:B","before":8})"},
  };
  for (const LossCase& k : cases) {
    SCOPED_TRACE(k.label);
    const std::string out = temp_path("table_loss.xlsx");
    o = run_program({"run", "--quiet", "--script", script, "--cmd", k.edit, "--out", out, "--print", "A1:G4", "--sheet",
                     "Data", "--formulas", "--csv"});
    ASSERT_EQ(o.status, 0) << o.err;
    // The table's own cells and the sums beside it: the span of columns keeps Price.
    EXPECT_TRUE(has(o.out,
                    "Item,Price,Total,Region,,=SUM(#REF!),\n"
                    "a,10,=#REF!*[@Price],N,,=SUM(Sales[Price]),\n"
                    "b,10,=#REF!*[@Price],S,,=SUM(Sales[Price]),\n"
                    "c,5,=#REF!*[@Price],N,,=COUNTA(Sales[Region]),\n"))
        << o.out;
    // The slicer of Qty went with it; the one of Region stays (and is told as not saved).
    EXPECT_TRUE(has(o.out + o.err, R"(slicer "Region" (table Sales, column Region))")) << o.out << o.err;
    EXPECT_FALSE(has(o.out + o.err, R"(slicer "Qty")")) << o.out << o.err;
    const std::string other = part(out, "xl/worksheets/sheet2.xml");
    EXPECT_TRUE(has(other, "<f>SUM(#REF!)</f>")) << other;
    EXPECT_TRUE(has(other, "<f>SUM(Sales[Price])*2</f>")) << other;
    EXPECT_TRUE(has(other, "<f>Data!B2</f>")) << other;
    EXPECT_TRUE(has(other, "<formula>A1&gt;SUM(#REF!)</formula>")) << other;
    EXPECT_TRUE(has(other, "<formula>B1&gt;SUM(Sales[Price])</formula>")) << other;
    EXPECT_TRUE(has(other, "<formula1>C1&lt;=SUM(#REF!)</formula1>")) << other;
    EXPECT_TRUE(has(other, "<formula1>D1&lt;=SUM(Sales[Price])</formula1>")) << other;
    const std::string book = part(out, "xl/workbook.xml");
    EXPECT_TRUE(has(book, R"(<definedName name="q">#REF!</definedName><definedName name="p">Sales[Price]</definedName>)"))
        << book;
    const std::string table = part(out, "xl/tables/table1.xml");
    EXPECT_TRUE(has(table, R"(ref="A1:D4")")) << table;
    EXPECT_FALSE(has(table, "Qty")) << table;
    EXPECT_TRUE(has(part(out, "xl/pivotCache/pivotCacheDefinition1.xml"), R"(<worksheetSource name="Sales"/>)"));

    const std::string undone = temp_path("table_loss_undone.xlsx");
    o = run_program({"run", "--quiet", "--script", script, "--cmd", k.edit, "--cmd", "edit.undo={}", "--out", undone});
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(parts_differing(undone, before), std::vector<std::string>{});
  }
}

// A column moved inside its table is no loss: everything keeps naming it.
TEST(ProgramTableColumnLoss, AColumnMovedInsideItsTableIsNotLost) {
  const std::string script = loss_script();
  const std::string out = temp_path("table_moved.xlsx");
  auto o = run_program({"run", "--quiet", "--script", script, "--cmd", R"(sheet.moveColumns={"cols":"B:B","before":3})",
                        "--out", out, "--print", "A1:G4", "--sheet", "Data", "--formulas", "--csv"});
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_TRUE(has(o.out,
                  "Item,Price,Qty,Total,Region,,=SUM(Sales[Qty])\n"
                  "a,10,2,=[@Qty]*[@Price],N,,=SUM(Sales[Price])\n"
                  "b,10,4,=[@Qty]*[@Price],S,,=SUM(Sales[[Qty]:[Price]])\n"
                  "c,5,6,=[@Qty]*[@Price],N,,=COUNTA(Sales[Region])\n"))
      << o.out;
  EXPECT_TRUE(has(o.out + o.err, R"(slicer "Qty" (table Sales, column Qty))")) << o.out << o.err;
  const std::string other = part(out, "xl/worksheets/sheet2.xml");
  EXPECT_TRUE(has(other, "<formula>A1&gt;SUM(Sales[Qty])</formula>")) << other;
  EXPECT_TRUE(has(other, "<formula1>C1&lt;=SUM(Sales[Qty])</formula1>")) << other;
  EXPECT_TRUE(has(part(out, "xl/workbook.xml"), R"(<definedName name="q">Sales[Qty]</definedName>)"));
}

}  // namespace QV_UNITY_ID
}  // namespace quorvane::cli
