// Order statistics, paired statistics and the aggregation by function number.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "functions/stat_aggregate.h"
#include "math_test_support.h"

namespace quorvane {
namespace {

using namespace testing_math;

TEST(StatOrder, KthPercentilesQuartiles) {
  check_cases({
      {"LARGE", {row({3, 1, 2}), n(1)}, "3"},
      {"SMALL", {row({3, 1, 2}), n(3)}, "3"},
      {"LARGE", {row({3, 1, 2}), n(4)}, "#NUM!"},
      {"LARGE", {row({3, 1, 2}), n(0)}, "#NUM!"},
      {"SMALL", {row({3, 1, 2}), n(1.5)}, "2"},
      {"LARGE", {row({3, 1, 2}), n(1.2)}, "2"},
      // k below 1 is refused before it is rounded up.
      {"LARGE", {row({2, 3, 4, 5}), n(0.99)}, "#NUM!"},
      {"SMALL", {row({2, 3, 4, 5}), n(0.5)}, "#NUM!"},
      {"SMALL", {row({2, 3, 4, 5}), n(-0.5)}, "#NUM!"},
      {"LARGE", {row({2, 3, 4, 5}), n(1)}, "5"},
      {"SMALL", {row({2, 3, 4, 5}), n(3.01)}, "5"},
      {"LARGE", {row({2, 3, 4, 5}), n(4.5)}, "#NUM!"},
      {"LARGE", {row({2, 3, 4, 5}), row({0.99, 1.01})}, "{#NUM!,4}"},
      // A single referenced cell is a data set of one cell: only a number counts (results a
      // saved workbook holds for SMALL of TRUE, "Hello" and "13" in a cell).
      {"LARGE", {cell(Value::boolean(true)), n(1)}, "#NUM!"},
      {"LARGE", {cell(txt("abc")), n(1)}, "#NUM!"},
      {"SMALL", {cell(Value::boolean(true)), n(1)}, "#NUM!"},
      {"SMALL", {cell(txt("Hello")), n(1)}, "#NUM!"},
      {"SMALL", {cell(txt("13")), n(1)}, "#NUM!"},
      {"SMALL", {cell(num(13)), n(1)}, "13"},
      {"SMALL", {cell(Value::error(CellError::NA)), n(1)}, "#N/A"},
      {"LARGE", {b(true), n(1)}, "1"},
      {"SMALL", {row({3, 1, 2}), row({1, 3})}, "{1,3}"},
      {"PERCENTILE.INC", {row({1, 2, 3, 4}), n(0.5)}, "2.5"},
      {"PERCENTILE.INC", {row({1, 2, 3, 4}), n(1)}, "4"},
      {"PERCENTILE.INC", {row({1, 2, 3, 4}), n(1.1)}, "#NUM!"},
      {"PERCENTILE", {row({1, 2, 3, 4}), n(0.25)}, "1.75"},
      {"PERCENTILE.EXC", {row({1, 2, 3, 4}), n(0.2)}, "1"},
      {"PERCENTILE.EXC", {row({1, 2, 3, 4}), n(0.1)}, "#NUM!"},
      {"PERCENTILE.EXC", {row({1, 2, 3, 4}), n(0)}, "#NUM!"},
      {"PERCENTILE.EXC", {row({1, 2, 3, 4}), n(0.5)}, "2.5"},
      {"QUARTILE", {row({1, 2, 3, 4}), n(4.7)}, "4"},
      {"QUARTILE", {row({1, 2, 3, 4}), n(5)}, "#NUM!"},
      {"QUARTILE.EXC", {row({1, 2, 3, 4}), n(0)}, "#NUM!"},
      {"QUARTILE.EXC", {row({1, 2, 3, 4}), n(1)}, "1.25"},
  });
}

TEST(StatOrder, RanksAndPercentRanks) {
  check_cases({
      {"RANK", {n(2), row({1, 2, 2, 3})}, "2"},
      {"RANK", {n(2), row({1, 2, 2, 3}), n(1)}, "2"},
      {"RANK.EQ", {n(3), row({1, 2, 2, 3}), n(1)}, "4"},
      {"RANK.AVG", {n(2), row({1, 2, 2, 3})}, "2.5"},
      {"RANK", {n(5), row({1, 2, 3})}, "#N/A"},
      {"RANK", {n(1), cells({txt("a")})}, "#N/A"},
      {"PERCENTRANK.INC", {row({1, 2, 3, 4}), n(2)}, "0.333"},
      {"PERCENTRANK.INC", {row({1, 2, 3, 4}), n(2.5)}, "0.5"},
      {"PERCENTRANK.EXC", {row({1, 2, 3, 4}), n(2)}, "0.4"},
      {"PERCENTRANK.INC", {row({1, 2, 3, 4}), n(5)}, "#N/A"},
      {"PERCENTRANK.INC", {row({1, 2, 3, 4}), n(2), n(0.5)}, "#NUM!"},
      {"PERCENTRANK.INC", {row({7}), n(7)}, "1"},
      {"PERCENTRANK", {row({1, 2, 3, 4}), n(2), n(1)}, "0.3"},
  });
}

TEST(StatOrder, Frequency) {
  check_cases({
      {"FREQUENCY", {row({1, 2, 3, 4, 5}), row({2, 4})}, "{2;2;1}"},
      {"FREQUENCY", {row({1, 2, 3}), row({4, 2})}, "{1;2;0}"},
      // One empty bins cell is the bin 0, as saved files show; a range of empty cells holds no
      // bin and counts everything in one place.
      {"FREQUENCY", {row({1, 2, 3}), cells({Value()})}, "{0;3}"},
      {"FREQUENCY", {row({1, 2, 3, 0, -1}), cells({Value()})}, "{2;3}"},
      {"FREQUENCY", {row({1, 2, 3, 0, -1}), cell(Value())}, "{2;3}"},
      {"FREQUENCY", {row({1, 2, 3}), cells({Value(), Value()})}, "{3}"},
      {"FREQUENCY", {row({1, 2, 3}), cell(Value::text("x"))}, "{3}"},
      {"FREQUENCY", {row({1, 2, 3}), row({2, 2})}, "{2;0;1}"},
  });
}

TEST(StatPaired, CorrelationLineAndCovariance) {
  check_cases({
      {"CORREL", {row({1, 2, 3}), row({2, 4, 6})}, "1"},
      {"CORREL", {row({1, 2, 3}), row({1, 2})}, "#N/A"},
      {"CORREL", {arr(2, 2, {1, 2, 3, 4}), row({2, 4, 6, 8})}, "1"},
      {"CORREL", {mixed(1, 3, {num(1), txt("a"), num(3)}), row({1, 2, 3})}, "1"},
      {"CORREL", {row({1, 2}), row({5, 5})}, "#DIV/0!"},
      {"CORREL", {row({1}), row({5})}, "#DIV/0!"},
      // Errors in both data sets: the first pair holding one answers, the first set's error
      // before the second's, and #NULL! in the first set passes its pair over.
      {"CORREL", {mixed(1, 2, {num(1), Value::error(CellError::Ref)}), mixed(1, 2, {Value::error(CellError::NA), num(1)})}, "#N/A"},
      {"PEARSON", {mixed(1, 2, {Value::error(CellError::Ref), num(1)}), mixed(1, 2, {Value::error(CellError::NA), num(1)})}, "#REF!"},
      {"PEARSON", {mixed(1, 3, {Value::error(CellError::Null), num(2), num(3)}), mixed(1, 3, {num(1), Value::error(CellError::Num), num(3)})}, "#NUM!"},
      {"COVARIANCE.P", {mixed(1, 3, {Value::error(CellError::Null), num(2), Value::error(CellError::Num)}), mixed(1, 3, {Value::error(CellError::Num), num(5), num(6)})}, "#NUM!"},
      {"COVARIANCE.S", {mixed(1, 2, {Value::error(CellError::Div0), num(2)}), row({1, 2})}, "#DIV/0!"},
      {"SLOPE", {mixed(1, 2, {num(1), Value::error(CellError::Div0)}), mixed(1, 2, {num(1), Value::error(CellError::Name)})}, "#DIV/0!"},
      {"COVARIANCE.P", {mixed(1, 2, {Value::error(CellError::NA), num(2)}), row({1, 2, 3})}, "#N/A"},
      {"SLOPE", {row({2, 4, 6}), row({1, 2, 3})}, "2"},
      {"INTERCEPT", {row({2, 4, 6}), row({1, 2, 3})}, "0"},
      {"FORECAST", {n(4), row({2, 4, 6}), row({1, 2, 3})}, "8"},
      {"STEYX", {row({2, 4, 6}), row({1, 2, 3})}, "0"},
      {"SLOPE", {row({1, 2}), row({5, 5})}, "#DIV/0!"},
      {"STEYX", {row({1, 2}), row({3, 5})}, "#DIV/0!"},
      {"COVARIANCE.P", {row({1, 2, 3}), row({1, 2, 3})}, shortest_text(2.0 / 3)},
      {"COVARIANCE.S", {row({1, 2, 3}), row({1, 2, 3})}, "1"},
      {"COVARIANCE.S", {row({1}), row({1})}, "#DIV/0!"},
      {"COVAR", {row({1}), row({1})}, "0"},
      {"FORECAST.LINEAR", {arr(2, 1, {1, 2}), row({2, 4, 6}), row({1, 2, 3})}, "{2;4}"},
      {"FORECAST", {t("x"), row({2, 4, 6}), row({1, 2})}, "#VALUE!"},
      {"RSQ", {row({1, 2, 3}), row({1, 3, 2})}, "0.25"},
  });
}

// Names of their own: the test files of this program are compiled together.
namespace two_sets {

const Value NA = Value::error(CellError::NA), Div0 = Value::error(CellError::Div0);
const Value Name = Value::error(CellError::Name), Null = Value::error(CellError::Null);
const Value Num = Value::error(CellError::Num), Ref = Value::error(CellError::Ref);
const Value Val = Value::error(CellError::Value);
const Value True = Value::boolean(true);

// A function over two data sets, with the arguments that stand ahead of and after them.
struct TwoSetFn {
  std::string_view name;
  std::vector<Arg> before;
  std::vector<Arg> after;
};

struct Sets {
  Arg x, y;
  std::string_view want;
};

void check_sets(const std::vector<TwoSetFn>& fns, const std::vector<Sets>& sets) {
  for (const TwoSetFn& f : fns)
    for (const Sets& s : sets) {
      std::vector<Arg> args = f.before;
      args.push_back(s.x);
      args.push_back(s.y);
      args.insert(args.end(), f.after.begin(), f.after.end());
      SCOPED_TRACE(std::string(f.name) + " case " + std::to_string(&s - sets.data()));
      EXPECT_EQ(run(f.name, args), s.want);
    }
}

double number_of(std::string_view name, std::vector<Arg> args) {
  const Value v = eval(name, std::move(args));
  EXPECT_TRUE(v.is_number()) << name << " gave " << show(v);
  return v.is_number() ? v.as_number() : NAN;
}

}  // namespace two_sets

// Paired data: sets of different sizes are #N/A before any error is looked at; then the first
// error met walking the pairs, the first set's before the second's at each pair, except that
// #NULL! in the first set drops its pair with the second set's element unread. An error given in
// place of a whole set (an undefined name) answers first. The literals are cells the desktop
// application saved.
TEST(StatPaired, SizesFirstThenTheFirstErrorPairByPair) {
  using namespace two_sets;
  check_cases({
      {"CORREL", {mixed(1, 2, {Num, Ref}), mixed(1, 3, {Ref, num(-0.72), num(-1)})}, "#N/A"},
      {"CORREL", {mixed(1, 3, {txt("t"), True, Val}), mixed(1, 3, {Val, NA, Div0})}, "#VALUE!"},
      {"CORREL", {mixed(1, 3, {Div0, Name, Null}), mixed(1, 3, {Null, Num, Ref})}, "#DIV/0!"},
      {"INTERCEPT",
       {mixed(1, 5, {Null, Num, Ref, num(0.075), num(0.175)}), mixed(1, 5, {Val, NA, Div0, Name, Null})},
       "#NUM!"},
      {"STEYX", {mixed(1, 2, {Ref, num(10)}), mixed(1, 2, {NA, Div0})}, "#REF!"},
      {"FORECAST", {n(0.025), mixed(1, 3, {txt("t"), True, Val}), mixed(1, 3, {Name, Null, Num})}, "#NAME?"},
      {"T.TEST", {mixed(1, 4, {num(1), Div0, num(4), Val}), row({0, -1, 3}), n(1), n(1)}, "#N/A"},
  });
  const std::vector<TwoSetFn> fns = {
      {"CORREL", {}, {}},          {"PEARSON", {}, {}},           {"RSQ", {}, {}},
      {"SLOPE", {}, {}},           {"INTERCEPT", {}, {}},         {"STEYX", {}, {}},
      {"COVARIANCE.P", {}, {}},    {"COVARIANCE.S", {}, {}},      {"COVAR", {}, {}},
      {"FORECAST", {n(4)}, {}},    {"FORECAST.LINEAR", {n(4)}, {}},
      {"T.TEST", {}, {n(2), n(1)}}, {"TTEST", {}, {n(1), n(1)}},  {"PROB", {}, {n(1)}},
  };
  check_sets(fns, {
      // Cells TRUE, #VALUE!, #N/A against #N/A, #DIV/0!, #NAME?: the first pair's #N/A.
      {cells({True, Val, NA}), cells({NA, Div0, Name}), "#N/A"},
      // The first set's error before the second's at the same pair, the earlier pair first.
      {mixed(1, 3, {num(1), Ref, num(3)}), mixed(1, 3, {num(1), Div0, Null}), "#REF!"},
      {mixed(1, 3, {num(1), num(2), Ref}), mixed(1, 3, {num(1), Div0, NA}), "#DIV/0!"},
      {cells({Div0, Name}), cells({True, Val}), "#DIV/0!"},
      // #NULL! in the first set passes its pair over; in the second it is an error like any.
      {mixed(1, 3, {Null, num(2), Num}), mixed(1, 3, {Val, num(5), num(6)}), "#NUM!"},
      {mixed(1, 3, {num(1), num(2), num(3)}), mixed(1, 3, {num(1), Null, num(3)}), "#NULL!"},
      // Different sizes are #N/A whatever errors the sets hold.
      {mixed(1, 2, {Num, num(2)}), row({1, 2, 3}), "#N/A"},
      {row({1, 2, 3}), mixed(1, 4, {num(1), num(2), num(3), Name}), "#N/A"},
      {cells({Div0, Name}), cells({True, Val, NA}), "#N/A"},
      // An error in place of a set (an undefined name) answers before the sizes.
      {row({1, 2, 3}), e(CellError::Name), "#NAME?"},
      {e(CellError::Ref), e(CellError::Name), "#REF!"},
  });
  check_cases({
      // #NULL! in the first set leaves the other pairs to be computed.
      {"SLOPE", {mixed(1, 4, {Null, num(2), num(4), num(6)}), mixed(1, 4, {Val, num(1), num(2), num(3)})}, "2"},
      {"CORREL", {mixed(1, 3, {num(1), num(2), num(3)}), mixed(1, 3, {num(1), num(2), num(3)})}, "1"},
      // FORECAST reads its x first, #NULL! included.
      {"FORECAST", {e(CellError::Ref), mixed(1, 2, {NA, num(1)}), row({1, 2})}, "#REF!"},
      {"FORECAST", {e(CellError::Null), mixed(1, 2, {NA, num(1)}), row({1, 2, 3})}, "#NULL!"},
      {"FORECAST.LINEAR", {e(CellError::Null), row({2, 4, 6}), row({1, 2, 3})}, "#NULL!"},
      {"SLOPE", {row({1, 2}), row({1, 2, 3})}, "#N/A"},
  });
}

// The two-sample tests read their sets one after the other: every error of the first (but
// #NULL!, which is passed over) before any of the second. F.TEST and T.TEST types 2 and 3 take
// sets of any sizes; CHISQ.TEST wants as many cells in both, in any shapes, paired in row order,
// and answers #DIV/0! when no pair holds two numbers.
TEST(StatPaired, TwoSamplesAnswerTheFirstSetsErrorsFirst) {
  using namespace two_sets;
  const Arg with_errors = mixed(1, 4, {num(1), Div0, num(4), Val});
  check_cases({
      {"CHISQ.TEST", {mixed(1, 2, {True, Val}), mixed(1, 2, {NA, Div0})}, "#VALUE!"},
      {"F.TEST", {with_errors, row({0, -1, 3})}, "#DIV/0!"},
      {"CHISQ.TEST", {with_errors, row({0, -1, 3})}, "#N/A"},
      {"T.TEST", {with_errors, row({0, -1, 3}), n(1), n(2)}, "#DIV/0!"},
      {"CHISQ.TEST", {mixed(1, 3, {num(4), txt(""), txt("t")}), mixed(1, 3, {txt(""), txt("t"), True})}, "#DIV/0!"},
      {"CHITEST", {mixed(1, 3, {num(4), txt(""), txt("t")}), mixed(1, 3, {txt(""), txt("t"), True})}, "#DIV/0!"},
  });
  const std::vector<TwoSetFn> fns = {
      {"CHISQ.TEST", {}, {}},       {"CHITEST", {}, {}},         {"F.TEST", {}, {}},
      {"FTEST", {}, {}},            {"T.TEST", {}, {n(1), n(2)}}, {"T.TEST", {}, {n(2), n(3)}},
      {"TTEST", {}, {n(1), n(2)}},  {"TTEST", {}, {n(2), n(3)}},
  };
  check_sets(fns, {
      {cells({True, Val, NA}), cells({NA, Div0, Name}), "#VALUE!"},
      {mixed(1, 3, {num(1), num(2), Ref}), mixed(1, 3, {Div0, num(2), num(3)}), "#REF!"},
      {mixed(1, 3, {Null, num(2), Num}), mixed(1, 3, {Val, num(5), num(6)}), "#NUM!"},
      {mixed(1, 3, {Null, num(2), num(3)}), mixed(1, 3, {Val, num(5), num(6)}), "#VALUE!"},
      {mixed(1, 3, {num(1), num(2), num(3)}), mixed(1, 3, {num(4), Null, num(6)}), "#NULL!"},
      {row({1, 2, 3}), e(CellError::Name), "#NAME?"},
  });
  // Only the chi-squared test compares sizes.
  check_sets({{"F.TEST", {}, {}}, {"T.TEST", {}, {n(2), n(3)}}},
             {{mixed(1, 2, {num(1), Null}), mixed(1, 3, {num(1), num(2), Ref}), "#REF!"}});
  check_sets({{"CHISQ.TEST", {}, {}}, {"CHITEST", {}, {}}},
             {{mixed(1, 2, {num(1), Null}), mixed(1, 3, {num(1), num(2), Ref}), "#N/A"},
              {row({1, 2}), row({1, 2, 3}), "#N/A"}});
  EXPECT_TRUE(eval("F.TEST", {row({1, 2, 4}), row({1, 2, 3, 5})}).is_number());
  // #NULL! in the first sample is passed over like a text: the same result as without it.
  EXPECT_EQ(run("F.TEST", {mixed(1, 4, {num(1), Null, num(2), num(4)}), row({1, 2, 3, 5})}),
            run("F.TEST", {row({1, 2, 4}), row({1, 2, 3, 5})}));
  // Equal counts in different shapes pair in row order; the degrees of freedom come from the
  // actual table's shape (a 2 x 2 table has one).
  EXPECT_NEAR(number_of("CHISQ.TEST", {arr(2, 2, {10, 0.1, 10, 3.2}), arr(4, 1, {0.7, 0.7, 0.7, 0.7})}) / 9.66e-58, 1,
              1e-3);
  EXPECT_EQ(number_of("CHISQ.TEST", {arr(2, 2, {10, 20, 30, 40}), row({12, 18, 28, 42})}),
            number_of("CHISQ.TEST", {arr(2, 2, {10, 20, 30, 40}), arr(2, 2, {12, 18, 28, 42})}));
}

TEST(StatAggregate, FunctionNumbers) {
  const std::vector<Value> none;
  const std::vector<Value> mixed_values = {num(1), txt("2"), Value::boolean(true)};
  EXPECT_EQ(show(stat::aggregate_values(9, none)), "0");
  EXPECT_EQ(show(stat::aggregate_values(1, none)), "#DIV/0!");
  for (std::uint32_t f : {4u, 5u, 6u}) EXPECT_EQ(show(stat::aggregate_values(f, none)), "0");
  EXPECT_EQ(show(stat::aggregate_values(2, mixed_values)), "1");
  EXPECT_EQ(show(stat::aggregate_values(3, mixed_values)), "3");
  EXPECT_EQ(show(stat::aggregate_values(9, mixed_values)), "1");
  const std::vector<Value> with_errors = {num(1), array_value(1, 2, {num(2), Value::error(CellError::Ref)}),
                                          Value::error(CellError::NA)};
  for (std::uint32_t f : {1u, 2u, 3u, 9u, 14u}) EXPECT_EQ(show(stat::aggregate_values_k(f, with_errors, num(1))), "#REF!");
  EXPECT_EQ(show(stat::aggregate_values(13, std::vector<Value>{num(1), num(2), num(3)})), "#N/A");
  EXPECT_EQ(show(stat::aggregate_values(13, std::vector<Value>{num(2), num(1), num(1), num(2)})), "2");
  const std::vector<Value> four = {num(1), num(2), num(3), num(4)};
  EXPECT_EQ(show(stat::aggregate_values_k(14, four, num(0.5))), "#NUM!");
  EXPECT_EQ(show(stat::aggregate_values_k(15, four, num(1.5))), "2");
  EXPECT_EQ(show(stat::aggregate_values_k(17, four, num(4.9))), "4");
  EXPECT_EQ(show(stat::aggregate_values_k(17, four, num(-0.5))), "1");
  EXPECT_EQ(show(stat::aggregate_values_k(17, four, num(5))), "#NUM!");
  EXPECT_EQ(show(stat::aggregate_values_k(19, four, num(0))), "#NUM!");
  EXPECT_EQ(show(stat::aggregate_values_k(19, four, num(4))), "#NUM!");
  EXPECT_EQ(show(stat::aggregate_values(14, four)), "#VALUE!");
  EXPECT_EQ(show(stat::aggregate_values_k(14, four, txt(" 2 "))), "3");
  EXPECT_EQ(show(stat::aggregate_values_k(14, four, num(0))), "#NUM!");
  EXPECT_EQ(show(stat::aggregate_values_k(14, four, num(2.1))), "2");
  EXPECT_EQ(show(stat::aggregate_values_k(14, four, Value::error(CellError::Div0))), "#DIV/0!");
  EXPECT_EQ(show(stat::aggregate_values(101, four)), "2.5");
  for (std::uint32_t f : {0u, 20u, 100u, 112u}) EXPECT_EQ(show(stat::aggregate_values(f, four)), "#VALUE!");
  EXPECT_EQ(show(stat::aggregate_values(7, std::vector<Value>{num(5)})), "#DIV/0!");
  EXPECT_EQ(show(stat::aggregate_values(8, std::vector<Value>{num(5)})), "0");
  EXPECT_EQ(show(stat::aggregate_values_k(16, four, num(0.5))), show(eval("PERCENTILE.INC", {row({1, 2, 3, 4}), n(0.5)})));
}

}  // namespace
}  // namespace quorvane
