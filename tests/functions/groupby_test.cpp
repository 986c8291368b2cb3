// GROUPBY and PIVOTBY: aggregations, preparation, key order and result layout.
#include <gtest/gtest.h>

#include "fn_test_support.h"
#include "functions/groupby_shared.h"

namespace quorvane {
namespace {

using namespace testing_fn;

Value call_row(const FnSpec& row, std::vector<Arg> args) {
  FixedCtx ctx;
  return call(row, args, ctx);
}
std::string groupby(std::vector<Arg> args) { return show(call_row(groupby::groupby_row, std::move(args))); }
std::string pivotby(std::vector<Arg> args) { return show(call_row(groupby::pivotby_row, std::move(args))); }

Arg texts_col(std::vector<std::string_view> xs) {
  std::vector<Value> vs;
  for (auto x : xs) vs.push_back(txt(x));
  const std::size_t count = vs.size();
  return range(count, 1, std::move(vs));
}

std::string agg(groupby::AggKind kind, std::vector<Value> cells) {
  std::vector<const Value*> ptrs;
  for (const Value& v : cells) ptrs.push_back(&v);
  return show(groupby::aggregate(kind, ptrs, ptrs));
}

TEST(GroupbyAggregate, NamesAndNumbers) {
  using groupby::AggKind;
  using groupby::parse_agg;
  struct Named {
    Value v;
    std::optional<AggKind> want;
  };
  const Named cases[] = {
      {txt("STDEV.S"), AggKind::Stdev},
      {txt("  stdev.s "), AggKind::Stdev},
      {txt("_xlfn.STDEV.S"), AggKind::Stdev},
      {num(9), AggKind::Sum},
      {num(109), AggKind::Sum},
      {num(12.7), AggKind::Median},
      {num(101), AggKind::Average},
      {grid(1, 2, {txt("MAX"), txt("MIN")}), AggKind::Max},
      {num(112), std::nullopt},
      {num(0), std::nullopt},
      {num(-1), std::nullopt},
      {boo(true), std::nullopt},
      {txt(""), std::nullopt},
      {txt("_xlfn."), std::nullopt},
      {txt("STDEVA"), std::nullopt},
      {blank(), std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(show(c.v));
    auto got = parse_agg(c.v);
    if (c.want) {
      ASSERT_TRUE(got.has_value());
      EXPECT_EQ(*got, *c.want);
    } else {
      ASSERT_FALSE(got.has_value());
      EXPECT_EQ(got.error(), CellError::Value);
    }
  }
  auto e = parse_agg(err(CellError::NA));
  ASSERT_FALSE(e.has_value());
  EXPECT_EQ(e.error(), CellError::NA);
}

TEST(GroupbyAggregate, GroupContents) {
  using K = groupby::AggKind;
  const std::vector<Value> mixed = {num(5), txt("7"), boo(true), blank()};
  EXPECT_EQ(agg(K::Sum, mixed), "5");
  EXPECT_EQ(agg(K::Count, mixed), "1");
  EXPECT_EQ(agg(K::CountA, mixed), "3");
  EXPECT_EQ(agg(K::Average, mixed), "5");
  const std::vector<Value> with_error = {num(3), err(CellError::NA)};
  EXPECT_EQ(agg(K::Sum, with_error), "#N/A");
  EXPECT_EQ(agg(K::Count, with_error), "1");
  EXPECT_EQ(agg(K::CountA, with_error), "2");
  EXPECT_EQ(agg(K::Max, with_error), "#N/A");
  const std::vector<Value> no_numbers = {txt("a"), blank()};
  EXPECT_EQ(agg(K::Sum, no_numbers), "0");
  EXPECT_EQ(agg(K::Max, no_numbers), "0");
  EXPECT_EQ(agg(K::Min, no_numbers), "0");
  EXPECT_EQ(agg(K::Product, no_numbers), "0");
  EXPECT_EQ(agg(K::Count, no_numbers), "0");
  EXPECT_EQ(agg(K::Average, no_numbers), "#DIV/0!");
  EXPECT_EQ(agg(K::Median, no_numbers), "#NUM!");
  EXPECT_EQ(agg(K::VarP, no_numbers), "#DIV/0!");
  const std::vector<Value> four = {num(4)};
  EXPECT_EQ(agg(K::Stdev, four), "#DIV/0!");
  EXPECT_EQ(agg(K::Var, four), "#DIV/0!");
  EXPECT_EQ(agg(K::StdevP, four), "0");
  EXPECT_EQ(agg(K::VarP, four), "0");
  EXPECT_EQ(agg(K::Median, four), "4");
  EXPECT_EQ(agg(K::Median, {num(1), num(9), num(3), num(7)}), "5");
  EXPECT_EQ(agg(K::Sum, {num(1e308), num(1e308)}), "#NUM!");
  EXPECT_EQ(agg(K::Var, {num(1), num(2), num(3), num(4)}), "1.6666666666666667");
  EXPECT_EQ(agg(K::Product, {num(2), num(-3)}), "-6");
}

TEST(GroupbyKeys, DistinctKeysAndOrder) {
  using groupby::distinct_keys;
  using groupby::Key;
  auto shown = [](const std::vector<Key>& keys) {
    std::string s;
    for (const Key& k : keys) {
      if (!s.empty()) s += " ";
      for (std::size_t i = 0; i < k.size(); ++i) s += (i ? "/" : "") + show(k[i]);
    }
    return s;
  };
  EXPECT_EQ(shown(distinct_keys({{txt("b")}, {txt("A")}, {txt("a")}, {txt("B")}}, 1)), "\"A\" \"b\"");
  EXPECT_EQ(shown(distinct_keys({{num(3)}, {blank()}, {num(1)}}, -1)), "3 1 <empty>");
  EXPECT_EQ(shown(distinct_keys({{num(3)}, {blank()}, {num(1)}}, 1)), "1 3 <empty>");
  EXPECT_EQ(shown(distinct_keys({{blank()}, {err(CellError::NA)}, {boo(true)}, {txt("x")}, {num(2)}}, 1)),
            "2 \"x\" TRUE #N/A <empty>");
  EXPECT_EQ(shown(distinct_keys({{err(CellError::NA)}, {err(CellError::Div0)}}, 1)), "#N/A #DIV/0!");
  EXPECT_EQ(shown(distinct_keys({{num(1.00000000000001)}, {num(1)}}, 1)), "1.00000000000001 1");
  const std::vector<Key> pairs = {{txt("W"), txt("b")}, {txt("E"), txt("b")}, {txt("E"), txt("a")}, {txt("W"), txt("a")}};
  EXPECT_EQ(shown(distinct_keys(pairs, 2)), "\"E\"/\"a\" \"W\"/\"a\" \"E\"/\"b\" \"W\"/\"b\"");
  EXPECT_EQ(shown(distinct_keys(pairs, -2)), "\"E\"/\"b\" \"W\"/\"b\" \"E\"/\"a\" \"W\"/\"a\"");
  EXPECT_EQ(shown(distinct_keys(pairs, 0)), "\"E\"/\"a\" \"E\"/\"b\" \"W\"/\"a\" \"W\"/\"b\"");
}

TEST(Groupby, GroupsTotalsAndHeaders) {
  const Arg regions = texts_col({"East", "West", "east"});
  const Arg amounts = range(3, 1, {num(1), num(2), num(3)});
  EXPECT_EQ(groupby({regions, amounts, t("SUM")}), "{\"East\",4;\"West\",2;\"Total\",6}");
  EXPECT_EQ(groupby({regions, amounts, n(9), n(0)}), "{\"East\",4;\"West\",2;\"Total\",6}");
  EXPECT_EQ(groupby({regions, amounts, t("SUM"), n(2)}),
            "{\"Field 1\",\"Value 1\";\"East\",4;\"West\",2;\"Total\",6}");
  // An empty cell by reference reads as depth 0; an empty slot keeps the default.
  EXPECT_EQ(groupby({regions, amounts, t("SUM"), none(), cell(blank())}), "{\"East\",4;\"West\",2}");
  EXPECT_EQ(groupby({regions, amounts, t("SUM"), none(), none()}), "{\"East\",4;\"West\",2;\"Total\",6}");
  EXPECT_EQ(groupby({regions, amounts, t("SUM"), none(), row({-1, 5})}), "{\"Total\",6;\"East\",4;\"West\",2}");

  // Detected headers with the total first: the header row is left out and not shown; declared
  // shown (3), it labels the result.
  const Arg names = texts_col({"Region", "b", "a", "b"});
  const Arg vals = range(4, 1, {txt("Sales"), num(1), num(2), num(3)});
  EXPECT_EQ(groupby({names, vals, t("SUM"), none(), n(-1)}), "{\"Total\",6;\"a\",2;\"b\",4}");
  EXPECT_EQ(groupby({names, vals, t("SUM"), n(3), n(-1)}),
            "{\"Region\",\"Sales\";\"Total\",6;\"a\",2;\"b\",4}");
  // The same data with headers declared absent: the text row is a group of its own.
  EXPECT_EQ(groupby({names, vals, t("COUNTA"), n(0), n(0)}), "{\"a\",1;\"b\",2;\"Region\",1}");
}

TEST(Groupby, AveragesSortsAndSeveralColumns) {
  const Arg keys = range(4, 1, {txt("x"), txt("x"), txt("x"), txt("y")});
  const Arg vals = range(4, 1, {num(1), num(2), num(3), num(10)});
  EXPECT_EQ(groupby({keys, vals, t("AVERAGE")}), "{\"x\",2;\"y\",10;\"Total\",4}");
  EXPECT_EQ(groupby({keys, vals, t("SUM"), none(), none(), n(-1)}), "{\"y\",10;\"x\",6;\"Total\",16}");
  // Sorting by the value column, largest first; an error aggregate sorts after the numbers.
  const Arg k3 = texts_col({"a", "b", "c"});
  const Arg v3 = range(3, 1, {num(5), err(CellError::NA), num(9)});
  EXPECT_EQ(groupby({k3, v3, t("SUM"), n(0), n(0), n(-2)}), "{\"b\",#N/A;\"c\",9;\"a\",5}");
  EXPECT_EQ(groupby({k3, v3, t("SUM"), n(0), n(0), n(5)}), "{\"a\",5;\"b\",#N/A;\"c\",9}");
  // Two key columns and two value columns: one row per pair, the total's second cell blank.
  const Arg pairs = range(3, 2, {txt("E"), txt("p"), txt("E"), txt("q"), txt("E"), txt("p")});
  const Arg two = range(3, 2, {num(1), num(10), num(2), num(20), num(3), num(30)});
  EXPECT_EQ(groupby({pairs, two, t("SUM"), n(2)}),
            "{\"Field 1\",\"Field 2\",\"Value 1\",\"Value 2\";\"E\",\"p\",4,40;\"E\",\"q\",2,20;"
            "\"Total\",<empty>,6,60}");
}

TEST(Groupby, FiltersAndFailures) {
  const Arg keys = texts_col({"a", "b", "a"});
  const Arg vals = range(3, 1, {num(1), num(2), num(3)});
  EXPECT_EQ(groupby({keys, vals, t("SUM"), none(), none(), none(), range(3, 1, {boo(true), boo(false), num(1)})}),
            "{\"a\",4;\"Total\",4}");
  // A short filter leaves the later rows out; a single TRUE is not repeated.
  EXPECT_EQ(groupby({keys, vals, t("SUM"), none(), none(), none(), range(2, 1, {boo(false), boo(true)})}),
            "{\"b\",2;\"Total\",2}");
  EXPECT_EQ(groupby({keys, vals, t("SUM"), none(), none(), none(), b(true)}), "{\"a\",1;\"Total\",1}");
  EXPECT_EQ(groupby({keys, vals, t("SUM"), none(), none(), none(), range(3, 1, {blank(), txt("yes"), boo(true)})}),
            "#VALUE!");
  EXPECT_EQ(groupby({keys, vals, t("SUM"), none(), none(), none(), range(3, 1, {blank(), boo(true), boo(true)})}),
            "{\"a\",3;\"b\",2;\"Total\",5}");
  // Nothing left: labels and the total remain, or nothing at all.
  const Arg none_pass = range(3, 1, {boo(false), boo(false), boo(false)});
  EXPECT_EQ(groupby({keys, vals, t("SUM"), n(2), n(1), none(), none_pass}), "{\"Field 1\",\"Value 1\";\"Total\",0}");
  EXPECT_EQ(groupby({keys, vals, t("AVERAGE"), n(2), n(1), none(), none_pass}),
            "{\"Field 1\",\"Value 1\";\"Total\",#DIV/0!}");
  EXPECT_EQ(groupby({keys, vals, t("SUM"), n(0), n(0), none(), none_pass}), "#CALC!");
  // With a detected header row the filter's first element is ignored.
  const Arg hk = texts_col({"K", "a", "b"});
  const Arg hv = range(3, 1, {txt("V"), num(1), num(2)});
  EXPECT_EQ(groupby({hk, hv, t("SUM"), none(), n(0), none(), range(3, 1, {boo(false), boo(true), boo(false)})}),
            "{\"a\",1}");
  EXPECT_EQ(groupby({hk, hv, t("SUM"), n(1), n(0), none(), range(3, 1, {boo(false), boo(true), boo(false)})}),
            "{\"a\",1}");


  struct Bad {
    std::vector<Arg> args;
    std::string_view want;
  };
  const std::vector<Bad> bad = {
      {{texts_col({"a", "b"}), vals, t("SUM")}, "#VALUE!"},
      {{keys, vals, t("SUMX")}, "#VALUE!"},
      {{e(CellError::Ref), e(CellError::NA), t("SUMX")}, "#REF!"},
      {{keys, e(CellError::NA), t("SUMX")}, "#N/A"},
      {{keys, vals, t("SUMX"), n(-1)}, "#VALUE!"},
      {{keys, vals, t("SUM"), n(-1)}, "#VALUE!"},
      {{keys, vals, t("SUM"), n(4)}, "#VALUE!"},
      {{keys, vals, t("SUM"), n(1e16)}, "#NUM!"},
      {{keys, vals, t("SUM"), t("x")}, "#VALUE!"},
      {{keys, vals, t("SUM"), none(), none(), none(), e(CellError::Div0)}, "#DIV/0!"},
      {{keys, vals, t("SUM"), none(), none(), none(), range(3, 1, {err(CellError::Num), boo(true), boo(true)})},
       "#NUM!"},
  };
  for (const auto& c : bad) {
    SCOPED_TRACE(&c - bad.data());
    EXPECT_EQ(groupby(c.args), c.want);
  }
  // TRUE reads as 1 (a header row, no labels), 2.9 as 2; field_relationship is never read.
  EXPECT_EQ(groupby({keys, vals, t("SUM"), b(true), n(0)}), "{\"a\",3;\"b\",2}");
  EXPECT_EQ(groupby({keys, vals, t("SUM"), n(2.9), n(0)}), "{\"Field 1\",\"Value 1\";\"a\",4;\"b\",2}");
  EXPECT_EQ(groupby({keys, vals, t("SUM"), none(), n(0), none(), none(), e(CellError::NA)}), "{\"a\",4;\"b\",2}");
}

TEST(Groupby, HeaderDetection) {
  // One row: no header row unless declared, and then no data remains.
  EXPECT_EQ(groupby({t("k"), n(1), t("SUM")}), "{\"k\",1;\"Total\",1}");
  EXPECT_EQ(groupby({t("k"), n(1), t("SUM"), n(3)}), "{\"k\",1;\"Total\",0}");
  // Two all-text rows: both are data.
  const Arg k = texts_col({"a", "b"});
  EXPECT_EQ(groupby({k, range(2, 1, {txt("x"), txt("y")}), t("COUNTA"), none(), n(0)}), "{\"a\",1;\"b\",1}");
  // A second row holding any text is data, a number further right notwithstanding, as the
  // application's saves show: a header row over such data groups with it.
  const Arg vals = range(2, 2, {txt("V1"), txt("V2"), txt("t"), num(3)});
  EXPECT_EQ(groupby({k, vals, t("COUNTA"), none(), n(0)}), "{\"a\",1,1;\"b\",1,1}");
  // A text row over a row without text is a header row, left out of the groups and not shown,
  // as the application's saves show; labels show only when asked for (2, 3).
  const Arg nums = range(2, 2, {txt("V1"), txt("V2"), num(2), num(3)});
  EXPECT_EQ(groupby({k, nums, t("SUM"), none(), n(0)}), "{\"b\",2,3}");
  EXPECT_EQ(groupby({k, nums, t("SUM"), n(3), n(0)}), "{\"a\",\"V1\",\"V2\";\"b\",2,3}");
  const Arg revenue_type = texts_col({"Project type", "Design", "Build", "Design"});
  const Arg revenue = range(4, 1, {txt("Revenue"), num(10), num(20), num(5)});
  EXPECT_EQ(groupby({revenue_type, revenue, t("SUM")}), "{\"Build\",20;\"Design\",15;\"Total\",35}");
  const Arg type = texts_col({"Project type", "Design", "Build", "Design"});
  const Arg names = range(4, 2, {txt("Project"), txt("Hours"), txt("Site"), num(5), txt("Shop"), num(7), txt("App"), num(2)});
  EXPECT_EQ(groupby({type, names, t("COUNTA"), none(), n(0)}),
            "{\"Build\",1,1;\"Design\",2,2;\"Project type\",1,1}");
}

TEST(Pivotby, LayoutAndTotals) {
  const Arg region = texts_col({"E", "E", "W", "W"});
  const Arg product = texts_col({"p", "q", "p", "p"});
  const Arg sales = range(4, 1, {num(1), num(2), num(3), num(4)});
  EXPECT_EQ(pivotby({region, product, sales, t("SUM")}),
            "{\"\",\"p\",\"q\",\"Total\";\"E\",1,2,3;\"W\",7,<empty>,7;\"Total\",8,2,10}");
  EXPECT_EQ(pivotby({region, product, sales, t("SUM"), none(), n(-1), none(), n(-1)}),
            "{\"\",\"Total\",\"p\",\"q\";\"Total\",10,8,2;\"E\",3,1,2;\"W\",7,7,<empty>}");
  EXPECT_EQ(pivotby({region, product, sales, t("SUM"), n(2), n(0), n(-1), n(0)}),
            "{\"\",\"p\",\"q\";\"Field 1\",\"Value 1\",\"Value 1\";\"W\",7,<empty>;\"E\",1,2}");
  // The corner above the row keys is an empty text; a pair that never occurs stays blank.
  EXPECT_EQ(pivotby({col({2, 2, 3}), col({1, 2, 2}), range(3, 1, {num(1), num(2), num(3)}), t("SUM")}),
            "{\"\",1,2,\"Total\";2,1,2,3;3,<empty>,3,3;\"Total\",1,5,6}");
  // Sort orders beyond the number of fields keep the ascending key order.
  EXPECT_EQ(pivotby({region, product, sales, t("SUM"), none(), n(0), n(2), n(0), n(-3)}),
            "{\"\",\"p\",\"q\";\"E\",1,2;\"W\",7,<empty>}");
}

TEST(Pivotby, SeveralValueColumnsAndColumnFields) {
  const Arg region = texts_col({"E", "W"});
  const Arg product = texts_col({"p", "q"});
  const Arg two = range(2, 2, {num(1), num(10), num(2), num(20)});
  EXPECT_EQ(pivotby({region, product, two, t("SUM"), none(), n(0), none(), n(0)}),
            "{\"\",\"p\",\"p\",\"q\",\"q\";<empty>,\"Value 1\",\"Value 2\",\"Value 1\",\"Value 2\";"
            "\"E\",1,10,<empty>,<empty>;\"W\",<empty>,<empty>,2,20}");
  // Two column fields: two header rows; the Total entry is labelled in the first only.
  const Arg cols = range(2, 2, {txt("p"), txt("x"), txt("q"), txt("y")});
  EXPECT_EQ(pivotby({region, cols, range(2, 1, {num(1), num(2)}), t("SUM"), none(), n(0)}),
            "{\"\",\"p\",\"q\",\"Total\";\"\",\"x\",\"y\",<empty>;\"E\",1,<empty>,1;\"W\",<empty>,2,2}");
  // Header row in the data: detected, it is left out and not shown; declared shown (3), the
  // row-field label and the value labels come from it.
  const Arg hr = texts_col({"Region", "E", "W"});
  const Arg hp = texts_col({"Product", "p", "p"});
  const Arg hv = range(3, 1, {txt("Sales"), num(5), num(6)});
  EXPECT_EQ(pivotby({hr, hp, hv, t("MAX"), none(), n(0), none(), n(0)}), "{\"\",\"p\";\"E\",5;\"W\",6}");
  EXPECT_EQ(pivotby({hr, hp, hv, t("MAX"), n(3), n(0), none(), n(0)}),
            "{\"\",\"p\";\"Region\",\"Sales\";\"E\",5;\"W\",6}");
}

TEST(Pivotby, Failures) {
  const Arg k = texts_col({"a", "b"});
  const Arg v = range(2, 1, {num(1), num(2)});
  EXPECT_EQ(pivotby({k, texts_col({"a"}), v, t("SUM")}), "#VALUE!");
  EXPECT_EQ(pivotby({k, e(CellError::NA), v, t("SUM")}), "#N/A");
  EXPECT_EQ(pivotby({k, k, v, b(true)}), "#VALUE!");
  EXPECT_EQ(pivotby({k, k, v, t("SUM"), none(), none(), n(1e16)}), "#NUM!");
  EXPECT_EQ(pivotby({k, k, v, t("SUM"), none(), none(), none(), none(), none(), t("x")}), "#VALUE!");
  EXPECT_EQ(pivotby({k, k, v, t("SUM"), none(), none(), none(), none(), none(), none(), e(CellError::Ref)}),
            "{\"\",\"a\",\"b\",\"Total\";\"a\",1,<empty>,1;\"b\",<empty>,2,2;\"Total\",1,2,3}");
}

TEST(Pivotby, SizeGuard) {
  // 5,000 row keys by 2,000 column keys is over the cell limit; by 1,000 it is not.
  auto keys = [](std::size_t rows, std::size_t distinct) {
    std::vector<Value> vs;
    vs.reserve(rows);
    for (std::size_t i = 0; i < rows; ++i) vs.push_back(num(static_cast<double>(i % distinct)));
    return range(rows, 1, std::move(vs));
  };
  std::vector<Value> ones(5000, num(1));
  const Arg v = range(5000, 1, ones);
  EXPECT_EQ(pivotby({keys(5000, 5000), keys(5000, 2000), v, t("SUM")}), "#NUM!");
  const Value ok = call_row(groupby::pivotby_row, {keys(5000, 5000), keys(5000, 1000), v, t("SUM")});
  ASSERT_EQ(ok.kind(), Value::Kind::Array);
  EXPECT_EQ(ok.as_array().rows(), 5002u);
  EXPECT_EQ(ok.as_array().cols(), 1002u);
}

}  // namespace
}  // namespace quorvane
