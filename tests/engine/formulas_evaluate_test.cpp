// Step-by-step evaluation of a cell's formula or of given formula text, and Insert Function.
#include <string>

#include <gtest/gtest.h>

#include "session_fixture.h"

namespace quorvane {
namespace {

using engine_testing::HeadlessFixture;
using engine_testing::obj;

// Drives step evaluation and Insert Function through session commands and compares complete JSON
// dumps, so key order and number format count as well as values. SetUp gives the evaluation tests
// the same three cells, and steps() runs the command and dumps its answer for comparison. Refusals
// go through fail(), which hands back the error text. Insert Function runs on the plain fixture
// and mostly through s.execute, because its effect is a queued UI request that a headless run does
// not leave behind.
class EvaluateFormula : public HeadlessFixture {
 protected:
  void SetUp() override {
    HeadlessFixture::SetUp();
    // One start cell and three rows fill A1:A3 with 1, 2 and 3, the numbers behind the results
    // below.
    run("range.setValues", obj({{"range", "A1"}, {"values", engine_testing::json("[[1],[2],[3]]")}}));
  }
  std::string steps(Json params) { return run("formulas.evaluateFormula", std::move(params)).dump(); }
};

TEST_F(EvaluateFormula, OperandsComeBeforeTheOperationThatUsesThem) {
  // The constant 2 gives no step. The range comes first, then SUM over it (6), then the product
  // (12), which is also the result.
  EXPECT_EQ(steps(obj({{"formula", "SUM(A1:A3)*2"}})),
            R"x({"formula":"=SUM(A1:A3)*2","result":12.0,"steps":[{"expression":"A1:A3","value":[[1.0],[2.0],[3.0]]},)x"
            R"x({"expression":"SUM(A1:A3)","value":6.0},{"expression":"SUM(A1:A3)*2","value":12.0}]})x");
  // The right operand's steps come before the left operand's.
  EXPECT_EQ(steps(obj({{"formula", "=A1-A2*A3"}})),
            R"x({"formula":"=A1-A2*A3","result":-5.0,"steps":[{"expression":"A3","value":3.0},)x"
            R"x({"expression":"A2","value":2.0},{"expression":"A2*A3","value":6.0},{"expression":"A1","value":1.0},)x"
            R"x({"expression":"A1-A2*A3","value":-5.0}]})x");
}

TEST_F(EvaluateFormula, TheCellsOwnFormulaOrTheGivenText) {
  set("B1", "=a1/0");
  // The stored text, canonical and without "="; evaluation errors are values.
  EXPECT_EQ(steps(obj({{"cell", "B1"}})),
            R"x({"formula":"=A1/0","result":{"error":"#DIV/0!"},"steps":[{"expression":"A1","value":1.0},)x"
            R"x({"expression":"A1/0","value":{"error":"#DIV/0!"}}]})x");
  // A relative reference is read from the evaluation point; the active cell is the default.
  EXPECT_EQ(steps(obj({{"cell", "C3"}, {"formula", "ROW()"}})),
            R"x({"formula":"=ROW()","result":3.0,"steps":[{"expression":"ROW()","value":3.0}]})x");
  // Extra leading "=" signs are dropped, a bare constant has no steps, and neither parentheses nor
  // a leading minus adds one. In the last case the given text wins over A1, which holds a plain
  // number and would be refused on its own.
  struct Case {
    Json params;
    std::string json;
  } cases[] = {
      {obj({{"formula", "==1+2"}}), R"x({"formula":"=1+2","result":3.0,"steps":[{"expression":"1+2","value":3.0}]})x"},
      {obj({{"formula", "5"}}), R"x({"formula":"=5","result":5.0,"steps":[]})x"},
      {obj({{"formula", "-(A1)"}}), R"x({"formula":"=-(A1)","result":-1.0,"steps":[{"expression":"A1","value":1.0}]})x"},
      {obj({{"cell", "A1"}, {"formula", "A2"}}), R"x({"formula":"=A2","result":2.0,"steps":[{"expression":"A2","value":2.0}]})x"},
  };
  for (const Case& c : cases) EXPECT_EQ(steps(c.params), c.json) << c.params.dump();
}

TEST_F(EvaluateFormula, RefusalsInTheirOrder) {
  add_sheet("Sheet2");
  // A1 holds a constant and Z99 holds nothing; both get the same refusal.
  EXPECT_EQ(fail("formulas.evaluateFormula", obj({{"cell", "A1"}})), "The cell has no formula.");
  EXPECT_EQ(fail("formulas.evaluateFormula", obj({{"cell", "Z99"}})), "The cell has no formula.");
  EXPECT_EQ(fail("formulas.evaluateFormula", obj({{"formula", "1+"}})).find("invalid parameters"), std::string::npos);
  EXPECT_FALSE(fail("formulas.evaluateFormula", obj({{"formula", "1+"}})).empty());
  // The auditing commands take no `formula`: each command is given only the parameters it has.
  for (const char* id : {"formulas.evaluateFormula", "formulas.evaluate", "formulas.tracePrecedents",
                         "formulas.traceDependents"}) {
    // Giving the evaluate commands a formula keeps a cell without one from being the reason for
    // the refusal, so the bad reference is what gets reported.
    const bool formula = std::string_view(id).starts_with("formulas.evaluate");
    auto with = [&](std::string_view cell) {
      return formula ? obj({{"cell", Json(cell)}, {"formula", "1"}}) : obj({{"cell", Json(cell)}});
    };
    EXPECT_EQ(fail(id, with("Sheet2!A1")),
              "invalid parameters for `cell`: `Sheet2!A1` for `cell` names a sheet other than the one this "
              "command works on")
        << id;
    EXPECT_EQ(fail(id, with("nope")), "invalid parameters for `cell`: invalid cell reference `nope` for `cell`")
        << id;
  }
}

TEST_F(EvaluateFormula, ParseErrorIsTheMessageAlone) {
  const std::string message = fail("formulas.evaluateFormula", obj({{"formula", "1+"}}));
  // rfind with position 0 matches only at the start, so this rules out both prefixes. Defining a
  // name with "=1+" answers with a "There's a problem" sentence; this command gives another text.
  EXPECT_TRUE(message.rfind("invalid parameters", 0) != 0 && message.rfind("There's", 0) != 0) << message;
}

TEST_F(EvaluateFormula, AtMostTwoHundredStepsTheOutermostLeftOut) {
  // 150 references and 149 additions: 299 step nodes.
  std::string formula = "A1";
  // Starting at 1 appends 149 times to the first A1.
  for (int i = 1; i < 150; ++i) formula += "+A1";
  const Json out = run("formulas.evaluateFormula", obj({{"formula", Json(formula)}}));
  const JsonArray& list = *out.get("steps")->as_array();
  ASSERT_EQ(list.size(), 200u);
  EXPECT_EQ(out.get("result")->dump(), "150.0");
  // The first steps are the innermost: the last reference, then the one before it.
  EXPECT_EQ(list.front().dump(), R"x({"expression":"A1","value":1.0})x");
  // The sum nests to the left, so all 150 references are listed before the first addition. The
  // remaining 50 places go to the innermost additions, and the last one listed covers the first 51
  // references. It is therefore a proper prefix of the formula, while the result still counts all
  // 150.
  const std::string last = *list.back().get("expression")->as_string();
  EXPECT_LT(last.size(), formula.size());
  EXPECT_TRUE(formula.starts_with(last)) << last;
}

TEST_F(EvaluateFormula, ChangesNothing) {
  set("B1", "=SUM(A1:A3)");
  const auto* before = doc().wb.get();
  // Counted after B1 is set, so that edit is not mistaken for an effect of evaluating.
  const std::size_t undo = doc().undo.size(), journal = s.journal.size();
  run("formulas.evaluateFormula", obj({{"cell", "B1"}}));
  run("formulas.evaluate", obj({{"formula", "=B1*2"}}));
  EXPECT_EQ(doc().wb.get(), before);
  EXPECT_EQ(doc().undo.size(), undo);
  EXPECT_EQ(s.journal.size(), journal);
}

// The plain fixture starts with no undo steps and an empty journal, which the counts at the end
// rely on.
TEST_F(HeadlessFixture, InsertFunctionQueuesOneRequestAndNoUndoStep) {
  auto r = s.execute("formulas.insertFunction", obj({{"name", "sumifs"}}));
  ASSERT_TRUE(r);
  EXPECT_TRUE(r->is_null());
  ASSERT_EQ(s.requests.size(), 1u);
  const auto* edit = std::get_if<UiRequest::BeginEdit>(&s.requests[0].v);
  ASSERT_TRUE(edit && edit->text);
  EXPECT_EQ(*edit->text, "=SUMIFS(");
  // Emptied after each call so that requests[0] is the next call's request.
  s.requests.clear();

  // Not trimmed, not looked up; only a to z change case.
  ASSERT_TRUE(s.execute("formulas.insertFunction", obj({{"name", " my.fn_ä"}})));
  EXPECT_EQ(*std::get<UiRequest::BeginEdit>(s.requests[0].v).text, "= MY.FN_ä(");
  s.requests.clear();

  // A missing name and one that is not text both open the dialog instead of starting an edit.
  for (const Json& p : {Json::object(), obj({{"name", 5}})}) {
    ASSERT_TRUE(s.execute("formulas.insertFunction", p));
    ASSERT_EQ(s.requests.size(), 1u);
    const auto* dialog = std::get_if<UiRequest::Dialog>(&s.requests[0].v);
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->name, "insertFunction");
    EXPECT_EQ(dialog->params.dump(), "{}");
    s.requests.clear();
  }
  EXPECT_TRUE(doc().undo.empty());
  // Two calls with a name and two that opened the dialog are journaled, though none of them made
  // an undo step.
  EXPECT_EQ(s.journal.size(), 4u);
  // Headless callers only get null.
  EXPECT_TRUE(run("formulas.insertFunction", obj({{"name", "sum"}})).is_null());
  EXPECT_TRUE(s.requests.empty());
}

}  // namespace
}  // namespace quorvane
