// Data validation: setting and clearing rules, the check of a typed value, circling invalid data.
#include <algorithm>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "session_fixture.h"
#include "common/corpus.h"
#include "engine/cmd/data/validation.h"
#include "engine/bus/command.h"
#include "engine/bus/session.h"
#include "json/json.h"

namespace quorvane {
namespace {

using cmd::data::check_validation;
using cmd::data::compare_op;
using cmd::data::list_items;
using cmd::data::subtract_range;

class Validate : public ::quorvane::engine_testing::TextFixture {
 protected:
  // The assertion sits in a void helper, so a failure leaves the helper but the calling test runs
  // on. Expecting exactly "null" also means that a rule with told fallbacks fails here.
  void rule(std::string_view params) { ASSERT_EQ(run("data.validation", params), "null"); }
  // Whether the input would be accepted in the cell.
  bool ok(std::string_view cell, std::string_view input) {
    // check_validation gives back something only when the input is refused, hence the negation.
    // The cell text must parse, since the result is dereferenced unchecked.
    return !check_validation(*doc().wb, 0, RangeRef::parse(cell)->start.row, RangeRef::parse(cell)->start.col, input);
  }
  // Ranges are joined in stored order, so the tests also pin the order of the parts left by a cut.
  std::string ranges(std::size_t i) {
    std::string out;
    for (const RangeRef& r : sheet().validations.at(i).ranges) out += (out.empty() ? "" : " ") + r.a1();
    return out;
  }
  // Builds a list rule on C1 without adding it to the sheet. The source goes into f1 as it stands,
  // bypassing the parameter handling of data.validation.
  std::string items(std::string_view source) {
    Validation v;
    v.ranges = {*RangeRef::parse("C1")};
    v.kind = ValidationKind::List;
    v.f1 = std::string(source);
    std::string out;
    for (const std::string& item : list_items(*doc().wb, 0, v)) out += "[" + item + "]";
    return out;
  }
};

TEST_F(Validate, ValidateAnswersWithTheRulesMessageAndStyle) {
  rule(R"({"range":"A1:A3","type":"whole","operator":"between","formula1":"1","formula2":"10"})");
  // 7.5 lies between 1 and 10 but is not whole. The rule sets no message of its own, so the stock
  // text and an empty title come back.
  EXPECT_EQ(run("data.validate", R"({"cell":"A1","input":"7.5"})"),
            R"({"message":"This value doesn't match the data validation restrictions defined for this cell.",)"
            R"("ok":false,"style":"Stop","title":""})");
  EXPECT_EQ(run("data.validate", R"({"cell":"A1","input":"7"})"), R"({"ok":true})");
  rule(R"({"range":"B1","type":"decimal","operator":"less","formula1":"0","errorStyle":"warning",)"
       R"("errorTitle":"Careful","errorMessage":"Negative only"})");
  // The style was given as "warning" and is answered in its capitalized form.
  EXPECT_EQ(run("data.validate", R"({"cell":"B1","input":"3"})"),
            R"({"message":"Negative only","ok":false,"style":"Warning","title":"Careful"})");
  EXPECT_EQ(run("data.validate", R"({"cell":"nowhere","input":"3"})").substr(0, 26), "error: invalid parameters ");
  // The active cell is the default, and a missing input is the empty text.
  EXPECT_EQ(run("data.validate", R"({})"), R"({"ok":true})");
}

TEST_F(Validate, ChecksByKind) {
  // These cells feed the relative formulas below: B1 is 1, B2 is 2, B3 is 5 and B4 stays empty.
  values("B1", R"([[1],[2],[5]])");
  rule(R"({"range":"A1:A10","type":"whole","formula1":"1","formula2":"10"})");
  rule(R"({"range":"C1:C10","type":"whole","formula1":"1","formula2":"10","ignoreBlank":false})");
  // The bound is written for the first cell of the range and moves with the cell checked: at D3 it
  // is B3, so 4 is refused and 5.5 accepted.
  rule(R"({"range":"D1:D10","type":"decimal","operator":"greater","formula1":"=B1"})");
  // Length counts code points. Two emoji are 2 and pass the limit of 3, though they take 4 UTF-16
  // units and 8 bytes.
  rule(R"({"range":"E1","type":"textLength","operator":"lessOrEqual","formula1":"3"})");
  rule(R"({"range":"F1","type":"list","formula1":"Red,Green"})");
  // The formula refers to its own cell, so it must see the typed input in place of the stored
  // content: G1 is empty, yet "5" passes and "0" fails.
  rule(R"({"range":"G1","type":"custom","formula1":"=G1>0"})");
  rule(R"({"range":"H1:H10","type":"custom","formula1":"B1>0"})");
  // The operator defaults to between, and with no second bound even the first bound itself is
  // refused.
  rule(R"({"range":"I1","type":"whole","formula1":"1"})");
  rule(R"({"range":"J1","type":"whole","formula1":"1","formula2":"10","errorStyle":"information"})");
  struct Case {
    std::string_view cell, input;
    bool ok;
  };
  // A cell without a rule, such as Z1, accepts anything. Blank input passes in A1 but not in C1,
  // where ignoreBlank is off. List items match in any letter case, but the trailing space in "Red
  // " counts.
  constexpr Case cases[] = {
      {"Z1", "anything", true},       {"A1", "7", true},         {"A1", "7.5", false},  {"A1", "seven", false},
      {"A1", "", true},               {"C1", "", false},         {"C1", "7", true},     {"A2", "10", true},
      {"A2", "11", false},            {"D1", "1.5", true},       {"D1", "1", false},    {"D3", "4", false},
      {"D3", "5.5", true},            {"E1", "abc", true},       {"E1", "abcd", false}, {"E1", "\xF0\x9F\x98\x80\xF0\x9F\x98\x80", true},
      {"F1", "red", true},            {"F1", "GREEN", true},     {"F1", "Red ", false}, {"G1", "0", false},
      {"G1", "5", true},              {"H3", "x", true},         {"H4", "x", false},    {"I1", "1", false},
      {"J1", "2", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.cell) + " " + std::string(c.input));
    EXPECT_EQ(ok(c.cell, c.input), c.ok);
  }
}

TEST_F(Validate, CustomResultCoercesToTrue) {
  values("B1", R"([[2],[0],["TRUE"],["true"],["yes"],[true]])");
  // B1 is relative, so each of A1 to A6 is judged by the cell beside it in column B.
  rule(R"({"range":"A1:A6","type":"custom","formula1":"B1"})");
  rule(R"({"range":"C1","type":"custom","formula1":"1/0"})");
  // A nonzero number and TRUE in either case accept the input; 0 and other words such as "yes"
  // refuse it.
  EXPECT_TRUE(ok("A1", "x"));
  EXPECT_FALSE(ok("A2", "x"));
  EXPECT_TRUE(ok("A3", "x"));
  EXPECT_TRUE(ok("A4", "x"));
  EXPECT_FALSE(ok("A5", "x"));
  EXPECT_TRUE(ok("A6", "x"));
  // A formula that ends in an error refuses the input.
  EXPECT_FALSE(ok("C1", "x"));
}

TEST_F(Validate, ShowErrorOffAcceptsEverything) {
  rule(R"({"range":"A1","type":"whole","formula1":"1","formula2":"2"})");
  // The rule is changed in a copy of the workbook that then replaces the document's, so the
  // workbook held before stays as it was.
  auto wb = std::make_shared<Workbook>(*doc().wb);
  wb->sheet_mut(0)->validations[0].show_error = false;
  doc().wb = wb;
  EXPECT_TRUE(ok("A1", "nine"));
}

TEST_F(Validate, ListSources) {
  values("A1", R"([[3],[null],["x"]])");
  ASSERT_EQ(run("formulas.defineName", R"({"name":"Colors","refersTo":"=Sheet1!$A$3"})").substr(0, 7), R"({"name")");
  // Items of a quoted list lose their outer spaces, and empty items are dropped.
  EXPECT_EQ(items("\"Yes, No ,,Maybe\""), "[Yes][No][Maybe]");
  EXPECT_EQ(items("Red,Green"), "[Red][Green]");
  // A source containing commas is split as a literal list, even when it looks like a function
  // call.
  EXPECT_EQ(items("OFFSET(A1,0,0,3)"), "[OFFSET(A1][0][0][3)]");
  // A2 is blank and gives no item.
  EXPECT_EQ(items("$A$1:$A$2"), "[3]");
  EXPECT_EQ(items("Sheet1!A1:A3"), "[3][x]");
  EXPECT_EQ(items("Colors"), "[x]");
  // A lone word that is neither a reference nor a defined name gives no items.
  EXPECT_EQ(items("Yes"), "");
  EXPECT_EQ(items(""), "");
  rule(R"({"range":"B1","type":"list","formula1":""})");
  // A list rule without items refuses the input instead of letting it through.
  EXPECT_FALSE(ok("B1", "a"));
  rule(R"({"range":"B2","type":"list","formula1":"$A$1:$A$2"})");
  EXPECT_TRUE(ok("B2", "3"));
  // Items are compared as text, so "3.0" does not match 3 although the numbers are equal.
  EXPECT_FALSE(ok("B2", "3.0"));
}

TEST_F(Validate, OperatorTest) {
  // The arguments are the operator, the value and the two bounds. Bounds may come in either order:
  // 5 lies between 10 and 1.
  EXPECT_TRUE(compare_op(CfOperator::Between, 5, 10, 1));
  EXPECT_FALSE(compare_op(CfOperator::Between, 5, 1, std::nullopt));
  // A missing bound makes the test fail for NotBetween too, so it is not simply the opposite of
  // Between.
  EXPECT_FALSE(compare_op(CfOperator::NotBetween, 0, 1, std::nullopt));
  EXPECT_TRUE(compare_op(CfOperator::NotBetween, 0, 10, 1));
  // A missing first bound is neither read as 0 nor replaced by the second.
  EXPECT_FALSE(compare_op(CfOperator::Equal, 0, std::nullopt, 0));
  EXPECT_TRUE(compare_op(CfOperator::LessOrEqual, 3, 3, std::nullopt));
  EXPECT_FALSE(compare_op(CfOperator::Greater, 3, 3, std::nullopt));
}

TEST_F(Validate, ParametersAndFallbacks) {
  // Words it does not know are their defaults, each told.
  EXPECT_EQ(run("data.validation", R"({"range":"A1","type":"List","operator":"above","errorStyle":"fatal",)"
                                   R"("formula1":"=$A$1:$A$5"})"),
            R"x(null told ["unknown type `List`: used any (any, whole, decimal, list, date, time, textLength, custom)",)x"
            R"x("unknown operator `above`: used between (between, notBetween, equal, notEqual, greater, less, )x"
            R"x(greaterOrEqual, lessOrEqual)","unknown errorStyle `fatal`: used stop (stop, warning, information)"])x");
  // Both leading equals signs are stripped from formula1, while the spaces around the 2 in
  // formula2 are kept.
  rule(R"({"range":"A2","type":"whole","formula1":"==A1","formula2":" 2 "})");
  // A formula given as a JSON number is not converted: f1 stays empty and nothing is told.
  rule(R"({"range":"A3","type":"whole","formula1":7})");
  const auto& v = sheet().validations;
  ASSERT_EQ(v.size(), 3u);
  EXPECT_EQ(v[0].kind, ValidationKind::Any);
  EXPECT_EQ(v[0].op, CfOperator::Between);
  EXPECT_EQ(v[0].error_style, ErrorStyle::Stop);
  EXPECT_EQ(v[0].f1, "$A$1:$A$5");
  EXPECT_EQ(v[1].f1, "A1");
  EXPECT_EQ(v[1].f2, std::optional<std::string>(" 2 "));
  EXPECT_EQ(v[2].f1, "");
  EXPECT_FALSE(v[2].f2);
  EXPECT_TRUE(ok("A1", "anything"));

  // Without parameters or without a type: the dialog is asked for and nothing changes.
  s.requests.clear();
  EXPECT_EQ(run("data.validation", "{}"), "null");
  EXPECT_EQ(run("data.validation", R"({"range":"B1","formula1":"1"})"), "null");
  ASSERT_EQ(s.requests.size(), 2u);
  // The second request comes from the call that has a range but no type.
  EXPECT_EQ(std::get<UiRequest::Dialog>(s.requests[1].v).name, "dataValidation");
  EXPECT_EQ(sheet().validations.size(), 3u);
}

TEST_F(Validate, SetAndClearCutExistingRules) {
  // The bounds are reversed on purpose; 5 is still accepted in A2 further down.
  rule(R"({"range":"A1:A10","type":"whole","formula1":"10","formula2":"1"})");
  rule(R"({"range":"A5","type":"list","formula1":"\"Yes, No ,,Maybe\""})");
  ASSERT_EQ(sheet().validations.size(), 2u);
  // Setting a rule first cuts its cells out of the older ones, so a cell never answers to both: A5
  // now refuses "5", which the first rule would accept.
  EXPECT_EQ(ranges(0), "A1:A4 A6:A10");
  EXPECT_EQ(ranges(1), "A5");
  EXPECT_TRUE(ok("A2", "5"));
  EXPECT_TRUE(ok("A5", "maybe"));
  EXPECT_FALSE(ok("A5", "5"));
  EXPECT_TRUE(ok("A6", "5"));

  // A rule over exactly the cells of another replaces it at the end of the list.
  rule(R"({"range":"A5","type":"whole","formula1":"1","formula2":"2"})");
  // The list rule lost its only cell and is dropped, so the count stays at 2.
  ASSERT_EQ(sheet().validations.size(), 2u);
  EXPECT_EQ(sheet().validations[1].kind, ValidationKind::Whole);
  EXPECT_EQ(ranges(1), "A5");

  // clear wins over the type given with it. Cutting A3:A7 shortens both parts of the first rule
  // and removes the A5 rule altogether.
  EXPECT_EQ(run("data.validation", R"({"range":"A3:A7","clear":true,"type":"whole"})"), "null");
  ASSERT_EQ(sheet().validations.size(), 1u);
  EXPECT_EQ(ranges(0), "A1:A2 A8:A10");
  EXPECT_EQ(run("edit.undo"), R"({"undone":"Data Validation"})");
  // One undo brings back both the shortened rule and the removed one.
  EXPECT_EQ(sheet().validations.size(), 2u);
  EXPECT_EQ(run("data.validation", R"({"range":"A:A","clear":true})"), "null");
  EXPECT_TRUE(sheet().validations.empty());
}

TEST(ValidationRows, RecordingAndAvailability) {
  const CommandSpec* validate = find_command("data.validate");
  const CommandSpec* circle = find_command("data.circleInvalid");
  ASSERT_TRUE(validate && circle);
  // Checking an input changes nothing, so it leaves neither a journal entry nor an undo step, and
  // it has no menu entry.
  EXPECT_FALSE(validate->journaled());
  EXPECT_FALSE(validate->undoable());
  EXPECT_TRUE(circle->journaled());
  EXPECT_FALSE(circle->undoable());
  EXPECT_TRUE(validate->menu.list().empty());
  EXPECT_EQ(find_command("data.validation")->label, "Data Validation…");
  // A fresh session has no document, and each command must then return an error.
  Session empty;
  for (std::string_view id : {"data.validation", "data.validate", "data.circleInvalid"}) {
    auto r = empty.execute(id, Json::object());
    ASSERT_FALSE(r);
    EXPECT_TRUE(r.error().text().ends_with("no workbook open")) << r.error().text();
  }
}

TEST(ValidationRanges, Subtract) {
  auto text = [](std::string_view r, std::string_view c) {
    std::string out;
    for (const RangeRef& p : subtract_range(*RangeRef::parse(r), *RangeRef::parse(c)))
      out += (out.empty() ? "" : " ") + p.a1();
    return out;
  };
  // The parts come in the order above, below, left, right. Those above and below take the full
  // width and those at the sides only the rows of the cut, so no cell is in two parts: 12 + 12 + 4
  // + 4 is 36 less the 4 removed.
  EXPECT_EQ(text("A1:F6", "C3:D4"), "A1:F2 A5:F6 A3:B4 E3:F4");
  EXPECT_EQ(text("A1:F6", "H1:H9"), "A1:F6");
  // A cut that covers the whole range leaves no parts.
  EXPECT_EQ(text("B2:C3", "A1:D4"), "");
  EXPECT_EQ(text("A1:A10", "A1:A3"), "A4:A10");
  // Only the overlap, C1, is removed; the rest of the cut lies outside the range.
  EXPECT_EQ(text("A1:C1", "C1:Z9"), "A1:B1");
}

TEST_F(Validate, CircleInvalid) {
  values("A1", R"([[1],["x"],[2.5],[null],[4]])");
  values("B1", R"([["=A1"],[3]])");
  rule(R"({"range":"A1:A3","type":"whole","operator":"between","formula1":"1","formula2":"10"})");
  // Only cells under a rule are judged, so A4 and A5 do not matter here. A1 is valid, "x" is no
  // number and 2.5 is not whole.
  EXPECT_EQ(run("data.circleInvalid", "{}"), R"({"invalid":["A2","A3"]})");
  // A formula cell is judged by its formula text, as if it were typed.
  rule(R"({"range":"B1:B2","type":"whole","formula1":"1","formula2":"10"})");
  // The value of B1 is 1 and would pass; the text "=A1" is not a whole number and does not.
  EXPECT_EQ(run("data.circleInvalid", "{}"), R"({"invalid":["A2","A3","B1"]})");
  rule(R"({"range":"B1:B2","type":"textLength","operator":"less","formula1":"4"})");
  // The new rule replaces the one on the same cells, and "=A1" has 3 characters, below the limit
  // of 4.
  EXPECT_EQ(run("data.circleInvalid", "{}"), R"({"invalid":["A2","A3"]})");
  // Journaled, but no undo step.
  const std::size_t undo = doc().undo.size();
  EXPECT_EQ(run("data.circleInvalid"), R"({"invalid":["A2","A3"]})");
  EXPECT_EQ(doc().undo.size(), undo);
  EXPECT_EQ(s.journal.back().id, "data.circleInvalid");
}

TEST_F(Validate, CircleInvalidStopsAfterTheFirstCellsOfARange) {
  auto wb = std::make_shared<Workbook>(*doc().wb);
  Sheet* sh = wb->sheet_mut(0);
  // Every one of these cells breaks the rule, and there are two more than the answer may list.
  for (std::uint32_t r = 0; r < 100'002; ++r) sh->set_value(r, 0, Value::text("bad"));
  Validation v;
  // The range is the whole of column A, so the search must be bounded by the command and not by
  // the rule.
  v.ranges = {RangeRef::cols(0, 0)};
  v.kind = ValidationKind::Whole;
  v.f1 = "1";
  v.f2 = "2";
  sh->validations.push_back(v);
  doc().wb = wb;
  auto r = s.execute("data.circleInvalid", Json::object());
  ASSERT_TRUE(r);
  // The answer is cut off at 100,000 cells without an error.
  EXPECT_EQ(r->get("invalid")->as_array()->size(), 100'000u);
}

// Every value of column B of the sample checked against its own cell, compared with column C.
// Rows where the file's expectation and our rules part are listed with the reason.
TEST(ValidationCorpus, EvaluationsFile) {
#ifdef QV_CORPUS_DIR
  const std::filesystem::path dir = std::filesystem::path(QV_CORPUS_DIR) / "poi/test-data/spreadsheet";
  if (!std::filesystem::exists(dir / "DataValidationEvaluations.xlsx")) QV_CORPUS_MISSING("corpus file missing");
  Session s;
  ASSERT_TRUE(s.execute("file.open", Json(JsonObject{{"path", (dir / "DataValidationEvaluations.xlsx").string()}})));
  // Both references point into the document now open and are used only before the second file.open
  // below.
  const Workbook& wb = *(*s.doc())->wb;
  const Sheet& sheet = wb.sheet(0);
  // 1-based rows whose expectation we do not share:
  // 16: the text 1.1 is typed as the text "1.1", which is an item of the number list;
  // 19: the relative bounds I1:I2 move with the cell to I2:I3, which 1/1/1998 lies between;
  // 31, 32: an empty bound cell counts as 0, so 10.7 and 11.7 lie outside 0 to 1.
  const std::vector<std::uint32_t> differ = {16, 19, 31, 32};
  std::uint32_t checked = 0;
  for (std::uint32_t row = 1; row < 35; ++row) {
    const Value expected = sheet.value(row, 2);
    // Rows without a TRUE or FALSE in column C state no expectation and are skipped.
    if (!expected.is_bool()) continue;
    // A cell that does not exist is checked as blank input.
    const std::string input = sheet.cell(row, 1) ? sheet.cell(row, 1)->input_text() : std::string();
    SCOPED_TRACE("row " + std::to_string(row + 1) + " " + sheet.value(row, 0).display() + ": " + input);
    const bool passes = !check_validation(wb, 0, row, 1, input);
    // Listed rows must really differ, so the test fails if one of them comes to agree and the list
    // has to be updated.
    if (std::find(differ.begin(), differ.end(), row + 1) != differ.end()) EXPECT_NE(passes, expected.as_bool());
    else EXPECT_EQ(passes, expected.as_bool());
    ++checked;
  }
  // The loop visits 34 rows and at least 31 must state an expectation, which keeps the test from
  // passing with little or nothing checked.
  EXPECT_GT(checked, 30u);

  ASSERT_TRUE(s.execute("file.open", Json(JsonObject{{"path", (dir / "DataValidations-49244.xlsx").string()}})));
  auto circled = s.execute("data.circleInvalid", Json::object());
  ASSERT_TRUE(circled);
  // For this file only the shape of the answer is tested, not which cells are invalid.
  EXPECT_TRUE(circled->get("invalid")->is_array());
#else
  QV_CORPUS_MISSING("no corpus");
#endif
}

}  // namespace
}  // namespace quorvane
