// References inside kept markup (slots) through the built program: a sheet's ignored-error marks
// follow rows and columns inserted and deleted, a mark whose cells all go is dropped alone and the
// edit says so, a copy keeps them, undo gives them back, and a plain save writes them byte for
// byte; the saved sheet parts stay well-formed. The workbook's own (the area shown when it is
// embedded) follow the sheet it opens on.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../formats/test_files.h"
#include "../formats/xlsx_fixture.h"
#include "formats/package/package.h"
#include "program.h"

namespace quorvane {
namespace QV_UNITY_ID {  // unnamed; a jumbo build names it per file

using cli::testing::run_program;

constexpr const char* marks =
    "<ignoredErrors>\n<ignoredError sqref=\"A2 A4 C3:D5\" numberStoredAsText=\"1\"/>\n"
    "<ignoredError sqref=\"B7\" evalError=\"1\"/>\n</ignoredErrors>";

std::string fixture() {
  std::string rows;
  for (int r = 1; r <= 8; ++r) {
    const std::string n = std::to_string(r);
    rows += "<row r=\"" + n + "\"><c r=\"A" + n + "\" t=\"inlineStr\"><is><t>0" + n + "</t></is></c></row>";
  }
  test::Parts p = test::book("<sheets><sheet name=\"S1\" sheetId=\"1\" r:id=\"rId1\"/></sheets>",
                             {{"rId1", "worksheet", "worksheets/sheet1.xml"}});
  p.emplace_back("xl/worksheets/sheet1.xml", std::string("<worksheet xmlns=\"") + test::ns_main + "\"><sheetData>" +
                                                 rows + "</sheetData>" + marks + "</worksheet>");
  p.emplace_back("[Content_Types].xml",
                 "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                 "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
                 "<Override PartName=\"/xl/workbook.xml\" ContentType=\"application/vnd.openxmlformats-officedocument."
                 "spreadsheetml.sheet.main+xml\"/><Override PartName=\"/xl/worksheets/sheet1.xml\" ContentType=\""
                 "application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/></Types>");
  return test::zip_parts(p);
}

std::string python() {
  for (const char* p : {"/usr/bin/python3", "python3"})
    if (test::run(std::string(p) + " -c 'import xml.etree.ElementTree' 2>/dev/null").status == 0) return p;
  return {};
}

TEST(KeptSlotsProgram, IgnoredErrorMarksFollowEveryEdit) {
  const std::string py = python();
  if (py.empty()) GTEST_SKIP() << "no python3";
  test::TempDir dir;
  const std::string in = dir.file("in.xlsx");
  test::write_file(in, fixture());
  // The marks' ranges, one mark a line, read by a namespace-aware parser; and the element as
  // written, for the byte-for-byte check.
  const std::string script = dir.file("marks.py");
  test::write_file(script,
                   "import sys, zipfile, re, xml.etree.ElementTree as ET\n"
                   "z = zipfile.ZipFile(sys.argv[1]); text = z.read(sys.argv[2]).decode()\n"
                   "root = ET.fromstring(text)\n"
                   "for e in root.iter('{" + std::string(test::ns_main) + "}ignoredError'): print(e.get('sqref'))\n"
                   "m = re.search(r'<ignoredErrors>.*</ignoredErrors>', text, re.S)\n"
                   "print('as read' if m and m.group(0) == open(sys.argv[3]).read() else 'rewritten')\n");
  const std::string as_read = dir.file("marks.xml");
  test::write_file(as_read, marks);
  struct Case {
    const char* label;
    std::vector<std::string> cmds;
    const char* part;
    std::string want;
    const char* told;  // a warning the run prints, or ""
  };
  const Case cases[] = {
      {"plain save", {}, "xl/worksheets/sheet1.xml", "A2 A4 C3:D5\nB7\nas read\n", ""},
      {"rows inserted", {R"(home.insertRows={"rows":"2:3"})"}, "xl/worksheets/sheet1.xml", "A4 A6 C5:D7\nB9\nrewritten\n", ""},
      {"columns inserted", {R"(home.insertColumns={"cols":"B:B"})"}, "xl/worksheets/sheet1.xml",
       "A2 A4 D3:E5\nC7\nrewritten\n", ""},
      {"a row deleted", {R"(home.deleteRows={"rows":"4:4"})"}, "xl/worksheets/sheet1.xml", "A2 C3:D4\nB6\nrewritten\n", ""},
      // The mark of B7 alone goes; the other stays as it was.
      {"its only cell deleted", {R"(home.deleteRows={"rows":"7:7"})"}, "xl/worksheets/sheet1.xml",
       "A2 A4 C3:D5\nrewritten\n", "the file's ignoredError markup named cells the edit deleted and was dropped"},
      {"a column deleted", {R"(home.deleteColumns={"cols":"A:A"})"}, "xl/worksheets/sheet1.xml", "B3:C5\nA7\nrewritten\n",
       ""},
      {"undone", {R"(home.insertRows={"rows":"2:3"})", "edit.undo={}"}, "xl/worksheets/sheet1.xml",
       "A2 A4 C3:D5\nB7\nas read\n", ""},
      {"sheet renamed", {R"(sheet.rename={"name":"Data"})"}, "xl/worksheets/sheet1.xml", "A2 A4 C3:D5\nB7\nas read\n", ""},
      {"sheet copied", {R"(sheet.move={"to":1,"copy":true})"}, "xl/worksheets/sheet2.xml", "A2 A4 C3:D5\nB7\nas read\n",
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const std::string out = dir.file("out.xlsx");
    std::vector<std::string> args;
    if (c.cmds.empty()) {
      args = {"convert", in, out};
    } else {
      args = {"run", "--quiet", "--in", in, "--out", out};
      for (const std::string& cmd : c.cmds) args.insert(args.end(), {"--cmd", cmd});
    }
    const auto o = run_program(args);
    ASSERT_EQ(o.status, 0) << o.err;
    if (*c.told) EXPECT_NE(o.err.find(c.told), std::string::npos) << o.err;
    else EXPECT_EQ(o.err.find("dropped"), std::string::npos) << o.err;
    EXPECT_EQ(test::run(py + " " + script + " " + out + " " + c.part + " " + as_read + " 2>&1").out, c.want);
  }
}

// The workbook's area shown when it is embedded (`oleSize`) names cells of the sheet it opens on,
// the active one: it follows that sheet's lines as a view does, stays through edits of other
// sheets, a rename and a copy, and goes back byte for byte when nothing moved it.
std::string embedded_fixture() {
  test::Parts p = test::book(
      "<bookViews><workbookView activeTab=\"0\"/></bookViews><sheets><sheet name=\"S1\" sheetId=\"1\" r:id=\"rId1\"/>"
      "<sheet name=\"S2\" sheetId=\"2\" r:id=\"rId2\"/></sheets><oleSize ref=\"A2:C5\"/>",
      {{"rId1", "worksheet", "worksheets/sheet1.xml"}, {"rId2", "worksheet", "worksheets/sheet2.xml"}});
  for (const char* part : {"xl/worksheets/sheet1.xml", "xl/worksheets/sheet2.xml"})
    p.emplace_back(part, std::string("<worksheet xmlns=\"") + test::ns_main +
                             "\"><sheetData><row r=\"1\"><c r=\"A1\"><v>1</v></c></row></sheetData></worksheet>");
  p.emplace_back("[Content_Types].xml",
                 "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                 "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
                 "<Override PartName=\"/xl/workbook.xml\" ContentType=\"application/vnd.openxmlformats-officedocument."
                 "spreadsheetml.sheet.main+xml\"/><Override PartName=\"/xl/worksheets/sheet1.xml\" ContentType=\""
                 "application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>"
                 "<Override PartName=\"/xl/worksheets/sheet2.xml\" ContentType=\""
                 "application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/></Types>");
  return test::zip_parts(p);
}

TEST(KeptSlotsProgram, TheEmbeddedAreaFollowsTheSheetItOpensOn) {
  test::TempDir dir;
  const std::string in = dir.file("embedded.xlsx");
  test::write_file(in, embedded_fixture());
  struct Case {
    const char* label;
    std::vector<std::string> cmds;
    const char* want;  // the oleSize element of the saved workbook part
  };
  const Case cases[] = {
      {"plain save", {}, R"(<oleSize ref="A2:C5"/>)"},
      {"rows inserted", {R"(home.insertRows={"sheet":"S1","rows":"1:2"})"}, R"(<oleSize ref="A4:C7"/>)"},
      {"a column inserted", {R"(home.insertColumns={"sheet":"S1","cols":"B:B"})"}, R"(<oleSize ref="A2:D5"/>)"},
      {"a row deleted", {R"(home.deleteRows={"sheet":"S1","rows":"3:3"})"}, R"(<oleSize ref="A2:C4"/>)"},
      // As a view: on the rows that took the deleted ones' place.
      {"its rows deleted", {R"(home.deleteRows={"sheet":"S1","rows":"2:5"})"}, R"(<oleSize ref="A2:C2"/>)"},
      {"a column deleted", {R"(home.deleteColumns={"sheet":"S1","cols":"B:B"})"}, R"(<oleSize ref="A2:B5"/>)"},
      {"its columns deleted", {R"(home.deleteColumns={"sheet":"S1","cols":"A:C"})"}, R"(<oleSize ref="A2:A5"/>)"},
      {"another sheet's rows", {R"(home.insertRows={"sheet":"S2","rows":"1:2"})"}, R"(<oleSize ref="A2:C5"/>)"},
      {"renamed, then rows inserted",
       {R"(sheet.rename={"sheet":"S1","name":"Data"})", R"(home.insertRows={"sheet":"Data","rows":"1:2"})"},
       R"(<oleSize ref="A4:C7"/>)"},
      {"another sheet deleted", {R"(home.deleteSheet={"sheet":"S2"})"}, R"(<oleSize ref="A2:C5"/>)"},
      {"copied", {R"(sheet.move={"sheet":"S1","to":2,"copy":true})"}, R"(<oleSize ref="A2:C5"/>)"},
      {"undone", {R"(home.insertRows={"sheet":"S1","rows":"1:2"})", "edit.undo={}"}, R"(<oleSize ref="A2:C5"/>)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const std::string out = dir.file("out.xlsx");
    std::vector<std::string> args;
    if (c.cmds.empty()) {
      args = {"convert", in, out};
    } else {
      args = {"run", "--quiet", "--in", in, "--out", out};
      for (const std::string& cmd : c.cmds) args.insert(args.end(), {"--cmd", cmd});
    }
    const auto o = run_program(args);
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.err.find("dropped"), std::string::npos) << o.err;
    const std::string bytes = test::read_file(out);
    auto pkg = Package::open(bytes);
    ASSERT_TRUE(pkg);
    auto book = pkg->read("xl/workbook.xml");
    ASSERT_TRUE(book && *book);
    EXPECT_NE((*book)->find(c.want), std::string::npos) << **book;
  }
}

}  // namespace QV_UNITY_ID
}  // namespace quorvane
