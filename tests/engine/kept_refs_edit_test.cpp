// References inside content kept as read (a shape's linked text, a sparkline group's date axis, a
// query table's fields) follow every road an edit takes: each road runs on a workbook read from a
// file, and the saved parts name the cells the edit moved the references to.
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "formats/package/package.h"
#include "formats/xlsx/xlsx_read.h"
#include "formats/xlsx/xlsx_write.h"
#include "kept_refs_fixture.h"
#include "sheet_fixture.h"

namespace quorvane::test {
namespace {

// Fixture that checks edits from the outside: load() reads a workbook from zipped parts, travel()
// runs commands on it, and saved() writes it out and hands back the XML text that the expectations
// search. No test looks at the model in memory, so each check covers reading, editing and writing
// together.
class KeptRefs : public SheetBook {
 protected:
  // Returns void because the gtest ASSERT macros may be used only in functions that do.
  void load(const Parts& parts) {
    auto read = read_xlsx(zip_parts(parts));
    ASSERT_TRUE(read);
    // The read result is a pair with the workbook first; it is moved into the fixture, and saved()
    // later writes what wb() gives.
    reload(std::move(read->first));
  }
  // Every saved part whose name ends with `suffix`, one after another.
  std::string saved(const std::string& suffix) {
    // The workbook is written anew on every call, so the text shows its state after the steps run
    // so far.
    auto bytes = write_xlsx(wb(), XlsxKind::Workbook);
    // EXPECT rather than ASSERT, since this function returns a string; the return below then keeps
    // a failed write from being dereferenced.
    EXPECT_TRUE(bytes);
    if (!bytes) return {};
    auto pkg = Package::open(*bytes);
    // This text stands in for the part, so a failed `holds` check prints it as what was found.
    if (!pkg) return "(no package)";
    std::string out;
    // Several parts may match one suffix, and their texts are joined: after a sheet is copied,
    // ".vml" covers every VML drawing in the package. A suffix that matches nothing gives an empty
    // string, so a `holds` check on an absent part fails while a `lacks` check on it passes.
    for (const std::string& name : pkg->entry_names())
      if (name.ends_with(suffix))
        if (auto text = pkg->read(name); text && *text) out += **text;
    return out;
  }

  // One command with its parameters as JSON text. Both pointers are kept as they are, not copied,
  // so they must point to string literals or other text that outlives the road.
  struct Step {
    const char* command;
    const char* params;
  };
  // One row of a test's table. It is filled by position, and the last two fields have defaults, so
  // a row may stop after `holds`; a row that sets `told` but has nothing for `lacks` must write {}
  // in its place.
  struct Road {
    const char* name;
    // Run in order on one workbook. An empty list makes the road a plain read and save, which
    // shows what the parts hold before any edit.
    std::vector<Step> steps;
    // A part (by the end of its name) and what it must hold, and must not.
    std::vector<std::pair<std::string, std::string>> holds;
    std::vector<std::pair<std::string, std::string>> lacks = {};
    // What the last step tells beside its result.
    const char* told = nullptr;
  };
  // Takes each road from a fresh load through its steps to the checks on the saved parts. The
  // expected texts are plain substrings of the XML, so attribute order, quoting and spacing must
  // match exactly what the writer puts out.
  void travel(const Parts& parts, const std::vector<Road>& roads) {
    for (const Road& road : roads) {
      // Adds the road's name to every failure below; without it, all roads would report the same
      // lines of this function.
      SCOPED_TRACE(road.name);
      // Reading the parts again for each road keeps the edits of one road out of the next, so
      // roads can be added or reordered freely.
      load(parts);
      // Overwritten by each step, so `told` is compared with the outcome of the last step alone.
      std::string last;
      for (const Step& s : road.steps) {
        last = outcome(s.command, s.params);
        // A refused command ends the whole run, later roads included, because checks on a workbook
        // that missed an edit would tell nothing.
        ASSERT_FALSE(last.starts_with("error: ")) << s.command << " " << s.params << ": " << last;
      }
      if (road.told) EXPECT_NE(last.find(road.told), std::string::npos) << last;
      for (const auto& [part, text] : road.holds) {
        const std::string got = saved(part);
        EXPECT_NE(got.find(text), std::string::npos) << part << ": " << text << "\n" << got;
      }
      for (const auto& [part, text] : road.lacks) EXPECT_EQ(saved(part).find(text), std::string::npos) << part << ": " << text;
    }
  }
};

// The number in a part's name follows the sheet's place in the saved workbook, not its name. A
// renamed Sheet1 is still found here, and once Sheet1 is deleted this part holds what was Sheet2.
const std::string sheet1 = "worksheets/sheet1.xml";
const std::string drawing = "drawings/drawing1.xml";

// References that lose their cells stay here as #REF!, unlike the scenarios and watches of the
// next test, which are dropped. The drawing's links cover both a cell on the same sheet, $A$12,
// and one on Sheet2, so renaming or deleting the other sheet must reach this drawing too.
TEST_F(KeptRefs, ShapeLinksAndSparklineDateAxesFollowEveryRoad) {
  // Both rows go in above the referenced cells, so everything moves down by two: $A$12 becomes
  // $A$14 and A20:A24 becomes A22:A26.
  const Step rows_in{"home.insertRows", R"({"sheet":"Sheet1","rows":"2:3"})"};
  travel(kept_refs_parts(),
         {
             {"plain save", {}, {{drawing, "textlink=\"$A$12\""}, {sheet1, "<xm:f>Sheet1!A20:A24</xm:f>"}}},
             {"rows inserted", {rows_in}, {{drawing, "textlink=\"$A$14\""}, {sheet1, "<xm:f>Sheet1!A22:A26</xm:f>"}}},
             {"rows deleted",
              {{"home.deleteRows", R"({"sheet":"Sheet1","rows":"2:3"})"}},
              {{drawing, "textlink=\"$A$10\""}, {sheet1, "<xm:f>Sheet1!A18:A22</xm:f>"}}},
             {"a column inserted",
              {{"home.insertColumns", R"({"sheet":"Sheet1","cols":"A:A"})"}},
              {{drawing, "textlink=\"$B$12\""}, {sheet1, "<xm:f>Sheet1!B20:B24</xm:f>"}}},
             {"the column deleted under them",
              {{"home.deleteColumns", R"({"sheet":"Sheet1","cols":"A:A"})"}},
              {{drawing, "textlink=\"#REF!\""}, {sheet1, "<xm:f>#REF!</xm:f>"}}},
             {"the sheet renamed",
              {{"sheet.rename", R"({"sheet":"Sheet1","name":"Data"})"}},
              {{drawing, "textlink=\"$A$12\""}, {sheet1, "<xm:f>Data!A20:A24</xm:f>"}}},
             {"the other sheet renamed",
              {{"sheet.rename", R"({"sheet":"Sheet2","name":"Other"})"}},
              {{drawing, "textlink=\"Other!$B$2\""}}},
             {"the other sheet deleted", {{"home.deleteSheet", R"({"sheet":"Sheet2"})"}}, {{drawing, "textlink=\"#REF!\""}}},
             {"the sheet copied",
              {{"sheet.move", R"({"sheet":"Sheet1","to":2,"copy":true})"}},
              {{"worksheets/sheet3.xml", "<xm:f>'Sheet1 (2)'!A20:A24</xm:f>"}, {sheet1, "<xm:f>Sheet1!A20:A24</xm:f>"}}},
             {"rows inserted, then undone",
              {rows_in, {"edit.undo", "{}"}},
              {{drawing, "textlink=\"$A$12\""}, {sheet1, "<xm:f>Sheet1!A20:A24</xm:f>"}}},
         });
}

// Scenarios, consolidation sources and watched cells stay in the file, each item on its cells; an
// item whose cells an edit deletes goes, and the edit says so.
TEST_F(KeptRefs, ScenariosConsolidationAndWatchesFollowEveryRoad) {
  // Sheet2 has a consolidation of its own with a source on Sheet1, so an edit on one sheet must
  // also change what is kept for another.
  const std::string sheet2 = "worksheets/sheet2.xml";
  // The same insert acts in two ways: A5:B8 lies below the new rows and moves to A7:B10, while
  // Sheet2's source A1:A3 has them inside it and grows to A1:A5.
  const Step rows_in{"home.insertRows", R"({"sheet":"Sheet1","rows":"2:3"})"};
  // Shared by the plain save and the undo road, so an undone edit must give back the very text of
  // an untouched save.
  const std::vector<std::pair<std::string, std::string>> as_read = {
      {sheet1, "<inputCells r=\"B5\" val=\"100\"/><inputCells r=\"B6\" val=\"200\"/>"},
      {sheet1, "<dataRef ref=\"A5:B8\" sheet=\"Sheet1\"/>"},
      {sheet1, "<cellWatches><cellWatch r=\"B7\"/></cellWatches>"},
      {sheet2, "<dataRefs count=\"2\"><dataRef ref=\"A1:A3\" sheet=\"Sheet1\"/><dataRef ref=\"B1:B2\" sheet=\"Sheet2\"/>"}};
  // Deleting rows 6:7 shows both outcomes. The source A5:B8 loses two of its four rows and shrinks
  // to A5:B6, but the scenario goes as a whole, because its input B6 is deleted even though B5
  // remains. When a source is dropped, the count attribute must fall with it, from 2 to 1. A
  // copied sheet gets the scenario and the consolidation, but not the watch.
  travel(kept_refs_parts(),
         {
             {"plain save", {}, as_read},
             {"rows inserted",
              {rows_in},
              {{sheet1, "<inputCells r=\"B7\" val=\"100\"/><inputCells r=\"B8\" val=\"200\"/>"},
               {sheet1, "<dataRef ref=\"A7:B10\" sheet=\"Sheet1\"/>"},
               {sheet1, "<cellWatch r=\"B9\"/>"},
               {sheet2, "<dataRef ref=\"A1:A5\" sheet=\"Sheet1\"/>"}}},
             {"rows deleted under them",
              {{"home.deleteRows", R"({"sheet":"Sheet1","rows":"6:7"})"}},
              {{sheet1, "<dataRef ref=\"A5:B6\" sheet=\"Sheet1\"/>"}},
              {{sheet1, "<scenario"}, {sheet1, "cellWatch"}},
              "the scenario 'sc1' named cells the edit deleted and was dropped"},
             {"a column inserted",
              {{"home.insertColumns", R"({"sheet":"Sheet1","cols":"A:A"})"}},
              {{sheet1, "<inputCells r=\"C5\" val=\"100\"/><inputCells r=\"C6\" val=\"200\"/>"},
               {sheet1, "<dataRef ref=\"B5:C8\" sheet=\"Sheet1\"/>"},
               {sheet1, "<cellWatch r=\"C7\"/>"},
               {sheet2, "<dataRef ref=\"B1:B3\" sheet=\"Sheet1\"/>"}}},
             {"a column deleted under a source",
              {{"home.deleteColumns", R"({"sheet":"Sheet1","cols":"A:A"})"}},
              {{sheet1, "<inputCells r=\"A5\" val=\"100\"/>"},
               {sheet1, "<dataRef ref=\"A5:A8\" sheet=\"Sheet1\"/>"},
               {sheet2, "<dataRefs count=\"1\"><dataRef ref=\"B1:B2\" sheet=\"Sheet2\"/></dataRefs>"}},
              {},
              "the consolidation source Sheet1!A1:A3 named cells the edit deleted and was dropped"},
             {"the sheet renamed",
              {{"sheet.rename", R"({"sheet":"Sheet1","name":"Data"})"}},
              {{sheet1, "<dataRef ref=\"A5:B8\" sheet=\"Data\"/>"}, {sheet2, "<dataRef ref=\"A1:A3\" sheet=\"Data\"/>"}}},
             {"the sheet deleted",
              {{"home.deleteSheet", R"({"sheet":"Sheet1"})"}},
              {{sheet1, "<dataRefs count=\"1\"><dataRef ref=\"B1:B2\" sheet=\"Sheet2\"/></dataRefs>"}},
              {{sheet1, "<scenario"}},
              "the consolidation source Sheet1!A1:A3 named cells the edit deleted and was dropped"},
             {"the sheet copied",
              {{"sheet.move", R"({"sheet":"Sheet1","to":2,"copy":true})"}},
              {{"worksheets/sheet3.xml", "<inputCells r=\"B5\" val=\"100\"/>"},
               // A source on the copied sheet is one on the copy, as the copy's formulas name it.
               {"worksheets/sheet3.xml", "<dataRef ref=\"A5:B8\" sheet=\"Sheet1 (2)\"/>"},
               {sheet1, "<cellWatch r=\"B7\"/>"}},
              {{"worksheets/sheet3.xml", "cellWatch"}}},
             {"rows inserted, then undone", {rows_in, {"edit.undo", "{}"}}, as_read},
         });
}

// A check box stays on its cells and linked to the cell it was linked to: its properties part's
// links, its anchor in the sheet and in the VML drawing follow; a copied sheet keeps its own box.
TEST_F(KeptRefs, FormControlsFollowEveryRoad) {
  const std::string props = "ctrlProps/ctrlProp1.xml";
  // Matched by extension alone, so that the copy road sees the drawings of both sheets in one
  // string.
  const std::string vml = ".vml";
  const Step rows_in{"home.insertRows", R"({"sheet":"Sheet1","rows":"2:3"})"};
  // The anchors count columns and rows from zero, while the links use A1 names. The box runs from
  // column 7, row 8 to column 9, row 10, and the VML anchor lists the same corners as column,
  // offset, row, offset, twice over.
  const std::vector<std::pair<std::string, std::string>> as_read = {
      {props, "fmlaLink=\"$A$10\" fmlaRange=\"$A$1:$A$3\""},
      {sheet1, "<from><xdr:col>7</xdr:col><xdr:colOff>0</xdr:colOff><xdr:row>8</xdr:row>"},
      {vml, "<x:Anchor>7, 0, 8, 0, 9, 0, 10, 0</x:Anchor>"}};
  // Two rows inserted at row 2 move the box from rows 8 and 10 to 10 and 12, move the link to
  // $A$12 and stretch the list range to $A$1:$A$5. The links carry no sheet name, so renaming
  // leaves them alone and the copy's $A$10 means its own cell. VML shape ids come in blocks of
  // 1024 named by the idmap: 1025 lies in block 1, so the copy takes 2049 in block 2.
  travel(kept_refs_parts(),
         {
             {"plain save", {}, as_read},
             {"rows inserted",
              {rows_in},
              {{props, "fmlaLink=\"$A$12\" fmlaRange=\"$A$1:$A$5\""},
               {sheet1, "<from><xdr:col>7</xdr:col><xdr:colOff>0</xdr:colOff><xdr:row>10</xdr:row>"},
               {sheet1, "<to><xdr:col>9</xdr:col><xdr:colOff>0</xdr:colOff><xdr:row>12</xdr:row>"},
               {vml, "<x:Anchor>7, 0, 10, 0, 9, 0, 12, 0</x:Anchor>"}}},
             {"rows deleted",
              {{"home.deleteRows", R"({"sheet":"Sheet1","rows":"2:3"})"}},
              {{props, "fmlaLink=\"$A$8\""},
               {sheet1, "<xdr:row>6</xdr:row>"},
               {vml, "<x:Anchor>7, 0, 6, 0, 9, 0, 8, 0</x:Anchor>"}}},
             {"a column inserted",
              {{"home.insertColumns", R"({"sheet":"Sheet1","cols":"A:A"})"}},
              {{props, "fmlaLink=\"$B$10\" fmlaRange=\"$B$1:$B$3\""},
               {sheet1, "<from><xdr:col>8</xdr:col>"},
               {vml, "<x:Anchor>8, 0, 8, 0, 10, 0, 10, 0</x:Anchor>"}}},
             {"a column deleted",
              {{"home.deleteColumns", R"({"sheet":"Sheet1","cols":"C:C"})"}},
              {{props, "fmlaLink=\"$A$10\""}, {sheet1, "<from><xdr:col>6</xdr:col>"}, {vml, "<x:Anchor>6, 0, 8, 0, 8, 0, 10, 0"}}},
             {"the sheet renamed", {{"sheet.rename", R"({"sheet":"Sheet1","name":"Data"})"}}, as_read},
             {"the other sheet deleted", {{"home.deleteSheet", R"({"sheet":"Sheet2"})"}}, as_read},
             {"the sheet copied",
              {{"sheet.move", R"({"sheet":"Sheet1","to":2,"copy":true})"}},
              {{"worksheets/sheet3.xml", "<control shapeId=\"2049\""},
               {sheet1, "<control shapeId=\"1025\""},
               {vml, "<v:shape id=\"_x0000_s2049\""},
               {vml, "<o:idmap v:ext=\"edit\" data=\"2\"/>"},
               {"ctrlProps/ctrlProp1_2.xml", "fmlaLink=\"$A$10\""}}},
             {"rows inserted, then undone", {rows_in, {"edit.undo", "{}"}}, as_read},
         });
}

// An XML map's single cells go with their cells; one whose cell is deleted goes alone, told, and
// the part goes with the last of them.
TEST_F(KeptRefs, AnXmlMapsSingleCellsFollowTheirCells) {
  // A copy of its own, because the shared parts have no single-cell map: a relationship, a content
  // type and the part itself are added, and the three must agree on the part's name.
  Parts parts = kept_refs_parts();
  for (auto& [name, text] : parts) {
    // Inserted just before the closing tag to keep the XML well formed. The tag must be there: if
    // find() returned npos, insert() would throw.
    if (name == "xl/worksheets/_rels/sheet1.xml.rels")
      text.insert(text.find("</Relationships>"),
                  "<Relationship Id=\"rIdX\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                  "relationships/tableSingleCells\" Target=\"../tables/tableSingleCells1.xml\"/>");
    if (name == "[Content_Types].xml")
      text.insert(text.find("</Types>"),
                  "<Override PartName=\"/xl/tables/tableSingleCells1.xml\" ContentType=\"application/"
                  "vnd.openxmlformats-officedocument.spreadsheetml.tableSingleCells+xml\"/>");
  }
  // Two cells on different rows, A2 and B5, so that one can be deleted while the other stays.
  parts.emplace_back("xl/tables/tableSingleCells1.xml",
                     std::string("<singleXmlCells xmlns=\"") + ns_main +
                         "\"><singleXmlCell id=\"1\" r=\"A2\" connectionId=\"0\"><xmlCellPr id=\"1\" "
                         "uniqueName=\"a\"><xmlPr mapId=\"1\" xpath=\"/r/a\" xmlDataType=\"string\"/></xmlCellPr>"
                         "</singleXmlCell><singleXmlCell id=\"2\" r=\"B5\" connectionId=\"0\"><xmlCellPr id=\"1\" "
                         "uniqueName=\"b\"><xmlPr mapId=\"1\" xpath=\"/r/b\" xmlDataType=\"string\"/></xmlCellPr>"
                         "</singleXmlCell></singleXmlCells>");
  // The part is saved under a new name, not the one it was read from, so the checks look for this
  // one.
  const std::string cells = "tables/kept1.xml";
  // Deleting row 2 drops A2 and moves B5 up to B4, leaving id 2 as the first cell in the list.
  // Deleting rows 2:5 takes both; the sheet's relationships are then searched as well, since an
  // entry left there would point to a part that is gone.
  travel(parts,
         {
             {"plain save", {}, {{cells, "r=\"A2\""}, {cells, "r=\"B5\""}}},
             {"rows inserted",
              {{"home.insertRows", R"({"sheet":"Sheet1","rows":"2:3"})"}},
              {{cells, "r=\"A4\""}, {cells, "r=\"B7\""}}},
             {"a row deleted under one",
              {{"home.deleteRows", R"({"sheet":"Sheet1","rows":"2:2"})"}},
              {{cells, "<singleXmlCells xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><singleXmlCell id=\"2\" r=\"B4\""}},
              {{cells, "r=\"A2\""}},
              "the XML-mapped cell A2 named cells the edit deleted and was dropped"},
             {"rows deleted under all",
              {{"home.deleteRows", R"({"sheet":"Sheet1","rows":"2:5"})"}},
              {},
              {{"tables/kept1.xml", "singleXmlCell"}, {"worksheets/_rels/sheet1.xml.rels", "tableSingleCells"}}},
         });
}

// The query goes on filling the table through columns inserted and deleted inside it: a new column
// gets a field no query column fills, a deleted column's field goes and the query lists it among
// its deleted fields, so that a refresh does not bring it back.
TEST_F(KeptRefs, AQueryTableKeepsItsQueryThroughColumnsInsertedAndDeleted) {
  const std::string table = "tables/table1.xml";
  const std::string query = "queryTables/queryTable1.xml";
  // Column C lies inside the table, so its ranges widen from A2:D4 to A2:E4, while the sort
  // condition on B2:B4, to the left, stays put.
  const Step insert{"home.insertColumns", R"({"cols":"C:C"})"};
  // On the table as read this removes the query's own column "name", which must then be listed as
  // deleted. Run after `insert`, it removes the new unbound column, and nothing may be listed.
  const Step remove{"home.deleteColumns", R"({"cols":"C:C"})"};
  // For the `lacks` of roads on which the query loses none of its own columns.
  const std::pair<std::string, std::string> no_deleted{query, "queryTableDeletedFields"};
  // The new field takes id 6 from nextId, which moves on to 7, and undo must bring nextId back to
  // 6. Column A is not filled by the query: deleting it lowers unboundColumnsLeft from 1 to 0 and
  // adds no deleted field.
  travel(query_table_parts(),
         {
             {"plain save",
              {},
              {{table, "tableType=\"queryTable\""},
               {table, "<sortState ref=\"A2:D4\">"},
               {query, "<queryTableFields count=\"4\">"}},
              {no_deleted}},
             {"a column inserted",
              {insert},
              {{table, "tableType=\"queryTable\""},
               {table, "<sortState ref=\"A2:E4\"><sortCondition ref=\"B2:B4\"/>"},
               {table, "<tableColumn id=\"6\" uniqueName=\"6\" queryTableFieldId=\"6\" name=\"Column5\"/>"},
               {query, "nextId=\"7\""},
               {query, "<queryTableFields count=\"5\">"},
               {query, "tableColumnId=\"1\"/><queryTableField id=\"6\" dataBound=\"0\" tableColumnId=\"6\"/>"
                       "<queryTableField id=\"2\""}},
              {no_deleted}},
             {"a column deleted",
              {remove},
              {{table, "tableType=\"queryTable\""},
               {table, "<sortState ref=\"A2:C4\"><sortCondition ref=\"B2:B4\"/>"},
               {query, "<queryTableFields count=\"3\">"},
               {query, "<queryTableDeletedFields count=\"1\"><deletedField name=\"name\"/></queryTableDeletedFields>"}}},
             {"the inserted column deleted",
              {insert, remove},
              {{query, "<queryTableFields count=\"4\">"}, {query, "unboundColumnsLeft=\"1\""}},
              {no_deleted}},
             {"the unbound column among the first deleted",
              {{"home.deleteColumns", R"({"cols":"A:A"})"}},
              {{table, "tableType=\"queryTable\""}, {query, "unboundColumnsLeft=\"0\""}},
              {no_deleted}},
             {"rows inserted inside it",
              {{"home.insertRows", R"({"rows":"3:3"})"}},
              {{table, "tableType=\"queryTable\""}, {table, "ref=\"A1:D5\""}, {query, "<queryTableFields count=\"4\">"}},
              {no_deleted}},
             {"the sheet renamed",
              {{"sheet.rename", R"({"sheet":"Query","name":"Data"})"}},
              {{table, "tableType=\"queryTable\""}, {query, "<queryTableFields count=\"4\">"}},
              {no_deleted}},
             {"a column inserted, then undone",
              {insert, {"edit.undo", "{}"}},
              {{query, "<queryTableFields count=\"4\">"}, {query, "nextId=\"6\""}},
              {{query, "dataBound=\"0\" tableColumnId=\"6\""}}},
         });
}

}  // namespace
}  // namespace quorvane::test
