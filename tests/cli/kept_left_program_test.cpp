// Kept items whose ids or whose several ranges an edit must keep apart, through the built program:
// a copied sheet's ranges published as web pages take ids no other item of the workbook holds
// (their div ids, made of the id, follow); an extension entry holding several protected ranges
// loses only the range whose cells all went, told; an extension-form validation over no cell is
// saved declaring the prefixes it writes, and its formulas follow edits as a kept validation's do.
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "formats/kept_fixture.h"
#include "formats/ns_well_formed.h"
#include "formats/rules_fixture.h"
#include "formats/test_files.h"
#include "program.h"

namespace quorvane {
namespace QV_UNITY_ID {  // unnamed; a jumbo build names it per file

using cli::testing::run_program;

const std::string x14 = "http://schemas.microsoft.com/office/spreadsheetml/2009/9/main";
const std::string xm = "http://schemas.microsoft.com/office/excel/2006/main";

std::string rows_of(int n) {
  std::string rows;
  for (int r = 1; r <= n; ++r)
    rows += "<row r=\"" + std::to_string(r) + "\"><c r=\"A" + std::to_string(r) + "\"><v>" + std::to_string(r) +
            "</v></c></row>";
  return rows;
}

std::string publish_item(const std::string& id, const std::string& div, const std::string& ref, const std::string& file) {
  return "<webPublishItem id=\"" + id + "\" divId=\"" + div + "\" sourceType=\"range\" sourceRef=\"" + ref +
         "\" destinationFile=\"" + file + "\"/>";
}

std::string protected_range(const std::string& name, const std::string& sqref) {
  return "<x14:protectedRange name=\"" + name + "\" xmlns:xm=\"" + xm + "\"><xm:sqref>" + sqref +
         "</xm:sqref></x14:protectedRange>";
}

std::string ignored_error(const std::string& kind, const std::string& sqref) {
  return "<x14:ignoredError " + kind + "=\"1\"><xm:sqref>" + sqref + "</xm:sqref></x14:ignoredError>";
}

// S publishes two ranges (one div id made of its item's id), holds two protected ranges in one
// extension entry (and two ignored-error marks in another) and a validation in the extension form whose cells were deleted; T publishes a
// range too, and the workbook publishes an object, each under an id of its own.
std::string left_book() {
  const std::string s =
      "<worksheet xmlns=\"" + std::string(test::ns_main) + "\"><sheetData>" + rows_of(8) +
      "</sheetData><webPublishItems count=\"2\">" + publish_item("7", "Book_7", "A1:B2", "a.htm") +
      publish_item("9", "pub", "A5", "b.htm") + "</webPublishItems><extLst>"
      "<ext uri=\"{CCE6A557-97BC-4b89-ADB6-D9C93CAAB3DF}\" xmlns:x14=\"" + x14 + "\"><x14:dataValidations count=\"1\" "
      "xmlns:xm=\"" + xm + "\"><x14:dataValidation type=\"whole\" operator=\"between\" allowBlank=\"1\"><x14:formula1>"
      "<xm:f>$A$2</xm:f></x14:formula1><x14:formula2><xm:f>T!$A$1</xm:f></x14:formula2><xm:sqref>#REF!</xm:sqref>"
      "</x14:dataValidation></x14:dataValidations></ext>"
      "<ext uri=\"{FC87AEE6-9EDD-4A0A-B7FB-166176984837}\" xmlns:x14=\"" + x14 + "\"><x14:protectedRanges>" +
      protected_range("Top", "B2:B3") + protected_range("Low", "C6:C7 D1") + "</x14:protectedRanges></ext>"
      "<ext uri=\"{01252117-D84E-4E92-8308-4BE1C098FCBB}\" xmlns:x14=\"" + x14 + "\"><x14:ignoredErrors xmlns:xm=\"" + xm +
      "\">" + ignored_error("evalError", "B2") + ignored_error("numberStoredAsText", "C6") +
      "</x14:ignoredErrors></ext></extLst></worksheet>";
  const std::string t = "<worksheet xmlns=\"" + std::string(test::ns_main) + "\"><sheetData>" + rows_of(3) +
                        "</sheetData><webPublishItems count=\"1\">" + publish_item("20", "Book_20", "A1", "c.htm") +
                        "</webPublishItems></worksheet>";
  const std::string objects = "<webPublishObjects count=\"1\"><webPublishObject id=\"30\" divId=\"Book_30\" "
                              "sourceObject=\"Chart 1\" destinationFile=\"d.htm\"/></webPublishObjects>";
  return test::kept::workbook({{"S", s, {}}, {"T", t, {}}}, {}, objects).zip();
}

const std::string lost_range = "the file's protectedRange markup named cells the edit deleted and was dropped";

TEST(KeptLeftProgram, IdsAndRangesOfKeptItemsStandApartThroughEdits) {
  test::TempDir dir;
  const std::string in = dir.file("in.xlsx");
  test::write_file(in, left_book());
  struct Road {
    const char* label;
    std::vector<std::string> cmds;
    std::map<std::string, std::vector<std::string>> want;  // by part: texts it holds
    std::map<std::string, std::vector<std::string>> absent;
    std::size_t told = 0;  // protected ranges told gone
  };
  const std::string s = "xl/worksheets/sheet1.xml";
  const std::string t = "xl/worksheets/sheet2.xml";
  const std::string copy = "xl/worksheets/sheet3.xml";
  const std::string items_as_read = publish_item("7", "Book_7", "A1:B2", "a.htm") + publish_item("9", "pub", "A5", "b.htm");
  const std::string ranges_as_read = protected_range("Top", "B2:B3") + protected_range("Low", "C6:C7 D1");
  const Road roads[] = {
      {"plain save", {},
       {{s, {items_as_read, ranges_as_read, "<xm:f>$A$2</xm:f>", "<xm:f>T!$A$1</xm:f>", "<xm:sqref>#REF!</xm:sqref>"}},
        {t, {publish_item("20", "Book_20", "A1", "c.htm")}}},
       {}},
      // The copy's items take ids past every id the workbook's items hold (the workbook's object
      // among them); a div id made of the id follows it, another stays.
      {"sheet copy",
       {R"(sheet.move={"sheet":"S","to":2,"copy":true})"},
       {{s, {items_as_read}},
        {copy,
         {publish_item("31", "Book_31", "A1:B2", "a.htm") + publish_item("32", "pub", "A5", "b.htm"), ranges_as_read,
          "<xm:f>$A$2</xm:f>", "<xm:f>T!$A$1</xm:f>"}}},
       {{copy, {"id=\"7\"", "id=\"9\""}}}},
      {"rows inserted",
       {R"(home.insertRows={"rows":"1:1"})"},
       {{s,
         {protected_range("Top", "B3:B4") + protected_range("Low", "C7:C8 D2"), "<xm:f>$A$3</xm:f>",
          "<xm:f>T!$A$1</xm:f>", publish_item("7", "Book_7", "A2:B3", "a.htm")}}},
       {}},
      // Only the range whose cells all went goes; the other follows its cells.
      {"rows deleted",
       {R"(home.deleteRows={"rows":"2:3"})"},
       {{s,
         {"<x14:protectedRanges>" + protected_range("Low", "C4:C5 D1") + "</x14:protectedRanges>",
          "<x14:ignoredErrors xmlns:xm=\"" + xm + "\">" + ignored_error("numberStoredAsText", "C4") + "</x14:ignoredErrors>"}}},
       {{s, {"name=\"Top\"", "evalError"}}},
       1},
      {"column deleted",
       {R"(home.deleteColumns={"cols":"B:B"})"},
       {{s, {"<x14:protectedRanges>" + protected_range("Low", "B6:B7 C1") + "</x14:protectedRanges>"}}},
       {{s, {"name=\"Top\""}}},
       1},
      // A published range whose cells all went goes alone; the list counts what is left.
      {"a published range's row deleted",
       {R"(home.deleteRows={"rows":"5:5"})"},
       {{s, {"<webPublishItems count=\"1\">" + publish_item("7", "Book_7", "A1:B2", "a.htm") + "</webPublishItems>"}}},
       {{s, {"id=\"9\""}}}},
      // Undone, the edit gives both back as read.
      {"rows deleted and undone",
       {R"(home.deleteRows={"rows":"2:3"})", R"(edit.undo={})"},
       {{s, {ranges_as_read, items_as_read, "<xm:f>$A$2</xm:f>"}}},
       {},
       1},
      // Both ranges gone: the entry goes with them.
      {"columns deleted",
       {R"(home.deleteColumns={"cols":"B:D"})"},
       {{s, {"<xm:f>$A$2</xm:f>"}}},
       {{s, {"protectedRange"}}},
       2},
      // The validation's formulas follow the sheets they read, as a kept validation's do.
      {"rows inserted on the sheet read",
       {R"(sheet.activate={"sheet":"T"})", R"(home.insertRows={"rows":"1:1"})"},
       {{s, {"<xm:f>$A$2</xm:f>", "<xm:f>T!$A$2</xm:f>", ranges_as_read}}},
       {}},
      {"sheet read deleted",
       {R"(home.deleteSheet={"sheet":"T"})"},
       {{s, {"<xm:f>$A$2</xm:f>", "<xm:f>#REF!</xm:f>"}}},
       {}},
  };
  for (const Road& road : roads) {
    SCOPED_TRACE(road.label);
    const std::string out = dir.file(std::string(road.label) + ".xlsx");
    std::vector<std::string> args{"run", "--in", in, "--out", out};
    for (const std::string& c : road.cmds) args.insert(args.end(), {"--cmd", c});
    const auto o = run_program(args);
    ASSERT_EQ(o.status, 0) << o.err;
    const std::string saved = test::read_file(out);
    EXPECT_EQ(test::ns_faults(saved), (std::map<std::string, std::string>{}));
    for (const auto& [part, texts] : road.want) {
      const std::string text = test::part_of(saved, part);
      for (const std::string& w : texts) EXPECT_NE(text.find(w), std::string::npos) << part << ": " << w << "\n" << text;
    }
    for (const auto& [part, texts] : road.absent) {
      const std::string text = test::part_of(saved, part);
      for (const std::string& w : texts) EXPECT_EQ(text.find(w), std::string::npos) << part << ": " << w << "\n" << text;
    }
    std::size_t told = 0;
    for (std::size_t at = o.err.find(lost_range); at != std::string::npos; at = o.err.find(lost_range, at + 1)) ++told;
    EXPECT_EQ(told, road.told) << o.err;
  }
}

// A saved copy read again keeps what the edit left: the copy's ids stay apart, the validation's
// formulas and the protected range left are read back as they were written.
TEST(KeptLeftProgram, WhatAnEditLeftReadsBackTheSame) {
  test::TempDir dir;
  const std::string in = dir.file("in.xlsx");
  test::write_file(in, left_book());
  const std::string once = dir.file("once.xlsx");
  const std::string twice = dir.file("twice.xlsx");
  const auto first = run_program({"run", "--in", in, "--out", once, "--cmd", R"(sheet.move={"sheet":"S","to":2,"copy":true})",
                                  "--cmd", R"(home.deleteRows={"rows":"2:3"})"});
  ASSERT_EQ(first.status, 0) << first.err;
  const auto second = run_program({"convert", once, twice});
  ASSERT_EQ(second.status, 0) << second.err;
  const std::string a = test::read_file(once);
  const std::string b = test::read_file(twice);
  for (const std::string part : {"xl/worksheets/sheet1.xml", "xl/worksheets/sheet3.xml"})
    EXPECT_EQ(test::part_of(b, part), test::part_of(a, part)) << part;
  EXPECT_EQ(test::ns_faults(b), (std::map<std::string, std::string>{}));
}

}  // namespace QV_UNITY_ID
}  // namespace quorvane
