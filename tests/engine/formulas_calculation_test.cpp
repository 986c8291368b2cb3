// Calculation options, Calculate Now and Show Formulas.
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "session_fixture.h"
#include "watching_calc.h"

namespace quorvane {
namespace {

using engine_testing::HeadlessFixture;
using engine_testing::json;
using engine_testing::obj;

// The calculation commands, with the full recalculations each asks for counted.
class Calculation : public HeadlessFixture {
 protected:
  // Opens the document with a calculation engine that counts full recalculations. The raw pointer
  // is taken before the engine is moved into the document, which then owns it; calc_ only borrows
  // it and may be used as long as that document keeps its engine.
  void SetUp() override {
    auto watching = std::make_unique<engine_testing::WatchingCalc>();
    calc_ = watching.get();
    s.add_document(DocState(Workbook(), std::nullopt, "Book1", std::move(watching)));
    calc_->full = 0;  // opening the document recalculates once
  }
  // Runs the command and returns its answer as text, with any messages to the user added after
  // `told`, as the unknown mode below shows.
  std::string options(Json params) { return with_told(run("formulas.calculationOptions", std::move(params)).dump()); }
  engine_testing::WatchingCalc* calc_ = nullptr;
};

TEST_F(Calculation, OptionsClampAndIgnore) {
  // Zero is raised to the lowest allowed count, 1.
  EXPECT_EQ(options(obj({{"maxIterations", 0}})),
            R"x({"iterative":false,"maxChange":0.001,"maxIterations":1,"mode":"Automatic"})x");
  // The rows build on one another: 100000 is cut to 32767, then 7 is stored, and the next three
  // inputs (negative, fractional, text) leave that 7 in place. 12.0 is a whole number and is
  // accepted.
  struct Case {
    Json params;
    const char* max_iterations;
  } cases[] = {
      {obj({{"maxIterations", 100000}}), "32767"},
      {obj({{"maxIterations", 7}}), "7"},
      {obj({{"maxIterations", -5}}), "7"},
      {obj({{"maxIterations", 2.5}}), "7"},
      {obj({{"maxIterations", "9"}}), "7"},
      {obj({{"maxIterations", 12.0}}), "12"},
  };
  for (const Case& c : cases) {
    const Json out = run("formulas.calculationOptions", c.params);
    EXPECT_EQ(out.get("maxIterations")->dump(), c.max_iterations) << c.params.dump();
  }
  // The sign is dropped, so -0.01 is stored as 0.01. Below, a text leaves the earlier 2.0 alone.
  EXPECT_EQ(run("formulas.calculationOptions", obj({{"maxChange", -0.01}})).get("maxChange")->dump(), "0.01");
  EXPECT_EQ(run("formulas.calculationOptions", obj({{"maxChange", 2}})).get("maxChange")->dump(), "2.0");
  EXPECT_EQ(run("formulas.calculationOptions", obj({{"maxChange", "x"}})).get("maxChange")->dump(), "2.0");
  EXPECT_EQ(wb().calc.max_iterations, 12u);
  EXPECT_EQ(doc().undo.back().label, "Calculation Options");
}

TEST_F(Calculation, ModeAndTheRecalculationRule) {
  const std::size_t undo = doc().undo.size();
  // Without parameters the command only reports the settings: no recalculation and no undo step.
  EXPECT_EQ(options(Json::object()), R"x({"iterative":false,"maxChange":0.001,"maxIterations":100,"mode":"Automatic"})x");
  EXPECT_EQ(calc_->full, 0);
  EXPECT_EQ(doc().undo.size(), undo);
  // Mode names match by exact letter case, so "Manual" is refused with a message and the mode
  // stays Automatic.
  EXPECT_EQ(options(obj({{"mode", "Manual"}})),
            R"x({"iterative":false,"maxChange":0.001,"maxIterations":100,"mode":"Automatic"} told ["unknown mode )x"
            R"x(`Manual`: left the mode as it was (automatic, automaticExceptTables, manual)"])x");
  // Iteration turned on in Automatic mode recalculates everything.
  options(obj({{"iterative", true}}));
  EXPECT_EQ(calc_->full, 1);
  EXPECT_EQ(options(obj({{"mode", "manual"}})), R"x({"iterative":true,"maxChange":0.001,"maxIterations":100,"mode":"Manual"})x");
  EXPECT_EQ(calc_->full, 1);
  // In Manual mode a change to the iteration settings recalculates nothing, so the count stays at
  // 1.
  options(obj({{"iterative", false}, {"maxIterations", 5}}));
  EXPECT_EQ(calc_->full, 1);
  EXPECT_EQ(wb().calc.mode, CalcMode::Manual);
  // Leaving Manual for this mode does not recalculate either.
  options(obj({{"mode", "automaticExceptTables"}}));
  EXPECT_EQ(wb().calc.mode, CalcMode::AutomaticExceptTables);
  EXPECT_EQ(calc_->full, 1);
  // The return to Automatic does, which brings the count to 2.
  options(obj({{"mode", "automatic"}}));
  EXPECT_EQ(calc_->full, 2);
  // Undo restores the settings.
  run("edit.undo");
  EXPECT_EQ(wb().calc.mode, CalcMode::AutomaticExceptTables);
}

TEST_F(Calculation, CalculateNowInEveryModeWithoutUndo) {
  set("A1", "=RAND()");
  set("A2", "=A1+1");
  set("B1", "3");
  // Manual mode leaves the new random number to the two commands under test.
  options(obj({{"mode", "manual"}}));
  const std::size_t undo = doc().undo.size();
  const double first = sheet().value(0, 0).as_number();
  for (const char* id : {"formulas.calculateNow", "formulas.calculateSheet"}) {
    // Two cells are counted, the RAND formula and the one reading it; the constant in B1 is not.
    EXPECT_EQ(run(id).dump(), R"x({"cells":2})x") << id;
    EXPECT_EQ(doc().undo.size(), undo);
    EXPECT_EQ(s.journal.back().id, id);
  }
  const double later = sheet().value(0, 0).as_number();
  EXPECT_NE(first, later);
  // A2 must be worked out after A1 in the same pass, or it would still hold the earlier number
  // plus one.
  EXPECT_EQ(sheet().value(1, 0).as_number(), later + 1);
  EXPECT_TRUE(doc().dirty());
}

TEST_F(Calculation, ShowFormulasFlag) {
  // Without `on` the command flips the flag; with `on` it sets it.
  EXPECT_EQ(run("formulas.showFormulas").dump(), R"x({"on":true})x");
  EXPECT_TRUE(sheet().view.show_formulas);
  EXPECT_EQ(run("formulas.showFormulas").dump(), R"x({"on":false})x");
  EXPECT_EQ(run("formulas.showFormulas", obj({{"on", true}})).dump(), R"x({"on":true})x");
  EXPECT_EQ(run("formulas.showFormulas", obj({{"on", true}})).dump(), R"x({"on":true})x");
  EXPECT_TRUE(sheet().view.show_formulas);
  EXPECT_EQ(doc().undo.back().label, "Show Formulas");
  // Showing formulas is a matter of view and asks for no full recalculation.
  EXPECT_EQ(calc_->full, 0);
  // One undo turns the flag off, so the second call with `on` true, which changed nothing, added
  // no undo step of its own.
  run("edit.undo");
  EXPECT_FALSE(sheet().view.show_formulas);
}

}  // namespace
}  // namespace quorvane
