// Tests for the binding of function calls: what each name runs, and that a call is bound once.
#include "calc/fn_binding.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "calc/evaluator.h"
#include "calc/precedents.h"
#include "formula/parser.h"
#include "model/workbook.h"

namespace quorvane::calc {
namespace {

const Expr::Func& top_call(const Expr& e) {
  const auto* f = e.as<Expr::Func>();
  EXPECT_NE(f, nullptr);
  return *f;
}

TEST(FnBinding, NamesBindToTheirFormsAndRows) {
  struct Case {
    std::string_view formula;
    Form form;
    bool has_row;
    Special special;
    bool volatile_;
  };
  const Case cases[] = {
      {"IF(1,2,3)", Form::If, true, Special::None, false},
      {"LET(x,1,x)", Form::Let, false, Special::None, false},
      {"SUM(1)", Form::None, true, Special::Sum, false},
      {"ROUND(1,2)", Form::None, true, Special::Round, false},
      {"NOW()", Form::Volatile, true, Special::None, true},
      {"INFO(\"osversion\")", Form::None, true, Special::None, true},
      {"INDIRECT(\"A1\")", Form::Indirect, false, Special::None, true},
      {"OFFSET(A1,1,1)", Form::Offset, false, Special::None, true},
      {"CELL(\"row\")", Form::Cell, false, Special::None, true},
      {"ANCHORARRAY(OFFSET(A1,1,1))", Form::AnchorArray, false, Special::None, true},
      {"GROUPBY(A1:A2,B1:B2,SUM)", Form::GroupBy, true, Special::None, false},
      {"XLOOKUP(1,A1:A2,B1:B2)", Form::XLookup, true, Special::None, false},
      {"SUMPRODUCT(A1:A2)", Form::None, true, Special::None, false},
      // A name nothing answers may be a LAMBDA reading anything: it recalculates every run.
      {"MYFUNCTION(1)", Form::None, false, Special::None, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.formula);
    auto tree = parse(c.formula);
    ASSERT_TRUE(tree);
    const FnBinding& b = bound(top_call(*tree));
    EXPECT_EQ(b.form, c.form);
    EXPECT_EQ(b.spec != nullptr, c.has_row);
    EXPECT_EQ(b.special, c.special);
    EXPECT_EQ(b.volatile_, c.volatile_);
  }
  EXPECT_TRUE(binding_of("SUMPRODUCT").takes_arrays());
  EXPECT_TRUE(binding_of("SUMIF").resizes_criteria());
  EXPECT_TRUE(binding_of("COUNTIFS").searches_ranges());
  EXPECT_TRUE(binding_of("PIVOTBY").keeps_empties());
  EXPECT_FALSE(binding_of("SUM").takes_arrays());
  // The rows GROUPBY and PIVOTBY run as their own aggregations when given by name.
  for (std::string_view name : {"SUM", "PERCENTOF", "STDEV.S", "VARP", "COUNTA"}) {
    ASSERT_NE(binding_of(name).spec, nullptr) << name;
    EXPECT_TRUE(binding_of(name).spec->traits.aggregates_groups) << name;
  }
  for (std::string_view name : {"ABS", "SUMIF", "GROUPBY"}) EXPECT_FALSE(binding_of(name).spec->traits.aggregates_groups) << name;
}

TEST(FnBinding, OtherSpellingsFindTheRowButNoForm) {
  // Only the registry's normalising lookup knows these; they run the row as it stands.
  EXPECT_EQ(binding_of("_xlfn.if").form, Form::None);
  EXPECT_EQ(binding_of("_xlfn.if").spec, binding_of("IF").spec);
  EXPECT_EQ(binding_of("sum").special, Special::Sum);
  EXPECT_EQ(binding_of("nosuchname").spec, nullptr);
  EXPECT_TRUE(known_function("LAMBDA"));
  EXPECT_TRUE(known_function("SUM"));
  EXPECT_FALSE(known_function("sum"));
}

TEST(FnBinding, ACallIsBoundOnceAndCopiesKeepIt) {
  auto tree = parse("SUM(1,2)");
  ASSERT_TRUE(tree);
  const Expr::Func& f = top_call(*tree);
  EXPECT_EQ(f.binding.get(), 0u);
  const FnBinding& first = bound(f);
  const std::uint32_t id = f.binding.get();
  EXPECT_NE(id, 0u);
  EXPECT_EQ(&bound(f), &first);
  const Expr copy(*tree);
  EXPECT_EQ(top_call(copy).binding.get(), id);
  EXPECT_EQ(copy, *tree);  // the binding takes no part in comparing trees
}

// A function's name given as a value is bound when the name is read: the call a fitted value
// makes carries that binding from the start, whatever its spelling was.
TEST(FnBinding, AFunctionValueCarriesItsBinding) {
  for (std::string_view name : {"SUM", "_xleta.sum", "abs"}) {
    SCOPED_TRACE(name);
    const LambdaPtr fn = Evaluator::eta(name);
    ASSERT_TRUE(fn);
    ASSERT_NE(fn->eta_binding, nullptr);
    EXPECT_EQ(fn->eta_binding, &binding_of(fn->eta));
    auto call = Expr::func(fn->eta, {});
    bind(*call.as<Expr::Func>(), *fn->eta_binding);
    EXPECT_NE(call.as<Expr::Func>()->binding.get(), 0u);
    EXPECT_EQ(&bound(*call.as<Expr::Func>()), fn->eta_binding);
  }
  EXPECT_FALSE(Evaluator::eta("LET"));
  EXPECT_FALSE(Evaluator::eta("NOSUCHNAME"));
}

TEST(FnBinding, EnteringTheGraphBindsEveryCall) {
  Workbook wb;
  auto tree = parse("IF(A1>0,SUM(B1:B3),MYFUNCTION(2))");
  ASSERT_TRUE(tree);
  const Precedents p = precedents(wb, 0, *tree);
  EXPECT_TRUE(p.volatile_);
  tree->walk([](const Expr& e) {
    if (const auto* f = e.as<Expr::Func>()) EXPECT_NE(f->binding.get(), 0u) << f->name;
  });
}

}  // namespace
}  // namespace quorvane::calc
