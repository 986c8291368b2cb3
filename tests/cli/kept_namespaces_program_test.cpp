// Markup kept from a sheet's extension list goes back in the namespaces it was read in, whatever
// prefix or default declaration named them: sparkline groups and conditional-format extensions
// written with the 2009 namespace as the default one, under prefixes of the file's own choosing, or
// under one prefix bound to the 2009 namespace on the block and rebound to the formula namespace on
// the formula and range elements inside, through a plain convert, a row insert, a sheet rename and
// a sheet copy, read back by a namespace-aware parser (and by LibreOffice when it is installed); and
// the shapes of scripts/roundtrip-namespaces.py go through every edit it knows without a fault.
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../formats/test_files.h"
#include "../formats/xlsx_fixture.h"
#include "program.h"

namespace quorvane {
namespace QV_UNITY_ID {  // unnamed; a jumbo build names it per file

using cli::testing::run_program;

constexpr const char* x14_ns = "http://schemas.microsoft.com/office/spreadsheetml/2009/9/main";
constexpr const char* xm_ns = "http://schemas.microsoft.com/office/excel/2006/main";

// Element names of the sheet's extension list, written as "p:name" with `p` the prefix the case
// gives the 2009 namespace (none: it is the default namespace where it is used) and `m` the
// prefix of the formula namespace.
struct Naming {
  const char* label;
  std::string p;  // "" or "q14:"
  std::string m;  // "xm:" or "qm:"
  bool rebound = false;  // p and m are one prefix, bound to the 2009 namespace on the block only
  // The declarations the groups carry: the default namespace, or the prefixes.
  std::string decls() const {
    const std::string mp = m.substr(0, m.size() - 1);
    if (rebound) return " xmlns:" + mp + "=\"" + x14_ns + "\"";
    return p.empty() ? std::string(" xmlns=\"") + x14_ns + "\" xmlns:" + mp + "=\"" + xm_ns + "\""
                     : " xmlns:" + p.substr(0, p.size() - 1) + "=\"" + x14_ns + "\" xmlns:" + mp + "=\"" + xm_ns + "\"";
  }
  // A formula or range element: where the prefix is rebound, it binds it to the formula namespace.
  std::string el(const std::string& local, const std::string& text) const {
    const std::string mp = m.substr(0, m.size() - 1);
    const std::string decl = rebound ? " xmlns:" + mp + "=\"" + xm_ns + "\"" : std::string();
    return "<" + m + local + decl + ">" + text + "</" + m + local + ">";
  }
};

std::string fixture(const Naming& n) {
  const std::string& p = n.p;
  std::string rows;
  for (int i = 1; i <= 5; ++i) {
    const std::string r = std::to_string(i);
    rows += "<row r=\"" + r + "\"><c r=\"A" + r + "\"><v>" + std::to_string(i * 3 - 7) + "</v></c><c r=\"C" + r +
            "\"><v>" + r + "</v></c></row>";
  }
  const std::string id1 = "{00000000-0000-4000-8000-000000000001}";
  // The rule's link to its extension names the 2009 namespace the same way.
  const std::string link = p.empty() ? std::string("<id xmlns=\"") + x14_ns + "\">" + id1 + "</id>"
                                     : "<" + p + "id xmlns:" + p.substr(0, p.size() - 1) + "=\"" + x14_ns + "\">" + id1 +
                                           "</" + p + "id>";
  const std::string rules =
      "<ext uri=\"{78C0D931-6437-407d-A8EE-F0AAD7539E65}\"><" + p + "conditionalFormattings" + n.decls() + ">"
      "<" + p + "conditionalFormatting><" + p + "cfRule type=\"dataBar\" id=\"" + id1 + "\"><" + p +
      "dataBar minLength=\"0\" maxLength=\"100\"><" + p + "cfvo type=\"autoMin\"/><" + p + "cfvo type=\"autoMax\"/><" + p +
      "negativeFillColor rgb=\"FFFF0000\"/><" + p + "axisColor rgb=\"FF000000\"/></" + p + "dataBar></" + p + "cfRule>" +
      n.el("sqref", "A1:A5") + "</" + p + "conditionalFormatting>"
      "<" + p + "conditionalFormatting><" + p + "cfRule type=\"iconSet\" priority=\"2\" id=\"{00000000-0000-4000-8000-000000000002}\"><" +
      p + "iconSet iconSet=\"3Triangles\"><" + p + "cfvo type=\"percent\">" + n.el("f", "0") + "</" + p + "cfvo><" + p +
      "cfvo type=\"percent\">" + n.el("f", "33") + "</" + p + "cfvo><" + p + "cfvo type=\"percent\">" + n.el("f", "67") +
      "</" + p + "cfvo></" + p + "iconSet></" + p + "cfRule>" + n.el("sqref", "C1:C5") + "</" + p +
      "conditionalFormatting></" + p + "conditionalFormattings></ext>";
  const std::string sparklines =
      "<ext uri=\"{05C60535-1F16-4fd2-B633-F4F36F0B64E0}\"><" + p + "sparklineGroups" + n.decls() + "><" + p +
      "sparklineGroup displayEmptyCellsAs=\"gap\" markers=\"1\"><" + p + "colorSeries rgb=\"FF376092\"/><" + p +
      "colorMarkers rgb=\"FFD00000\"/><" + p + "sparklines><" + p + "sparkline>" + n.el("f", "Sheet1!A1:A5") +
      n.el("sqref", "B1") + "</" + p + "sparkline></" + p + "sparklines></" + p + "sparklineGroup></" + p +
      "sparklineGroups></ext>";
  const std::string sheet =
      std::string("<worksheet xmlns=\"") + test::ns_main + "\"><sheetData>" + rows +
      "</sheetData><conditionalFormatting sqref=\"A1:A5\"><cfRule type=\"dataBar\" priority=\"1\"><dataBar><cfvo "
      "type=\"min\"/><cfvo type=\"max\"/><color rgb=\"FF638EC6\"/></dataBar><extLst><ext "
      "uri=\"{B025F937-C7B1-47D3-B67F-A62EFF666E3E}\">" + link + "</ext></extLst></cfRule></conditionalFormatting>"
      "<extLst>" + rules + sparklines + "</extLst></worksheet>";
  test::Parts parts = test::book("<sheets><sheet name=\"Sheet1\" sheetId=\"1\" r:id=\"rId1\"/></sheets>",
                                 {{"rId1", "worksheet", "worksheets/sheet1.xml"}});
  parts.emplace_back("xl/worksheets/sheet1.xml", sheet);
  return test::zip_parts(parts);
}

// Reads the sheet part of a package with a namespace-aware parser: every element name of its
// extension lists as {namespace}name, then the cells of the sparklines and of the 2009 rules.
constexpr const char* names_script = R"(
import sys, zipfile, xml.etree.ElementTree as ET
root = ET.fromstring(zipfile.ZipFile(sys.argv[1]).read(sys.argv[5]))
main, x14, xm = '{%s}' % sys.argv[2], '{%s}' % sys.argv[3], '{%s}' % sys.argv[4]
names = set()
for lst in root.iter(main + 'extLst'):
    names.update(e.tag for e in lst.iter())
print(' '.join(sorted(names)))
print('sparklines ' + ' '.join(s.find(xm + 'sqref').text for s in root.iter(x14 + 'sparkline')))
print('rules ' + ' '.join(c.find(xm + 'sqref').text + ':' + c.find(x14 + 'cfRule').get('type')
                          for c in root.iter(x14 + 'conditionalFormatting')))
print('formulas ' + ' '.join(s.find(xm + 'f').text for s in root.iter(x14 + 'sparkline')))
)";

std::string python() {
  for (const char* p : {"/usr/bin/python3", "python3"})
    if (test::run(std::string(p) + " -c 'import xml.etree.ElementTree' 2>/dev/null").status == 0) return p;
  return {};
}

TEST(KeptNamespacesProgram, ExtensionMarkupKeepsItsNamespacesThroughSaveAndRowInsert) {
  const std::string py = python();
  if (py.empty()) GTEST_SKIP() << "no python3";
  test::TempDir dir;
  const std::string script = dir.file("names.py");
  test::write_file(script, names_script);
  const auto read_back = [&](const std::string& path, const char* part) {
    return test::run(py + " " + script + " " + path + " " + test::ns_main + " " + x14_ns + " " + xm_ns + " " + part +
                     " 2>&1")
        .out;
  };
  const Naming namings[] = {{"the 2009 namespace as the default", "", "xm:"},
                            {"unusual prefixes", "q14:", "qm:"},
                            {"one prefix rebound inside", "xm:", "xm:", true}};
  struct Step {
    const char* label;
    std::vector<std::string> args;  // before the input and output paths are added
    const char* part;               // the sheet's part in the copy
    const char* cells;              // the sparklines' and rules' cells after it, and the sparkline's source
  };
  const char* sheet1 = "xl/worksheets/sheet1.xml";
  const Step steps[] = {
      {"convert", {"convert"}, sheet1, "sparklines B1\nrules A1:A5:dataBar C1:C5:iconSet\nformulas Sheet1!A1:A5\n"},
      {"row insert", {"run", "--quiet", "--cmd", R"(home.insertRows={"rows":"1:1"})"}, sheet1,
       "sparklines B2\nrules A2:A6:dataBar C2:C6:iconSet\nformulas Sheet1!A2:A6\n"},
      {"sheet rename", {"run", "--quiet", "--cmd", R"(sheet.rename={"name":"Data"})"}, sheet1,
       "sparklines B1\nrules A1:A5:dataBar C1:C5:iconSet\nformulas Data!A1:A5\n"},
      // The copy's own part: its markup in the namespaces it was read in.
      {"sheet copy", {"run", "--quiet", "--cmd", R"(sheet.move={"to":1,"copy":true})"}, "xl/worksheets/sheet2.xml",
       "sparklines B1\nrules A1:A5:dataBar C1:C5:iconSet\n"},
  };
  std::vector<std::string> copies;  // for LibreOffice, in the folder
  for (const Naming& n : namings) {
    SCOPED_TRACE(n.label);
    const std::string in = dir.file("in.xlsx");
    test::write_file(in, fixture(n));
    const std::string as_read = read_back(in, sheet1);
    // The element names of the original, less its own cells.
    const std::string names = as_read.substr(0, as_read.find('\n'));
    ASSERT_NE(names.find(std::string("{") + x14_ns + "}sparklineGroup "), std::string::npos) << as_read;
    for (const Step& step : steps) {
      SCOPED_TRACE(step.label);
      const std::string copy = "copy" + std::to_string(copies.size()) + ".xlsx";
      const std::string out = dir.file(copy);
      copies.push_back(copy);
      std::vector<std::string> args = step.args;
      if (args[0] == "convert") {
        args.insert(args.end(), {in, out});
      } else {
        args.insert(args.begin() + 1, {"--in", in, "--out", out});
      }
      const auto o = run_program(args);
      ASSERT_EQ(o.status, 0) << o.err;
      // The same element names in the same namespaces: none moved into another namespace.
      std::string got = read_back(out, step.part);
      if (std::string_view(step.label) == "sheet copy") got = got.substr(0, got.find("formulas "));
      EXPECT_EQ(got, names + "\n" + step.cells);
    }
  }
  // LibreOffice opens every copy (it stopped with an error where children had moved), in a
  // profile of its own so that no other run of it is in the way.
  if (std::system("command -v soffice >/dev/null 2>&1") != 0) GTEST_SKIP() << "LibreOffice is not installed";
  std::string cmd = "cd " + dir.path() + " && soffice -env:UserInstallation=file://" + dir.file("profile") +
                    " --headless --convert-to csv";
  for (const std::string& c : copies) cmd += " " + c;
  EXPECT_EQ(std::system((cmd + " >/dev/null 2>&1").c_str()), 0);
  for (const std::string& c : copies) EXPECT_TRUE(std::filesystem::exists(dir.file(c.substr(0, c.size() - 4) + "csv"))) << c;
}

TEST(KeptNamespacesProgram, ScriptShapesKeepTheirNamespacesThroughEveryEdit) {
  const std::string py = python();
  if (py.empty()) GTEST_SKIP() << "no python3";
  test::TempDir dir;
  const std::string script = std::string(QV_SOURCE_DIR) + "/scripts/roundtrip-namespaces.py";
  const auto r = test::run(py + " " + script + " --cli " + std::string(QV_CLI_PATH) + " --jobs 2 " +
                           "--quiet --shapes " + dir.file("shapes") +
                           " --edit save --edit insert-row --edit delete-row --edit rename --edit copy 2>&1");
  EXPECT_EQ(r.status, 0) << r.out;
  // Six shapes, five edits each, every saved part compared.
  EXPECT_NE(r.out.find("files: 6, compared: 30 "), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("faults: 0\n"), std::string::npos) << r.out;
}

}  // namespace QV_UNITY_ID
}  // namespace quorvane
