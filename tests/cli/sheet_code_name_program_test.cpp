// The name a macro project calls a sheet by (its code name) through the built program: a plain save
// and an edit keep it as read, and a copy of the sheet does not take it, so that no two sheets
// answer to one name.
#include <string>

#include <gtest/gtest.h>

#include "../formats/test_files.h"
#include "../formats/xlsx_fixture.h"
#include "program.h"

namespace quorvane {
namespace QV_UNITY_ID {  // unnamed; a jumbo build names it per file

using cli::testing::run_program;

std::string code_named_book() {
  test::Parts p = test::book("<sheets><sheet name=\"S1\" sheetId=\"1\" r:id=\"rId1\"/></sheets>",
                             {{"rId1", "worksheet", "worksheets/sheet1.xml"}});
  p.emplace_back("xl/worksheets/sheet1.xml", std::string("<worksheet xmlns=\"") + test::ns_main +
                                                 "\"><sheetPr codeName=\"Feuil1\"/><sheetData><row r=\"1\"><c r=\"A1\">"
                                                 "<v>1</v></c></row></sheetData></worksheet>");
  p.emplace_back("[Content_Types].xml",
                 "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                 "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
                 "<Override PartName=\"/xl/workbook.xml\" ContentType=\"application/vnd.openxmlformats-officedocument."
                 "spreadsheetml.sheet.main+xml\"/><Override PartName=\"/xl/worksheets/sheet1.xml\" ContentType=\""
                 "application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/></Types>");
  return test::zip_parts(p);
}

TEST(SheetCodeNameProgram, KeptBySavesAndEditsNotTakenByACopy) {
  if (test::run("python3 -c 'import zipfile' 2>/dev/null").status != 0) GTEST_SKIP() << "no python3";
  test::TempDir dir;
  const std::string in = dir.file("in.xlsx");
  test::write_file(in, code_named_book());
  // Each worksheet's sheetPr start tag, one a line, in the workbook's order of parts.
  const std::string script = dir.file("pr.py");
  test::write_file(script,
                   "import sys, zipfile, re\n"
                   "z = zipfile.ZipFile(sys.argv[1])\n"
                   "for n in sorted(x for x in z.namelist() if x.startswith('xl/worksheets/sheet')):\n"
                   "    m = re.search(r'<sheetPr[^>]*>', z.read(n).decode())\n"
                   "    print(m.group(0) if m else '-')\n");
  struct Case {
    const char* cmd;  // none: a plain save
    const char* want;
  } cases[] = {
      {nullptr, "<sheetPr codeName=\"Feuil1\">\n"},
      {"home.insertRows={\"rows\":\"1:1\"}", "<sheetPr codeName=\"Feuil1\">\n"},
      {"sheet.move={\"to\":1,\"copy\":true}", "<sheetPr codeName=\"Feuil1\">\n-\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cmd ? c.cmd : "plain save");
    const std::string out = dir.file("out.xlsx");
    std::vector<std::string> args = {"run", "--quiet", "--in", in, "--out", out};
    if (c.cmd) args.insert(args.end(), {"--cmd", c.cmd});
    const auto o = run_program(args);
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(test::run("python3 " + script + " " + out + " 2>&1").out, c.want);
  }
}

}  // namespace QV_UNITY_ID
}  // namespace quorvane
