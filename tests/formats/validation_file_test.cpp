// Data validations in files: main and extension forms, lists, attributes, round trips.
#include "formats/xlsx/rules/validation_file.h"

#include <gtest/gtest.h>

#include "rules_fixture.h"

namespace quorvane {
namespace {

using test::parse_el;
using validation_file::read_validation;

// Checks the path a data validation takes between worksheet XML and the model, in both directions.
// Single elements go through read_validation, and vectors of Validation go through
// validations_xml, whose output is compared as one exact string, so attribute order and escaping
// count. The later tests build or open whole workbooks, then check the saved sheet XML or the
// reopened model. Formula text differs between the two sides: a list's reference has a leading "="
// only in the model, and the _xlfn. prefix exists only in the file.
TEST(ValidationFile, ReadsMainAndExtensionForms) {
  auto v = read_validation(parse_el(
      "<dataValidation type=\"list\" allowBlank=\"1\" showInputMessage=\"1\" showErrorMessage=\"1\" errorStyle=\"warning\""
      " promptTitle=\"T\" prompt=\"Pick\" errorTitle=\"E\" error=\"Bad\" sqref=\"A1:A5 C1\"><formula1> \"a,b,c\" </formula1>"
      "</dataValidation>"));
  ASSERT_TRUE(v);
  EXPECT_EQ(v->ranges, (std::vector<RangeRef>{*RangeRef::parse("A1:A5"), *RangeRef::parse("C1")}));
  EXPECT_EQ(v->kind, ValidationKind::List);
  // The spaces around the formula text are trimmed. The quotes stay, which marks this as a literal
  // list, so no "=" is put in front.
  EXPECT_EQ(v->f1, "\"a,b,c\"");
  // A missing second formula is an absent value, whereas a missing first formula reads as an empty
  // string.
  EXPECT_FALSE(v->f2);
  // in_cell_dropdown is true although the element has no showDropDown: that attribute has the
  // opposite sense, and "1" hides the arrow.
  EXPECT_TRUE(v->allow_blank && v->in_cell_dropdown && v->show_input && v->show_error);
  EXPECT_EQ(v->error_style, ErrorStyle::Warning);
  EXPECT_EQ(v->input_title, "T");
  EXPECT_EQ(v->input_message, "Pick");
  EXPECT_EQ(v->error_title, "E");
  EXPECT_EQ(v->error_message, "Bad");

  // Nothing set: the file's defaults, not the model's.
  v = read_validation(parse_el("<dataValidation sqref=\"B2\" showDropDown=\"1\" type=\"bogus\" operator=\"x\" errorStyle=\"stop\"/>"));
  ASSERT_TRUE(v);
  // An unknown type or operator doesn't reject the element; "bogus" falls back to Any and "x" to
  // Between.
  EXPECT_EQ(v->kind, ValidationKind::Any);
  EXPECT_EQ(v->op, CfOperator::Between);
  EXPECT_EQ(v->f1, "");
  // Three of these are false because their attributes are absent, but in_cell_dropdown is false
  // because showDropDown="1" is present.
  EXPECT_FALSE(v->allow_blank || v->in_cell_dropdown || v->show_input || v->show_error);
  EXPECT_EQ(v->error_style, ErrorStyle::Stop);

  v = read_validation(parse_el("<dataValidation type=\"list\" sqref=\"B2\"><formula1>$A$1:$A$3</formula1></dataValidation>"));
  ASSERT_TRUE(v);
  // The "=" tells a list's reference apart from a quoted literal.
  EXPECT_EQ(v->f1, "=$A$1:$A$3");

  v = read_validation(parse_el("<dataValidation type=\"whole\" operator=\"greaterThan\" sqref=\"B2\">"
                               "<formula1>_xlfn.XOR(A1,1)</formula1><formula2>\"x\"</formula2></dataValidation>"));
  ASSERT_TRUE(v);
  EXPECT_EQ(v->op, CfOperator::Greater);
  // The file's _xlfn. prefix is dropped, and since this isn't a list, no "=" is added.
  EXPECT_EQ(v->f1, "XOR(A1,1)");
  EXPECT_EQ(v->f2, std::optional<std::string>("\"x\""));

  // The extension form carries its ranges and formulas in child elements.
  v = read_validation(parse_el("<x14:dataValidation type=\"list\" xmlns:x14=\"u\" xmlns:xm=\"v\"><x14:formula1><xm:f>Lists!$A$1:$A$9</xm:f>"
                               "</x14:formula1><x14:formula2><xm:f> </xm:f></x14:formula2><xm:sqref>D1:D4</xm:sqref></x14:dataValidation>"));
  ASSERT_TRUE(v);
  EXPECT_EQ(v->ranges, (std::vector<RangeRef>{*RangeRef::parse("D1:D4")}));
  EXPECT_EQ(v->f1, "=Lists!$A$1:$A$9");
  // The formula2 element exists but holds only a space, which trims to nothing and so counts as no
  // second formula.
  EXPECT_FALSE(v->f2);

  // A validation needs at least one range: a missing sqref gives no result, and neither does one
  // without a parsable range.
  EXPECT_FALSE(read_validation(parse_el("<dataValidation type=\"list\"/>")));
  EXPECT_FALSE(read_validation(parse_el("<dataValidation sqref=\"?? !!\"/>")));
}

TEST(ValidationFile, WritesAttributesInOrder) {
  Validation a;
  a.ranges = {*RangeRef::parse("A1:A5"), *RangeRef::parse("C1")};
  a.kind = ValidationKind::Whole;
  a.op = CfOperator::LessOrEqual;
  a.f1 = "XOR(A1,1)";
  // An empty second formula is set but must not produce a formula2 element.
  a.f2 = "";
  a.error_style = ErrorStyle::Information;
  a.in_cell_dropdown = false;
  a.input_title = "in";
  a.input_message = "say \"x\"";
  a.error_title = "oops";
  a.error_message = "a<b";
  Validation b;
  b.ranges = {*RangeRef::parse("B1")};
  b.kind = ValidationKind::List;
  b.op = CfOperator::Greater;  // not written for lists
  b.f1 = "=$A$1:$A$3";
  // False flags are written by leaving the attribute out, not as "0", which matches how the reader
  // treats absent ones.
  b.allow_blank = b.show_input = b.show_error = false;
  Validation c = b;
  // Without ranges there is no cell to apply to, so c is skipped and left out of the count: four
  // go in, count="3" comes out.
  c.ranges.clear();
  Validation d;
  d.ranges = {*RangeRef::parse("D1")};
  d.kind = ValidationKind::Decimal;
  // The outer spaces are trimmed on writing too, giving "1" with its quotes.
  d.f1 = " \"1\" ";
  d.f2 = "2";
  d.allow_blank = d.show_input = d.show_error = false;
  EXPECT_EQ(validation_file::validations_xml(std::vector<Validation>{a, c, b, d}),
            "<dataValidations count=\"3\">"
            "<dataValidation type=\"whole\" errorStyle=\"information\" operator=\"lessThanOrEqual\" allowBlank=\"1\""
            " showDropDown=\"1\" showInputMessage=\"1\" showErrorMessage=\"1\" errorTitle=\"oops\" error=\"a&lt;b\""
            " promptTitle=\"in\" prompt=\"say &quot;x&quot;\" sqref=\"A1:A5 C1\"><formula1>_xlfn.XOR(A1,1)</formula1>"
            "</dataValidation>"
            "<dataValidation type=\"list\" sqref=\"B1\"><formula1>$A$1:$A$3</formula1></dataValidation>"
            "<dataValidation type=\"decimal\" sqref=\"D1\"><formula1>\"1\"</formula1><formula2>2</formula2></dataValidation>"
            "</dataValidations>");
  // When nothing is left to write, the result is empty text rather than a container with
  // count="0".
  EXPECT_EQ(validation_file::validations_xml(std::vector<Validation>{c}), "");
  // In element text the ampersand is escaped but quotes stay as they are, unlike in attributes,
  // where they become &quot;.
  EXPECT_EQ(validation_file::validation_formula("\"a&b\""), "\"a&amp;b\"");
}

TEST(ValidationFile, RoundTripsThroughAWorkbook) {
  Workbook wb = test::book_with([](Sheet& s) {
    Validation list;
    list.ranges = {*RangeRef::parse("A1:A10")};
    list.kind = ValidationKind::List;
    list.f1 = "\"Yes,No\"";
    list.in_cell_dropdown = false;
    s.validations.push_back(list);
    // push_back stored a copy, so the same object can be changed and added again as a second
    // validation over the same range.
    list.f1 = "=$C$1:$C$4";
    list.in_cell_dropdown = true;
    list.error_style = ErrorStyle::Warning;
    list.error_message = "pick one";
    s.validations.push_back(list);
    Validation whole;
    whole.ranges = {*RangeRef::parse("B1"), *RangeRef::parse("D2:E3")};
    whole.kind = ValidationKind::TextLength;
    whole.op = CfOperator::NotBetween;
    whole.f1 = "1";
    whole.f2 = "XOR(TRUE,FALSE)";
    whole.show_input = false;
    whole.input_title = "t";
    s.validations.push_back(whole);
  });
  const Workbook back = test::round_trip(wb);
  // Compares whole vectors, so order matters as well as each compared field.
  EXPECT_EQ(back.sheet(0).validations, wb.sheet(0).validations);
}

TEST(ValidationFile, ExtensionValidationsFollowMainOnes) {
  const std::string ext =
      "<extLst><ext uri=\"{CCE6A557-97BC-4b89-ADB6-D9C93CAAB3DF}\" xmlns:x14=\"http://schemas.microsoft.com/office/"
      "spreadsheetml/2009/9/main\"><x14:dataValidations count=\"1\" xmlns:xm=\"http://schemas.microsoft.com/office/excel/"
      "2006/main\"><x14:dataValidation type=\"list\" allowBlank=\"1\"><x14:formula1><xm:f>Other!$A$1:$A$3</xm:f>"
      "</x14:formula1><xm:sqref>B1:B9</xm:sqref></x14:dataValidation></x14:dataValidations></ext></extLst>";
  const Workbook wb = test::open_book(test::zip_parts(test::sheet_package(
      "<dataValidations count=\"1\"><dataValidation type=\"whole\" sqref=\"A1\"><formula1>3</formula1></dataValidation>"
      "</dataValidations>" + ext)));
  const auto& v = wb.sheet(0).validations;
  ASSERT_EQ(v.size(), 2u);
  EXPECT_EQ(v[0].kind, ValidationKind::Whole);
  // The extension validation comes second, after the one from the main list, and its formula gets
  // the same "=" as a main one.
  EXPECT_EQ(v[1].f1, "=Other!$A$1:$A$3");
  const std::string sheet = test::part_of(test::save_book(wb), "xl/worksheets/sheet1.xml");
  // On saving, the extension validation is written in the main form, with the "=" removed again.
  EXPECT_NE(sheet.find("<dataValidation type=\"list\" allowBlank=\"1\" sqref=\"B1:B9\"><formula1>Other!$A$1:$A$3</formula1>"),
            std::string::npos)
      << sheet;
}

// A validation whose cells were deleted (over "#REF!") is no model validation, but it goes back as
// the file wrote it, in its own form, beside the others; the extension form declares the prefixes
// it writes, so that it stands alone wherever it goes.
TEST(ValidationFile, ValidationsOverDeletedCellsGoBackAsWritten) {
  const std::string xm = "http://schemas.microsoft.com/office/excel/2006/main";
  // This fragment uses the x14 and xm prefixes without declaring them; the elements wrapped around
  // it in ext do that.
  const std::string x14 =
      "<x14:dataValidation type=\"list\" allowBlank=\"1\" showErrorMessage=\"1\"><x14:formula1><xm:f>#REF!</xm:f>"
      "</x14:formula1><xm:sqref>#REF!</xm:sqref></x14:dataValidation>";
  const std::string ext =
      "<extLst><ext uri=\"{CCE6A557-97BC-4b89-ADB6-D9C93CAAB3DF}\" xmlns:x14=\"http://schemas.microsoft.com/office/"
      "spreadsheetml/2009/9/main\"><x14:dataValidations count=\"1\" xmlns:xm=\"" + xm + "\">" + x14 +
      "</x14:dataValidations></ext></extLst>";
  const std::string main =
      "<dataValidation type=\"whole\" operator=\"greaterThan\" sqref=\"#REF!\"><formula1>3</formula1></dataValidation>";
  const Workbook wb = test::open_book(test::zip_parts(test::sheet_package(
      "<dataValidations count=\"2\"><dataValidation type=\"whole\" sqref=\"A1\"><formula1>3</formula1>"
      "</dataValidation>" + main + "</dataValidations>" + ext)));
  // Only the validation on A1 reaches the model; both #REF! ones are kept outside this vector.
  ASSERT_EQ(wb.sheet(0).validations.size(), 1u);
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    // Round 0 saves the workbook as opened; round 1 first saves and reopens it, so the kept
    // elements must survive their own output.
    const Workbook w = round == 0 ? wb : test::round_trip(wb);
    const std::string sheet = test::part_of(test::save_book(w), "xl/worksheets/sheet1.xml");
    // The count covers the kept element as well as the model's one.
    EXPECT_NE(sheet.find("<dataValidations count=\"2\"><dataValidation type=\"whole\" sqref=\"A1\">"
                         "<formula1>3</formula1></dataValidation>" + main + "</dataValidations>"),
              std::string::npos)
        << sheet;
    // Builds the expected text by placing both namespace declarations right after the tag name;
    // substr skips that name and keeps the rest of the fragment unchanged.
    const std::string written = "<x14:dataValidation xmlns:x14=\"http://schemas.microsoft.com/office/spreadsheetml/2009/9/"
                                "main\" xmlns:xm=\"" + xm + "\"" + x14.substr(std::string("<x14:dataValidation").size());
    EXPECT_NE(sheet.find("<x14:dataValidations count=\"1\" xmlns:xm=\"" + xm + "\">" + written + "</x14:dataValidations>"),
              std::string::npos)
        << sheet;
  }
}

}  // namespace
}  // namespace quorvane
