// Sheet and workbook elements the model holds nothing of go back as read, each at its place in
// the part: phonetic and calculation settings, custom properties with their parts, the sheet's
// own sort state, smart tags, web publishing, file sharing, recovery settings; and the package's
// sensitivity labels and thumbnail with their parts. Every part written passes a namespace-aware
// check.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kept_fixture.h"
#include "ns_well_formed.h"
#include "rules_fixture.h"

namespace quorvane {
namespace QV_UNITY_ID {  // unnamed; a jumbo build names it per file

using test::kept::R;

const std::string sheet_calc = "<sheetCalcPr fullCalcOnLoad=\"1\"/>";
const std::string sort_state =
    "<sortState ref=\"A2:B5\"><sortCondition descending=\"1\" ref=\"B2:B5\"/></sortState>";
const std::string phonetic = "<phoneticPr fontId=\"1\" type=\"noConversion\"/>";
const std::string custom_props = "<customProperties><customPr name=\"Tag\" r:id=\"rId1\"/></customProperties>";
const std::string smart_tags =
    "<smartTags><cellSmartTags r=\"A3\"><cellSmartTag type=\"0\"/></cellSmartTags></smartTags>";
const std::string web_items =
    "<webPublishItems count=\"1\"><webPublishItem id=\"1\" divId=\"d\" sourceType=\"range\" sourceRef=\"A1:B5\" "
    "destinationFile=\"page.htm\"/></webPublishItems>";
const std::string file_sharing = "<fileSharing readOnlyRecommended=\"1\" userName=\"Ann\"/>";
const std::string smart_tag_types = "<smartTagTypes><smartTagType namespaceUri=\"urn:t\" name=\"date\"/></smartTagTypes>";
const std::string web_publishing = "<webPublishing codePage=\"1252\"/>";
const std::string recovery = "<fileRecoveryPr repairLoad=\"1\"/>";

std::string package() {
  std::string rows;
  for (int r = 1; r <= 6; ++r)
    rows += "<row r=\"" + std::to_string(r) + "\"><c r=\"A" + std::to_string(r) + "\"><v>" + std::to_string(r) +
            "</v></c><c r=\"B" + std::to_string(r) + "\"><v>" + std::to_string(10 - r) + "</v></c></row>";
  const std::string sheet = "<worksheet xmlns=\"" + std::string(test::ns_main) + "\" xmlns:r=\"" + test::kept::ns_r +
                            "\"><sheetData>" + rows + "</sheetData>" + sheet_calc + sort_state +
                            "<mergeCells count=\"1\"><mergeCell ref=\"D1:E1\"/></mergeCells>" + phonetic +
                            "<pageMargins left=\"0.7\" right=\"0.7\" top=\"0.75\" bottom=\"0.75\" header=\"0.3\" "
                            "footer=\"0.3\"/>" + custom_props + smart_tags + web_items + "</worksheet>";
  test::kept::Pkg p = test::kept::workbook(
      {{"Sheet1", sheet, {{"rId1", "customProperty", "../customProperty1.bin"}}}}, {},
      "<calcPr calcId=\"1\"/><oleSize ref=\"A1:B5\"/>" + smart_tag_types + web_publishing + recovery,
      {{"rId8", "http://schemas.microsoft.com/office/2020/02/relationships/classificationlabels", "docMetadata/LabelInfo.xml"},
       {"rId9", "http://schemas.openxmlformats.org/package/2006/relationships/metadata/thumbnail", "docProps/thumbnail.jpeg"}});
  // The workbook's file sharing comes first of its children.
  for (auto& [name, text] : p.parts)
    if (name == "xl/workbook.xml") text.insert(text.find("<sheets>"), file_sharing);
  p.add("xl/customProperty1.bin", "value", "application/vnd.openxmlformats-officedocument.spreadsheetml.customProperty");
  p.add("docMetadata/LabelInfo.xml",
        "<clbl:labelList xmlns:clbl=\"http://schemas.microsoft.com/office/2020/mipLabelMetadata\"><clbl:label "
        "id=\"{1}\" enabled=\"1\" method=\"Privileged\" siteId=\"{2}\"/></clbl:labelList>",
        "application/vnd.ms-office.classificationlabels+xml");
  p.add("docProps/thumbnail.jpeg", "\xff\xd8\xff thumbnail", "image/jpeg");
  return p.zip();
}

// The position of each text in `part`, which must hold them in that order.
void expect_in_order(const std::string& part, const std::vector<std::string>& texts) {
  std::size_t at = 0;
  for (const std::string& t : texts) {
    const std::size_t found = part.find(t);
    ASSERT_NE(found, std::string::npos) << t << "\n" << part;
    EXPECT_GE(found, at) << t << " stands out of order\n" << part;
    at = found;
  }
}

TEST(KeptSettingsAsRead, SheetAndWorkbookSettingsGoBackAtTheirPlaces) {
  const std::string bytes = package();
  std::vector<std::string> warnings;
  const Workbook wb = test::open_book(bytes, &warnings);
  const std::string saved = test::save_book(wb);
  EXPECT_EQ(test::ns_faults(saved), (std::map<std::string, std::string>{}));
  const test::kept::Opened out = test::kept::open(saved);
  const std::string& sheet = out.parts.at("xl/worksheets/sheet1.xml");
  expect_in_order(sheet, {"</sheetData>", sheet_calc, sort_state, "<mergeCells", phonetic, "<pageMargins",
                          "<customPr name=\"Tag\" r:id=\"", smart_tags, web_items});
  const std::string& book = out.parts.at("xl/workbook.xml");
  expect_in_order(book, {file_sharing, "<workbookPr", "<sheets>", "<calcPr", "<oleSize ref=\"A1:B5\"/>", smart_tag_types,
                         web_publishing, recovery});
  // The custom property's value, the labels and the thumbnail, each with its relationship.
  const std::size_t id_at = sheet.find("<customPr name=\"Tag\" r:id=\"") + 27;
  const std::string id = sheet.substr(id_at, sheet.find('"', id_at) - id_at);
  const std::string& sheet_rels = out.parts.at("xl/worksheets/_rels/sheet1.xml.rels");
  EXPECT_NE(sheet_rels.find("Id=\"" + id + "\""), std::string::npos) << sheet_rels;
  EXPECT_NE(sheet_rels.find("relationships/customProperty"), std::string::npos) << sheet_rels;
  bool value = false;
  for (const auto& [name, text] : out.parts) value = value || (name.ends_with(".bin") && text == "value");
  EXPECT_TRUE(value);
  const std::string& pkg_rels = out.parts.at("_rels/.rels");
  EXPECT_NE(pkg_rels.find("relationships/classificationlabels"), std::string::npos) << pkg_rels;
  EXPECT_NE(pkg_rels.find("metadata/thumbnail"), std::string::npos) << pkg_rels;
  // Under names of this save's choosing, their bytes as read.
  bool labels = false, thumbnail = false;
  for (const auto& [name, text] : out.parts) {
    labels = labels || text.find("<clbl:labelList") != std::string::npos;
    thumbnail = thumbnail || text == "\xff\xd8\xff thumbnail";
  }
  EXPECT_TRUE(labels);
  EXPECT_TRUE(thumbnail);
  EXPECT_NE(out.content_types.find("application/vnd.ms-office.classificationlabels+xml"), std::string::npos);
  // A second save gives the same parts.
  const test::kept::Opened again = test::kept::open(test::save_book(test::open_book(saved)));
  EXPECT_EQ(again.parts.at("xl/worksheets/sheet1.xml"), sheet);
  EXPECT_EQ(again.parts.at("xl/workbook.xml"), book);
}

}  // namespace QV_UNITY_ID
}  // namespace quorvane
