// The built program on content a save drops on purpose: `convert`, `run` and the MCP server each
// pass on the warning that names it, and `check` lists the kind dropped as told.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "common/corpus.h"
#include "dropped_books.h"
#include "json/json_reader.h"
#include "program.h"

namespace quorvane::cli {
namespace QV_UNITY_ID {  // unnamed; a jumbo build names it per file

using testing::Outcome;
using testing::run_executable;
using testing::run_program;
using testing::temp_path;

void write_bytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

// The fixtures on disk in the temporary folder (where the MCP server may read them), with the
// macro sheet of a real file beside them.
std::vector<dropped_books::Case> cases_on_disk() {
  std::vector<dropped_books::Case> out = dropped_books::cases();
  out.push_back({"64420.xlsm", testing::slurp(std::string(QV_CORPUS_DIR) + "/poi/test-data/spreadsheet/64420.xlsm"),
                 "sheet \"Macro Sheet\" is a xlMacrosheet and was skipped", "rel:xlMacrosheet"});
  out.push_back({"sample.strict.xlsx",
                 testing::slurp(std::string(QV_CORPUS_DIR) + "/poi/test-data/spreadsheet/sample.strict.xlsx"),
                 "unmodelled content of a Strict Open XML workbook (custom XML, links, controls…) is not kept on save",
                 "rel:printerSettings"});
  // A linked data type (a rich value of a kind nothing here holds) goes with its parts.
  out.push_back({"rich_entity.xlsx",
                 testing::slurp(std::string(QV_SOURCE_DIR) + "/tests/cli/fixtures/kept_kinds/rich_entity.xlsx"),
                 "some cells have unsupported or missing value metadata; kept their scalar fallback (cell pictures may "
                 "be missing)",
                 "rel:rdRichValue"});
  // A VML drawing that no legacy drawing element names.
  out.push_back({"vml_unnamed.xlsx",
                 testing::slurp(std::string(QV_SOURCE_DIR) + "/tests/cli/fixtures/kept_kinds/vml_unnamed.xlsx"),
                 "sheet \"S\": the shapes of the VML drawing xl/drawings/vmlDrawing1.vml (other than notes and "
                 "controls) were dropped",
                 "rel:vmlDrawing"});
  for (dropped_books::Case& c : out) {
    const std::string path = temp_path(c.name);
    write_bytes(path, c.bytes);
    c.name = path;
  }
  return out;
}

// The warnings of the one open_workbook call of an MCP session, as the client reads them.
std::vector<std::string> mcp_open_warnings(const std::string& path) {
  const std::string input = temp_path("mcp_in");
  write_bytes(input, R"j({"jsonrpc":"2.0","id":1,"method":"tools/call","params":{"name":"open_workbook","arguments":{"path":")j" +
                         path + "\"}}}\n");
  const Outcome r = run_executable("/bin/sh", {"-c", std::string("exec '") + QV_CLI_PATH + "' mcp --root '" + ::testing::TempDir() + "' < '" + input + "'"});
  std::remove(input.c_str());
  EXPECT_EQ(r.status, 0) << r.err;
  std::vector<std::string> out;
  const auto reply = parse_json(r.out.substr(0, r.out.find('\n')));
  if (!reply || !reply->get("result") || !reply->get("result")->get("content")) {
    ADD_FAILURE() << r.out;
    return out;
  }
  const JsonArray& content = *reply->get("result")->get("content")->as_array();
  EXPECT_EQ(*reply->get("result")->get("isError"), Json(false)) << r.out;
  // The open's answer carries the import's warnings; a second item would carry the call's own.
  for (const Json& item : content) {
    const auto told = parse_json(*item.get("text")->as_string());
    if (!told || !told->is_object() || !told->get("warnings")) continue;
    for (const Json& w : *told->get("warnings")->as_array()) out.push_back(*w.as_string());
  }
  return out;
}

TEST(DroppedTold, EveryEntryPassesOnTheWarningThatNamesTheDrop) {
  for (const dropped_books::Case& c : cases_on_disk()) {
    SCOPED_TRACE(c.name);
    const std::string line = "Warning: " + c.warning + "\n";
    const std::string out = temp_path("copy.xlsx");
    const Outcome convert = run_program({"convert", c.name, out});
    EXPECT_EQ(convert.status, 0) << convert.err;
    EXPECT_NE(convert.err.find(line), std::string::npos) << convert.err;
    const Outcome run = run_program({"run", "--in", c.name, "--out", out, "--quiet"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find(line), std::string::npos) << run.err;
    const std::vector<std::string> told = mcp_open_warnings(c.name);
    EXPECT_NE(std::find(told.begin(), told.end(), c.warning), told.end()) << ::testing::PrintToString(told);
    std::remove(out.c_str());
  }
}

TEST(DroppedTold, CheckListsTheKindDroppedAsTold) {
  for (const dropped_books::Case& c : cases_on_disk()) {
    SCOPED_TRACE(c.name);
    const Outcome r = run_program({"check", "--json", c.name});
    const auto doc = parse_json(r.out);
    ASSERT_TRUE(doc) << r.out;
    const Json& rt = *doc->get("files")->as_array()->at(0).get("roundTrip");
    bool listed = false;
    for (const Json& d : *rt.get("dropped")->as_array()) {
      if (*d.get("kind") != Json(c.kind)) continue;
      listed = true;
      EXPECT_EQ(*d.get("told"), Json(true)) << d.dump();
      EXPECT_EQ(d.get("written")->as_u64().value_or(1), 0u) << d.dump();
    }
    EXPECT_TRUE(listed) << rt.dump();
    // A drop that was told is no difference.
    for (const Json& name : *rt.get("differing")->as_array()) EXPECT_NE(name, Json("untold")) << rt.dump();
  }
  // The text report lists it under the file, and a file whose only loss was told checks equal.
  const std::string macro = cases_on_disk().at(dropped_books::cases().size()).name;
  const Outcome text = run_program({"check", macro});
  EXPECT_EQ(text.status, 0) << text.out;
  EXPECT_NE(text.out.find("  round trip: all equal\n  dropped by the save (kind: read → written):\n"
                          "    rel:xlMacrosheet: 1 → 0, told\n"),
            std::string::npos)
      << text.out;
}

}  // namespace QV_UNITY_ID
}  // namespace quorvane::cli
