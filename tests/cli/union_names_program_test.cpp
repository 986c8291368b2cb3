// Defined names written as a union of references without parentheses, as the desktop application
// saves a name over several ranges ("Sheet1!$A$1:$C$9,Sheet1!$E$1:$E$9") and as print areas and
// titles are saved, through the built program: every edit that rewrites names rewrites such a
// name as any reference, writes it back bare, and leaves the names it does not touch as read.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "../formats/test_files.h"
#include "../formats/xlsx_fixture.h"
#include "program.h"
#include "program_parts.h"

namespace quorvane::cli {
namespace QV_UNITY_ID {  // unnamed; a jumbo build names it per file

using testing::Outcome;
using testing::part_of;
using testing::run_program;

// Sheet A sums the names: A1 =SUM(U), U = B!$A$1,B!$C$1 written bare; A2 =SUM(V), the same in
// parentheses; A3 the union written in the formula; A4 =SUM(B!L), L the bare union scoped to B;
// A5 =SUM(K), K = A!$E$1,A!$E$2, a bare union no edit of B touches. B holds 1 in A1 and 2 in C1,
// and a print area and print titles saved as bare unions.
std::string union_book() {
  const std::string names =
      "<definedName name=\"U\">B!$A$1,B!$C$1</definedName><definedName name=\"V\">(B!$A$1,B!$C$1)</definedName>"
      "<definedName name=\"L\" localSheetId=\"1\">B!$A$1,B!$C$1</definedName>"
      "<definedName name=\"K\">A!$E$1,A!$E$2</definedName>"
      "<definedName name=\"_xlnm.Print_Area\" localSheetId=\"1\">B!$A$1:$A$2,B!$C$1:$C$2</definedName>"
      "<definedName name=\"_xlnm.Print_Titles\" localSheetId=\"1\">B!$A:$A,B!$1:$1</definedName>";
  test::Parts parts = test::book("<sheets><sheet name=\"A\" sheetId=\"1\" r:id=\"rId1\"/><sheet name=\"B\" sheetId=\"2\" "
                                 "r:id=\"rId2\"/></sheets><definedNames>" + names + "</definedNames>",
                                 {{"rId1", "worksheet", "worksheets/sheet1.xml"}, {"rId2", "worksheet", "worksheets/sheet2.xml"}});
  const auto f = [](const char* at, const char* formula) { return std::string("<c r=\"") + at + "\"><f>" + formula + "</f></c>"; };
  const auto n = [](const char* at, int v) { return std::string("<c r=\"") + at + "\"><v>" + std::to_string(v) + "</v></c>"; };
  parts.emplace_back("xl/worksheets/sheet1.xml",
                     test::sheet_xml("<row r=\"1\">" + f("A1", "SUM(U)") + n("E1", 1) + "</row><row r=\"2\">" + f("A2", "SUM(V)") +
                                     n("E2", 1) + "</row><row r=\"3\">" + f("A3", "SUM(B!$A$1,B!$C$1)") + "</row><row r=\"4\">" +
                                     f("A4", "SUM(B!L)") + "</row><row r=\"5\">" + f("A5", "SUM(K)") + "</row>"));
  parts.emplace_back("xl/worksheets/sheet2.xml", test::sheet_xml("<row r=\"1\">" + n("A1", 1) + n("C1", 2) + "</row>"));
  return test::zip_parts(parts);
}

// The defined names element of a saved workbook.
std::string names_of(const std::string& file) {
  const std::string book = part_of(test::read_file(file), "xl/workbook.xml");
  const auto from = book.find("<definedNames>"), to = book.find("</definedNames>");
  if (from == std::string::npos || to == std::string::npos) return {};
  return book.substr(from, to - from);
}

std::string name_element(const std::string& name, const std::string& text, const char* scope = nullptr) {
  std::string out = "<definedName name=\"" + name + "\"";
  if (scope) out += std::string(" localSheetId=\"") + scope + "\"";
  return out + ">" + text + "</definedName>";
}

// A sheet's cells A1:A5 as `run` prints them, one a line.
Outcome printed(const std::string& in, const std::vector<std::string>& cmds, const std::string& out = {}) {
  std::vector<std::string> args = {"run", "--quiet", "--in", in};
  for (const std::string& cmd : cmds) args.insert(args.end(), {"--cmd", cmd});
  if (!out.empty()) args.insert(args.end(), {"--out", out});
  args.insert(args.end(), {"--print", "A!A1:A5", "--csv"});
  return run_program(args);
}

TEST(UnionNamesProgram, EveryEditRewritesABareUnionAndWritesItBare) {
  test::TempDir dir;
  const std::string in = dir.file("union.xlsx");
  test::write_file(in, union_book());
  const std::string all_three = "3\n3\n3\n3\n2\n";
  struct Case {
    const char* what;
    std::vector<std::string> cmds;
    std::string values;
    std::string u;                     // U's text saved, and L's (the same cells)
    std::vector<std::string> written;  // more elements the saved names hold
  };
  const std::string k = name_element("K", "A!$E$1,A!$E$2");
  const Case cases[] = {
      {"a plain save", {}, all_three, "B!$A$1,B!$C$1",
       {k, name_element("_xlnm.Print_Area", "B!$A$1:$A$2,B!$C$1:$C$2", "1"),
        name_element("_xlnm.Print_Titles", "B!$A:$A,B!$1:$1", "1")}},
      {"B renamed", {R"(sheet.rename={"sheet":"B","name":"Z Data"})"}, all_three, "'Z Data'!$A$1,'Z Data'!$C$1",
       {k, name_element("V", "('Z Data'!$A$1,'Z Data'!$C$1)"),
        name_element("_xlnm.Print_Area", "'Z Data'!$A$1:$A$2,'Z Data'!$C$1:$C$2", "1"),
        name_element("_xlnm.Print_Titles", "'Z Data'!$A:$A,'Z Data'!$1:$1", "1")}},
      {"a column inserted before A on B", {R"(home.insertColumns={"sheet":"B","cols":"A:A"})"}, all_three,
       "B!$B$1,B!$D$1",
       {k, name_element("V", "(B!$B$1,B!$D$1)"), name_element("_xlnm.Print_Area", "B!$B$1:$B$2,B!$D$1:$D$2", "1"),
        name_element("_xlnm.Print_Titles", "B!$B:$B,B!$1:$1", "1")}},
      {"a row inserted above B's cells", {R"(home.insertRows={"sheet":"B","rows":"1:1"})"}, all_three, "B!$A$2,B!$C$2",
       {k, name_element("_xlnm.Print_Area", "B!$A$2:$A$3,B!$C$2:$C$3", "1"),
        name_element("_xlnm.Print_Titles", "B!$A:$A,B!$2:$2", "1")}},
      {"column B of B deleted", {R"(home.deleteColumns={"sheet":"B","cols":"B:B"})"}, all_three, "B!$A$1,B!$B$1",
       {k, name_element("_xlnm.Print_Area", "B!$A$1:$A$2,B!$B$1:$B$2", "1")}},
      {"a cell inserted at B!A1", {R"(home.insertCells={"sheet":"B","range":"A1","shift":"right"})"}, all_three,
       "B!$B$1,B!$D$1", {k}},
      {"a cell deleted at B!B1", {R"(home.deleteCells={"sheet":"B","range":"B1","shift":"left"})"}, all_three,
       "B!$A$1,B!$B$1", {k}},
      {"B!A1 cut and pasted at A5",
       {R"(edit.cut={"sheet":"B","range":"A1"})", R"(edit.paste={"sheet":"B","at":"A5"})"}, all_three, "B!$A$5,B!$C$1", {k}},
      {"column C of B moved before B", {R"(sheet.moveColumns={"sheet":"B","cols":"C:C","before":1})"}, all_three,
       "B!$A$1,B!$B$1", {k}},
      {"B copied", {R"(sheet.move={"sheet":"B","copy":true,"to":2})"}, all_three, "B!$A$1,B!$C$1",
       {k, name_element("L", "'B (2)'!$A$1,'B (2)'!$C$1", "2")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string out = dir.file("saved.xlsx");
    std::filesystem::remove(out);
    const Outcome o = printed(in, c.cmds, out);
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.out, c.values);
    const std::string saved = names_of(out);
    EXPECT_NE(saved.find(name_element("U", c.u)), std::string::npos) << saved;
    EXPECT_NE(saved.find(name_element("L", c.u, "1")), std::string::npos) << saved;
    for (const std::string& e : c.written) EXPECT_NE(saved.find(e), std::string::npos) << e << "\n" << saved;
    // Read back, every name reads the same cells.
    const Outcome again = printed(out, {});
    ASSERT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(again.out, c.values);
  }
  // Deleting B leaves the union of two lost references, still written bare.
  const std::string out = dir.file("deleted.xlsx");
  const Outcome o = printed(in, {R"(home.deleteSheet={"sheet":"B"})"}, out);
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.out, "#REF!\n#REF!\n#REF!\n#NAME?\n2\n");
  const std::string saved = names_of(out);
  EXPECT_NE(saved.find(name_element("U", "#REF!,#REF!")), std::string::npos) << saved;
  EXPECT_NE(saved.find(k), std::string::npos) << saved;
}

// Over MCP: B renamed and a column inserted before its A, the names read through read_range and
// the saved file.
TEST(UnionNamesProgram, OverMcpTheNameFollowsRenameAndInsert) {
  test::TempDir dir;
  const std::string in = dir.file("union.xlsx");
  test::write_file(in, union_book());
  const auto call = [](int id, const std::string& tool, const std::string& args) {
    return R"({"jsonrpc":"2.0","id":)" + std::to_string(id) + R"(,"method":"tools/call","params":{"name":")" + tool +
           R"(","arguments":)" + args + "}}\n";
  };
  const std::string saved = dir.file("saved.xlsx"), input = dir.file("requests");
  test::write_file(input, call(1, "open_workbook", R"({"path":")" + in + "\"}") +
                              call(2, "execute_command", R"({"command":"sheet.rename","params":{"sheet":"B","name":"Z"}})") +
                              call(3, "execute_command", R"({"command":"home.insertColumns","params":{"sheet":"Z","cols":"A:A"}})") +
                              call(4, "read_range", R"({"sheet":"A","range":"A1:A5"})") +
                              call(5, "save_workbook", R"({"path":")" + saved + "\"}"));
  const auto r = testing::run_executable(
      "/bin/sh", {"-c", std::string("exec '") + QV_CLI_PATH + "' mcp --root '" + dir.path() + "' < '" + input + "'"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find(R"(\"values\":[[3.0],[3.0],[3.0],[3.0],[2.0]])"), std::string::npos) << r.out;
  const std::string names = names_of(saved);
  EXPECT_NE(names.find(name_element("U", "Z!$B$1,Z!$D$1")), std::string::npos) << names;
  EXPECT_NE(names.find(name_element("_xlnm.Print_Area", "Z!$B$1:$B$2,Z!$D$1:$D$2", "1")), std::string::npos) << names;
  const Outcome again = printed(saved, {});
  ASSERT_EQ(again.status, 0) << again.err;
  EXPECT_EQ(again.out, "3\n3\n3\n3\n2\n");
}

}  // namespace QV_UNITY_ID
}  // namespace quorvane::cli
