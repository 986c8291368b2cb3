// Through `run`: a shape's text linked to a cell and a sparkline group's date axis, both slots of
// markup kept as read, follow every edit into the saved file: lines inserted and deleted, a sheet
// renamed, deleted and copied (the copy's own references name the copy), and undo. The saved parts
// stay namespace-well-formed, read by a parser of their own.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../formats/test_files.h"
#include "engine/kept_refs_fixture.h"
#include "program_parts.h"

namespace quorvane {
namespace QV_UNITY_ID {  // unnamed; a jumbo build names it per file

using cli::testing::run_commands;
using cli::testing::run_program;

// kept_refs_parts() with two more text boxes: one naming its own sheet, one written with "=".
test::Parts parts() {
  test::Parts p = test::kept_refs_parts();
  for (auto& [name, text] : p)
    if (name == "xl/drawings/drawing1.xml") {
      const std::size_t end = text.rfind("</wsDr>");
      text.insert(end, test::kept_refs_text_box(4, 24, "Sheet1!$A$5") + test::kept_refs_text_box(5, 28, "=$A$3"));
    }
  return p;
}

std::string python() {
  for (const char* p : {"/usr/bin/python3", "python3"})
    if (test::run(std::string(p) + " -c 'import xml.etree.ElementTree' 2>/dev/null").status == 0) return p;
  return {};
}

TEST(KeptDrawnSlotsProgram, LinkedTextAndDateAxesFollowEveryEdit) {
  const std::string py = python();
  if (py.empty()) GTEST_SKIP() << "no python3";
  test::TempDir dir;
  const std::string in = dir.file("in.xlsx");
  test::write_file(in, test::zip_parts(parts()));
  // Each drawing's linked texts and each sheet's date axes, part by part in name order, read by a
  // namespace-aware parser (a part it cannot read says so).
  const std::string script = dir.file("refs.py");
  test::write_file(script,
                   "import sys, zipfile, xml.etree.ElementTree as ET\n"
                   "z = zipfile.ZipFile(sys.argv[1])\n"
                   "X14 = '{http://schemas.microsoft.com/office/spreadsheetml/2009/9/main}'\n"
                   "XM = '{http://schemas.microsoft.com/office/excel/2006/main}'\n"
                   "for n in sorted(z.namelist()):\n"
                   "  if not (n.startswith('xl/drawings/drawing') or n.startswith('xl/worksheets/sheet')): continue\n"
                   "  try: root = ET.fromstring(z.read(n))\n"
                   "  except ET.ParseError as e: print(n, 'not well-formed', e); continue\n"
                   "  got = [e.get('textlink') for e in root.iter() if e.get('textlink')]\n"
                   "  got += [f.text for g in root.iter(X14 + 'sparklineGroup') for f in g.findall(XM + 'f')]\n"
                   "  if got: print(n.split('/')[-1] + ': ' + ' | '.join(got))\n");
  struct Case {
    const char* label;
    std::vector<std::string> cmds;
    std::string want;
  };
  const std::string as_read =
      "drawing1.xml: $A$12 | Sheet2!$B$2 | Sheet1!$A$5 | =$A$3\nsheet1.xml: Sheet1!A20:A24\n";
  const Case cases[] = {
      {"plain save", {}, as_read},
      {"rows inserted",
       {R"(home.insertRows={"sheet":"Sheet1","rows":"2:3"})"},
       "drawing1.xml: $A$14 | Sheet2!$B$2 | Sheet1!$A$7 | =$A$5\nsheet1.xml: Sheet1!A22:A26\n"},
      // The box showing A3 shows a deleted cell: a reference error, the "=" as written.
      {"rows deleted",
       {R"(home.deleteRows={"sheet":"Sheet1","rows":"2:3"})"},
       "drawing1.xml: $A$10 | Sheet2!$B$2 | Sheet1!$A$3 | =#REF!\nsheet1.xml: Sheet1!A18:A22\n"},
      {"a column inserted",
       {R"(home.insertColumns={"sheet":"Sheet1","cols":"A:A"})"},
       "drawing1.xml: $B$12 | Sheet2!$B$2 | Sheet1!$B$5 | =$B$3\nsheet1.xml: Sheet1!B20:B24\n"},
      {"their column deleted",
       {R"(home.deleteColumns={"sheet":"Sheet1","cols":"A:A"})"},
       "drawing1.xml: #REF! | Sheet2!$B$2 | #REF! | =#REF!\nsheet1.xml: #REF!\n"},
      {"the other sheet's rows inserted", {R"(home.insertRows={"sheet":"Sheet2","rows":"1:1"})"},
       "drawing1.xml: $A$12 | Sheet2!$B$3 | Sheet1!$A$5 | =$A$3\nsheet1.xml: Sheet1!A20:A24\n"},
      {"the sheet renamed",
       {R"(sheet.rename={"sheet":"Sheet1","name":"Data"})"},
       "drawing1.xml: $A$12 | Sheet2!$B$2 | Data!$A$5 | =$A$3\nsheet1.xml: Data!A20:A24\n"},
      {"the other sheet deleted",
       {R"(home.deleteSheet={"sheet":"Sheet2"})"},
       "drawing1.xml: $A$12 | #REF! | Sheet1!$A$5 | =$A$3\nsheet1.xml: Sheet1!A20:A24\n"},
      // The copy's shapes and group read the copy; the source keeps its own.
      {"the sheet copied",
       {R"(sheet.move={"sheet":"Sheet1","to":2,"copy":true})"},
       "drawing1.xml: $A$12 | Sheet2!$B$2 | Sheet1!$A$5 | =$A$3\n"
       "drawing2.xml: $A$12 | Sheet2!$B$2 | 'Sheet1 (2)'!$A$5 | =$A$3\nsheet1.xml: Sheet1!A20:A24\n"
       "sheet3.xml: 'Sheet1 (2)'!A20:A24\n"},
      {"rows inserted, then undone", {R"(home.insertRows={"sheet":"Sheet1","rows":"2:3"})", "edit.undo={}"}, as_read},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const std::string out = dir.file("out.xlsx");
    const auto o = c.cmds.empty() ? run_program({"convert", in, out}) : run_commands(in, c.cmds, out);
    ASSERT_EQ(o.status, 0) << o.err;
    // Linked texts and date axes are never dropped (the fixture's consolidation source may be).
    for (std::size_t at = o.err.find("dropped"); at != std::string::npos; at = o.err.find("dropped", at + 1)) {
      const std::size_t line = o.err.rfind('\n', at) + 1;
      EXPECT_NE(o.err.substr(line, at - line).find("consolidation"), std::string::npos) << o.err;
    }
    EXPECT_EQ(test::run(py + " " + script + " " + out + " 2>&1").out, c.want);
  }
}

}  // namespace QV_UNITY_ID
}  // namespace quorvane
