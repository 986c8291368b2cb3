// Placing fields, value field settings and calculated fields.
#include <string>

#include "pivot_cmd_fixture.h"

namespace quorvane {
namespace QV_UNITY_ID {

using pivot_cmd_test::PivotSession;
using pivot_cmd_test::report_text;

// Joins the value fields' captions with a bar in list order, so one comparison checks names, count
// and positions together. A table without value fields gives an empty text.
std::string captions(const PivotTable& p) {
  std::string out;
  for (const PivotValue& v : p.values) out += (out.empty() ? "" : "|") + v.name;
  return out;
}

// Joins the source columns of one area in placement order. It reads the column name rather than a
// caption, so it serves rows, columns and filters but not values.
std::string fields_of(const std::vector<PivotField>& list) {
  std::string out;
  for (const PivotField& f : list) out += (out.empty() ? "" : "|") + f.source_col;
  return out;
}

// Each of the two commands has to rewrite the report's cells, and each undo has to bring back the
// same cells, not only the definition.
TEST(PivotValues, ShowAsAndCalculatedFieldsRewriteTheReport) {
  PivotSession t;
  t.with_pivot();
  // Neither `field` nor `index` is passed. That works because the table has a single value field;
  // with two, the same call is refused, as SettingsRefusals shows.
  EXPECT_EQ(t.out("pivot.valueSettings", R"({"showAs":"percentOfGrandTotal"})"), R"({"name":"Sum of Sales","range":"A3:D7"})");
  // Every cell is divided by the grand total of 42: East 2023 is 10/42 = 23.81%, the West row
  // 27/42 = 64.29%, and the corner 42/42 = 100.00%.
  EXPECT_EQ(t.csv("Sheet2", "A3:D7"),
            "Sum of Sales,Column Labels,, / Row Labels,2023,2024,Grand Total / East,23.81%,11.90%,35.71% / "
            "West,47.62%,16.67%,64.29% / Grand Total,71.43%,28.57%,100.00%");
  t.ok("edit.undo");
  EXPECT_EQ(t.csv("Sheet2", "A3:D7"), report_text);
  // The name is trimmed and the formula gains its equals sign. The report grows from D7 to G8: one
  // label column, two value fields for each of two years and two totals make seven columns, and
  // the value captions need a header row of their own.
  EXPECT_EQ(t.out("pivot.calculatedField", R"({"name":"  Bonus  ","formula":"Sales*0.1"})"),
            R"({"calculatedFields":[{"formula":"=Sales*0.1","name":"Bonus"}],"formula":"=Sales*0.1","name":"Bonus","range":"A3:G8"})");
  EXPECT_EQ(t.csv("Sheet2", "A3:G8"),
            ",Column Labels,,,,, / ,2023,,2024,,Total Sum of Sales,Total Sum of Bonus / "
            "Row Labels,Sum of Sales,Sum of Bonus,Sum of Sales,Sum of Bonus,, / East,10,1,5,0.5,15,1.5 / "
            "West,20,2,7,0.7,27,2.7 / Grand Total,30,3,12,1.2,42,4.2");
  t.ok("edit.undo");
  EXPECT_EQ(t.csv("Sheet2", "A3:D7"), report_text);
  // The first report ended at column D, so undo must also empty the cells that only the wider
  // report had reached.
  EXPECT_TRUE(t.sheet("Sheet2").cells.iter_range(*RangeRef::parse("E3:G8")).empty());
}

TEST(PivotValues, CaptionsFollowTheFunctionUnlessCustom) {
  PivotSession t;
  t.with_pivot();
  // The automatic caption for a second sum of Sales is already taken, so it gets the number 2.
  t.ok("pivot.addField", R"({"field":"Sales","area":"values"})");
  EXPECT_EQ(captions(t.pivot()), "Sum of Sales|Sum of Sales2");
  // In the values area `field` is matched against captions, which is how the first of two fields
  // built on Sales is picked. Its caption was automatic, so it changes with the function.
  t.ok("pivot.valueSettings", R"({"field":"Sum of Sales","func":"average"})");
  EXPECT_EQ(captions(t.pivot()), "Average of Sales|Sum of Sales2");
  // A numbered caption counts as automatic; the same function renames it back.
  t.ok("pivot.valueSettings", R"({"index":1,"func":"sum"})");
  EXPECT_EQ(captions(t.pivot()), "Average of Sales|Sum of Sales");
  // Function words are read without regard to case. Index 1 now holds the plain caption, so this
  // field takes the numbered one: the number goes to whichever field is renamed later, not to the
  // later position.
  t.ok("pivot.valueSettings", R"({"index":0,"func":"SUM"})");
  EXPECT_EQ(captions(t.pivot()), "Sum of Sales2|Sum of Sales");
  // The trimmed text is a custom caption, so the change to count on the next call leaves it alone.
  t.ok("pivot.valueSettings", R"({"index":0,"name":"  Sum of Sales (net) "})");
  t.ok("pivot.valueSettings", R"({"index":0,"func":"count"})");
  EXPECT_EQ(captions(t.pivot()), "Sum of Sales (net)|Sum of Sales");
  // `index` beats `field`; a caption and a function together take the caption.
  t.ok("pivot.valueSettings", R"x({"index":1,"field":"Sum of Sales (net)","func":"max","name":"Top"})x");
  EXPECT_EQ(captions(t.pivot()), "Sum of Sales (net)|Top");
  // The function still takes effect although the caption came from `name`.
  EXPECT_EQ(t.pivot().values[1].func, PivotFunc::Max);
  // Both the caption and the showAs word match in another letter case.
  t.ok("pivot.valueSettings", R"({"field":"top","numberFormat":"#,##0","showAs":"RANK"})");
  EXPECT_EQ(t.pivot().values[1].number_format, "#,##0");
  EXPECT_EQ(t.pivot().values[1].show_as, PivotShowAs::Rank);
  // An empty format code clears the setting to no value instead of storing an empty text.
  t.ok("pivot.valueSettings", R"({"field":"Top","numberFormat":""})");
  EXPECT_EQ(t.pivot().values[1].number_format, std::nullopt);
  // The duplicate check must leave out the field being renamed, or changing only the letter case
  // of a caption would be refused.
  t.ok("pivot.valueSettings", R"({"field":"Top","name":"top"})");  // its own caption
}

// The cases share one session and one table, so each relies on the refusals before it having
// changed nothing. Those naming no field also rely on there being a single value field.
TEST(PivotValues, SettingsRefusals) {
  struct Case {
    std::string_view params, message;
  };
  const std::string long_format(256, '0');
  const Case cases[] = {
      {R"({"showAs":"percent of row total"})", "invalid parameters for `pivot.valueSettings`: unknown showAs `percent of row total`"},
      {R"({"showAs":"percent_of_row_total"})", "invalid parameters for `pivot.valueSettings`: unknown showAs `percent_of_row_total`"},
      {R"({"func":"median"})", "invalid parameters for `pivot.valueSettings`: unknown function `median`"},
      // The empty text is no function either, and the words are read before the table is sought.
      {R"({"func":"","pivot":"Nope"})", "invalid parameters for `pivot.valueSettings`: unknown function ``"},
      {R"({"numberFormat":true})", "invalid parameters for `pivot.valueSettings`: `numberFormat` is a format code or null"},
      {R"({"name":"Sales"})", "PivotTable field name already exists."},
      {R"({"name":"  "})", "The name isn't valid."},
      {R"({"index":1})", "invalid parameters for `pivot.valueSettings`: no value field at that index"},
      {R"({"field":"Region"})", "invalid parameters for `pivot.valueSettings`: `Region` isn't in the values area"},
      // The name is judged before the number format.
      {R"({"name":"Sales","numberFormat":7})", "PivotTable field name already exists."},
  };
  PivotSession t;
  t.with_pivot();
  const std::string wide = R"({"numberFormat":")" + long_format + R"("})";
  // A format code of 256 characters is refused in the same words as a value of the wrong type,
  // such as true.
  EXPECT_EQ(t.out("pivot.valueSettings", wide),
            "error: invalid parameters for `pivot.valueSettings`: `numberFormat` is a format code or null");
  for (const Case& c : cases) EXPECT_EQ(t.out("pivot.valueSettings", c.params), "error: " + std::string(c.message)) << c.params;
  // From here the table has two value fields, so a call must say which one it means. This has to
  // come after the loop, whose cases lean on the single field.
  t.ok("pivot.addField", R"({"field":"Sales","area":"values"})");
  EXPECT_EQ(t.out("pivot.valueSettings", R"({"func":"sum"})"), "error: invalid parameters for `pivot.valueSettings`: pass `field` or `index`");
  // Index 1 is captioned "Sum of Sales2"; the new name differs from the caption at index 0 only in
  // case, and that counts as taken.
  EXPECT_EQ(t.out("pivot.valueSettings", R"({"index":1,"name":"Sum of sales"})"), "error: PivotTable field name already exists.");
}

TEST(PivotFields, NewValueFieldsTakeTheirFunctionFromTheColumn) {
  PivotSession t;
  t.ok("range.setValues", R"({"range":"A1:D4","values":[["Text","Mixed","Num","Blank"],["a",1,1,null],["b","x",2,null],["c",3,null,null]]})");
  t.ok("insert.pivotTable", R"({"source":"A1:D4","rows":["Text"],"values":["Text","Mixed","Num","Blank"]})");
  // Sum is chosen only for a column whose filled cells are all numbers: Num holds 1, 2 and a
  // blank. One text among the numbers (Mixed) or no filled cell at all (Blank) gives Count.
  EXPECT_EQ(captions(t.pivot()), "Count of Text|Count of Mixed|Sum of Num|Count of Blank");
  // Defining a calculated field also places it in the values area, here as a Sum.
  t.ok("pivot.calculatedField", R"({"name":"Twice","formula":"Num*2"})");
  EXPECT_EQ(t.pivot().values.back().name, "Sum of Twice");
  // A given caption is numbered when taken, refused when it is a column's name, ignored when blank.
  t.ok("pivot.addField", R"({"field":"Num","area":"values","name":"Total"})");
  t.ok("pivot.addField", R"({"field":"Num","area":"values","name":"total","func":"MAX"})");
  t.ok("pivot.addField", R"({"field":"Num","area":"values","name":"  "})");
  // "total" collides with "Total" regardless of case and becomes "total2", keeping the letters as
  // typed. The blank name falls back to the automatic caption, which is itself taken and so
  // numbered.
  EXPECT_EQ(captions(t.pivot()), "Count of Text|Count of Mixed|Sum of Num|Count of Blank|Sum of Twice|Total|total2|Sum of Num2");
  EXPECT_EQ(t.out("pivot.addField", R"({"field":"Num","area":"values","name":"text"})"), "error: PivotTable field name already exists.");
  // The function word is checked even for the rows area.
  EXPECT_EQ(t.out("pivot.addField", R"({"field":"Num","area":"rows","func":"nope"})"),
            "error: invalid parameters for `pivot.addField`: unknown function `nope`");
  EXPECT_EQ(t.out("pivot.addField", R"({"field":"Twice","area":"rows"})"),
            "error: A calculated field can only be placed in the Values area.");
  EXPECT_EQ(t.out("pivot.addField", R"({"field":"Nope","area":"rows"})"),
            "error: invalid parameters for `pivot.addField`: no field `Nope` in the source data");
  EXPECT_EQ(t.out("pivot.addField", R"({"field":"Num","area":"col"})"),
            "error: invalid parameters for `pivot.addField`: unknown area `col` (rows|columns|values|filters)");
  EXPECT_EQ(t.out("pivot.addField", R"({"field":"Num"})"),
            "error: invalid parameters for `pivot.addField`: missing `area` (rows|columns|values|filters)");
  EXPECT_EQ(t.out("pivot.addField", R"({"area":"rows"})"), "error: invalid parameters for `pivot.addField`: missing `field`");
}

TEST(PivotFields, PositionsAndMovesKeepTheFieldsSettings) {
  PivotSession t;
  t.ok("range.setValues", R"({"range":"A1:D3","values":[["A","B","C","N"],["x","y","z",1],["u","v","w",2]]})");
  t.ok("insert.pivotTable", R"({"source":"A1:D3","rows":["A","B"],"values":["N"]})");
  // Positions: 0 first, past the end last, negative or fractional ignored.
  struct Case {
    std::string_view position;
    std::string_view rows;
  };
  // The cases run in sequence on one table, each taking C out and putting it back, so their order
  // matters. A position counts the fields left after C is taken out: for 1, A|B|C becomes A|B and
  // then A|C|B. The moves below start from that last order.
  const Case cases[] = {{"0", "C|A|B"}, {"99", "A|B|C"}, {"-1", "A|B|C"}, {"1.5", "A|B|C"}, {"1", "A|C|B"}};
  for (const Case& c : cases) {
    t.ok("pivot.addField", std::string(R"({"field":"c","area":"rows","position":)") + std::string(c.position) + "}");
    EXPECT_EQ(fields_of(t.pivot().rows), c.rows) << c.position;
  }
  t.ok("pivot.sort", R"({"field":"A","order":"desc"})");
  t.ok("pivot.collapse", R"({"field":"A","items":["x"]})");
  t.ok("pivot.filter", R"({"field":"A","selected":["x","u"]})");
  // To columns and back with its sort, collapsed items and selection.
  t.ok("pivot.addField", R"({"field":"a","area":"columns"})");
  ASSERT_EQ(t.pivot().columns.size(), 1u);
  EXPECT_EQ(t.pivot().columns[0].sort, PivotSort::Desc);
  EXPECT_EQ(t.pivot().columns[0].collapsed_items, std::vector<std::string>{"x"});
  // The range shows that the settings still act: a header, x collapsed to one line, u with its two
  // nested lines and a grand total make six rows, 3 to 8.
  EXPECT_EQ(t.out("pivot.moveField", R"({"field":"A","from":"columns","to":"rows","position":0})"),
            R"({"field":"A","range":"A3:B8","to":"rows"})");
  EXPECT_EQ(t.pivot().rows[0].sort, PivotSort::Desc);
  // The filters list holds more than page fields: a row or column field's item selection is an
  // entry there too, while the field itself stands in its own area.
  EXPECT_EQ(t.pivot().filters.size(), 1u);
  // To filters: a page field keeping its selection.
  t.ok("pivot.addField", R"({"field":"A","area":"filters"})");
  // The existing selection entry becomes the page field; a second entry for A would be a
  // duplicate.
  ASSERT_EQ(t.pivot().filters.size(), 1u);
  EXPECT_EQ(t.pivot().filters[0].selected, (std::vector<std::string>{"x", "u"}));
  EXPECT_EQ(fields_of(t.pivot().rows), "C|B");
  // Back to rows: the selection stays as the row field's item selection.
  t.ok("pivot.addField", R"({"field":"A","area":"rows"})");
  EXPECT_EQ(t.pivot().filters.size(), 1u);
  // Removing a row field drops its selection.
  t.ok("pivot.removeField", R"({"field":"A","area":"rows"})");
  EXPECT_TRUE(t.pivot().filters.empty());
  // Same-area moves answer only the range.
  EXPECT_EQ(t.out("pivot.moveField", R"({"field":"B","from":"rows","to":"rows","position":0})"), R"({"range":"A3:B8"})");
  EXPECT_EQ(fields_of(t.pivot().rows), "B|C");
  // A value field given by its caption puts its source field on rows.
  EXPECT_EQ(t.ok("pivot.moveField", R"({"field":"Sum of N","from":"values","to":"rows"})").get("field")->dump(), R"("N")");
  // The caption "Sum of N" is resolved to its column N, which goes last because no position was
  // given.
  EXPECT_EQ(fields_of(t.pivot().rows), "B|C|N");
  EXPECT_TRUE(t.pivot().values.empty());
  EXPECT_EQ(t.out("pivot.moveField", R"({"field":"Z","from":"rows","to":"rows"})"),
            "error: invalid parameters for `pivot.moveField`: `Z` isn't in the rows area");
  // A missing `to` is reported as a missing `area`, the word pivot.addField uses.
  EXPECT_EQ(t.out("pivot.moveField", R"({"field":"B","from":"rows"})"),
            "error: invalid parameters for `pivot.moveField`: missing `area` (rows|columns|values|filters)");
}

TEST(PivotFields, RemovingWithoutAnAreaTakesTheFieldFromEveryArea) {
  PivotSession t;
  t.with_pivot();
  t.ok("pivot.addField", R"({"field":"Region","area":"values"})");
  t.ok("pivot.addField", R"({"field":"Region","area":"values"})");
  // Only the total row is left under three header rows, hence rows 3 to 6, while two value fields
  // over two years and their totals keep seven columns.
  EXPECT_EQ(t.out("pivot.removeField", R"({"field":"Region"})"), R"({"range":"A3:G6"})");
  EXPECT_TRUE(t.pivot().rows.empty());
  // One call clears Region from rows but takes just the first of its two value fields. The
  // remaining caption keeps its number although the plain one is free again.
  EXPECT_EQ(captions(t.pivot()), "Sum of Sales|Count of Region2");
  EXPECT_EQ(t.out("pivot.removeField", R"({"field":"Nope"})"), "error: invalid parameters for `pivot.removeField`: `Nope` isn't in the PivotTable");
  EXPECT_EQ(t.out("pivot.removeField", R"({"field":"Year","area":"filters"})"),
            "error: invalid parameters for `pivot.removeField`: `Year` isn't in the filters area");
  t.ok("pivot.removeField", R"({"field":"Sum of Sales","area":"values"})");
  EXPECT_EQ(captions(t.pivot()), "Count of Region2");
}

// The definitions are filled to the limits directly: one command each would rewrite the report
// hundreds of times.
TEST(PivotFields, TheAreaLimitsHold) {
  PivotSession t;
  JsonArray header, row;
  // The 34 columns F0 to F33 fill A to AH, leaving spare fields beyond the 32 that will be placed.
  for (int i = 0; i < 34; ++i) {
    header.emplace_back("F" + std::to_string(i));
    row.emplace_back(i);
  }
  JsonObject block{{"range", "A1:AH2"}, {"values", Json(JsonArray{Json(header), Json(row)})}};
  t.ok("range.setValues", Json(block).dump());
  t.ok("insert.pivotTable", R"({"source":"A1:AH2"})");
  t.change([](Workbook& wb) {
    // The new report sheet stands in front of its source, so index 0 is the sheet named Sheet2
    // that is read below.
    PivotTable& p = wb.sheet_mut(0)->pivots[0];
    for (int i = 0; i < 32; ++i) p.columns.push_back(PivotField{"F" + std::to_string(i)});
  });
  // Rows and columns share one limit: F0 to F31 already fill it from the columns area, so a first
  // row field is refused.
  EXPECT_EQ(t.out("pivot.addField", R"({"field":"F32","area":"rows"})"), "error: A PivotTable can have at most 32 row and column fields.");
  t.ok("pivot.addField", R"({"field":"F3","area":"rows"})");  // one of the 32 moves
  EXPECT_EQ(t.pivot("Sheet2").rows.size(), 1u);
  t.change([](Workbook& wb) {
    PivotTable& p = wb.sheet_mut(0)->pivots[0];
    p.columns.clear();
    p.rows.clear();
    // Captions must be unique, so each gets its own number. With 255 in place the next command
    // reaches the limit of 256 and the one after it is refused.
    for (int i = 0; i < 255; ++i) p.values.push_back(PivotValue{"F33", PivotFunc::Sum, "V" + std::to_string(i)});
  });
  t.ok("pivot.addField", R"({"field":"F33","area":"values"})");
  EXPECT_EQ(t.out("pivot.addField", R"({"field":"F33","area":"values"})"), "error: A PivotTable can have at most 256 value fields.");
}

TEST(PivotCalculated, AddChangeDeleteAndTheDialog) {
  PivotSession t;
  t.with_pivot();
  // Each of these 255 letters takes two bytes in UTF-8, 510 in all, so the name passes only if the
  // limit counts characters and not bytes.
  const std::string nonascii = [] {
    std::string s;
    for (int i = 0; i < 255; ++i) s += "\xC3\xA9";
    return s;
  }();
  // With `values` false the field is defined but not placed, which is why it is absent from the
  // captions checked below.
  t.ok("pivot.calculatedField", R"({"name":")" + nonascii + R"(","formula":"1","values":false})");
  EXPECT_EQ(t.out("pivot.calculatedField", R"({"name":")" + std::string(256, 'x') + R"(","formula":"1"})"),
            "error: invalid parameters for `pivot.calculatedField`: `name` must be 1 to 255 characters");
  t.ok("pivot.calculatedField", R"({"name":"Bonus","formula":"  =Sales "})");
  // The formula is trimmed, and an equals sign already there is not doubled.
  EXPECT_EQ(t.pivot().calculated_fields.back().formula, "=Sales");
  // A second add in another letter case changes the formula and keeps one value field.
  Json changed = t.ok("pivot.calculatedField", R"({"name":"bonus","formula":"Sales*2"})");
  // The answer repeats the name as typed, while the stored field keeps its first spelling.
  EXPECT_EQ(changed.get("name")->dump(), R"("bonus")");
  EXPECT_EQ(t.pivot().calculated_fields.back().name, "Bonus");
  EXPECT_EQ(captions(t.pivot()), "Sum of Sales|Sum of Bonus");
  struct Case {
    std::string_view params, message;
  };
  const Case cases[] = {
      {R"({"name":"SALES","formula":"1"})", "PivotTable field name already exists."},
      {R"({"name":"Loop","formula":"Loop*2"})", "invalid parameters for `pivot.calculatedField`: `Loop` refers to itself through its formula"},
      {R"({"name":"X"})", "invalid parameters for `pivot.calculatedField`: missing `formula`"},
      {R"({"name":"X","delete":true})", "invalid parameters for `pivot.calculatedField`: no calculated field `X`"},
      {R"({"name":"X","formula":"A1"})",
       "invalid parameters for `pivot.calculatedField`: A calculated field can't refer to cells or tables; use field names."},
  };
  for (const Case& c : cases) EXPECT_EQ(t.out("pivot.calculatedField", c.params), "error: " + std::string(c.message)) << c.params;
  // The two are the long name and Bonus; no refused case left a definition behind.
  EXPECT_EQ(t.pivot().calculated_fields.size(), 2u);
  // "false" is no boolean: values stays true and delete false.
  t.ok("pivot.calculatedField", R"({"name":"Other","formula":"Bonus+1","values":"false","delete":"true"})");
  EXPECT_EQ(captions(t.pivot()), "Sum of Sales|Sum of Bonus|Sum of Other");
  // Deleting finds the name in any letter case, answers with the stored spelling and takes the
  // value field away as well.
  EXPECT_EQ(t.out("pivot.calculatedField", R"({"name":"BONUS","delete":true})"), R"({"deleted":true,"name":"Bonus","range":"A3:G8"})");
  EXPECT_EQ(captions(t.pivot()), "Sum of Sales|Sum of Other");
  // The formula of Other is not rewritten when the field it names is deleted.
  EXPECT_EQ(t.pivot().calculated_fields.back().formula, "=Bonus+1");
  // Without a name: the proposed name, nothing changed.
  t.change([](Workbook& wb) {
    auto& p = wb.sheet_mut(0)->pivots[0];
    p.calculated_fields = {{"Field1", "=1"}, {"FIELD2", "=2"}};
  });
  const auto before = t.s.documents[0].wb;
  // A name that isn't text counts as no name, so the command asks for the dialog instead of
  // reporting an error.
  EXPECT_EQ(t.out("pivot.calculatedField", R"({"name":7})"), "null");
  EXPECT_EQ(t.s.documents[0].wb, before);
  ASSERT_FALSE(t.s.requests.empty());
  // The request may hold another kind, in which case the pointer is null; the assertion must stop
  // the test before it is read.
  const auto* dialog = std::get_if<UiRequest::Dialog>(&t.s.requests.back().v);
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->name, "pivotCalculatedField");
  // Field1 and FIELD2 are both taken, the second despite its capitals, so the first free name is
  // Field3.
  EXPECT_EQ(dialog->params.dump(), R"({"formula":"= 0","name":"Field3","pivot":"PivotTable1"})");
}

}  // namespace QV_UNITY_ID
}  // namespace quorvane
