// PivotTables nobody changed are saved as they were read; a refresh over changed source data
// gives new parts, which keep what the model does not hold.
#include <gtest/gtest.h>

#include "formats/package/package.h"
#include "formats/xlsx/xlsx_read.h"
#include "formats/xlsx/xlsx_write.h"
#include "xlsx_fixture.h"

namespace quorvane {
namespace QV_UNITY_ID {  // unnamed; a jumbo build names it per file

using test::Parts;

// The layout another reader follows: items in the file's order, the row items, drop zones and
// the version marks. The data field's format is a custom one (the file's id 170).
const std::string definition =
    std::string("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<pivotTableDefinition xmlns=\"") +
    test::ns_main +
    "\" name=\"Report\" cacheId=\"7\" dataCaption=\"Values\" updatedVersion=\"4\" createdVersion=\"4\" "
    "gridDropZones=\"1\" outline=\"1\" outlineData=\"1\"><location ref=\"A1:B4\" firstHeaderRow=\"1\" firstDataRow=\"1\" "
    "firstDataCol=\"1\"/><pivotFields count=\"2\"><pivotField axis=\"axisRow\" showAll=\"0\"><items count=\"3\">"
    "<item x=\"1\"/><item x=\"0\"/><item t=\"default\"/></items></pivotField><pivotField dataField=\"1\" showAll=\"0\"/>"
    "</pivotFields><rowFields count=\"1\"><field x=\"0\"/></rowFields><rowItems count=\"3\"><i><x/></i><i><x v=\"1\"/></i>"
    "<i t=\"grand\"><x/></i></rowItems><colItems count=\"1\"><i/></colItems><dataFields count=\"1\"><dataField "
    "name=\"Sum of Sales\" fld=\"1\" baseField=\"0\" baseItem=\"0\" numFmtId=\"170\"/></dataFields></pivotTableDefinition>";

std::string cache(const std::string& source) {
  return std::string("<pivotCacheDefinition xmlns=\"") + test::ns_main + "\" xmlns:r=\"" + test::rel_ns +
         "\" r:id=\"rId9\" refreshedVersion=\"4\" recordCount=\"2\"><cacheSource type=\"worksheet\"><worksheetSource "
         "ref=\"A1:B3\" sheet=\"" + source + "\"/></cacheSource><cacheFields count=\"2\"><cacheField name=\"Region\" "
         "numFmtId=\"0\"><sharedItems count=\"2\"><s v=\"East\"/><s v=\"West\"/></sharedItems></cacheField><cacheField "
         "name=\"Sales\" numFmtId=\"170\"><sharedItems containsSemiMixedTypes=\"0\" containsString=\"0\" "
         "containsNumber=\"1\" containsInteger=\"1\" minValue=\"1\" maxValue=\"2\"/></cacheField></cacheFields>"
         "</pivotCacheDefinition>";
}

const std::string records = std::string("<pivotCacheRecords xmlns=\"") + test::ns_main +
                            "\" count=\"2\"><r><x v=\"0\"/><n v=\"1\"/></r><r><x v=\"1\"/><n v=\"2\"/></r></pivotCacheRecords>";

std::string package(const std::string& source) {
  Parts p = test::book(
      "<sheets><sheet name=\"S\" sheetId=\"1\" r:id=\"rId1\"/><sheet name=\"Data\" sheetId=\"2\" r:id=\"rId2\"/></sheets>"
      "<pivotCaches><pivotCache cacheId=\"7\" r:id=\"rId4\"/></pivotCaches>",
      {{"rId1", "worksheet", "worksheets/sheet1.xml"},
       {"rId2", "worksheet", "worksheets/sheet2.xml"},
       {"rId3", "styles", "styles.xml"},
       {"rId4", "pivotCacheDefinition", "pivotCache/pivotCacheDefinition1.xml"}});
  p.emplace_back("xl/worksheets/sheet1.xml", test::sheet_xml(""));
  p.emplace_back("xl/worksheets/_rels/sheet1.xml.rels", test::rels_xml({{"rId1", "pivotTable", "../pivotTables/pivotTable1.xml"}}));
  p.emplace_back("xl/worksheets/sheet2.xml",
                 test::sheet_xml("<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>Region</t></is></c><c r=\"B1\" "
                                 "t=\"inlineStr\"><is><t>Sales</t></is></c></row><row r=\"2\"><c r=\"A2\" t=\"inlineStr\">"
                                 "<is><t>East</t></is></c><c r=\"B2\"><v>1</v></c></row><row r=\"3\"><c r=\"A3\" "
                                 "t=\"inlineStr\"><is><t>West</t></is></c><c r=\"B3\"><v>2</v></c></row>"));
  p.emplace_back("xl/styles.xml", std::string("<styleSheet xmlns=\"") + test::ns_main +
                                      "\"><numFmts count=\"1\"><numFmt numFmtId=\"170\" formatCode=\"0.0\"/></numFmts>"
                                      "</styleSheet>");
  p.emplace_back("xl/pivotTables/pivotTable1.xml", definition);
  p.emplace_back("xl/pivotTables/_rels/pivotTable1.xml.rels",
                 test::rels_xml({{"rId1", "pivotCacheDefinition", "../pivotCache/pivotCacheDefinition1.xml"}}));
  p.emplace_back("xl/pivotCache/pivotCacheDefinition1.xml", cache(source));
  p.emplace_back("xl/pivotCache/_rels/pivotCacheDefinition1.xml.rels",
                 test::rels_xml({{"rId9", "pivotCacheRecords", "pivotCacheRecords1.xml"}}));
  p.emplace_back("xl/pivotCache/pivotCacheRecords1.xml", records);
  return test::zip_parts(p);
}

struct Saved {
  std::string bytes;
  std::vector<std::string> warnings;
  std::string part(const std::string& name) const {
    auto pkg = Package::open(bytes);
    if (!pkg) return "(no package)";
    auto text = pkg->read(name);
    return text && *text ? **text : "(missing)";
  }
};

Saved save(const Workbook& wb) {
  Saved s;
  auto bytes = write_xlsx(wb, XlsxKind::Workbook, &s.warnings);
  EXPECT_TRUE(bytes);
  if (bytes) s.bytes = *bytes;
  return s;
}

Workbook open(const std::string& bytes) {
  auto r = read_xlsx(bytes);
  EXPECT_TRUE(r) << (r ? "" : r.error().text());
  return r ? std::move(r->first) : Workbook();
}

// The parts come back as they were but for this save's ids: the cache's and the custom number
// format's. The records keep the relationship id the cache names them by.
TEST(PivotAsRead, UnchangedTableIsSavedAsItWasRead) {
  const Workbook wb = open(package("Data"));
  ASSERT_EQ(wb.sheet(0).pivots.size(), 1u);
  const Saved s = save(wb);
  const std::string styles = s.part("xl/styles.xml");
  const std::size_t at = styles.find("formatCode=\"0.0\"");
  ASSERT_NE(at, std::string::npos) << styles;
  const std::size_t id_at = styles.rfind("numFmtId=\"", at) + 10;
  const std::string id = styles.substr(id_at, styles.find('"', id_at) - id_at);
  auto with = [](std::string text, const std::string& from, const std::string& to) {
    for (std::size_t i = text.find(from); i != std::string::npos; i = text.find(from, i + to.size()))
      text.replace(i, from.size(), to);
    return text;
  };
  EXPECT_EQ(s.part("xl/pivotTables/pivotTable1.xml"),
            with(with(definition, "cacheId=\"7\"", "cacheId=\"1\""), "numFmtId=\"170\"", "numFmtId=\"" + id + "\""));
  EXPECT_EQ(s.part("xl/pivotCache/pivotCacheDefinition1.xml"), with(cache("Data"), "numFmtId=\"170\"", "numFmtId=\"" + id + "\""));
  EXPECT_NE(s.part("xl/pivotCache/_rels/pivotCacheDefinition1.xml.rels")
                .find("Id=\"rId9\" Type=\"" + std::string(test::rel_ns) + "/pivotCacheRecords\" "
                      "Target=\"/xl/pivotCache/pivotCacheRecords1.xml\""),
            std::string::npos);
  EXPECT_EQ(s.part("xl/pivotCache/pivotCacheRecords1.xml"), records);
  EXPECT_NE(s.part("xl/workbook.xml").find("<pivotCache cacheId=\"1\""), std::string::npos);
  // And again from the copy.
  const Workbook back = open(s.bytes);
  ASSERT_EQ(back.sheet(0).pivots.size(), 1u);
  EXPECT_EQ(save(back).part("xl/pivotTables/pivotTable1.xml"), s.part("xl/pivotTables/pivotTable1.xml"));
}

// Source data edited without a refresh leaves the file's cache standing, as the application
// leaves it; a refresh over it, or a changed table, gives parts made from the model, which keep
// what the model does not hold. A table whose source is missing is kept as read, not dropped.
TEST(PivotAsRead, RefreshedChangesRewriteAndAMissingSourceKeepsThePart) {
  Workbook wb = open(package("Data"));
  Workbook edited = wb;
  edited.sheet_mut(1)->cells.set(2, 1, Cell(Value::number(5)));
  EXPECT_NE(save(edited).part("xl/pivotTables/pivotTable1.xml").find("<rowItems count=\"3\">"), std::string::npos);
  edited.sheet_mut(0)->pivots[0].refreshed();
  const std::string from_source = save(edited).part("xl/pivotTables/pivotTable1.xml");
  EXPECT_EQ(from_source.find("<rowItems"), std::string::npos) << from_source;
  EXPECT_NE(from_source.find("gridDropZones=\"1\""), std::string::npos) << from_source;
  // A refresh that met the data the cache was made from keeps the parts.
  Workbook refreshed = wb;
  refreshed.sheet_mut(0)->pivots[0].refreshed();
  EXPECT_NE(save(refreshed).part("xl/pivotTables/pivotTable1.xml").find("<rowItems count=\"3\">"), std::string::npos);
  Workbook renamed = wb;
  renamed.sheet_mut(0)->pivots[0].name = "Other";
  const std::string other = save(renamed).part("xl/pivotTables/pivotTable1.xml");
  EXPECT_NE(other.find("name=\"Other\""), std::string::npos) << other;
  EXPECT_NE(other.find("updatedVersion=\"4\""), std::string::npos) << other;

  const Workbook missing = open(package("Gone"));
  ASSERT_EQ(missing.sheet(0).pivots.size(), 1u);
  const Saved s = save(missing);
  EXPECT_TRUE(s.warnings.empty()) << s.warnings.front();
  EXPECT_NE(s.part("xl/pivotTables/pivotTable1.xml").find("<rowItems count=\"3\">"), std::string::npos);
  EXPECT_NE(s.part("xl/pivotCache/pivotCacheDefinition1.xml").find("sheet=\"Gone\""), std::string::npos);
}

}  // namespace
}  // namespace quorvane
