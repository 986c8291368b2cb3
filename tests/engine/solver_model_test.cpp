// Reading the Solver's parameters: the model's refusals in their order, the spellings of goals,
// methods and relations, the run options, constraints into bounds and rows, and the reference
// helpers.
#include <cmath>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "engine/cmd/solver/bounds.h"
#include "engine/cmd/solver/model.h"
#include "engine/bus/command.h"
#include "engine/typed/params.h"
#include "json/json_reader.h"
#include "whatif_fixture.h"

namespace quorvane {
namespace QV_UNITY_ID {

using namespace cmd::solver;
// Names other modules also use, taken from the solver here.
using cmd::solver::Model;
using cmd::solver::Rel;
using cmd::solver::CellList;

// A parse failure is recorded with the text that caused it, then an empty Json is returned, so a
// typing slip in a test's JSON fails that test without dereferencing a missing value.
Json js(std::string_view text) {
  auto j = parse_json(text);
  EXPECT_TRUE(j.has_value()) << text;
  return j ? *j : Json();
}

// Runs the Solver's reading stages in sequence: JSON to Params, Params to the stated model, stated
// model to the parsed Model. A test can stop at the stage it needs; the run options, for instance,
// need only the first.
class SolverModel : public whatif_testing::WhatIfFixture {
 protected:
  // B10 holds a formula and B2 a constant, the smallest pair that passes both the objective check
  // and the variable check. A refusal in a test therefore comes from what that test states or
  // adds.
  void SetUp() override {
    WhatIfFixture::SetUp();
    set("B10", "=B2*2");
    set("B2", "1");
  }
  // The parameters as the Solver's row reads them (the JSON kept alive beside them).
  Result<Params, EngineError> read_row(std::string_view params) {
    // Every call overwrites given_, so Params from an earlier call should not be used after a
    // later one.
    given_ = js(params);
    return read_params(s, *find_command("data.solver"), given_);
  }
  // The model read from the parameters, or the error's text.
  Result<Model, EngineError> model(std::string_view params) {
    // An error from either early stage is passed on unchanged, so the caller sees the first
    // refusal and no later check gets to run.
    auto p = read_row(params);
    if (!p) return Err{p.error()};
    auto stated = stated_from(*p);
    if (!stated) return Err{stated.error()};
    return parse_model(*stated, wb(), 0);
  }
  // Skips stated_from and parse_model, which is why the run option tests can pass parameters with
  // no objective or variables.
  RunOptions options(std::string_view params) { return run_options(read_row(params).value()); }
  Json given_;
  // Turns an outcome into one comparable string. InvalidParams errors keep their detail in
  // `second` and get the prefix "bad: ", while other kinds put the whole message in `first`. The
  // prefix lets a table row check the kind of error as well as its words.
  std::string refusal(std::string_view params) {
    auto m = model(params);
    if (m) return "accepted";
    const EngineError& e = m.error();
    return e.kind == EngineError::Kind::InvalidParams ? "bad: " + e.second : e.first;
  }
};

TEST_F(SolverModel, TheCommandRefusesInTheOrderItReads) {
  // Other has to exist so that `Other!B2` gets as far as the check for the objective's sheet;
  // `Nowhere!B2` names no sheet and is refused as a bad reference instead. C1 holds a constant and
  // D1 stays empty, and both are refused as an objective without a formula.
  add_sheet("Other");
  set("C1", "5");
  struct Case {
    const char* params;
    const char* want;
  };
  // Some rows hold two faults and so pin the order. B1:B201 includes the formula in B10, yet the
  // count is refused first. B1:B200,B1 names 200 different cells but counts as 201. A blank
  // `objective` is refused even though `set` names a good cell. For constraints, one reference may
  // hold 1000 cells, and so may all of them together: 600 + 600 fails although each part passes
  // alone.
  const Case cases[] = {
      {R"({"objective":"B10:B11","variables":"B2"})", "The objective must be a single cell."},
      {R"({"objective":"Nowhere!B10","variables":"B2"})", "The objective must be a single cell."},
      {R"({"objective":"??","variables":"B2"})", "The objective must be a single cell."},
      {R"({"objective":" ","set":"B10","variables":"B2"})", "The objective must be a single cell."},
      {R"({"objective":"C1","variables":"B2"})", "The objective cell must contain a formula."},
      {R"({"objective":"D1","variables":"B2"})", "The objective cell must contain a formula."},
      {R"({"objective":"B10","goal":"maximise","variables":"B2"})", "bad: unknown goal `maximise` (max, min or value)"},
      {R"({"objective":"B10","goal":"value","variables":"B2"})", "bad: goal `value` needs a number in `value`"},
      {R"({"objective":"B10","goal":"value","value":"lots","variables":"B2"})", "bad: goal `value` needs a number in `value`"},
      {R"({"objective":"B10","variables":"B1:B201"})", "Too many variable cells (at most 200)."},
      {R"({"objective":"B10","variables":"B1:B200,B1"})", "Too many variable cells (at most 200)."},
      {R"({"objective":"B10"})", "The variable cells must be a reference like B2:B4."},
      {R"({"objective":"B10","variables":""})", "The variable cells must be a reference like B2:B4."},
      {R"({"objective":"B10","variables":"Nowhere!B2"})", "The variable cells must be a reference like B2:B4."},
      {R"({"objective":"B10","variables":"Other!B2"})", "The variable cells must be on the objective cell's sheet."},
      {R"({"objective":"B10","variables":"B2,B10"})", "Variable cells must hold constants, not formulas."},
      {R"({"objective":"B10","variables":"B2","constraints":null})", "bad: `constraints` must be an array"},
      {R"({"objective":"B10","variables":"B2","constraints":"B2 <= 3"})", "bad: `constraints` must be an array"},
      {R"({"objective":"B10","variables":"B2","constraints":{}})", "bad: `constraints` must be an array"},
      {R"({"objective":"B10","variables":"B2","constraints":["C1:C1001 <= 3"]})", "bad: too many cells (at most 1000)"},
      {R"({"objective":"B10","variables":"B2","constraints":["C1:C600 <= 3","D1:D600 <= 3"]})",
       "Too many constraints (at most 1000 cells)."},
      {R"({"objective":"B10","variables":"B2","constraints":["C1 int"]})",
       "Integer and binary constraints must be on variable cells."},
      {R"({"objective":"B10","variables":"B2","method":"Evolutionary"})",
       "The Evolutionary method isn't available; use GRG Nonlinear or Simplex LP."},
      {R"({"objective":"B10","variables":"B2","method":"Quasi Newton"})", "bad: unknown method `quasinewton` (grg or simplex)"},
  };
  // EXPECT rather than ASSERT lets the remaining rows run after a mismatch, and the parameters
  // name the row that failed.
  for (const Case& c : cases) EXPECT_EQ(refusal(c.params), c.want) << c.params;

  // 1001 one-cell constraints break both the limit on entries and the limit on cells. The wanted
  // message has no "cells" in it, so the entries must be counted before the cells are added up.
  std::string many = R"({"objective":"B10","variables":"B2","constraints":[)";
  for (int i = 0; i < 1001; ++i) many += std::string(i ? "," : "") + "\"B2 <= 3\"";
  EXPECT_EQ(refusal(many + "]}"), "Too many constraints (at most 1000).");
}

// With no goal, method, sign rule or constraints given, the model maximises, uses GRG, keeps the
// variables non-negative and has an empty constraint list.
TEST_F(SolverModel, AMinimalModelAndItsDefaults) {
  auto m = model(R"({"objective":"B10","variables":"B2"})");
  ASSERT_TRUE(m) << m.error().text();
  EXPECT_EQ(m->objective, *CellRef::parse("B10"));
  EXPECT_TRUE(m->goal.is_max());
  EXPECT_EQ(m->variables, std::vector<CellRef>{*CellRef::parse("B2")});
  EXPECT_TRUE(m->non_negative);
  EXPECT_EQ(m->method, Method::Grg);
  EXPECT_TRUE(m->constraints.empty());
  // Repeats count toward the limit but are dropped afterwards.
  auto r = model(R"({"objective":"B10","changing":"C1:C199,C1"})");
  // The reference lists 199 + 1 = 200 cells, exactly at the limit, so it is accepted; 199
  // variables remain once the second C1 is dropped.
  ASSERT_TRUE(r);
  EXPECT_EQ(r->variables.size(), 199u);
  // The text stays as it was given, repeat included, even though the variable list no longer
  // matches it cell for cell.
  EXPECT_EQ(r->variables_text, "C1:C199,C1");
  // Other key names are accepted for the objective and the variables, as are a sheet prefix and a
  // lower-case reference.
  EXPECT_TRUE(model(R"({"setObjective":"Sheet1!B10","byChanging":"b2"})"));
}

TEST_F(SolverModel, GoalAndMethodSpellings) {
  // The number is the index of the goal's variant alternative: 0 for max, 1 for min, 2 for value.
  // Reordering the alternatives would break this table. Case and spaces don't matter, so "VALUE
  // OF" and "valueof" are the same goal.
  const std::pair<const char*, int> goals[] = {{"Maximize", 0}, {"maximum", 0}, {"MIN", 1}, {"minimize", 1},
                                               {"VALUE OF", 2}, {"valueof", 2}, {"value", 2}};
  for (const auto& [word, kind] : goals) {
    // Here `to` carries the goal. `value` is sent with every word but matters only for kind 2,
    // where the string "1,500" has to be read as 1500 with its thousands separator.
    auto m = model(std::string(R"({"objective":"B10","variables":"B2","value":"1,500","to":")") + word + "\"}");
    ASSERT_TRUE(m) << word;
    EXPECT_EQ(static_cast<int>(m->goal.v.index()), kind) << word;
    if (kind == 2) EXPECT_EQ(m->goal.target(), 1500.0);
  }
  // Method names are compared without regard to case, spaces, underscores or hyphens, so
  // "Simplex_LP" and "simplex-lp" both give Simplex.
  const std::pair<const char*, Method> methods[] = {{"GRG Nonlinear", Method::Grg}, {"nonlinear", Method::Grg},
                                                    {"Simplex_LP", Method::Simplex}, {"simplex-lp", Method::Simplex},
                                                    {"LP", Method::Simplex},         {"linear", Method::Simplex}};
  for (const auto& [word, method] : methods) {
    auto m = model(std::string(R"({"objective":"B10","variables":"B2","method":")") + word + "\"}");
    ASSERT_TRUE(m) << word;
    EXPECT_EQ(m->method, method) << word;
  }
}

TEST_F(SolverModel, RunOptionsBudgetAndGapAreReadLeniently) {
  struct Case {
    const char* params;
    std::uint64_t budget;
    double gap;
  };
  // A budget below 1 or one that isn't a number falls back to 20000, a huge one is capped at
  // 200000, and a fraction is cut off, so 10.9 gives 10. The gap is given in percent and held
  // between 0 and 1: 5 becomes 0.05, 150 would be 1.5 and becomes 1, and -5 becomes 0.
  const Case cases[] = {{R"({})", 20000, 0},
                        {R"({"maxEvaluations":0.5})", 20000, 0},
                        {R"({"maxEvaluations":-3})", 20000, 0},
                        {R"({"maxEvaluations":1e9})", 200000, 0},
                        {R"({"maxEvaluations":10.9})", 10, 0},
                        {R"({"maxEvaluations":"100"})", 20000, 0},
                        {R"({"integerOptimality":150})", 20000, 1},
                        {R"({"integerOptimality":-5})", 20000, 0},
                        {R"({"integerOptimality":5})", 20000, 0.05}};
  for (const Case& c : cases) {
    const RunOptions o = options(c.params);
    EXPECT_EQ(o.max_evaluations, c.budget) << c.params;
    // The comparison is exact, which works because 5 / 100 rounds to the same double as the
    // literal 0.05.
    EXPECT_EQ(o.gap, c.gap) << c.params;
  }
  // The boolean false turns `keep` off, but the string "no" does not turn `saveModel` off.
  const RunOptions o = options(R"({"keep":false,"saveModel":"no"})");
  EXPECT_FALSE(o.keep);
  EXPECT_TRUE(o.save_model);
}

// Tests one constraint at a time through parse_constraint, so no objective or variables are needed
// and none of the model's own checks can refuse first.
class SolverConstraint : public SolverModel {
 protected:
  // The entry is pasted into a JSON array as it stands, so it must be a complete JSON value: a
  // text constraint brings its own quotes. Going through read_row and stated_from gives the parser
  // the same stated form that the command uses.
  Result<Constraint, EngineError> read(std::string_view entry) {
    auto p = read_row(std::string(R"({"constraints":[)") + std::string(entry) + "]}");
    if (!p) return Err{p.error()};
    auto stated = stated_from(*p);
    if (!stated) return Err{stated.error()};
    return parse_constraint(wb().sheets, 0, stated->constraints->front());
  }
  // Uses the same encoding as refusal(): "bad: " marks an InvalidParams error.
  std::string fault(std::string_view entry) {
    auto c = read(entry);
    if (c) return "accepted";
    return c.error().kind == EngineError::Kind::InvalidParams ? "bad: " + c.error().second : c.error().first;
  }
};

TEST_F(SolverConstraint, TextAndObjectForms) {
  struct Case {
    const char* entry;
    Rel rel;
    std::size_t lhs;
    const char* rhs;  // "n:<number>", "c:<count>" or "none"
  };
  const Case cases[] = {
      {R"("B5 <= 10")", Rel::Le, 1, "n:10"},          {"\"B5 \u2264 10\"", Rel::Le, 1, "n:10"},
      {R"("B5 =< 10")", Rel::Le, 1, "n:10"},          {R"("B5 >= 10")", Rel::Ge, 1, "n:10"},
      {"\"B5 \u2265 10\"", Rel::Ge, 1, "n:10"},       {R"("B5 => 10")", Rel::Ge, 1, "n:10"},
      {R"("B5 = 10")", Rel::Eq, 1, "n:10"},           {R"("B5 == 10")", Rel::Eq, 1, "n:10"},
      {R"("B5 <= 1,000")", Rel::Le, 1, "n:1000"},     {R"("B5 <= =C5")", Rel::Le, 1, "c:1"},
      {R"("B2:B4 >= C2:C4")", Rel::Ge, 3, "c:3"},     {R"("B2:B4 >= C2")", Rel::Ge, 3, "c:1"},
      {R"("B2 int")", Rel::Int, 1, "none"},           {R"("B2int")", Rel::Int, 1, "none"},
      {R"("B2 INTEGER")", Rel::Int, 1, "none"},       {R"("B3 bin")", Rel::Bin, 1, "none"},
      {R"("B3 Binary")", Rel::Bin, 1, "none"},        {R"("B2:B4 int")", Rel::Int, 3, "none"},
      {R"({"lhs":"B6","op":"=","rhs":3})", Rel::Eq, 1, "n:3"},
      {R"({"cell":"B6","relation":"eq","value":"C6"})", Rel::Eq, 1, "c:1"},
      {R"({"range":"B6","op":"int","rhs":"junk"})", Rel::Int, 1, "none"},
      {R"({"lhs":"B6","op":"ge","rhs":"50%"})", Rel::Ge, 1, "n:0.5"},
  };
  for (const Case& c : cases) {
    // Adds the entry to every failure message in this pass of the loop, since the checks below
    // don't print it themselves.
    SCOPED_TRACE(c.entry);
    auto got = read(c.entry);
    ASSERT_TRUE(got) << got.error().text();
    EXPECT_EQ(got->rel, c.rel);
    EXPECT_EQ(got->lhs.size(), c.lhs);
    const std::string want = c.rhs;
    // Decodes the wanted right side. Its first letter picks the variant alternative, and the text
    // from the third character on is the number or the cell count, so "n:0.5" means the number 0.5
    // and "c:3" three cells.
    if (want == "none") {
      EXPECT_TRUE(std::holds_alternative<Rhs::None>(got->rhs.v));
      EXPECT_EQ(got->rhs_text, "");
    } else if (want[0] == 'n') {
      ASSERT_TRUE(std::holds_alternative<Rhs::Number>(got->rhs.v));
      EXPECT_EQ(std::get<Rhs::Number>(got->rhs.v).value, std::stod(want.substr(2)));
    } else {
      ASSERT_TRUE(std::holds_alternative<Rhs::Cells>(got->rhs.v));
      EXPECT_EQ(std::get<Rhs::Cells>(got->rhs.v).cells.size(), std::stoul(want.substr(2)));
    }
  }
  // The texts keep what was written, so the comma stays in "1,000" although the number is 1000. A
  // leading "=" is dropped from a reference, and a JSON number is written out as text.
  auto texts = read(R"("B5 <= 1,000")");
  EXPECT_EQ(texts->lhs_text, "B5");
  EXPECT_EQ(texts->rhs_text, "1,000");
  EXPECT_EQ(read(R"("B5 <= =C5")")->rhs_text, "C5");
  EXPECT_EQ(read(R"({"lhs":"B6","op":"=","rhs":2.5})")->rhs_text, "2.5");
}

TEST_F(SolverConstraint, Refusals) {
  // Other exists, so a reference to it is refused for being on the wrong sheet, whereas Gone is
  // refused as an unknown name.
  add_sheet("Other");
  struct Case {
    const char* entry;
    const char* want;
  };
  // A strict "<" is refused in both forms but with different words: the text form is not
  // recognised as a constraint at all, while the object form names the bad relation, or an empty
  // one when `op` is absent. A missing, null or array `rhs` gives one and the same message. Only
  // the right side may be a single cell against many, so B5 against C5:C6 fails.
  const Case cases[] = {
      {R"("B5 < 10")", "bad: not a constraint: `B5 < 10`"},
      {R"("B5 > 10")", "bad: not a constraint: `B5 > 10`"},
      {R"("B2:B4 >= C2:C3")", "The constraint's two sides must be the same size (or the right side one cell)."},
      {R"("B5 <= C5:C6")", "The constraint's two sides must be the same size (or the right side one cell)."},
      {R"({"lhs":"B6","op":"<","rhs":3})", "bad: unknown constraint relation `<`"},
      {R"({"lhs":"B6","rhs":3})", "bad: unknown constraint relation ``"},
      {R"({"lhs":"B6","op":"<="})", "bad: missing the constraint's right side"},
      {R"({"lhs":"B6","op":"<=","rhs":null})", "bad: missing the constraint's right side"},
      {R"({"lhs":"B6","op":"<=","rhs":[1]})", "bad: missing the constraint's right side"},
      {"5", "bad: a constraint is a string like \"B5 <= 10\" or {lhs, op, rhs}"},
      {"[\"B5\"]", "bad: a constraint is a string like \"B5 <= 10\" or {lhs, op, rhs}"},
      {R"("Other!B5 <= 3")", "Constraint cells must be on the objective cell's sheet."},
      {R"("B5 <= Other!C5")", "Constraint cells must be on the objective cell's sheet."},
      {R"("Gone!B5 <= 3")", "bad: no sheet named `Gone`"},
      {R"("B5,Other!B6 <= 3")", "bad: all cells of a reference must be on one sheet"},
      {R"("B1:B1001 <= 3")", "bad: too many cells (at most 1000)"},
      {R"("?? <= 3")", "bad: not a reference: `??`"},
  };
  for (const Case& c : cases) EXPECT_EQ(fault(c.entry), c.want) << c.entry;
}

TEST_F(SolverModel, ConstraintsBecomeBoundsOrRows) {
  // A constant limit on a variable becomes a bound. A limit given by a cell (B3 <= C3) or set on a
  // cell that isn't a variable (D1 = 4) becomes a row. B2:B3 >= C1 gives one row for each left
  // cell, so the rows number 1 + 1 + 2 = 4.
  auto m = model(R"({"objective":"B10","variables":"B2:B5","constraints":[
      "B2 <= 10", "B3 <= C3", "B4 >= -5", "B5 bin", "D1 = 4", "B2:B3 >= C1"]})");
  ASSERT_TRUE(m) << m.error().text();
  const Problem p = build_problem(*m);
  // The vectors follow the variables' order, B2 to B5. The default lower bound is 0, and the
  // explicit -5 on B4 replaces it rather than losing to the larger value.
  EXPECT_EQ(p.lower, (std::vector<double>{0, 0, -5, 0}));
  // Infinity stands for no upper limit. B3 keeps it because its limit lives in C3 and is held as a
  // row.
  EXPECT_EQ(p.upper, (std::vector<double>{10, infinity, infinity, 1}));
  EXPECT_EQ(p.integer, (std::vector<char>{0, 0, 0, 1}));
  // ASSERT stops the test here if rows are missing, before the checks below index into them.
  ASSERT_EQ(p.rows.size(), 4u);
  EXPECT_EQ(p.rows[0].lhs, *CellRef::parse("B3"));
  EXPECT_EQ(p.rows[0].rhs_cell, CellRef::parse("C3"));
  EXPECT_EQ(p.rows[0].sense, Sense::Le);
  EXPECT_EQ(p.rows[1].lhs, *CellRef::parse("D1"));
  EXPECT_EQ(p.rows[1].rhs, 4.0);
  EXPECT_FALSE(p.rows[1].rhs_cell);
  EXPECT_EQ(p.rows[1].sense, Sense::Eq);
  // Row 3 is the second half of B2:B3 >= C1; the single right-hand cell is shared by both rows.
  EXPECT_EQ(p.rows[3].lhs, *CellRef::parse("B3"));
  EXPECT_EQ(p.rows[3].rhs_cell, CellRef::parse("C1"));

  // Without the non-negative rule, "=" sets both bounds to the same value, 7, and bin still
  // supplies its own 0 and 1.
  auto free = model(R"({"objective":"B10","variables":"B2:B3","nonNegative":false,"constraints":["B2 = 7","B3 bin"]})");
  ASSERT_TRUE(free);
  const Problem q = build_problem(*free);
  EXPECT_EQ(q.lower, (std::vector<double>{7, 0}));
  EXPECT_EQ(q.upper, (std::vector<double>{7, 1}));
}

TEST(SolverReferences, CellsOfRefTextAndNumText) {
  const std::vector<std::shared_ptr<const Sheet>> sheets{Workbook::share(Sheet("Sheet1")),
                                                         Workbook::share(Sheet("My Sheet"))};
  // Blank items between commas are skipped and the sheet name matches in any case. B2:C3 is listed
  // row by row as B2, C2, B3, C3, so index 1 is C2, and $D$1 comes last as the fifth cell.
  auto cells = cells_of(sheets, " 'my sheet'!B2:C3 , , $D$1", 1, 10);
  ASSERT_TRUE(cells);
  EXPECT_EQ(cells->sheet, 1u);
  ASSERT_EQ(cells->cells.size(), 5u);
  EXPECT_EQ(cells->cells[1], *CellRef::parse("C2"));
  EXPECT_EQ(cells->cells[4], *CellRef::parse("D1"));
  EXPECT_EQ(cells_of(sheets, "'My Sheet'!B2,Sheet1!B3", 0, 10).error().second,
            "all cells of a reference must be on one sheet");
  // Blank items are skipped only beside real ones; a list of nothing but blanks is refused, and
  // the message quotes the whole text.
  EXPECT_EQ(cells_of(sheets, " , ", 0, 10).error().second, "not a reference: ` , `");
  EXPECT_EQ(cells_of(sheets, "B:B", 0, 1000).error().second, "too many cells (at most 1000)");

  // Each part is written out absolute with its sheet name, and blank or unreadable parts are left
  // out instead of failing. A name with a space or an apostrophe is quoted, with the apostrophe
  // doubled. A prefix already in the input is not added twice.
  EXPECT_EQ(ref_text("Sheet1", "b2:b4, ,D1,??"), "Sheet1!$B$2:$B$4,Sheet1!$D$1");
  EXPECT_EQ(ref_text("My Sheet", "B2"), "'My Sheet'!$B$2");
  EXPECT_EQ(ref_text("Bob's", "Bob's!B2"), "'Bob''s'!$B$2");
  EXPECT_EQ(ref_text("Sheet1", "Sheet1!B2,B3"), "Sheet1!$B$2,Sheet1!$B$3");

  // Outer spaces, thousands separators and a dollar sign are accepted. A cell reference or an
  // empty text gives no value rather than 0.
  EXPECT_EQ(num_text(" 1,500 "), 1500.0);
  EXPECT_EQ(num_text("$2.50"), 2.5);
  EXPECT_EQ(num_text("C5"), std::nullopt);
  EXPECT_EQ(num_text(""), std::nullopt);
}

}  // namespace QV_UNITY_ID
}  // namespace quorvane
