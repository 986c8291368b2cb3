// Raw package reading and package validation of the check tool.
#include <gtest/gtest.h>

#include "check_fixture.h"
#include "cli/check.h"
#include "cli/check_package.h"

namespace quorvane::check {
namespace {

using testing::Parts;
using test::zip_parts;

// Builds small packages in memory and checks the low-level readers that the check tool rests on:
// target resolution, the flat XML scan, the recalculation flag, package validation and raw cell
// values. Parts are pairs of name and content; zip_parts turns them into bytes, which go to the
// function under test. The helper stale opens the zip and asks for the flag, while problems runs
// the validation and returns its findings as plain strings. Results that can fail are asserted
// before they are read, so a failed read ends the test with its message.
TEST(CheckResolveTarget, Forms) {
  // base is the folder of the part that owns the relationship, without a closing slash. For
  // "xl/worksheets" and "../drawings/./d1.xml", ".." removes "worksheets" and "." adds nothing,
  // which leaves "xl/drawings/d1.xml". Surplus ".." steps stop at the package root, and a
  // malformed escape such as "a%2" stays as written.
  struct Case {
    const char* base;
    const char* target;
    const char* want;
  } cases[] = {
      {"xl", "worksheets/sheet1.xml", "xl/worksheets/sheet1.xml"},
      {"xl", "/xl/styles.xml", "xl/styles.xml"},
      {"xl/worksheets", "../drawings/./d1.xml", "xl/drawings/d1.xml"},
      {"xl", "a//b/./c", "xl/a/b/c"},
      {"xl", "../../../../x.xml", "x.xml"},
      {"", "xl/workbook.xml#frag", "xl/workbook.xml"},
      {"xl", "my%20sheet.xml", "xl/my sheet.xml"},
      {"xl", "%4a%4A.xml", "xl/JJ.xml"},
      {"xl", "a%", "xl/a%"},
      {"xl", "a%2", "xl/a%2"},
      {"xl", "a%zz", "xl/a%zz"},
      {"xl/./w", "", "xl/w"},
      {"", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.base) + " + " + c.target);
    EXPECT_EQ(resolve_target(c.base, c.target), c.want);
  }
}

// Elements come back in document order with no record of nesting; the declaration, the comment and
// the text produce none. Prefixes are cut from element and attribute names alike, so x:k is looked
// up as "k".
TEST(CheckXmlElements, FlatElementsWithNormalisedAttributes) {
  auto els = xml_elements(
      "<?xml version=\"1.0\"?><!-- c --><x:a x:k=\"1 &amp; 2\" v=\"&foo;\"><b t=\"l1\nl2\"/>text</x:a>");
  ASSERT_TRUE(els) << els.error();
  ASSERT_EQ(els->size(), 2u);
  EXPECT_EQ((*els)[0].name, "a");
  // The "?" fallback turns a missing attribute into an ordinary mismatch instead of a read from an
  // empty optional.
  EXPECT_EQ(attr((*els)[0].attrs, "k").value_or("?"), "1 & 2");
  // An entity that nothing defines keeps its spelling and doesn't fail the scan.
  EXPECT_EQ(attr((*els)[0].attrs, "v").value_or("?"), "&foo;");
  EXPECT_EQ((*els)[1].name, "b");
  // XML attribute normalisation turns the literal line break into a space.
  EXPECT_EQ(attr((*els)[1].attrs, "t").value_or("?"), "l1 l2");
  EXPECT_FALSE(attr((*els)[1].attrs, "T"));
  // The cut is at the last colon, so two prefixes both go.
  EXPECT_EQ(local_name("a:b:c"), "c");
  EXPECT_EQ(local_name("c"), "c");
}

// The tags balance in number but cross each other, so only a comparison of names finds the error.
TEST(CheckXmlElements, MismatchedEndTagIsAnError) {
  auto els = xml_elements("<a><b></a></b>");
  ASSERT_FALSE(els);
  // rfind with position 0 can match only at the start, which makes this a prefix test; the rest of
  // the message may change freely.
  EXPECT_EQ(els.error().rfind("invalid XML: ", 0), 0u) << els.error();
}

// The relationship target and the stored part name are separate arguments so that a test can make
// them disagree. calc_pr goes into the markup unescaped and must be a complete element, or broken
// on purpose.
Parts with_workbook(const std::string& rels_target, const std::string& part, const std::string& calc_pr) {
  return {{"_rels/.rels", "<Relationships><Relationship Id=\"rId1\" Type=\"http://purl.oclc.org/ooxml/"
                          "officeDocument/relationships/officeDocument\" Target=\"" +
                              rels_target + "\"/></Relationships>"},
          {part, "<workbook><sheets/>" + calc_pr + "</workbook>"}};
}

bool stale(const Parts& parts) {
  // A named string keeps the bytes alive for as long as zip is in use.
  const std::string bytes = zip_parts(parts);
  auto zip = open_zip(bytes);
  EXPECT_TRUE(zip);
  // A zip that doesn't open also gives false, so the expectation above is what stops an
  // EXPECT_FALSE on this helper from passing for the wrong reason.
  return zip && full_calc_on_load(*zip, zip_names(*zip));
}

// "1" and "true" in either letter case set the flag. The value isn't trimmed, so " 1" counts as
// false, as do other words and a missing attribute.
TEST(CheckFullCalcOnLoad, AttributeValues) {
  struct Case {
    const char* calc_pr;
    bool want;
  } cases[] = {
      {"<calcPr fullCalcOnLoad=\"1\"/>", true},
      {"<calcPr fullCalcOnLoad=\"TRUE\"/>", true},
      {"<x:calcPr fullCalcOnLoad=\"true\"/>", true},
      {"<calcPr fullCalcOnLoad=\"0\"/>", false},
      {"<calcPr fullCalcOnLoad=\"false\"/>", false},
      {"<calcPr fullCalcOnLoad=\" 1\"/>", false},
      {"<calcPr fullCalcOnLoad=\"yes\"/>", false},
      {"<calcPr calcId=\"1\"/>", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.calc_pr);
    EXPECT_EQ(stale(with_workbook("xl/workbook.xml", "xl/workbook.xml", c.calc_pr)), c.want);
  }
}

TEST(CheckFullCalcOnLoad, FindsTheMainPart) {
  // Named with a leading "/" and in other letter case than stored, under a Strict type.
  EXPECT_TRUE(stale(with_workbook("/XL/Book.xml", "xl/book.xml", "<calcPr fullCalcOnLoad=\"1\"/>")));
  // Without package relationships the default part counts.
  EXPECT_TRUE(stale({{"xl/workbook.xml", "<workbook><calcPr fullCalcOnLoad=\"1\"/></workbook>"}}));
  // A main part that is missing or not well formed gives false.
  EXPECT_FALSE(stale(with_workbook("xl/other.xml", "xl/workbook.xml", "<calcPr fullCalcOnLoad=\"1\"/>")));
  // The flag stands before the mismatched end tag, so a scan that answered at the first calcPr
  // would wrongly give true.
  EXPECT_FALSE(stale({{"xl/workbook.xml", "<workbook><calcPr fullCalcOnLoad=\"1\"/></wb>"}}));
}

// A failed validation becomes a single "ERROR" entry, so comparing lists shows its message instead
// of reading a result that isn't there.
std::vector<std::string> problems(const Parts& parts) {
  auto r = validate_package(zip_parts(parts));
  if (!r) return {"ERROR " + r.error()};
  return *r;
}

// Left without its end tag: a test appends its own entries and must close Types itself.
const std::string ct_head = "<Types><Default Extension=\"rels\" ContentType=\"r\"/><Default Extension=\"xml\" ContentType=\"x\"/>";

// A zip without parts can be read, so the absent content types are a finding; bytes that aren't a
// zip are an error.
TEST(CheckValidatePackage, EmptyZipAndNonZip) {
  EXPECT_EQ(problems({}), std::vector<std::string>{"no [Content_Types].xml"});
  auto r = validate_package("not a zip at all, not even close");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().rfind("not a zip package: ", 0), 0u) << r.error();
}

// "xl/dot." ends in a dot, so its extension is empty and the empty default covers it. "xl/noext"
// has no dot at all, and that default doesn't apply.
TEST(CheckValidatePackage, ContentTypes) {
  const Parts p = {
      {"[Content_Types].xml", ct_head + "<Override PartName=\"/XL/Data\" ContentType=\"d\"/>"
                                        "<Override PartName=\"/xl/gone.xml\" ContentType=\"d\"/>"
                                        "<Default Extension=\"\" ContentType=\"e\"/></Types>"},
      {"xl/data", "covered by an override in other letter case"},
      {"xl/noext", "no extension, no override"},
      {"xl/dot.", "empty extension, covered by the empty default"},
      {"xl/image.png", "no default for png"},
  };
  // Uncovered parts come first, by name and not in stored order, followed by overrides without a
  // part.
  EXPECT_EQ(problems(p), (std::vector<std::string>{"part xl/image.png has no content type",
                                                   "part xl/noext has no content type",
                                                   "content type override for missing part /xl/gone.xml"}));
}

// Only .rels parts directly inside a _rels folder are read. The last two parts hold an attribute
// without a value, which would be an XML error if they were parsed.
TEST(CheckValidatePackage, Relationships) {
  const Parts p = {
      {"[Content_Types].xml", ct_head + "</Types>"},
      {"_rels/.rels", "<Relationships><Relationship Id=\"rId1\" Type=\"t/officeDocument\" Target=\"XL/Book.xml\"/>"
                      "<Relationship Id=\"rId1\" Type=\"t/core\" Target=\"docProps/core.xml\"/></Relationships>"},
      {"xl/book.xml", "<b/>"},
      {"xl/_rels/book.xml.rels",
       "<Relationships><Relationship Type=\"t/a\" Target=\"book.xml\"/><Relationship Type=\"t/b\" Target=\"book.xml\"/>"
       "<Relationship Id=\"rId3\" TargetMode=\"EXTERNAL\" Target=\"http://example.com/x\"/>"
       "<Relationship Id=\"rId4\" TargetMode=\"Internal\" Target=\"missing.xml\"/></Relationships>"},
      {"xl/worksheets/_rels/sheet9.xml.rels", "<Relationships/>"},
      {"top.rels", "<not checked/>"},
      {"xl/notrels/a.xml.rels", "<not checked/>"},
  };
  // Two relationships without an Id share the empty id, hence the message that ends in a space.
  // The bracket shows the last segment of the type, or "?" without one. "missing.xml" resolves
  // against xl, the folder of book.xml, and the external target isn't looked up.
  EXPECT_EQ(problems(p), (std::vector<std::string>{
                             "_rels/.rels: duplicate relationship id rId1",
                             "_rels/.rels: rId1 (core) targets missing part docProps/core.xml",
                             "xl/_rels/book.xml.rels: duplicate relationship id ",
                             "xl/_rels/book.xml.rels: rId4 (?) targets missing part xl/missing.xml",
                             "xl/worksheets/_rels/sheet9.xml.rels describes missing part xl/worksheets/sheet9.xml",
                         }));
}

// Unparsable markup ends the validation with an error that names the part, instead of adding a
// finding to the list.
TEST(CheckValidatePackage, UnreadableRelationshipsAreOneError) {
  const Parts p = {{"[Content_Types].xml", ct_head + "</Types>"}, {"_rels/.rels", "<Relationships></Other>"}};
  auto r = validate_package(zip_parts(p));
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().rfind("_rels/.rels: invalid XML: ", 0), 0u) << r.error();
  const Parts bad_ct = {{"[Content_Types].xml", "<Types></Typo>"}};
  auto r2 = validate_package(zip_parts(bad_ct));
  ASSERT_FALSE(r2);
  EXPECT_EQ(r2.error().rfind("[Content_Types].xml: invalid XML: ", 0), 0u) << r2.error();
}

// Every cached-value form a producer writes, positions written or implied, and the sheets in
// workbook order whatever their part names.
TEST(CheckRawSheets, CachedValuesAsWritten) {
  test::Parts p = test::book(
      "<workbookPr date1904=\"1\"/><sheets><sheet name=\"B\" sheetId=\"2\" r:id=\"rId2\"/>"
      "<sheet name=\"A\" sheetId=\"1\" r:id=\"rId1\"/><sheet name=\"Chart\" sheetId=\"3\" r:id=\"rId3\"/></sheets>",
      {{"rId1", "worksheet", "worksheets/sheet1.xml"},
       {"rId2", "worksheet", "worksheets/Sheet2.xml"},
       {"rId3", "chartsheet", "chartsheets/sheet1.xml"},
       {"rId4", "sharedStrings", "sharedStrings.xml"}});
  // The second string is split into two runs and ends in an escaped carriage return, so index 1
  // must read as "rich\r".
  p.emplace_back("xl/sharedStrings.xml",
                 "<sst><si><t>plain</t></si><si><r><t>ri</t></r><r><t>ch_x000D_</t></r></si></sst>");
  // Cells and rows without a reference follow the one before: the cell after B2 is C2, and the row
  // after row 2 is row 3.
  p.emplace_back("xl/worksheets/sheet1.xml",
                 test::sheet_xml("<row r=\"2\"><c r=\"B2\" t=\"s\"><v>1</v></c><c t=\"str\"><f>\"a\"</f><v>t&amp;x</v></c>"
                                 "<c r=\"E2\" t=\"b\"><v>1</v></c><c r=\"F2\" t=\"e\"><f>1/0</f><v>#DIV/0!</v></c>"
                                 "<c r=\"G2\" t=\"inlineStr\"><is><t>in</t></is></c><c r=\"H2\" s=\"1\"/>"
                                 "<c r=\"I2\" t=\"s\"><v>9</v></c><c r=\"J2\"><f>A1</f></c>"
                                 "<c r=\"K2\"><f t=\"array\" ref=\"K2:L2\">{1,2}</f><v>1</v></c><c r=\"L2\"><v>2</v></c>"
                                 "<c r=\"M2\"><f/><v>3</v></c><c r=\"N2\"><f t=\"shared\" si=\"0\"/><v>4</v></c></row>"
                                 "<row><c><v>-0</v></c><c r=\"B3\" t=\"d\"><v>1904-01-02T00:00:00</v></c></row>"));
  p.emplace_back("xl/worksheets/Sheet2.xml", test::sheet_xml("<row r=\"1\"><c r=\"A1\"><v>1.5</v></c></row>"));
  auto sheets = raw_sheets(zip_parts(p));
  ASSERT_TRUE(sheets) << sheets.error();
  // The workbook lists three sheets; the chart sheet has no cells to give and is left out.
  ASSERT_EQ(sheets->size(), 2u);
  EXPECT_EQ((*sheets)[0].name, "B");
  ASSERT_EQ((*sheets)[0].cells.size(), 1u);
  EXPECT_EQ((*sheets)[0].cells[0].value, Value::number(1.5));
  const RawSheet& a = (*sheets)[1];
  std::vector<std::string> seen;
  for (const RawCell& c : a.cells)
    seen.push_back(c.at.a1() + (c.formula ? " f " : " ") + kind_name(c.value) + ":" +
                   (c.value.is_text() ? c.value.as_text() : c.value.is_number() ? std::to_string(c.value.as_number()) : ""));
  // Of 14 cells written, 12 remain. H2 has only a style, and I2 points at string 9 of a table of
  // two. J2 stays as blank because it has a formula. B3 is day 1 because the workbook counts from
  // 1904.
  EXPECT_EQ(seen, (std::vector<std::string>{"B2 text:rich\r", "C2 f text:t&x", "E2 bool:", "F2 f #DIV/0!:",
                                            "G2 text:in", "J2 f blank:", "K2 f number:1.000000",
                                            "L2 number:2.000000", "M2 f number:3.000000", "N2 f number:4.000000",
                                            "A3 number:0.000000",
                                            "B3 number:1.000000"}));
  ASSERT_EQ(a.cells.size(), 12u);
  // Index 6 is K2, the anchor of the array. L2 lies inside the block but carries neither block nor
  // formula.
  EXPECT_EQ(a.cells[6].block, RangeRef::parse("K2:L2"));
  EXPECT_FALSE(a.cells[7].block);
  EXPECT_FALSE(a.cells[7].formula);
  // M2 has an empty formula element. N2 has no text either, but it refers to a shared formula and
  // so isn't counted as empty.
  EXPECT_TRUE(a.cells[8].empty_formula);
  EXPECT_TRUE(a.cells[9].formula);
  EXPECT_FALSE(a.cells[9].empty_formula);
  EXPECT_FALSE(raw_sheets("not a zip"));
}

// A valid sheet part larger than the size read whole is scanned as it inflates, to its end,
// instead of being cut off in the middle of its markup.
TEST(CheckRawSheets, ASheetPartPastTheWholeReadSize) {
  std::string rows = "<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>";
  // Blank padding between the two rows pushes the second one past the limit while the markup stays
  // valid.
  rows.append(max_part_bytes + 1024, ' ');
  rows += "<row r=\"500000\"><c r=\"B500000\"><v>2</v></c></row>";
  test::Parts p = test::book("<sheets><sheet name=\"Big\" sheetId=\"1\" r:id=\"rId1\"/></sheets>",
                             {{"rId1", "worksheet", "worksheets/sheet1.xml"}});
  p.emplace_back("xl/worksheets/sheet1.xml", test::sheet_xml(rows));
  // The part list has its own copy by now, so this one is dropped before the large read.
  rows = std::string();
  auto sheets = raw_sheets(zip_parts(p));
  ASSERT_TRUE(sheets) << sheets.error();
  ASSERT_EQ(sheets->size(), 1u);
  const auto& cells = (*sheets)[0].cells;
  ASSERT_EQ(cells.size(), 2u);
  EXPECT_EQ(cells[1].at.a1(), "B500000");
  EXPECT_EQ(cells[1].value, Value::number(2));
}

}  // namespace
}  // namespace quorvane::check
