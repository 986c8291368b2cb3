// The built program on packages whose parts only a reader that looks further finds (sheets listed
// without a relationship id, entry names and targets with backslashes), on links to files beside
// the workbook through edits, and `check` on what a save told of and what carries nothing. Every
// saved package is opened and looked at.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "common/corpus.h"
#include "formats/package/zip.h"
#include "json/json_reader.h"
#include "program.h"

namespace quorvane::cli {
namespace QV_UNITY_ID {  // unnamed; a jumbo build names it per file

using testing::Outcome;
using testing::run_executable;
using testing::run_program;
using testing::temp_path;

std::string fixture(const std::string& name) { return std::string(QV_SOURCE_DIR) + "/tests/formats/fixtures/" + name; }
std::string shared_fixture(const std::string& name) {
  return std::string(QV_CORPUS_DIR) + "/../fixtures/saves-7/" + name;
}

// Entry name -> inflated bytes of a saved package.
std::map<std::string, std::string> parts_of(const std::string& path) {
  std::map<std::string, std::string> out;
  const std::string bytes = testing::slurp(path);
  auto zip = ZipReader::open(bytes, 10000);
  if (!zip) return out;
  for (std::size_t i = 0; i < zip->size(); ++i) {
    auto data = zip->open_entry(i);
    if (!data) continue;
    auto text = zip->inflate(i, *data, 1 << 24, 1 << 24);
    if (text) out[zip->entry(i).name] = *text;
  }
  return out;
}

std::string between(const std::string& text, const std::string& open, const std::string& close) {
  const std::size_t a = text.find(open);
  if (a == std::string::npos) return {};
  const std::size_t b = text.find(close, a);
  return b == std::string::npos ? std::string() : text.substr(a, b + close.size() - a);
}

// The targets of a relationship part, in order, joined by spaces.
std::string targets(const std::string& rels) {
  std::string out;
  for (std::size_t at = rels.find("Target=\""); at != std::string::npos; at = rels.find("Target=\"", at + 1)) {
    const std::size_t end = rels.find('"', at + 8);
    out += (out.empty() ? "" : " ") + rels.substr(at + 8, end - at - 8);
  }
  return out;
}

// The warnings the MCP server's open_workbook passes on.
std::vector<std::string> mcp_open_warnings(const std::string& path) {
  const std::string input = temp_path("found_mcp_in");
  std::ofstream(input) << R"j({"jsonrpc":"2.0","id":1,"method":"tools/call","params":{"name":"open_workbook","arguments":{"path":")j"
                       << path << "\"}}}\n";
  const Outcome r = run_executable(
      "/bin/sh", {"-c", std::string("exec '") + QV_CLI_PATH + "' mcp --root '" + ::testing::TempDir() + "' < '" + input + "'"});
  std::remove(input.c_str());
  EXPECT_EQ(r.status, 0) << r.err;
  std::vector<std::string> out;
  const auto reply = parse_json(r.out.substr(0, r.out.find('\n')));
  if (!reply || !reply->get("result") || !reply->get("result")->get("content")) {
    ADD_FAILURE() << r.out;
    return out;
  }
  for (const Json& item : *reply->get("result")->get("content")->as_array()) {
    const auto told = parse_json(*item.get("text")->as_string());
    if (!told || !told->is_object() || !told->get("warnings")) continue;
    for (const Json& w : *told->get("warnings")->as_array()) out.push_back(*w.as_string());
  }
  return out;
}

// Both packages open with their two sheets, the first with a chart, a picture and a note, the
// second with a note; every entry passes on what it could not read, and a save writes it all.
TEST(FoundParts, EveryEntryReadsWhatAReaderCanFind) {
  struct Case {
    std::string file;
    std::vector<std::string> warnings;
  };
  const std::vector<Case> cases = {
      {"unlisted_sheets.xlsx",
       {"sheet \"Data\" names no part; read xl/worksheets/sheet1.xml, the worksheet part in its place in the package",
        "sheet \"Notes\" names no part; read xl/worksheets/sheet2.xml, the worksheet part in its place in the package",
        "sheet \"Lost\" has no part; skipped"}},
      {"backslash_names.xlsx", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    // A copy in the temporary folder, where the MCP server may read it.
    const std::string in = temp_path(c.file);
    std::filesystem::copy_file(fixture(c.file), in, std::filesystem::copy_options::overwrite_existing);
    std::string told;
    for (const std::string& w : c.warnings) told += "Warning: " + w + "\n";
    const std::string out = temp_path("found_" + c.file);
    for (const std::vector<std::string>& args : {std::vector<std::string>{"convert", in, out},
                                                 std::vector<std::string>{"run", "--in", in, "--out", out, "--quiet"}}) {
      SCOPED_TRACE(args.front());
      std::filesystem::remove(out);
      const Outcome o = run_program(args);
      ASSERT_EQ(o.status, 0) << o.err;
      EXPECT_EQ(o.err.substr(0, o.err.find("wrote ")), told) << o.err;
      auto parts = parts_of(out);
      EXPECT_NE(between(parts["xl/workbook.xml"], "<sheets>", "</sheets>").find(
                    "<sheet name=\"Data\" sheetId=\"1\" r:id=\"rId1\"/><sheet name=\"Notes\" sheetId=\"2\" r:id=\"rId2\"/>"),
                std::string::npos)
          << parts["xl/workbook.xml"];
      EXPECT_EQ(targets(parts["xl/worksheets/_rels/sheet1.xml.rels"]),
                "../drawings/drawing1.xml ../comments1.xml ../drawings/vmlDrawing1.vml");
      EXPECT_EQ(targets(parts["xl/drawings/_rels/drawing1.xml.rels"]), "../media/image1.png ../charts/chart1.xml");
      EXPECT_NE(parts["xl/charts/chart1.xml"].find("Data!$A$1:$A$3"), std::string::npos);
      EXPECT_NE(parts["xl/comments1.xml"].find("a note"), std::string::npos);
      EXPECT_NE(parts["xl/comments2.xml"].find("second note"), std::string::npos);
      EXPECT_NE(parts["xl/worksheets/sheet1.xml"].find("<v>5</v>"), std::string::npos);
    }
    EXPECT_EQ(mcp_open_warnings(in), c.warnings);
    const Outcome check = run_program({"check", in});
    EXPECT_NE(check.out.find("round trip: 0 of 1 files differ"), std::string::npos) << check.out;
    EXPECT_EQ(check.out.find("untold"), std::string::npos) << check.out;
    std::filesystem::remove(out);
    std::filesystem::remove(in);
  }
}

// Three links to files beside the workbook and one to a place: a save keeps each address exactly as
// its file wrote it, and every edit that moves a cell takes its link along.
TEST(FoundParts, LinksToFilesBesideTheWorkbookFollowTheirCells) {
  const std::string in = shared_fixture("relative_links.xlsx");
  if (!std::filesystem::exists(in)) QV_CORPUS_MISSING("the saves-7 fixtures are not at " + in);
  const std::string addresses = "report.pdf ../docs/plan.xlsx hyperlink1";
  struct Case {
    std::string name;
    std::vector<std::string> cmds;
    std::string sheet;  // the worksheet part looked at
    std::string hyperlinks;
  };
  const std::string moved =
      "<hyperlinks><hyperlink ref=\"D2\" r:id=\"rId1\"/><hyperlink ref=\"D3\" r:id=\"rId2\"/><hyperlink ref=\"D4\" "
      "r:id=\"rId3\"/><hyperlink ref=\"D5\" location=\"Sheet1!A1\" display=\"Sheet1!A1\"/></hyperlinks>";
  const std::vector<Case> cases = {
      {"plain save", {}, "sheet1",
       "<hyperlinks><hyperlink ref=\"C1\" r:id=\"rId1\"/><hyperlink ref=\"C2\" r:id=\"rId2\"/><hyperlink ref=\"C3\" "
       "r:id=\"rId3\"/><hyperlink ref=\"C4\" location=\"Sheet1!A1\" display=\"Sheet1!A1\"/></hyperlinks>"},
      {"rows and a column inserted, a row deleted",
       {R"(home.insertRows={"rows":"1:2"})", R"(home.insertColumns={"cols":"A:A"})", R"(home.deleteRows={"rows":"1:1"})"},
       "sheet1", moved},
      {"the sheet copied after the edits",
       {R"(home.insertRows={"rows":"1:2"})", R"(home.insertColumns={"cols":"A:A"})", R"(home.deleteRows={"rows":"1:1"})",
        R"(sheet.move={"sheet":0,"to":1,"copy":true})"},
       "sheet2", moved},
      {"cut and pasted", {R"(edit.cut={"range":"C1:C3"})", R"(edit.paste={"at":"F10"})"}, "sheet1",
       "<hyperlinks><hyperlink ref=\"C4\" location=\"Sheet1!A1\" display=\"Sheet1!A1\"/><hyperlink ref=\"F10\" "
       "r:id=\"rId1\"/><hyperlink ref=\"F11\" r:id=\"rId2\"/><hyperlink ref=\"F12\" r:id=\"rId3\"/></hyperlinks>"},
  };
  const std::string out = temp_path("relative_links_out.xlsx");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args = {"run", "--in", in, "--out", out, "--quiet"};
    for (const std::string& cmd : c.cmds) {
      args.push_back("--cmd");
      args.push_back(cmd);
    }
    const Outcome o = run_program(args);
    ASSERT_EQ(o.status, 0) << o.err;
    auto parts = parts_of(out);
    EXPECT_EQ(between(parts["xl/worksheets/" + c.sheet + ".xml"], "<hyperlinks>", "</hyperlinks>"), c.hyperlinks);
    EXPECT_EQ(targets(parts["xl/worksheets/_rels/" + c.sheet + ".xml.rels"]), addresses);
  }
  std::filesystem::remove(out);
}

// What a reader of the saved file sees of each link: its address, or its place in the workbook.
TEST(FoundParts, AnotherReaderOpensTheSameLinks) {
  const std::string in = shared_fixture("relative_links.xlsx");
  if (!std::filesystem::exists(in)) QV_CORPUS_MISSING("the saves-7 fixtures are not at " + in);
  if (std::system("/usr/bin/python3 -c 'import openpyxl' >/dev/null 2>&1") != 0) GTEST_SKIP() << "no openpyxl";
  const std::string out = temp_path("relative_links_read.xlsx"), listing = temp_path("links.txt");
  ASSERT_EQ(run_program({"convert", in, out}).status, 0);
  const std::string script = "import openpyxl, sys\n"
                             "ws = openpyxl.load_workbook(sys.argv[1]).active\n"
                             "for row in ws.iter_rows():\n"
                             "    for c in row:\n"
                             "        if c.hyperlink is not None:\n"
                             "            print(c.coordinate, c.hyperlink.target, c.hyperlink.location)\n";
  const std::string py = temp_path("links.py");
  std::ofstream(py) << script;
  ASSERT_EQ(std::system(("/usr/bin/python3 " + py + " " + out + " > " + listing + " 2>&1").c_str()), 0)
      << testing::slurp(listing);
  EXPECT_EQ(testing::slurp(listing),
            "C1 report.pdf None\nC2 ../docs/plan.xlsx None\nC3 hyperlink1 None\nC4 None Sheet1!A1\n");
  for (const std::string& p : {out, listing, py}) std::filesystem::remove(p);
}

// The save warns of the sheet's unknown extension entry, so `check` lists its drop as told; the
// empty person list carries nothing, so it is no drop at all.
TEST(FoundParts, CheckListsAsToldWhatTheSaveTold) {
  const std::string in = shared_fixture("told_and_empty.xlsx");
  if (!std::filesystem::exists(in)) QV_CORPUS_MISSING("the saves-7 fixtures are not at " + in);
  const Outcome r = run_program({"check", "--json", in});
  const auto doc = parse_json(r.out);
  ASSERT_TRUE(doc) << r.out << r.err;
  const Json& rt = *doc->get("files")->as_array()->at(0).get("roundTrip");
  std::vector<std::string> dropped;
  for (const Json& d : *rt.get("dropped")->as_array())
    dropped.push_back(*d.get("kind")->as_string() + (*d.get("told") == Json(true) ? " told" : " untold"));
  EXPECT_EQ(dropped, std::vector<std::string>{"ext:{0A1B2C3D-1234-4321-ABCD-000000000042} told"}) << rt.dump();
  for (const Json& name : *rt.get("differing")->as_array()) EXPECT_NE(name, Json("untold")) << rt.dump();
}

}  // namespace QV_UNITY_ID
}  // namespace quorvane::cli
