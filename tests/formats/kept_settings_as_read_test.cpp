// Sheet and workbook elements the model holds nothing of go back as read, each at its place in
// the part: phonetic and calculation settings, custom properties with their parts, the sheet's
// own sort state, smart tags, web publishing, file sharing, recovery settings; and the package's
// sensitivity labels and thumbnail with their parts. Every part written passes a namespace-aware
// check.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ns_well_formed.h"
#include "rules_fixture.h"

namespace quorvane {
namespace QV_UNITY_ID {  // unnamed; a jumbo build names it per file

// Builds a small spreadsheet package in memory, opens it as a workbook, saves it and compares the
// parts that come out with the markup that went in. The string constants serve both sides:
// package() splices them into the input, and the test looks for the same text in the output, so
// changing one changes both together. open_parts() unpacks saved bytes into a map by part name,
// and expect_in_order() checks presence and sequence within one part. A second open and save then
// has to reproduce the sheet and workbook parts exactly.
const std::string sheet_calc = "<sheetCalcPr fullCalcOnLoad=\"1\"/>";
const std::string sort_state =
    "<sortState ref=\"A2:B5\"><sortCondition descending=\"1\" ref=\"B2:B5\"/></sortState>";
const std::string phonetic = "<phoneticPr fontId=\"1\" type=\"noConversion\"/>";
// The id is resolved through the sheet's own relationships, where rId1 is the custom property
// part; the workbook's rId1 is a separate one that names the sheet. A save may pick another id, so
// the test looks for this element only up to the id's opening quote.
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
  // Column A counts up while B counts down, so row 2 holds 2 and 8, and row 5 holds 5 and 5. B2:B5
  // thus reads 8, 7, 6, 5, which agrees with the descending sort state over those rows.
  for (int r = 1; r <= 6; ++r)
    rows += "<row r=\"" + std::to_string(r) + "\"><c r=\"A" + std::to_string(r) + "\"><v>" + std::to_string(r) +
            "</v></c><c r=\"B" + std::to_string(r) + "\"><v>" + std::to_string(10 - r) + "</v></c></row>";
  const std::string pkg_rels = "http://schemas.openxmlformats.org/package/2006/relationships";
  // Common start of the spreadsheet content types; the suffix added at each use completes it, as
  // "worksheet+xml" does for the sheet.
  const std::string ct = "application/vnd.openxmlformats-officedocument.spreadsheetml.";
  // Elements the test expects back are interleaved with ordinary ones such as mergeCells,
  // pageMargins and calcPr. These act as landmarks: a save that gathered the kept elements in one
  // spot would fail the order check. The labels part has an Override because the Default for its
  // xml extension would type it as plain application/xml.
  test::Parts p = {
      {"[Content_Types].xml",
       "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"><Default Extension=\"rels\" "
       "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/><Default Extension=\"xml\" "
       "ContentType=\"application/xml\"/><Default Extension=\"jpeg\" ContentType=\"image/jpeg\"/><Override "
       "PartName=\"/xl/workbook.xml\" ContentType=\"" + ct + "sheet.main+xml\"/><Override PartName=\"/xl/worksheets/"
       "sheet1.xml\" ContentType=\"" + ct + "worksheet+xml\"/><Override PartName=\"/xl/customProperty1.bin\" "
       "ContentType=\"" + ct + "customProperty\"/><Override PartName=\"/docMetadata/LabelInfo.xml\" "
       "ContentType=\"application/vnd.ms-office.classificationlabels+xml\"/></Types>"},
      {"_rels/.rels",
       "<Relationships xmlns=\"" + pkg_rels + "\"><Relationship Id=\"rId1\" Type=\"" + test::rel_ns +
           "/officeDocument\" Target=\"xl/workbook.xml\"/><Relationship Id=\"rId8\" Type=\"http://schemas.microsoft.com/"
           "office/2020/02/relationships/classificationlabels\" Target=\"docMetadata/LabelInfo.xml\"/><Relationship "
           "Id=\"rId9\" Type=\"" + pkg_rels + "/metadata/thumbnail\" Target=\"docProps/thumbnail.jpeg\"/></Relationships>"},
      {"xl/workbook.xml", "<workbook xmlns=\"" + std::string(test::ns_main) + "\" xmlns:r=\"" + test::rel_ns + "\">" +
                              file_sharing + "<workbookPr/><sheets><sheet name=\"Sheet1\" sheetId=\"1\" r:id=\"rId1\"/>"
                              "</sheets><calcPr calcId=\"1\"/><oleSize ref=\"A1:B5\"/>" + smart_tag_types +
                              web_publishing + recovery + "</workbook>"},
      {"xl/_rels/workbook.xml.rels", test::rels_xml({{"rId1", "worksheet", "worksheets/sheet1.xml"}})},
      {"xl/worksheets/sheet1.xml",
       "<worksheet xmlns=\"" + std::string(test::ns_main) + "\" xmlns:r=\"" + test::rel_ns + "\"><sheetData>" + rows +
           "</sheetData>" + sheet_calc + sort_state + "<mergeCells count=\"1\"><mergeCell ref=\"D1:E1\"/></mergeCells>" +
           phonetic + "<pageMargins left=\"0.7\" right=\"0.7\" top=\"0.75\" bottom=\"0.75\" header=\"0.3\" "
           "footer=\"0.3\"/>" + custom_props + smart_tags + web_items + "</worksheet>"},
      {"xl/worksheets/_rels/sheet1.xml.rels", test::rels_xml({{"rId1", "customProperty", "../customProperty1.bin"}})},
      {"xl/customProperty1.bin", "value"},
      {"docMetadata/LabelInfo.xml",
       "<clbl:labelList xmlns:clbl=\"http://schemas.microsoft.com/office/2020/mipLabelMetadata\"><clbl:label "
       "id=\"{1}\" enabled=\"1\" method=\"Privileged\" siteId=\"{2}\"/></clbl:labelList>"},
      {"docProps/thumbnail.jpeg", "\xff\xd8\xff thumbnail"},
  };
  return test::zip_parts(p);
}

// The parts of a package by name, and its content types.
struct Opened {
  std::map<std::string, std::string> parts;
  std::string content_types;
};

Opened open_parts(const std::string& bytes) {
  Opened o;
  auto pkg = Package::open(bytes);
  // Bytes that do not open as a package give an empty result instead of a failure here; the test
  // then stops at its first at(), which throws for a missing name.
  if (!pkg) return o;
  for (const std::string& name : pkg->entry_names())
    if (auto data = pkg->read(name); data && *data) o.parts[name] = **data;
  // Indexing with [] adds an empty entry if the content types were not read, so this never throws.
  o.content_types = o.parts["[Content_Types].xml"];
  return o;
}

// The position of each text in `part`, which must hold them in that order.
void expect_in_order(const std::string& part, const std::vector<std::string>& texts) {
  // Start of the previous match. Each search still begins at the start of the part, so a text is
  // judged by its first occurrence and should not also appear earlier in the part.
  std::size_t at = 0;
  for (const std::string& t : texts) {
    const std::size_t found = part.find(t);
    // A fatal assertion in a helper leaves only the helper, so the calling test carries on after a
    // missing text.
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
  const Opened out = open_parts(saved);
  // A reference into out, which must outlive it; the comparison after the second save uses it
  // again.
  const std::string& sheet = out.parts.at("xl/worksheets/sheet1.xml");
  expect_in_order(sheet, {"</sheetData>", sheet_calc, sort_state, "<mergeCells", phonetic, "<pageMargins",
                          "<customPr name=\"Tag\" r:id=\"", smart_tags, web_items});
  const std::string& book = out.parts.at("xl/workbook.xml");
  expect_in_order(book, {file_sharing, "<workbookPr", "<sheets>", "<calcPr", "<oleSize ref=\"A1:B5\"/>", smart_tag_types,
                         web_publishing, recovery});
  // The custom property's value, the labels and the thumbnail, each with its relationship.
  const std::size_t id_at = sheet.find("<customPr name=\"Tag\" r:id=\"") + 27;
  // The 27 added above is the length of the searched prefix, so id_at is the first character of
  // the id and the text up to the next quote is the whole id, for example rId1.
  const std::string id = sheet.substr(id_at, sheet.find('"', id_at) - id_at);
  const std::string& sheet_rels = out.parts.at("xl/worksheets/_rels/sheet1.xml.rels");
  EXPECT_NE(sheet_rels.find("Id=\"" + id + "\""), std::string::npos) << sheet_rels;
  EXPECT_NE(sheet_rels.find("relationships/customProperty"), std::string::npos) << sheet_rels;
  bool value = false;
  // The part is found by its extension and exact content, leaving the save free to name it.
  for (const auto& [name, text] : out.parts) value = value || (name.ends_with(".bin") && text == "value");
  EXPECT_TRUE(value);
  const std::string& pkg_rels = out.parts.at("_rels/.rels");
  EXPECT_NE(pkg_rels.find("relationships/classificationlabels"), std::string::npos) << pkg_rels;
  EXPECT_NE(pkg_rels.find("metadata/thumbnail"), std::string::npos) << pkg_rels;
  // Under names of this save's choosing, their bytes as read.
  bool labels = false, thumbnail = false;
  for (const auto& [name, text] : out.parts) {
    // Recognised by the opening of its root element, since the part's name may differ from the one
    // read.
    labels = labels || text.find("<clbl:labelList") != std::string::npos;
    thumbnail = thumbnail || text == "\xff\xd8\xff thumbnail";
  }
  EXPECT_TRUE(labels);
  EXPECT_TRUE(thumbnail);
  EXPECT_NE(out.content_types.find("application/vnd.ms-office.classificationlabels+xml"), std::string::npos);
  // A second save gives the same parts.
  const Opened again = open_parts(test::save_book(test::open_book(saved)));
  // The sheet contains the custom property's relationship id, so equality also needs the second
  // save to choose the same id as the first.
  EXPECT_EQ(again.parts.at("xl/worksheets/sheet1.xml"), sheet);
  EXPECT_EQ(again.parts.at("xl/workbook.xml"), book);
}

}  // namespace QV_UNITY_ID
}  // namespace quorvane
