// Markup kept from a file goes back with its attributes' prefixes, and declares the prefixes it uses
// where the saved part does not: a custom table style's revision id, a differential format written
// under a prefix of the main namespace, a sheet setting with an attribute of another namespace.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "formats/package/xml.h"
#include "styles_fixture.h"
#include "test_files.h"

namespace quorvane {
namespace QV_UNITY_ID {  // unnamed; a jumbo build names it per file

using namespace test::styles;

constexpr const char* mc_ns = "http://schemas.openxmlformats.org/markup-compatibility/2006";
constexpr const char* xr9_ns = "http://schemas.microsoft.com/office/spreadsheetml/2016/revision9";
constexpr const char* x14ac_ns = "http://schemas.microsoft.com/office/spreadsheetml/2009/9/ac";
constexpr const char* uid = "{DE4B3A5D-6B30-4F34-9C0B-7BE1E0A2C0A1}";

// The declarations a producer puts on a part's root, with the markup-compatibility list naming them.
std::string root_declarations() {
  return std::string(" xmlns:mc=\"") + mc_ns + "\" mc:Ignorable=\"x14ac xr9\" xmlns:x14ac=\"" + x14ac_ns +
         "\" xmlns:xr9=\"" + xr9_ns + "\"";
}

// One sheet with a custom table style carrying a revision id, a table using it, a gradient fill that
// declares a prefix inside itself, and the sheet's outline, protection and page setup each with an
// attribute of another namespace and one whose prefix nothing declares. `x`: the styles part writes
// the main namespace under the prefix "x".
std::string fixture(bool x) {
  const std::string p = x ? "x:" : "";
  auto el = [&](const std::string& body) {
    // The element names of `body` given with a "~" take the prefix.
    std::string out;
    for (const char c : body) {
      if (c == '~') out += p;
      else out += c;
    }
    return out;
  };
  const std::string styles_root = x ? std::string("<x:styleSheet xmlns:x=\"") + test::ns_main + "\""
                                    : std::string("<styleSheet xmlns=\"") + test::ns_main + "\"";
  const std::string styles =
      styles_root + root_declarations() + ">" +
      el("<~fonts count=\"1\"><~font><~sz val=\"11\"/><~name val=\"Calibri\"/></~font></~fonts>"
         "<~fills count=\"3\"><~fill><~patternFill patternType=\"none\"/></~fill><~fill><~patternFill "
         "patternType=\"gray125\"/></~fill><~fill><~gradientFill degree=\"90\" xmlns:q=\"urn:q\" q:x=\"1\"><~stop "
         "position=\"0\"><~color rgb=\"FFFF0000\" q:y=\"2\"/></~stop></~gradientFill></~fill></~fills>"
         "<~borders count=\"1\"><~border/></~borders><~cellXfs count=\"2\"><~xf/><~xf fillId=\"2\"/></~cellXfs>"
         "<~dxfs count=\"1\"><~dxf><~font><~b/></~font><~fill><~patternFill><~bgColor rgb=\"FFFF0000\"/>"
         "</~patternFill></~fill></~dxf></~dxfs>"
         "<~tableStyles count=\"1\" defaultTableStyle=\"TableStyleMedium2\" defaultPivotStyle=\"PivotStyleLight16\">"
         "<~tableStyle name=\"S\" pivot=\"0\" count=\"1\" xr9:uid=\"") +
      uid + el("\"><~tableStyleElement type=\"wholeTable\" dxfId=\"0\"/></~tableStyle></~tableStyles>") +
      (x ? "</x:styleSheet>" : "</styleSheet>");
  const std::string sheet = std::string("<worksheet xmlns=\"") + test::ns_main + "\" xmlns:r=\"" + test::rel_ns + "\"" +
                            root_declarations() +
                            "><sheetPr><outlinePr summaryBelow=\"0\" x14ac:applyStyles=\"1\" zz:lost=\"1\"/></sheetPr>"
                            "<sheetData><row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>H</t></is></c></row>"
                            "<row r=\"2\"><c r=\"A2\" s=\"1\"><v>1</v></c></row></sheetData>"
                            "<sheetProtection sheet=\"1\" objects=\"1\" x14ac:applyStyles=\"1\" zz:lost=\"1\"/>"
                            "<pageSetup orientation=\"landscape\" x14ac:applyStyles=\"1\" zz:lost=\"1\"/>"
                            "<tableParts count=\"1\"><tablePart r:id=\"rId1\"/></tableParts></worksheet>";
  const std::string table = std::string("<table xmlns=\"") + test::ns_main +
                            "\" id=\"1\" name=\"T\" displayName=\"T\" ref=\"A1:A2\"><tableColumns count=\"1\">"
                            "<tableColumn id=\"1\" name=\"H\"/></tableColumns><tableStyleInfo name=\"S\" "
                            "showRowStripes=\"1\"/></table>";
  test::Parts parts = test::book("<sheets><sheet name=\"S\" sheetId=\"1\" r:id=\"rId1\"/></sheets>",
                                 {{"rId1", "worksheet", "worksheets/sheet1.xml"}, {"rId2", "styles", "styles.xml"}});
  parts.emplace_back("xl/worksheets/sheet1.xml", sheet);
  parts.emplace_back("xl/worksheets/_rels/sheet1.xml.rels", test::rels_xml({{"rId1", "table", "../tables/table1.xml"}}));
  parts.emplace_back("xl/tables/table1.xml", table);
  parts.emplace_back("xl/styles.xml", styles);
  return test::zip_parts(parts);
}

// The prefixes used in a tree (by elements and attributes) that no declaration around them binds.
void undeclared(const El& e, std::vector<std::string> scope, std::vector<std::string>& out) {
  for (const auto& [name, value] : e.attrs)
    if (name.starts_with("xmlns:")) scope.push_back(name.substr(6));
  auto check = [&](std::string_view prefix) {
    if (!prefix.empty() && prefix != "xml" && std::find(scope.begin(), scope.end(), prefix) == scope.end())
      out.emplace_back(prefix);
  };
  check(e.prefix.view());
  for (const auto& [name, value] : e.attrs)
    if (const std::size_t colon = name.rfind(':'); colon != std::string::npos && !xml::is_declaration(name))
      check(std::string_view(name).substr(0, colon));
  for (const El& c : e.children) undeclared(c, scope, out);
}

// The start tag of the first element of that name in a text, whole.
std::string start_tag(const std::string& text, const std::string& name) {
  const std::size_t at = text.find("<" + name + " ");
  if (at == std::string::npos) return "(no <" + name + ">)";
  return text.substr(at, text.find('>', at) + 1 - at);
}

TEST(PrefixedMarkup, KeptMarkupKeepsItsPrefixesDeclared) {
  for (const bool x : {false, true}) {
    SCOPED_TRACE(x ? "main namespace under a prefix" : "main namespace by default");
    const std::string first = saved(opened(fixture(x)));
    const std::string styles = part(first, "xl/styles.xml");
    // The table style keeps its revision id under its prefix, declared on the kept element since
    // the saved root does not declare it.
    EXPECT_NE(styles.find(std::string("<tableStyle name=\"S\" pivot=\"0\" count=\"1\" xr9:uid=\"") + uid + "\">"),
              std::string::npos)
        << styles;
    EXPECT_EQ(styles.find(" uid="), std::string::npos) << styles;
    EXPECT_NE(start_tag(styles, "tableStyles").find(std::string("xmlns:xr9=\"") + xr9_ns + "\""), std::string::npos)
        << styles;
    // The main namespace needs no prefix in the saved part, whatever prefix the file gave it: the
    // style's format goes back under plain names.
    EXPECT_NE(styles.find("<dxf><font><b/></font>"), std::string::npos) << styles;
    EXPECT_EQ(styles.find("x:"), std::string::npos) << styles;
    // A fill kept as written keeps the declaration made inside it and the attributes that use it.
    EXPECT_NE(styles.find("<gradientFill degree=\"90\" xmlns:q=\"urn:q\" q:x=\"1\"><stop position=\"0\"><color "
                          "rgb=\"FFFF0000\" q:y=\"2\"/></stop></gradientFill>"),
              std::string::npos)
        << styles;

    // The sheet's settings kept beside the model (the outline's, the protection's and the page
    // setup's) keep their attribute of another namespace, declared on the element; the attribute
    // whose prefix nothing declares cannot be placed and is left out.
    const std::string sheet = part(first, "xl/worksheets/sheet1.xml");
    for (const char* name : {"outlinePr", "sheetProtection", "pageSetup"}) {
      SCOPED_TRACE(name);
      const std::string tag = start_tag(sheet, name);
      EXPECT_NE(tag.find("x14ac:applyStyles=\"1\""), std::string::npos) << tag;
      EXPECT_NE(tag.find(std::string("xmlns:x14ac=\"") + x14ac_ns + "\""), std::string::npos) << tag;
    }
    EXPECT_NE(start_tag(sheet, "outlinePr").find("summaryBelow=\"0\""), std::string::npos) << sheet;
    EXPECT_EQ(sheet.find("lost="), std::string::npos) << sheet;

    // Saved again, the same: a declaration kept with the markup is not added twice.
    const std::string second = saved(opened(first));
    EXPECT_EQ(between(part(second, "xl/styles.xml"), "<tableStyles", "</tableStyles>"),
              between(styles, "<tableStyles", "</tableStyles>"));
    for (const char* name : {"outlinePr", "sheetProtection", "pageSetup"})
      EXPECT_EQ(start_tag(part(second, "xl/worksheets/sheet1.xml"), name), start_tag(sheet, name));

    // Every prefix the saved parts use is declared where it is used.
    for (const char* name : {"xl/styles.xml", "xl/worksheets/sheet1.xml"}) {
      SCOPED_TRACE(name);
      const auto tree = xml::parse(part(first, name));
      ASSERT_TRUE(tree);
      std::vector<std::string> missing;
      undeclared(*tree, {}, missing);
      EXPECT_EQ(missing, std::vector<std::string>{});
    }
  }
}

TEST(PrefixedMarkup, TheCopyOpensInAnotherReader) {
  std::string python;
  for (const char* p : {"python3", "/usr/bin/python3"})
    if (python.empty() && test::run(std::string(p) + " -c 'import openpyxl' 2>/dev/null").status == 0) python = p;
  if (python.empty()) GTEST_SKIP() << "no openpyxl";
  test::TempDir dir;
  test::write_file(dir.file("copy.xlsx"), saved(opened(fixture(false))));
  // openpyxl refuses a table style with an attribute it does not know by that name.
  const test::Run r = test::run(python + " -c 'import openpyxl,sys; wb=openpyxl.load_workbook(sys.argv[1]); "
                                "print(sorted(wb._table_styles) if hasattr(wb, \"_table_styles\") else \"\", "
                                "wb.active[\"A2\"].value)' " +
                                dir.file("copy.xlsx") + " 2>&1");
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find(" 1\n"), std::string::npos) << r.out;
}

}  // namespace QV_UNITY_ID
}  // namespace quorvane
