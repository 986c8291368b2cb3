// "data.solver" end to end: statuses and messages, the one undoable edit, the saved model's
// names and their round trip through a file, and the dialog answer without an objective.
#include <cstdio>
#include <string>

#include <unistd.h>

#include <gtest/gtest.h>

#include "engine/cmd/solver/model.h"
#include "engine/cmd/solver/saved.h"
#include "core/text.h"
#include "model/workbook_json.h"
#include "whatif_fixture.h"

namespace quorvane {
namespace QV_UNITY_ID {

using namespace cmd::solver;
// Names other modules also use, taken from the solver here.
using cmd::solver::Model;
using cmd::solver::Rel;
using cmd::solver::CellList;

// Drives the "data.solver" command through a whole session: a test fills cells, runs the command
// with JSON parameters and compares the answer or error text. It then looks at what the run left
// behind, which is the sheet's values, the undo list and the hidden solver_ names. The search and
// the edit are separate outcomes, so a run that finds nothing can still save its model as an undo
// step. names() reads that saved family back, while add_name() plants names without the command,
// so that replacing and reading can be tested on families the command did not write.
class SolverCommand : public whatif_testing::WhatIfFixture {
 protected:
  // "name=formula" for each name of the sheet's Solver family, in list order.
  std::string names(std::size_t sheet_index = 0) {
    std::string out;
    for (const DefinedName& n : wb().names) {
      // The prefix test ignores case because a family may hold names such as SOLVER_LHS9. A name
      // without a scope belongs to the workbook and is skipped, even when it is called solver_opt.
      if (!n.scope || *n.scope != sheet_index || !ascii_lower(n.name).starts_with("solver_")) continue;
      // The check sits in the helper, so each test that lists the family also proves that its
      // names are hidden.
      EXPECT_TRUE(n.hidden) << n.name;
      if (!out.empty()) out += ' ';
      out += n.name + "=" + n.formula;
    }
    return out;
  }
  // Swaps in a changed copy instead of editing the current workbook, so a snapshot taken earlier
  // keeps its contents. It pushes no undo step, and it marks the name hidden because names()
  // expects that.
  void add_name(std::string name, std::optional<std::size_t> scope, std::string formula) {
    auto copy = std::make_shared<Workbook>(wb());
    copy->names.push_back(DefinedName{std::move(name), scope, std::move(formula), {}, true});
    doc().wb = copy;
  }
};

TEST_F(SolverCommand, ContradictoryBoundsAreInfeasibleWithoutEvaluatingAndTheModelIsAnswered) {
  set("B2", "1");
  set("B10", "=B2*2");
  // B2 would have to be at least 5 and at most 3, so no value is left to try. The answer comes
  // with 0 evaluations and a null objective.
  EXPECT_EQ(run("data.solver", R"({"objective":"B10","variables":"B2","constraints":["B2 >= 5","B2 <= 3"]})"),
            R"({"changed":false,"evaluations":0,"message":"Solver could not find a solution that satisfies all constraints.","objective":null,"status":"infeasible","values":{}})");
  EXPECT_EQ(shown("B2"), "1");
  // The values did not change, yet the step exists because the model itself was saved.
  EXPECT_EQ(doc().undo.back().label, "Solver");
  // Drops whatever the earlier calls asked of the interface, so the count of one below belongs to
  // the next call alone.
  s.requests.clear();
  // Without parameters the command does not solve: it returns the saved model and asks for the
  // dialog to be opened.
  auto r = s.execute("data.solver", Json::object());
  ASSERT_TRUE(r);
  // Goal, method, nonNegative and value were not given in the run, so the saved model shows their
  // defaults.
  EXPECT_EQ(r->dump(),
            R"({"model":{"constraints":["B2 >= 5","B2 <= 3"],"goal":"max","method":"grg","nonNegative":true,"objective":"B10","value":0.0,"variables":"B2"}})");
  ASSERT_EQ(s.requests.size(), 1u);
  EXPECT_EQ(std::get<UiRequest::Dialog>(s.requests[0].v).name, "solver");
}

TEST_F(SolverCommand, TheSavedModelTravelsThroughAWorkbookFile) {
  set("B2", "1");
  set("B10", "=B2*2");
  run("data.solver", R"({"objective":"B10","variables":"B2","constraints":["B2 >= 5","B2 <= 3","B2 int"]})");
  // The process id keeps test processes that run side by side from writing to the same file.
  const std::string path = ::testing::TempDir() + "qv_solver_model_" + std::to_string(::getpid()) + ".xlsx";
  JsonObject where;
  where.set("path", Json(path));
  ASSERT_TRUE(s.execute_headless("file.saveAs", Json(where)));
  // A second session shares nothing with the first, so the model it answers with can only come
  // from the file.
  Session other;
  ASSERT_TRUE(other.execute_headless("file.open", Json(where)));
  auto r = other.execute_headless("data.solver", Json::object());
  // Removed before the answer is asserted, because a failed ASSERT leaves the test at once and
  // would leave the file behind.
  std::remove(path.c_str());
  ASSERT_TRUE(r) << r.error().text();
  EXPECT_EQ(r->dump(),
            R"({"model":{"constraints":["B2 >= 5","B2 <= 3","B2 int"],"goal":"max","method":"grg","nonNegative":true,"objective":"B10","value":0.0,"variables":"B2"}})");
}

TEST_F(SolverCommand, WithoutAnObjectiveOrModelTheAnswerIsNull) {
  const std::size_t steps = doc().undo.size();
  // An objective of blanks counts as no objective, and with no saved model to fall back on the
  // answer is null instead of an error.
  EXPECT_EQ(run("data.solver", R"({"objective":"  "})"), R"({"model":null})");
  EXPECT_EQ(doc().undo.size(), steps);
  // Asking for the saved model is an error when there is none, even though the call also names an
  // objective and variables.
  EXPECT_EQ(run("data.solver", R"({"saved":true,"objective":"B10","variables":"B2"})"),
            "error: This sheet has no saved Solver model.");
}

TEST_F(SolverCommand, NeitherKeepingNorSavingChangesNothing) {
  set("B10", "=(B1-3)^2");
  const std::size_t steps = doc().undo.size();
  // Keeps the snapshot itself, so the comparison at the end asks for the same workbook object and
  // not just for equal contents.
  const WorkbookSnapshot before = doc().wb;
  const std::string out =
      run("data.solver", R"({"objective":"B10","goal":"min","variables":"B1","keep":false,"saveModel":false})");
  EXPECT_NE(out.find(R"("changed":false)"), std::string::npos) << out;
  EXPECT_NE(out.find(R"("status":"converged")"), std::string::npos) << out;
  // The point found is still reported, although B1 on the sheet stays as it was.
  EXPECT_NE(out.find(R"("values":{"B1":)"), std::string::npos) << out;
  EXPECT_EQ(doc().wb, before);
  EXPECT_EQ(doc().undo.size(), steps);
}

TEST_F(SolverCommand, RunsWithEachMethod) {
  struct Case {
    const char* name;
    const char* formula;
    const char* params;
    const char* want;   // the result, or a prefix of it ending before the evaluations
    const char* cell;   // B1 afterwards
  };
  // Simplex runs cost one evaluation more than the variables plus one: 4 for B1:B2 and 3 for B1
  // alone. The mix is held by B1 <= 3 and B1+B2 <= 4, giving 3*3+2*1 = 11. The target case solves
  // 2*B1+4 = 10 at B1 = 3, and the whole-number case gives 5*4+4*0 = 20.
  const Case cases[] = {
      {"linear mix", "=3*B1+2*B2",
       R"({"objective":"C1","variables":"B1:B2","constraints":["C2 <= 4","B1 <= 3"],"method":"simplex"})",
       R"({"changed":true,"evaluations":4,"message":"Solver found an optimal solution. All constraints are satisfied.","objective":11.0,"status":"optimal","values":{"B1":3.0,"B2":1.0}})",
       "3"},
      {"not linear", "=B1^2", R"({"objective":"C1","variables":"B1","method":"simplex"})",
       R"({"changed":false,"evaluations":3,"message":"The model isn't linear in the variable cells, so Simplex LP can't solve it. Try GRG Nonlinear.","objective":null,"status":"notLinear","values":{}})",
       ""},
      {"linear unbounded", "=B1", R"({"objective":"C1","variables":"B1","method":"simplex"})",
       R"({"changed":false,"evaluations":3,"message":"The objective can grow without limit: the problem is unbounded.","objective":null,"status":"unbounded","values":{}})",
       ""},
      {"linear target", "=2*B1+4", R"({"objective":"C1","variables":"B1","method":"simplex","goal":"value","value":10})",
       R"({"changed":true,"evaluations":3,"message":"Solver found an optimal solution. All constraints are satisfied.","objective":10.0,"status":"optimal","values":{"B1":3.0}})",
       "3"},
      {"linear whole numbers", "=5*B1+4*B2",
       R"({"objective":"C1","variables":"B1:B2","method":"simplex","constraints":["C4 <= 6","C3 <= 24","B1:B2 int"]})",
       R"({"changed":true,"evaluations":4,"message":"Solver found an optimal solution. All constraints are satisfied.","objective":20.0,"status":"optimal","values":{"B1":4.0,"B2":0.0}})",
       "4"},
      {"nonlinear unbounded", "=B1", R"({"objective":"C1","variables":"B1"})",
       R"({"changed":false,"evaluations":)", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share one test body, so the fixture is set up again to keep a case from starting
    // at the values and the model of the one before.
    SetUp();
    set("C1", c.formula);
    set("C2", "=B1+B2");
    set("C3", "=6*B1+4*B2");
    set("C4", "=B1+2*B2");
    const std::string out = run("data.solver", c.params);
    // Compares only as many characters as the case states. The nonlinear case stops before its
    // evaluation count, which this test does not pin down.
    EXPECT_EQ(out.substr(0, std::string(c.want).size()), c.want);
    // An empty string means that B1 is not checked, as in the cases without a solution.
    if (*c.cell) EXPECT_EQ(shown("B1"), c.cell);
    // Holds for the failed cases too: a notLinear or unbounded run still records its model as a
    // step.
    EXPECT_EQ(doc().undo.back().label, "Solver");
    EXPECT_NE(names(), "");
  }
}

TEST_F(SolverCommand, AnObjectiveOrConstraintThatNeverShowsANumberIsNamed) {
  struct Case {
    const char* name;
    const char* objective;  // C1
    const char* params;
    const char* message;
  };
  // Each cell fails whatever B1 is: -1-B1^2 is at most -1, so its root is #NUM!, and joining "n"
  // with a number gives text. In the last case the objective is fine and the constraint's cell C2
  // adds text to a number, so the message names C2.
  const Case cases[] = {
      {"error objective, no constraints", "=1/0", R"({"objective":"C1","variables":"B1"})",
       "Solver could not evaluate the model: the objective cell C1 holds #DIV/0!."},
      {"error objective, simplex", "=SQRT(-1-B1^2)", R"({"objective":"C1","variables":"B1","method":"simplex"})",
       "Solver could not evaluate the model: the objective cell C1 holds #NUM!."},
      {"text objective", "=\"n\"&B1", R"({"objective":"C1","variables":"B1","goal":"min"})",
       "Solver could not evaluate the model: the objective cell C1 holds text."},
      {"error constraint", "=B1", R"({"objective":"C1","variables":"B1","constraints":["C2 <= 4"]})",
       "Solver could not evaluate the model: a constraint's cell C2 holds #VALUE!."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    set("B1", "1");
    set("C1", c.objective);
    set("C2", "=B1+\"x\"");
    const std::string out = run("data.solver", c.params);
    EXPECT_NE(out.find(R"("status":"cellError")"), std::string::npos) << out;
    EXPECT_NE(out.find(std::string(R"("message":")") + c.message + "\""), std::string::npos) << out;
    // A model that cannot be evaluated must leave the variable at its starting value, not at the
    // last point tried.
    EXPECT_EQ(shown("B1"), "1");
  }
  // A cell that shows a number at some point is the search's to judge, as before.
  SetUp();
  set("B1", "1");
  set("C1", "=IF(B1>2,NA(),B1)");
  // C1 shows 1 at the start and #N/A once B1 passes 2, and the default goal of max pushes B1 that
  // way. Only the absence of cellError is asserted, not where the search ends.
  const std::string out = run("data.solver", R"({"objective":"C1","variables":"B1"})");
  EXPECT_EQ(out.find("cellError"), std::string::npos) << out;
}

TEST_F(SolverCommand, NonlinearSolutionsConvergeAndReachTheSheet) {
  set("B10", "=(B1-3)^2");
  const std::string out = run("data.solver", R"({"objective":"B10","goal":"min","variables":"B1","nonNegative":false})");
  EXPECT_NE(out.find(R"("message":"Solver converged to a locally optimal solution. All constraints are satisfied.")"),
            std::string::npos);
  set("C1", "=ABS(B1-3)<0.0001");
  // Reads the result through a formula on the sheet, so it also proves that the solution was
  // written to B1 and is seen by calculation.
  EXPECT_EQ(shown("C1"), "TRUE");

  set("B10", "=(B1-2.3)^2");
  run("data.solver", R"({"objective":"B10","goal":"min","variables":"B1","nonNegative":false,"constraints":["B1 int"]})");
  // At 2 the objective is 0.09 and at 3 it is 0.49, so 2 is the best whole number.
  EXPECT_EQ(shown("B1"), "2");

  set("B10", "=B1");
  const std::string target = run("data.solver", R"({"objective":"B10","goal":"value","value":10,"variables":"B1"})");
  EXPECT_NE(target.find(R"("status":"converged")"), std::string::npos) << target;
  // Row and column count from zero here, so (0, 1) is B1.
  EXPECT_NEAR(sheet().value(0, 1).as_number(), 10.0, 1e-3);

  // A whole-number bound that is not whole itself: no branch may step outside it.
  set("B10", "=(B1-2.2)^2");
  run("data.solver", R"({"objective":"B10","goal":"min","variables":"B1","constraints":["B1 >= 2.5","B1 int"]})");
  // B1 = 2 would score 0.04 against 0.64 at 3, so a search that ignored the bound of 2.5 while
  // branching would answer 2.
  EXPECT_EQ(shown("B1"), "3");
}

TEST_F(SolverCommand, TheEvaluationLimitStopsTheSearchAndTheFinalEvaluationStillHappens) {
  set("B10", "=(B1-3)^2");
  set("C1", "=B1");
  // The start point is feasible: the best point so far is kept, evaluated once more for its value.
  const std::string kept = run("data.solver", R"({"objective":"B10","goal":"min","variables":"B1","maxEvaluations":5})");
  // The count stays at the limit of 5: the last evaluation, which supplies the objective's value,
  // is not added to it.
  EXPECT_NE(kept.find(R"("changed":true,"evaluations":5,"message":"Solver stopped at its evaluation limit; the best solution found satisfies the constraints.","objective":)"),
            std::string::npos)
      << kept;
  // A null objective here would mean that the kept point was never given its final evaluation.
  EXPECT_EQ(kept.find(R"("objective":null)"), std::string::npos) << kept;
  EXPECT_NE(kept.find(R"("status":"iterationLimit")"), std::string::npos) << kept;
  // Far from feasible when the budget runs out: no solution at all.
  set("B1", "0");
  // C1 follows B1 and shows 0 where 50 is required, and a single evaluation covers no more than
  // one point.
  const std::string none =
      run("data.solver", R"({"objective":"B10","goal":"min","variables":"B1","maxEvaluations":1,"constraints":["C1 >= 50"]})");
  EXPECT_EQ(none,
            R"({"changed":false,"evaluations":1,"message":"Solver stopped at its evaluation limit without finding a feasible solution.","objective":null,"status":"iterationLimit","values":{}})");
  EXPECT_EQ(shown("B1"), "0");
}

TEST_F(SolverCommand, SearchesAWorkbookInManualCalculation) {
  set("B10", "=(B1-4)^2+(B2-1)^2");
  set("C1", "=B1+B2");
  // Switched on before the search, so the solver must get fresh values for B10 and C1 at each
  // trial without relying on automatic recalculation.
  manual();
  const std::string out = run("data.solver", R"({"objective":"B10","goal":"min","variables":"B1:B2","constraints":["C1 <= 3"]})");
  EXPECT_NE(out.find(R"("status":"converged")"), std::string::npos) << out;
  // The free optimum (4, 1) adds up to 5, which is 2 over the limit. Taking 1 from each variable
  // gives (3, 0), which also puts B2 exactly on its nonnegative bound.
  EXPECT_NEAR(sheet().value(0, 1).as_number(), 3.0, 1e-4);
  EXPECT_NEAR(sheet().value(1, 1).as_number(), 0.0, 1e-4);
}

TEST_F(SolverCommand, AnUnboundedSearchStillSavesTheModelInOneUndoStep) {
  set("B10", "=B1");
  const std::size_t steps = doc().undo.size();
  const std::string out = run("data.solver", R"({"objective":"B10","variables":"B1"})");
  EXPECT_NE(out.find(R"("status":"unbounded")"), std::string::npos) << out;
  EXPECT_NE(out.find(R"("values":{})"), std::string::npos) << out;
  // Exactly one step: saving the model must not add a second one to the run's own.
  EXPECT_EQ(doc().undo.size(), steps + 1);
  EXPECT_NE(names(), "");
  // Undoing that single step must take the saved names away again, as the empty list below shows.
  EXPECT_EQ(run("edit.undo"), R"({"undone":"Solver"})");
  EXPECT_EQ(names(), "");
}

TEST_F(SolverCommand, ALockedVariableOnAProtectedSheetRefusesTheEditAfterTheSearch) {
  set("B10", "=(B1-3)^2");
  ASSERT_FALSE(run("review.protectSheet").starts_with("error"));
  const WorkbookSnapshot before = doc().wb;
  const std::string out = run("data.solver", R"({"objective":"B10","goal":"min","variables":"B1"})");
  // The refusal replaces the whole answer, so the caller gets neither a status nor the values
  // found.
  EXPECT_EQ(out, "error: The cell or chart you're trying to change is on a protected sheet.");
  // The same snapshot means that the model was not saved either: the edit is refused as a whole.
  EXPECT_EQ(doc().wb, before);
}

TEST_F(SolverCommand, TheSavedModelsNamesInOrder) {
  set("B10", "=B2+B3+B4");
  run("data.solver", R"({"objective":"B10","variables":"B2:B4","constraints":["B5 <= 10"],"keep":false})");
  // Relation 1 stands for <=, type 1 for max, and a 1 in solver_neg and solver_eng for nonnegative
  // and GRG. The list order is part of the expectation, with the count solver_num after the
  // constraints.
  EXPECT_EQ(names(),
            "solver_opt=Sheet1!$B$10 solver_typ=1 solver_val=0 solver_adj=Sheet1!$B$2:$B$4 solver_lhs1=Sheet1!$B$5 "
            "solver_rel1=1 solver_rhs1=10 solver_num=1 solver_neg=1 solver_eng=1 solver_ver=3");
  EXPECT_EQ(stated_json(*saved_model(wb(), 0)).dump(),
            R"({"constraints":["B5 <= 10"],"goal":"max","method":"grg","nonNegative":true,"objective":"B10","value":0.0,"variables":"B2:B4"})");

  // Another sheet's family stays; the sheet's own family is replaced whole, whatever its case.
  add_sheet("Other");
  // A leftover in upper case with a high number: a clean-up that matched case, or stopped at the
  // last constraint in use, would miss it.
  add_name("SOLVER_LHS9", 0, "Sheet1!$A$1");
  add_name("solver_opt", 1, "Other!$A$1");
  run("data.solver", R"({"objective":"B10","goal":"value","value":1e21,"variables":"Sheet1!B2,B3","nonNegative":false,
                         "method":"simplex","constraints":["B2 int","B3 bin","B2:B4 >= C2:C4","B4 = 0.0000001"],
                         "keep":false})");
  // The value 1e21 and the bound 0.0000001 are written out in digits without an exponent. Int and
  // bin become relations 4 and 5 with a quoted word as the right side, and nonNegative false and
  // simplex are written as 2.
  EXPECT_EQ(names(),
            "solver_opt=Sheet1!$B$10 solver_typ=3 solver_val=1000000000000000000000 solver_adj=Sheet1!$B$2,Sheet1!$B$3 "
            "solver_lhs1=Sheet1!$B$2 solver_rel1=4 solver_rhs1=\"integer\" solver_lhs2=Sheet1!$B$3 solver_rel2=5 "
            "solver_rhs2=\"binary\" solver_lhs3=Sheet1!$B$2:$B$4 solver_rel3=3 solver_rhs3=Sheet1!$C$2:$C$4 "
            "solver_lhs4=Sheet1!$B$4 solver_rel4=2 solver_rhs4=0.0000001 solver_num=4 solver_neg=2 solver_eng=2 "
            "solver_ver=3");
  EXPECT_EQ(names(1), "solver_opt=Other!$A$1");

  // The saved model reads back as the parameters that made it.
  EXPECT_EQ(stated_json(*saved_model(wb(), 0)).dump(),
            R"({"constraints":["B2 int","B3 bin","B2:B4 >= C2:C4","B4 = 0.0000001"],"goal":"value","method":"simplex","nonNegative":false,"objective":"B10","value":1e+21,"variables":"B2,B3"})");

  // Fewer constraints leave no stale names.
  run("data.solver", R"({"saved":true,"constraints":["B2 <= 4"],"keep":false})");
  EXPECT_EQ(names().find("solver_lhs2"), std::string::npos) << names();
  // The call gives only constraints, so the objective and the variables come from the saved model
  // and the new list replaces the four old entries.
  EXPECT_NE(names().find("solver_lhs1=Sheet1!$B$2 solver_rel1=1 solver_rhs1=4"), std::string::npos) << names();

  // A workbook-scoped name of the family is not the sheet's and stays.
  add_name("solver_opt", std::nullopt, "Other!$A$1");
  run("data.solver", R"({"objective":"B10","variables":"B2","keep":false})");
  std::size_t workbook_scoped = 0;
  // Counted directly because names() leaves out names without a scope.
  for (const DefinedName& n : wb().names) workbook_scoped += !n.scope && n.name == "solver_opt";
  EXPECT_EQ(workbook_scoped, 1u);
}

TEST_F(SolverCommand, TheReaderToleratesDamagedNames) {
  // Both the upper-case name and the leading equals sign must be accepted.
  add_name("SOLVER_OPT", 0, "=Sheet1!$B$10");
  // Constraint 1 carries relation 6 and has no right side, so it is left out while constraint 2 is
  // still read.
  add_name("solver_lhs1", 0, "Sheet1!$B$5");
  add_name("solver_rel1", 0, "6");
  add_name("solver_lhs2", 0, "Sheet1!$B$6");
  // The blanks around the 3 must not stop it from reading as >=.
  add_name("solver_rel2", 0, " 3 ");
  add_name("solver_rhs2", 0, "'My Sheet'!$D$1");
  struct Case {
    const char* num;
    const char* constraints;
  };
  // The count is only an upper limit: 5000 lists the one usable constraint just as 2 does. A
  // negative count or one that is not a number gives an empty list, but the model still loads.
  const Case cases[] = {{"2", R"(["B6 >= D1"])"}, {"5000", R"(["B6 >= D1"])"}, {"-2", "[]"}, {"x", "[]"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.num);
    auto copy = std::make_shared<Workbook>(wb());
    // Removes the count of the case before, so that exactly one solver_num exists.
    std::erase_if(copy->names, [](const DefinedName& n) { return n.name == "solver_num"; });
    copy->names.push_back(DefinedName{"solver_num", 0, c.num, {}, true});
    doc().wb = copy;
    auto m = saved_model(wb(), 0);
    ASSERT_TRUE(m);
    EXPECT_EQ(stated_json(*m).get("constraints")->dump(), c.constraints);
    // No solver_adj was planted, so the variables read as an empty string instead of making the
    // model fail.
    EXPECT_EQ(stated_json(*m).get("variables")->dump(), "\"\"");
  }
  auto copy = std::make_shared<Workbook>(wb());
  for (DefinedName& n : copy->names)
    if (n.name == "SOLVER_OPT") n.formula = "Sheet1!";
  doc().wb = copy;
  // The objective is the one part that cannot be missing: a reference without a cell means no
  // saved model at all.
  EXPECT_FALSE(saved_model(wb(), 0));
}

}  // namespace QV_UNITY_ID
}  // namespace quorvane
