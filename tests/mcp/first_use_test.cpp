// What a client meets first, on the in-process engine: reads in bounded parts, descriptions that
// name only real commands, near ids offered for an unknown one, passwords, tables and their filters.
#include <filesystem>
#include <memory>
#include <regex>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "common/corpus.h"
#include "engine/bus/session.h"
#include "json/json_reader.h"
#include "mcp/catalogue.h"
#include "mcp/headless.h"
#include "mcp/tools.h"

namespace quorvane {
namespace QV_UNITY_ID {  // unnamed; a jumbo build names it per file

std::unique_ptr<Session> blank_session() {
  auto s = std::make_unique<Session>();
  s->new_workbook();
  return s;
}

class FirstUse : public ::testing::Test {
 protected:
  ToolResult run_json(std::string_view tool, const Json& args) {
    EXPECT_TRUE(check_arguments(tool, args)) << tool << " " << args.dump();
    return call_tool(h, tool, args);
  }
  ToolResult run(std::string_view tool, std::string_view args) {
    auto a = parse_json(args);
    EXPECT_TRUE(a) << args;
    return run_json(tool, a ? *a : Json::object());
  }
  Json answer(const ToolResult& r) {
    EXPECT_FALSE(r.is_error) << r.text;
    auto j = parse_json(r.text);
    EXPECT_TRUE(j) << r.text;
    return j ? *j : Json();
  }
  std::string shown(std::string_view a1) {
    const CellRef c = *CellRef::parse(a1);
    const Workbook& wb = *(*h.session().doc())->wb;
    return wb.sheet(wb.active_sheet).value(c.row, c.col).display();
  }

  Headless h{blank_session()};
};

// 12,000 rows of two cells read through read_range and through sheet.read: each answer holds at
// most 10,000 cells in compact JSON, and following `next` reads every row once, in order.
TEST_F(FirstUse, LargeReadsComeInParts) {
  constexpr std::uint32_t rows = 12'000;
  JsonArray values;
  for (std::uint32_t r = 1; r <= rows; ++r) values.push_back(JsonArray{Json(r), Json("row")});
  ASSERT_TRUE(h.session().execute("range.setValues", JsonObject{{"range", "A1"}, {"values", Json(std::move(values))}}));

  for (const bool through_command : {false, true}) {
    SCOPED_TRACE(through_command ? "execute_command" : "read_range");
    std::uint32_t seen = 0;
    std::optional<std::string> range;
    for (int part = 0; part < 10; ++part) {
      JsonObject args;
      if (range) args.set("range", Json(*range));
      const ToolResult r = through_command
                               ? run_json("execute_command",
                                          Json(JsonObject{{"command", "sheet.read"}, {"params", Json(args)}}))
                               : run_json("read_range", Json(args));
      EXPECT_EQ(r.text.find('\n'), std::string::npos);
      const Json a = answer(r);
      const JsonArray& got = *a.get("values")->as_array();
      EXPECT_LE(got.size() * 2, mcp::max_read_cells);
      for (const Json& row : got) EXPECT_EQ((*row.as_array())[0].as_f64(), std::optional<double>(++seen));
      const Json* next = a.get("next");
      if (!next) break;
      range = *next->as_string();
      EXPECT_EQ(*range, "A" + std::to_string(seen + 1) + ":B" + std::to_string(rows));
    }
    EXPECT_EQ(seen, rows);
  }
  // A read that fits has no `next`.
  const Json small = answer(run("read_range", R"({"range":"A1:B3"})"));
  EXPECT_EQ(small.get("next"), nullptr);
  EXPECT_EQ(*small.get("range"), Json("A1:B3"));
}

TEST_F(FirstUse, AnEmptySheetReadNamesTheSheet) {
  const Json a = answer(run("read_range", "{}"));
  EXPECT_EQ(a.dump(), R"({"range":null,"sheet":"Sheet1","values":[]})");
}

// Every dotted word of a tool's texts whose family is a command family must be a command id.
TEST(FirstUseCatalogue, DescriptionsNameOnlyCommandsThatExist) {
  Session session;
  std::set<std::string> ids, families;
  for (const CommandInfo& info : session.commands()) {
    ids.insert(info.id);
    families.insert(info.id.substr(0, info.id.find('.')));
  }
  const std::string text = tool_definitions().dump();
  const std::regex dotted("\\b([a-z]+)\\.([a-zA-Z]+)\\b");
  std::size_t checked = 0;
  for (auto it = std::sregex_iterator(text.begin(), text.end(), dotted); it != std::sregex_iterator(); ++it) {
    if (!families.count((*it)[1].str())) continue;
    ++checked;
    EXPECT_TRUE(ids.count((*it)[0].str())) << (*it)[0].str();
  }
  EXPECT_GE(checked, 5u);
}

TEST_F(FirstUse, AnUnknownCommandOffersTheNearestIds) {
  const ToolResult r = run("execute_command", R"({"command":"sheet.insert"})");
  ASSERT_TRUE(r.is_error);
  EXPECT_NE(r.text.find("unknown command `sheet.insert`; did you mean `home.insertSheet`"), std::string::npos) << r.text;
}

TEST_F(FirstUse, OpenWorkbookTakesAPassword) {
  const std::string path = std::string(QV_CORPUS_DIR) + "/xlnt/tests/data/7_encrypted_standard.xlsx";
  if (!std::filesystem::exists(path)) QV_CORPUS_MISSING("corpus not present");
  const ToolResult refused = run_json("open_workbook", Json(JsonObject{{"path", path}}));
  ASSERT_TRUE(refused.is_error);
  EXPECT_NE(refused.text.find("is password-protected. Give its password in `password`."), std::string::npos)
      << refused.text;
  const ToolResult wrong = run_json("open_workbook", Json(JsonObject{{"path", path}, {"password", "nope"}}));
  ASSERT_TRUE(wrong.is_error);
  EXPECT_NE(wrong.text.find("The password is incorrect."), std::string::npos) << wrong.text;
  const ToolResult opened = run_json("open_workbook", Json(JsonObject{{"path", path}, {"password", "password"}}));
  EXPECT_FALSE(opened.is_error) << opened.text;
}

// A first row with a blank cell is the header row, as the schema says, and a column of the table
// filters through the table's own filter.
TEST_F(FirstUse, TablesTakeTheirFirstRowAndFilterThemselves) {
  ASSERT_TRUE(h.session().execute("range.setValues",
                                  *parse_json(R"({"range":"A1","values":[["Item",null],["a",5],["b",11],["c",9]]})")));
  const Json made = answer(run("create_table", R"({"range":"A1:B4"})"));
  EXPECT_EQ(*made.get("range"), Json("A1:B4"));
  EXPECT_EQ(shown("A1") + "|" + shown("B1") + "|" + shown("A2"), "Item|Column2|a");

  const Json filtered = answer(run("filter", R"({"range":"A1:B4","column":"B","custom":{"op":">","value":"6"}})"));
  EXPECT_EQ(filtered.get("hiddenRows")->as_f64(), std::optional<double>(1));
  const Workbook& wb = *(*h.session().doc())->wb;
  const Table& table = wb.sheet(0).tables.at(0);
  ASSERT_EQ(table.filter.size(), 1u);
  EXPECT_EQ(table.filter[0].first, 1u);
  EXPECT_FALSE(wb.sheet(0).autofilter);
  EXPECT_TRUE(wb.sheet(0).is_row_hidden(1));
  EXPECT_FALSE(wb.sheet(0).is_row_hidden(2));

  const Json cleared = answer(run("filter", R"({"range":"A1:B4","column":"B","clear":true})"));
  EXPECT_EQ(cleared.get("hiddenRows")->as_f64(), std::optional<double>(0));
}

}  // namespace QV_UNITY_ID
}  // namespace quorvane
