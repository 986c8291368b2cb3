// The rows of the math and statistical families: order, counts and the metadata every row needs.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "functions/registry.h"
#include "math_test_support.h"

namespace quorvane {
namespace {

using namespace testing_math;

// The result holds views, not copies of the text, so whatever owns the characters of the names
// must outlive it. Rows keep their order and duplicates stay, which lets the order tests compare
// whole lists in one step.
std::vector<std::string_view> names(std::span<const FnSpec> rows) {
  std::vector<std::string_view> out;
  for (const auto& r : rows) out.push_back(r.name);
  return out;
}

// Joins the six math families in a fixed sequence, and that sequence is part of what is tested:
// swapping two entries of the list breaks the order test even when each family is unchanged.
// Unlike all_rows in the support header, it leaves the statistical rows out and does not fill in
// the errors field, so use find_row when a test depends on error order.
std::vector<FnSpec> math_rows() {
  std::vector<FnSpec> out;
  for (auto span : {math::sums_specs(), math::rounding_specs(), math::powers_specs(), math::trig_specs(),
                    math::numsys_specs(), math::series_specs()}) {
    out.insert(out.end(), span.begin(), span.end());
  }
  return out;
}

// The list holds 78 names, so its last one, MULTINOMIAL, has index 77. The registry test below
// relies on that same index, so a row added here moves the positions there too.
TEST(MathStatRows, MathOrderBeforeTheConditionalRows) {
  const std::vector<std::string_view> want = {
      "SUM", "PERCENTOF", "SUMSQ", "SUMPRODUCT", "SUMX2MY2", "SUMX2PY2", "SUMXMY2", "PRODUCT", "ROUND", "ROUNDUP",
      "ROUNDDOWN", "MROUND", "CEILING", "CEILING.MATH", "CEILING.PRECISE", "ISO.CEILING", "FLOOR", "FLOOR.MATH",
      "FLOOR.PRECISE", "INT", "TRUNC", "MOD", "QUOTIENT", "ABS", "SIGN", "SQRT", "SQRTPI", "POWER", "EXP", "LN", "LOG",
      "LOG10", "PI", "RAND", "RANDBETWEEN", "FACT", "FACTDOUBLE", "COMBIN", "COMBINA", "PERMUT", "PERMUTATIONA", "GCD",
      "LCM", "EVEN", "ODD", "SIN", "COS", "TAN", "ASIN", "ACOS", "ATAN", "ATAN2", "SINH", "COSH", "TANH", "ASINH",
      "ACOSH", "ATANH", "COT", "COTH", "CSC", "CSCH", "SEC", "SECH", "ACOT", "ACOTH", "DEGREES", "RADIANS", "ROMAN",
      "ARABIC", "BASE", "DECIMAL", "MMULT", "MDETERM", "MINVERSE", "MUNIT", "SERIESSUM", "MULTINOMIAL"};
  const auto rows = math_rows();
  EXPECT_EQ(names(rows), want);
}

TEST(MathStatRows, StatisticalOrder) {
  const std::vector<std::string_view> want = {
      "AVERAGE", "AVERAGEA", "MEDIAN", "MODE", "MODE.SNGL", "MODE.MULT", "STDEV", "STDEV.S", "STDEV.P", "STDEVP",
      "STDEVA", "STDEVPA", "VAR", "VAR.S", "VAR.P", "VARP", "VARA", "VARPA", "MIN", "MINA", "MAX", "MAXA", "LARGE",
      "SMALL", "RANK", "RANK.EQ", "RANK.AVG", "PERCENTILE", "PERCENTILE.INC", "PERCENTILE.EXC", "QUARTILE",
      "QUARTILE.INC", "QUARTILE.EXC", "PERCENTRANK", "PERCENTRANK.INC", "PERCENTRANK.EXC", "COUNT", "COUNTA",
      "COUNTBLANK", "CORREL", "PEARSON", "RSQ", "SLOPE", "INTERCEPT", "STEYX", "FORECAST", "FORECAST.LINEAR", "TREND",
      "GROWTH", "LINEST", "LOGEST", "COVARIANCE.P", "COVARIANCE.S", "COVAR", "DEVSQ", "AVEDEV", "GEOMEAN", "HARMEAN",
      "TRIMMEAN", "KURT", "SKEW", "SKEW.P", "STANDARDIZE", "FREQUENCY", "PROB", "NORM.DIST", "NORMDIST", "NORM.INV",
      "NORMINV", "NORM.S.DIST", "NORMSDIST", "NORM.S.INV", "NORMSINV", "T.DIST", "T.DIST.2T", "T.DIST.RT", "TDIST",
      "T.INV", "T.INV.2T", "TINV", "T.TEST", "TTEST", "CHISQ.DIST", "CHISQ.DIST.RT", "CHIDIST", "CHISQ.INV",
      "CHISQ.INV.RT", "CHIINV", "CHISQ.TEST", "CHITEST", "F.DIST", "F.DIST.RT", "FDIST", "F.INV", "F.INV.RT", "FINV",
      "F.TEST", "FTEST", "BINOM.DIST", "BINOMDIST", "BINOM.DIST.RANGE", "BINOM.INV", "CRITBINOM", "POISSON.DIST",
      "POISSON", "EXPON.DIST", "EXPONDIST", "GAMMA", "GAMMA.DIST", "GAMMADIST", "GAMMA.INV", "GAMMAINV", "GAMMALN",
      "GAMMALN.PRECISE", "BETA.DIST", "BETADIST", "BETA.INV", "BETAINV", "LOGNORM.DIST", "LOGNORMDIST", "LOGNORM.INV",
      "LOGINV", "WEIBULL.DIST", "WEIBULL", "HYPGEOM.DIST", "HYPGEOMDIST", "NEGBINOM.DIST", "NEGBINOMDIST",
      "CONFIDENCE", "CONFIDENCE.NORM", "CONFIDENCE.T", "Z.TEST", "ZTEST", "FISHER", "FISHERINV", "PHI", "GAUSS"};
  // Checks the literal list rather than the table: 137 is also the size used for the registry
  // offsets further down, and a name added or dropped here shows up as a count before the long
  // list comparison is read.
  EXPECT_EQ(want.size(), 137u);
  EXPECT_EQ(names(stat::specs()), want);
}

// Runs over 78 math and 137 statistical rows, 215 in all, and checks rules that hold for a row
// whatever it computes. The checks are EXPECTs, so one bad row does not hide the next, and the
// trace names the row that failed.
TEST(MathStatRows, EveryRowIsWellFormed) {
  auto rows = math_rows();
  rows.insert(rows.end(), stat::specs().begin(), stat::specs().end());
  // Shared by both families, so a name that a math table and the statistical table both define is
  // caught as well as a repeat within one table.
  std::set<std::string_view> seen;
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_TRUE(seen.insert(r.name).second) << "duplicate";
    // A variadic row passes too, since its upper bound is the variadic constant, as with MIN,
    // which runs from 0 to variadic.
    EXPECT_LE(r.min_args, r.max_args);
    EXPECT_FALSE(r.lift.empty());
    // Together with the check above, this requires one or more flags, each 0 or 1. The string may
    // be shorter than the argument list: BETA.DIST takes 4 to 6 arguments and has just "1".
    EXPECT_EQ(r.lift.find_first_not_of("01"), std::string_view::npos);
    // Including the parenthesis makes the match exact: for SUM the first four characters must be
    // "SUM(", so a signature copied from SUMSQ, which starts "SUMS", fails.
    EXPECT_EQ(r.signature.substr(0, r.name.size() + 1), std::string(r.name) + "(");
    // The emptiness test has to come first, because back() on an empty view is undefined.
    EXPECT_TRUE(!r.description.empty() && r.description.back() == '.');
    EXPECT_NE(r.func, nullptr);
    // Works in both directions: the two random functions must carry the flag, and a row outside
    // that pair must not.
    EXPECT_EQ(r.volatile_, r.name == "RAND" || r.name == "RANDBETWEEN");
    const bool no_args = r.name == "PI" || r.name == "RAND";
    // Also two-way. For PI and RAND a maximum of 0, with the min_args check above, forces the
    // minimum to 0 as well.
    EXPECT_EQ(r.max_args == 0, no_args);
  }
}

TEST(MathStatRows, SpotChecksAgainstTheirTables) {
  struct Want {
    std::string_view name;
    std::size_t min, max;
    std::string_view lift;
    Category category;
  };
  // The sample mixes argument bounds, lift patterns and categories that are easy to confuse.
  // Category does not follow the table a row sits in: CEILING comes from the math rows but is
  // Compatibility, and PERMUT is Statistical. Lift flags differ by position, as in TRIMMEAN, where
  // "01" marks the second argument and not the first.
  const Want wants[] = {
      {"SUM", 1, variadic, "0", Category::MathTrig},
      {"CEILING", 2, 2, "1", Category::Compatibility},
      {"SERIESSUM", 4, 4, "1110", Category::MathTrig},
      {"PERMUT", 2, 2, "1", Category::Statistical},
      {"MMULT", 2, 2, "0", Category::MathTrig},
      {"MIN", 0, variadic, "0", Category::Statistical},
      {"MAX", 1, variadic, "0", Category::Statistical},
      {"STDEV", 1, variadic, "0", Category::Compatibility},
      {"TRIMMEAN", 2, 2, "01", Category::Statistical},
      {"RANK", 2, 3, "101", Category::Compatibility},
      {"PERCENTRANK.EXC", 2, 3, "011", Category::Statistical},
      {"FORECAST", 3, 3, "100", Category::Compatibility},
      {"PROB", 3, 4, "0011", Category::Statistical},
      {"T.TEST", 4, 4, "0011", Category::Statistical},
      {"Z.TEST", 2, 3, "011", Category::Statistical},
      {"BETA.DIST", 4, 6, "1", Category::Statistical},
      {"HYPGEOMDIST", 4, 4, "1", Category::Compatibility},
      {"NORM.S.DIST", 2, 2, "1", Category::Statistical},
      {"LINEST", 1, 4, "0", Category::Statistical},
      {"COUNTBLANK", 1, 1, "0", Category::Statistical},
  };
  for (const auto& w : wants) {
    SCOPED_TRACE(w.name);
    const FnSpec* r = find_row(w.name);
    // ASSERT leaves the whole test at the first missing name, so the lines below never read
    // through a null pointer, but the remaining entries are then not checked.
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->min_args, w.min);
    EXPECT_EQ(r->max_args, w.max);
    EXPECT_EQ(r->lift, w.lift);
    EXPECT_EQ(r->category, w.category);
  }
  EXPECT_EQ(find_row("SUMPRODUCT")->signature, "SUMPRODUCT(array1, [array2], ...)");
  EXPECT_EQ(find_row("GAUSS")->description, "Probability that a standard normal value falls between the mean and z.");
}

// Pins absolute positions: the 78 math rows fill 0 to 77, eight more rows take 78 to 85, and the
// 137 statistical rows start at 86 and end at 222.
TEST(MathStatRows, RegistryPlacesTheFamiliesFirst) {
  const auto& rows = registry::all().rows;
  // Must be an ASSERT, since the lines below index up to 222 and would read past the end of a
  // shorter table.
  ASSERT_GE(rows.size(), 86u + 137u);
  EXPECT_EQ(rows[0].name, "SUM");
  EXPECT_EQ(rows[77].name, "MULTINOMIAL");
  EXPECT_EQ(rows[86].name, "AVERAGE");
  EXPECT_EQ(rows[86 + 136].name, "GAUSS");
  // Lookup has to ignore surrounding spaces and letter case, unlike find_row in the support
  // header, which compares names exactly.
  ASSERT_NE(registry::lookup(" stdev.s "), nullptr);
  // Saved workbooks put the _xlfn. prefix before newer functions, so lookup must drop it and
  // return the row under its plain name.
  EXPECT_EQ(registry::lookup("_xlfn.STDEV.S")->name, "STDEV.S");
}

}  // namespace
}  // namespace quorvane
