// The what-if cell readers: one cell, a list of cells, and a value as a JSON result.
#include <cmath>
#include <limits>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "engine/cmd/whatif/cell_args.h"
#include "engine/bus/command.h"
#include "engine/typed/params.h"
#include "whatif_fixture.h"

namespace quorvane {
namespace QV_UNITY_ID {

using whatif_testing::WhatIfFixture;

// Feeds text to the what-if cell readers and flattens each outcome to one string, so that a
// resolved cell and a refusal can stand in the same table of cases. A single cell passes through
// the parameter reading of data.goalSeek and then cell_arg, while a list goes straight to
// cell_list. Both answer with a sheet index and cells, which the helpers turn back into a sheet
// name and A1 texts.
class WhatIfCells : public WhatIfFixture {
 protected:
  // "sheet!cell" or "error: …" for the parameter `set` given as JSON, read by Goal Seek's row.
  std::string arg(std::string_view json_value) {
    // The value is pasted in as raw JSON, so a case can give a bare number as well as a quoted
    // string. It must be valid JSON, since the parse result is used unchecked.
    const Json params = *parse_json(std::string(R"({"set":)") + std::string(json_value) + "}");
    auto p = read_params(s, *find_command("data.goalSeek"), params);
    if (!p) return "error: " + p.error().text();
    auto r = cmd::whatif::cell_arg(s, p->text("set"), "set", "data.goalSeek");
    if (!r) return "error: " + r.error().text();
    return sheet(r->first).name + "!" + r->second.a1();
  }
  // "sheet:A1,B2" or "error: …".
  std::string list(std::string_view text, std::size_t max = 32) {
    auto r = cmd::whatif::cell_list(wb(), text, "data.scenarioAdd", max);
    if (!r) return "error: " + r.error().text();
    std::string out = sheet(r->sheet).name + ":";
    // The comma comes only from the second cell on, so an empty list ends at the colon.
    for (std::size_t i = 0; i < r->cells.size(); ++i) out += (i ? "," : "") + r->cells[i].a1();
    return out;
  }
};

TEST_F(WhatIfCells, OneCell) {
  add_sheet("My Sheet");
  const std::string not_cell = "error: invalid parameters for `data.goalSeek`: `set` is not a cell: ";
  struct Case {
    std::string_view given;
    std::string want;
  };
  // Spaces around a cell are ignored, but a refusal quotes the text untrimmed, as in ` B5 C`.
  // Sheet names match without case and the answer carries the sheet's own spelling. A number
  // counts as a missing parameter.
  const Case cases[] = {
      {R"(" B5 ")", "Sheet1!B5"},
      {R"("'my sheet'!$C$3")", "My Sheet!C3"},
      {R"("B5:B6")", not_cell + "`B5:B6`"},
      {R"("B5x")", not_cell + "`B5x`"},
      {R"("")", not_cell + "``"},
      {R"(" B5 C")", not_cell + "` B5 C`"},
      {"5", "error: invalid parameters for `data.goalSeek`: missing `set`"},
      {R"("Other!A1")", "error: invalid parameters for `data.goalSeek`: no sheet named `Other`"},
  };
  for (const Case& c : cases) EXPECT_EQ(arg(c.given), c.want) << c.given;
}

TEST_F(WhatIfCells, ListsOfCells) {
  add_sheet("Sheet2");
  set("D10", "1");  // the used range for whole columns
  struct Case {
    std::string_view text;
    std::size_t max;
    std::string_view want;
  };
  // Cells keep the order of first appearance, rectangles run row by row, and repeats are dropped
  // before the limit applies. A1:A20 twice plus A21:A32 is 52 cells given but 32 different ones,
  // so it passes; A1:A20,B1:B20 has 40 and fails. C:C ends at row 10 because of D10, though column
  // C is empty.
  const Case cases[] = {
      {"B2:B4, B3, D1", 32, "Sheet1:B2,B3,B4,D1"},
      {"B2:B3,B2", 32, "Sheet1:B2,B3"},
      {" , ,", 32, "Sheet1:"},
      {"", 32, "Sheet1:"},
      {"Sheet2!B2:C3", 32, "Sheet2:B2,C2,B3,C3"},
      {"C:C", 32, "Sheet1:C1,C2,C3,C4,C5,C6,C7,C8,C9,C10"},
      {"B2,Sheet2!B3", 32, "error: invalid parameters for `data.scenarioAdd`: all cells must be on one sheet"},
      {"A1:A33", 32, "error: invalid parameters for `data.scenarioAdd`: too many cells (at most 32)"},
      {"A1:A20,B1:B20", 32, "error: invalid parameters for `data.scenarioAdd`: too many cells (at most 32)"},
      {"A1:A20,A1:A20,A21:A32", 32, "Sheet1:A1,A2,A3,A4,A5,A6,A7,A8,A9,A10,A11,A12,A13,A14,A15,A16,A17,A18,A19,A20,A21,A22,A23,A24,A25,A26,A27,A28,A29,A30,A31,A32"},
      {"B2,total", 32, "error: invalid parameters for `data.scenarioAdd`: not a range: `total`"},
  };
  for (const Case& c : cases) EXPECT_EQ(list(c.text, c.max), c.want) << c.text;
}

TEST(WhatIfValueJson, EachKind) {
  Array a = *Array::create(1, 2, {Value::text("x"), Value::number(2)});
  // An array is reduced to its first element, here the text of a 1 by 2 array.
  EXPECT_EQ(cmd::whatif::value_json(Value::array(std::move(a))).dump(), R"("x")");
  // JSON has no infinity, so it becomes null, the same result as for an empty value.
  EXPECT_EQ(cmd::whatif::value_json(Value::number(std::numeric_limits<double>::infinity())).dump(), "null");
  EXPECT_EQ(cmd::whatif::value_json(Value::number(2.5)).dump(), "2.5");
  EXPECT_EQ(cmd::whatif::value_json(Value()).dump(), "null");
  EXPECT_EQ(cmd::whatif::value_json(Value::error(CellError::Div0)).dump(), R"("#DIV/0!")");
  EXPECT_EQ(cmd::whatif::value_json(Value::boolean(false)).dump(), "false");
}

}  // namespace QV_UNITY_ID
}  // namespace quorvane
