// The registry: every row's catalogue data, registration order, name lookup and counts.
#include "functions/registry.h"

#include <algorithm>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "fn_test_support.h"
#include "functions/lift.h"

namespace quorvane {
namespace {

using namespace testing_fn;

// One registry row restated by hand. The catalogue test compares these fields with the row that
// lookup returns, and the order test cuts the table below into families by index, so both the
// content and the position of an entry matter.
struct Expected {
  // Written in the stored upper-case form, because the row is found by this text and its own name
  // is then compared with it.
  std::string_view name;
  std::size_t min_args;
  // The marker variadic stands for an open-ended list, as in SUMIFS with 3 or more. Even then a
  // call takes at most 255 arguments, which the accepts test checks.
  std::size_t max_args;
  // Lift flags: "010" as written, or "head|cycle" for rows whose positions alternate
  // (the cycle repeats up to 256 flags).
  std::string_view lift;
  // Independent of the family a row is registered with: COUNTIF stands among the math rows but is
  // Statistical, and CHOOSE stands among the logical rows but is Lookup.
  Category category;
  // True for INFO alone in this table. Volatile rows of other families are checked by name in
  // EveryRowIsWellFormed.
  bool is_volatile;
  // Compared character for character, as is the description, so a change of wording in the
  // registry has to be repeated here.
  std::string_view signature;
  std::string_view description;
};

// The rows of the conditional-aggregation, lookup, information-and-logical and database
// families, in registration order within each family.
const Expected expected_rows[] = {
    // conditional aggregation (the last rows of the math family)
    {"SUMIF", 2, 3, "010", Category::MathTrig, false, "SUMIF(range, criteria, [sum_range])", "Adds the cells that meet a condition."},
    {"SUMIFS", 3, variadic, "00|10", Category::MathTrig, false, "SUMIFS(sum_range, criteria_range1, criteria1, ...)", "Adds the cells that meet every condition."},
    {"COUNTIF", 2, 2, "01", Category::Statistical, false, "COUNTIF(range, criteria)", "Counts the cells that meet a condition."},
    {"COUNTIFS", 2, variadic, "|01", Category::Statistical, false, "COUNTIFS(criteria_range1, criteria1, ...)", "Counts the cells that meet every condition."},
    {"AVERAGEIF", 2, 3, "010", Category::Statistical, false, "AVERAGEIF(range, criteria, [average_range])", "Average of the cells that meet a condition."},
    {"AVERAGEIFS", 3, variadic, "00|10", Category::Statistical, false, "AVERAGEIFS(average_range, criteria_range1, criteria1, ...)", "Average of the cells that meet every condition."},
    {"MAXIFS", 3, variadic, "00|10", Category::Statistical, false, "MAXIFS(max_range, criteria_range1, criteria1, ...)", "Largest value among cells that meet every condition."},
    {"MINIFS", 3, variadic, "00|10", Category::Statistical, false, "MINIFS(min_range, criteria_range1, criteria1, ...)", "Smallest value among cells that meet every condition."},
    // lookup family
    {"VLOOKUP", 3, 4, "1011", Category::Lookup, false, "VLOOKUP(lookup_value, table_array, col_index_num, [range_lookup])", "Finds a value in the first column of a table and returns the value in the same row of another column."},
    {"HLOOKUP", 3, 4, "1011", Category::Lookup, false, "HLOOKUP(lookup_value, table_array, row_index_num, [range_lookup])", "Finds a value in the first row of a table and returns the value in the same column of another row."},
    {"LOOKUP", 2, 3, "100", Category::Lookup, false, "LOOKUP(lookup_value, lookup_vector, [result_vector])", "Approximate lookup in a sorted vector or the first row/column of an array."},
    {"MATCH", 2, 3, "101", Category::Lookup, false, "MATCH(lookup_value, lookup_array, [match_type])", "Returns the 1-based position of a value in a row or column."},
    {"XLOOKUP", 3, 6, "100000", Category::Lookup, false, "XLOOKUP(lookup_value, lookup_array, return_array, [if_not_found], [match_mode], [search_mode])", "Searches a row or column and returns the matching item, row or column from another array."},
    {"XMATCH", 2, 4, "1011", Category::Lookup, false, "XMATCH(lookup_value, lookup_array, [match_mode], [search_mode])", "Returns the position of a value in a row or column with flexible match and search modes."},
    {"INDEX", 2, 4, "0111", Category::Lookup, false, "INDEX(array, row_num, [column_num], [area_num])", "Returns the element, row or column of an array at the given position."},
    {"ROWS", 1, 1, "0", Category::Lookup, false, "ROWS(array)", "Counts the rows in an array or range."},
    {"COLUMNS", 1, 1, "0", Category::Lookup, false, "COLUMNS(array)", "Counts the columns in an array or range."},
    {"TRANSPOSE", 1, 1, "0", Category::Lookup, false, "TRANSPOSE(array)", "Swaps the rows and columns of an array."},
    {"ADDRESS", 2, 5, "1", Category::Lookup, false, "ADDRESS(row_num, column_num, [abs_num], [a1], [sheet_text])", "Builds a cell address as text from row and column numbers."},
    // information and logical family
    {"ISBLANK", 1, 1, "1", Category::Information, false, "ISBLANK(value)", "TRUE when the value refers to an empty cell."},
    {"ISERR", 1, 1, "1", Category::Information, false, "ISERR(value)", "TRUE when the value is any error other than #N/A."},
    {"ISERROR", 1, 1, "1", Category::Information, false, "ISERROR(value)", "TRUE when the value is any error."},
    {"ISNA", 1, 1, "1", Category::Information, false, "ISNA(value)", "TRUE when the value is the #N/A error."},
    {"ISNUMBER", 1, 1, "1", Category::Information, false, "ISNUMBER(value)", "TRUE when the value is a number."},
    {"ISTEXT", 1, 1, "1", Category::Information, false, "ISTEXT(value)", "TRUE when the value is text."},
    {"ISNONTEXT", 1, 1, "1", Category::Information, false, "ISNONTEXT(value)", "TRUE when the value is anything other than text."},
    {"ISLOGICAL", 1, 1, "1", Category::Information, false, "ISLOGICAL(value)", "TRUE when the value is TRUE or FALSE."},
    {"ISEVEN", 1, 1, "1", Category::Information, false, "ISEVEN(number)", "TRUE when the integer part of a number is even."},
    {"ISODD", 1, 1, "1", Category::Information, false, "ISODD(number)", "TRUE when the integer part of a number is odd."},
    {"TYPE", 1, 1, "0", Category::Information, false, "TYPE(value)", "Returns a code for the kind of value: 1 number, 2 text, 4 logical, 16 error, 64 array."},
    {"ERROR.TYPE", 1, 1, "1", Category::Information, false, "ERROR.TYPE(error_val)", "Returns the number identifying an error value, or #N/A if it is not an error."},
    {"NA", 0, 0, "1", Category::Information, false, "NA()", "Returns the #N/A error value."},
    {"N", 1, 1, "0", Category::Information, false, "N(value)", "Converts a value to a number: numbers stay, TRUE is 1, everything else is 0."},
    {"INFO", 1, 1, "1", Category::Information, true, "INFO(type_text)", "Returns information about the operating environment."},
    {"AND", 1, variadic, "0", Category::Logical, false, "AND(logical1, [logical2], ...)", "TRUE when every argument is TRUE."},
    {"OR", 1, variadic, "0", Category::Logical, false, "OR(logical1, [logical2], ...)", "TRUE when at least one argument is TRUE."},
    {"XOR", 1, variadic, "0", Category::Logical, false, "XOR(logical1, [logical2], ...)", "TRUE when an odd number of arguments are TRUE."},
    {"NOT", 1, 1, "1", Category::Logical, false, "NOT(logical)", "Reverses a logical value."},
    {"TRUE", 0, 0, "1", Category::Logical, false, "TRUE()", "Returns the logical value TRUE."},
    {"FALSE", 0, 0, "1", Category::Logical, false, "FALSE()", "Returns the logical value FALSE."},
    {"IF", 2, 3, "0", Category::Logical, false, "IF(logical_test, [value_if_true], [value_if_false])", "Returns one value when a condition is TRUE and another when it is FALSE."},
    {"IFS", 2, variadic, "0", Category::Logical, false, "IFS(logical_test1, value_if_true1, ...)", "Returns the value paired with the first condition that is TRUE."},
    {"IFERROR", 2, 2, "0", Category::Logical, false, "IFERROR(value, value_if_error)", "Returns a fallback when the value is an error, otherwise the value."},
    {"IFNA", 2, 2, "0", Category::Logical, false, "IFNA(value, value_if_na)", "Returns a fallback when the value is #N/A, otherwise the value."},
    {"SWITCH", 3, variadic, "0", Category::Logical, false, "SWITCH(expression, value1, result1, [default_or_value2, result2], ...)", "Compares an expression with a list of values and returns the result paired with the first match."},
    {"CHOOSE", 2, variadic, "0", Category::Lookup, false, "CHOOSE(index_num, value1, [value2], ...)", "Picks a value from the list by its position."},
    {"HYPERLINK", 1, 2, "1", Category::Information, false, "HYPERLINK(link_location, [friendly_name])", "Creates a link; the cell shows the friendly name, or the link itself."},
    {"ENCODEURL", 1, 1, "1", Category::Web, false, "ENCODEURL(text)", "Percent-encodes text for use in a URL."},
    {"WEBSERVICE", 1, 1, "1", Category::Web, false, "WEBSERVICE(url)", "Fetches data from a web service (not available; returns #VALUE!)."},
    {"FILTERXML", 2, 2, "1", Category::Web, false, "FILTERXML(xml, xpath)", "Extracts data from XML with an XPath (not available; returns #VALUE!)."},
    {"CUBEKPIMEMBER", 3, 4, "0", Category::Cube, false, "CUBEKPIMEMBER(connection, kpi_name, kpi_property, [caption])", "Returns a key performance indicator property from a cube (no cube connections; #N/A)."},
    {"CUBEMEMBER", 2, 3, "0", Category::Cube, false, "CUBEMEMBER(connection, member_expression, [caption])", "Returns a member or tuple from a cube (no cube connections; #N/A)."},
    {"CUBEMEMBERPROPERTY", 3, 3, "0", Category::Cube, false, "CUBEMEMBERPROPERTY(connection, member_expression, property)", "Returns a property of a cube member (no cube connections; #N/A)."},
    {"CUBERANKEDMEMBER", 3, 4, "0", Category::Cube, false, "CUBERANKEDMEMBER(connection, set_expression, rank, [caption])", "Returns the nth member of a cube set (no cube connections; #N/A)."},
    {"CUBESET", 2, 5, "0", Category::Cube, false, "CUBESET(connection, set_expression, [caption], [sort_order], [sort_by])", "Defines a set of cube members (no cube connections; #N/A)."},
    {"CUBESETCOUNT", 1, 1, "0", Category::Cube, false, "CUBESETCOUNT(set)", "Counts the items in a cube set (no cube connections; #N/A)."},
    {"CUBEVALUE", 1, variadic, "0", Category::Cube, false, "CUBEVALUE(connection, [member_expression1], ...)", "Returns an aggregated value from a cube (no cube connections; #N/A)."},
    // database family
    {"DSUM", 3, 3, "0", Category::Database, false, "DSUM(database, field, criteria)", "Adds the numbers in a field of the records that meet the criteria."},
    {"DAVERAGE", 3, 3, "0", Category::Database, false, "DAVERAGE(database, field, criteria)", "Averages the numbers in a field of the records that meet the criteria."},
    {"DCOUNT", 3, 3, "0", Category::Database, false, "DCOUNT(database, [field], criteria)", "Counts numeric cells in a field of the matching records (or the matching records)."},
    {"DCOUNTA", 3, 3, "0", Category::Database, false, "DCOUNTA(database, [field], criteria)", "Counts non-blank cells in a field of the matching records (or the matching records)."},
    {"DGET", 3, 3, "0", Category::Database, false, "DGET(database, field, criteria)", "Returns the field value of the single record that meets the criteria."},
    {"DMAX", 3, 3, "0", Category::Database, false, "DMAX(database, field, criteria)", "Largest number in a field of the matching records."},
    {"DMIN", 3, 3, "0", Category::Database, false, "DMIN(database, field, criteria)", "Smallest number in a field of the matching records."},
    {"DPRODUCT", 3, 3, "0", Category::Database, false, "DPRODUCT(database, field, criteria)", "Multiplies the numbers in a field of the matching records."},
    {"DSTDEV", 3, 3, "0", Category::Database, false, "DSTDEV(database, field, criteria)", "Sample standard deviation of a field over the matching records."},
    {"DSTDEVP", 3, 3, "0", Category::Database, false, "DSTDEVP(database, field, criteria)", "Population standard deviation of a field over the matching records."},
    {"DVAR", 3, 3, "0", Category::Database, false, "DVAR(database, field, criteria)", "Sample variance of a field over the matching records."},
    {"DVARP", 3, 3, "0", Category::Database, false, "DVARP(database, field, criteria)", "Population variance of a field over the matching records."},
};

// Names of the math and statistical families in registration order, for the order check.
constexpr std::string_view math_names =
    "SUM PERCENTOF SUMSQ SUMPRODUCT SUMX2MY2 SUMX2PY2 SUMXMY2 PRODUCT ROUND ROUNDUP ROUNDDOWN MROUND CEILING "
    "CEILING.MATH CEILING.PRECISE ISO.CEILING FLOOR FLOOR.MATH FLOOR.PRECISE INT TRUNC MOD QUOTIENT ABS SIGN SQRT "
    "SQRTPI POWER EXP LN LOG LOG10 PI RAND RANDBETWEEN FACT FACTDOUBLE COMBIN COMBINA PERMUT PERMUTATIONA GCD LCM "
    "EVEN ODD SIN COS TAN ASIN ACOS ATAN ATAN2 SINH COSH TANH ASINH ACOSH ATANH COT COTH CSC CSCH SEC SECH ACOT "
    "ACOTH DEGREES RADIANS ROMAN ARABIC BASE DECIMAL MMULT MDETERM MINVERSE MUNIT SERIESSUM MULTINOMIAL SUMIF "
    "SUMIFS COUNTIF COUNTIFS AVERAGEIF AVERAGEIFS MAXIFS MINIFS";
// The pieces are joined into one literal, so each line but the last must end in a space. Without
// it two names would run together, the family would count as only partly present, and the order
// test would fail.
constexpr std::string_view stat_names =
    "AVERAGE AVERAGEA MEDIAN MODE MODE.SNGL MODE.MULT STDEV STDEV.S STDEV.P STDEVP STDEVA STDEVPA VAR VAR.S "
    "VAR.P VARP VARA VARPA MIN MINA MAX MAXA LARGE SMALL RANK RANK.EQ RANK.AVG PERCENTILE PERCENTILE.INC "
    "PERCENTILE.EXC QUARTILE QUARTILE.INC QUARTILE.EXC PERCENTRANK PERCENTRANK.INC PERCENTRANK.EXC COUNT COUNTA "
    "COUNTBLANK CORREL PEARSON RSQ SLOPE INTERCEPT STEYX FORECAST FORECAST.LINEAR TREND GROWTH LINEST LOGEST "
    "COVARIANCE.P COVARIANCE.S COVAR DEVSQ AVEDEV GEOMEAN HARMEAN TRIMMEAN KURT SKEW SKEW.P STANDARDIZE FREQUENCY "
    "PROB NORM.DIST NORMDIST NORM.INV NORMINV NORM.S.DIST NORMSDIST NORM.S.INV NORMSINV T.DIST T.DIST.2T T.DIST.RT "
    "TDIST T.INV T.INV.2T TINV T.TEST TTEST CHISQ.DIST CHISQ.DIST.RT CHIDIST CHISQ.INV CHISQ.INV.RT CHIINV "
    "CHISQ.TEST CHITEST F.DIST F.DIST.RT FDIST F.INV F.INV.RT FINV F.TEST FTEST BINOM.DIST BINOMDIST "
    "BINOM.DIST.RANGE BINOM.INV CRITBINOM POISSON.DIST POISSON EXPON.DIST EXPONDIST GAMMA GAMMA.DIST GAMMADIST "
    "GAMMA.INV GAMMAINV GAMMALN GAMMALN.PRECISE BETA.DIST BETADIST BETA.INV BETAINV LOGNORM.DIST LOGNORMDIST "
    "LOGNORM.INV LOGINV WEIBULL.DIST WEIBULL HYPGEOM.DIST HYPGEOMDIST NEGBINOM.DIST NEGBINOMDIST CONFIDENCE "
    "CONFIDENCE.NORM CONFIDENCE.T Z.TEST ZTEST FISHER FISHERINV PHI GAUSS";

// Splits a list at its spaces and copies each word into a string of its own. For "SUM PERCENTOF"
// the first pass finds the space at 3 and takes SUM; the second starts at 4, finds no space and
// takes the rest up to 13.
std::vector<std::string> words(std::string_view s) {
  std::vector<std::string> out;
  std::size_t i = 0;
  while (i < s.size()) {
    std::size_t j = s.find(' ', i);
    // The last word has no space after it, so the end of the text closes it.
    if (j == std::string_view::npos) j = s.size();
    // Two spaces in a row or a leading space give j equal to i, and no empty word is stored.
    if (j > i) out.emplace_back(s.substr(i, j - i));
    // Steps past the space. After the last word i is one more than the size, which ends the loop.
    i = j + 1;
  }
  return out;
}

// Reads the table's short lift notation and answers for one argument position, counted from 0. The
// text must hold at least one flag, and where there is a bar at least one flag must follow it: the
// first form indexes size - 1 and the second divides by the cycle's length.
bool expected_flag(std::string_view lift, std::size_t pos) {
  const auto bar = lift.find('|');
  // Without a bar the last flag holds for all later positions. In "1011" position 10 is cut back
  // to 3 and gives true; a single "0" is false everywhere.
  if (bar == std::string_view::npos) return lift[std::min(pos, lift.size() - 1)] == '1';
  // The head may be empty: "|01" starts its cycle at position 0, so there the even positions are
  // false and the odd ones true.
  const std::string_view head = lift.substr(0, bar), cycle = lift.substr(bar + 1);
  if (pos < head.size()) return head[pos] == '1';
  // The cycle is counted from the end of the head. In "00|10" position 2 gives (2 - 2) % 2 = 0 and
  // true, position 3 gives 1 and false, and position 4 is true again.
  return cycle[(pos - head.size()) % cycle.size()] == '1';
}

// Checks every field of the table against the live registry. The rows named here are required: one
// that is missing fails the test and is not skipped.
TEST(Registry, RowsMatchTheirCatalogueData) {
  for (const Expected& want : expected_rows) {
    SCOPED_TRACE(want.name);
    const FnSpec* row = registry::lookup(want.name);
    // The pointer is dereferenced from here on, so a missing row ends the whole test, and the
    // entries after it go unchecked in that run.
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->name, want.name);
    EXPECT_EQ(row->min_args, want.min_args);
    EXPECT_EQ(row->max_args, want.max_args);
    EXPECT_EQ(row->category, want.category);
    EXPECT_EQ(row->volatile_, want.is_volatile);
    EXPECT_EQ(row->signature, want.signature);
    EXPECT_EQ(row->description, want.description);
    // A row without any flags stops the test before its positions are asked for.
    ASSERT_FALSE(row->lift.empty());
    // A call holds at most 255 arguments, at positions 0 to 254, so this covers each of them and
    // one more. Rows with few arguments are asked far past their count too, which checks that
    // their last flag carries on.
    for (std::size_t pos = 0; pos < 256; ++pos) {
      SCOPED_TRACE(pos);
      // Stops at the first wrong position, since one wrong flag in a cycle would otherwise be
      // reported over and over.
      ASSERT_EQ(row->lifts(pos), expected_flag(want.lift, pos));
    }
    // Equal answers do not prove equal text: "0" and "00" agree at every position. The stored text
    // is therefore compared as well, which works only where the table has it as written.
    if (want.lift.find('|') == std::string_view::npos) {
      EXPECT_EQ(row->lift, want.lift);
    } else {
      // The bar notation belongs to this table alone. The registry row has its flags written out
      // to the full 256, so only the length is compared here; the loop above has already compared
      // the flags.
      EXPECT_EQ(row->lift.size(), 256u);
    }
    EXPECT_NE(row->func, nullptr);
  }
}

// Builds the expected sequence of names from the families that are present, then filters the
// registry's rows down to the same names and compares the two lists. Rows of families not listed
// here are left out of the comparison, wherever they stand.
TEST(Registry, FamiliesFollowTheRegistrationOrder) {
  const Registry& reg = registry::all();
  // The families of this list in registration order; a family is either wholly present or
  // absent, and those present stand in this order (other families may sit between them).
  std::vector<std::vector<std::string>> families;
  families.push_back(words(math_names));
  families.push_back(words(stat_names));
  std::vector<std::string> lookup_family, info_family, database_family;
  for (std::size_t i = 0; i < std::size(expected_rows); ++i) {
    const auto& name = expected_rows[i].name;
    // The bounds are positions in expected_rows: 0 to 7 are the conditional aggregates, 8 to 18
    // the lookup rows, 19 to 56 the information and logical rows, and 57 to 68 the database rows.
    // The first eight are not collected, as math_names already ends with them.
    if (i >= 8 && i < 19) lookup_family.emplace_back(name);
    if (i >= 19 && i < 57) info_family.emplace_back(name);
    if (i >= 57) database_family.emplace_back(name);
  }
  // These counts guard the bounds above. The middle slices keep their size when a row is added to
  // or taken from the table, so such a change shows in the last count: 69 rows less the first 57
  // leave 12. The bounds must then be moved along with the counts.
  ASSERT_EQ(lookup_family.size(), 11u);
  ASSERT_EQ(info_family.size(), 38u);
  ASSERT_EQ(database_family.size(), 12u);
  // The order of these calls is the order the test demands, with the math and statistical names
  // already in front.
  families.push_back(lookup_family);
  families.push_back(info_family);
  families.push_back(database_family);

  std::set<std::string> known;
  std::vector<std::string> want;
  for (const auto& fam : families) {
    // Counts the family's names that the index knows. Only 0 or the full size is accepted.
    std::size_t present = 0;
    for (const auto& name : fam) present += reg.index.count(name);
    SCOPED_TRACE(fam.front());
    EXPECT_TRUE(present == 0 || present == fam.size()) << present << " of " << fam.size();
    // A partly present family is not added here, yet its names still go into known. Its rows then
    // turn up in got but not in want, so the final comparison fails too.
    if (present == fam.size()) want.insert(want.end(), fam.begin(), fam.end());
    known.insert(fam.begin(), fam.end());
  }
  std::vector<std::string> got;
  // Walks the rows in registration order, so got keeps the registry's own sequence and only drops
  // names that belong to none of the listed families.
  for (const FnSpec& row : reg.rows)
    if (known.count(std::string(row.name))) got.emplace_back(row.name);
  EXPECT_EQ(got, want);
  // Math rows come first and the database rows last.
  ASSERT_GE(reg.rows.size(), 12u);
  EXPECT_EQ(reg.rows.back().name, "DVARP");
  // The database family has 12 rows, so DSUM is twelfth from the end. The subtraction is unsigned
  // and would wrap on a shorter registry, which the size check before it rules out.
  EXPECT_EQ(reg.rows[reg.rows.size() - 12].name, "DSUM");
  // The math family may be absent, and the first row is then left open.
  if (reg.index.count("SUM")) {
    EXPECT_EQ(reg.rows.front().name, "SUM");
  }
  // An upper limit and not an expected count: a registry with fewer rows passes.
  EXPECT_LE(reg.rows.size(), 489u);
}

// Applies rules that need no expected data to every row in the registry, including rows of
// families that the table above does not list.
TEST(Registry, EveryRowIsWellFormed) {
  const Registry& reg = registry::all();
  std::set<std::string_view> names;
  // These names are matched against the rows that exist. A listed name without a row goes
  // unnoticed, so the sets can name functions whether or not their family is present.
  const std::set<std::string_view> volatile_names = {"RAND", "RANDBETWEEN", "RANDARRAY", "NOW", "TODAY", "INFO"};
  const std::set<std::string_view> no_arg_names = {"PI", "RAND", "NA", "TRUE", "FALSE", "NOW", "TODAY"};
  for (std::size_t i = 0; i < reg.rows.size(); ++i) {
    const FnSpec& row = reg.rows[i];
    SCOPED_TRACE(std::string(row.name));
    // The insertion reports false when an earlier row already has the name.
    EXPECT_TRUE(names.insert(row.name).second) << "duplicate name";
    // The index must lead from a name back to this very position. Two rows with one name cannot
    // both satisfy this, as the index gives a single position for it.
    EXPECT_EQ(reg.index.at(row.name), i);
    EXPECT_EQ(registry::normalize_name(row.name), row.name) << "names are stored in their normal form";
    EXPECT_LE(row.min_args, row.max_args);
    // The marker variadic is let through separately, so it need not lie within max_call_args.
    EXPECT_TRUE(row.max_args <= max_call_args || row.max_args == variadic);
    ASSERT_FALSE(row.lift.empty());
    EXPECT_EQ(row.lift.find_first_not_of("01"), std::string_view::npos);
    // The bracket belongs to the comparison: a SUMIF row whose signature began with "SUMIFS("
    // would pass on the name alone.
    EXPECT_TRUE(row.signature.starts_with(std::string(row.name) + "(")) << row.signature;
    EXPECT_TRUE(row.signature.ends_with(")"));
    EXPECT_FALSE(row.description.empty());
    EXPECT_NE(row.func, nullptr);
    // An equality and not a one-way check: a listed row must be volatile, and a row that is not
    // listed must not be.
    EXPECT_EQ(row.volatile_, volatile_names.count(row.name) == 1);
    // Works in both directions as well. RAND is in both sets, while RANDBETWEEN is volatile but
    // takes arguments.
    EXPECT_EQ(row.max_args == 0, no_arg_names.count(row.name) == 1);
  }
}

TEST(Registry, LookupNormalisesNames) {
  struct Case {
    std::string_view given;
    std::string_view found;  // empty: no row
  };
  // White space around the name and letter case do not matter. The prefixes are removed repeatedly
  // and in either order, so "_xlws._xlfn.concat" comes down to CONCAT. A prefix with nothing after
  // it names no row, and a trailing dot, digit or underscore counts as part of the name.
  const Case cases[] = {
      {"sum", "SUM"},
      {" Sum\t", "SUM"},
      {"\xE2\x80\x83sum\xC2\xA0", "SUM"},  // em space and no-break space are white space too
      {"SUM", "SUM"},
      {"Sum", "SUM"},
      {"_XLFN.SUM", "SUM"},
      {"SUM.", ""},
      {"_xlfn.CONCAT", "CONCAT"},
      {"_xlws._xlfn.concat", "CONCAT"},
      {"_xlfn.XLOOKUP", "XLOOKUP"},
      {"_XLWS._xlfn.xmatch", "XMATCH"},
      {"_xlfn._xlfn.index", "INDEX"},
      {"_xlfn.", ""},
      {"SUM1", ""},
      {"xlookup_", ""},
      {"d\xC3\xA9sum", ""},  // a non-ASCII letter is not upper-cased, so nothing matches
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.given);
    const FnSpec* row = registry::lookup(c.given);
    // Names that must not be found are checked whatever families are present.
    if (c.found.empty()) {
      EXPECT_EQ(row, nullptr);
    } else if (!registry::all().index.count(std::string(c.found))) {
      continue;  // its family has not joined the registry
    } else {
      // The index is known to hold the name at this point, so a null row means that the given text
      // was not reduced to it.
      ASSERT_NE(row, nullptr);
      EXPECT_EQ(row->name, c.found);
    }
  }
}

TEST(Registry, AcceptsCountsWithinLimitsAndBelow256) {
  // Rows built by hand stay outside the registry and carry a null function, so this part tests the
  // counting rule alone, whatever the shipped rows say.
  FnSpec variadic_row{"V", 1, variadic, lift_none, Category::AddIn, nullptr, "V(x, ...)", "Test row."};
  FnSpec no_args{"P", 0, 0, lift_none, Category::AddIn, nullptr, "P()", "Test row."};
  FnSpec at_least_one{"M", 1, variadic, lift_none, Category::AddIn, nullptr, "M(x, ...)", "Test row."};
  FnSpec at_least_none{"N", 0, variadic, lift_none, Category::AddIn, nullptr, "N([x], ...)", "Test row."};
  EXPECT_TRUE(variadic_row.accepts(255));
  // An open-ended row still has a ceiling: 255 arguments pass and 256 do not.
  EXPECT_FALSE(variadic_row.accepts(256));
  EXPECT_TRUE(no_args.accepts(0));
  EXPECT_FALSE(no_args.accepts(1));
  // This row and the next differ in their minimum only, 1 against 0, which decides whether an
  // empty call is accepted.
  EXPECT_FALSE(at_least_one.accepts(0));
  EXPECT_TRUE(at_least_none.accepts(0));
  // The shipped rows: MAX needs one argument, MIN none, PI exactly none.
  if (const FnSpec* max = registry::lookup("MAX")) {
    EXPECT_FALSE(max->accepts(0));
  }
  if (const FnSpec* min = registry::lookup("MIN")) {
    EXPECT_TRUE(min->accepts(0));
  }
  // Rows of the math and statistical families are tested only when present.
  if (const FnSpec* pi = registry::lookup("PI")) {
    EXPECT_TRUE(pi->accepts(0));
    EXPECT_FALSE(pi->accepts(1));
  }
  // No such condition here: CHOOSE is in the table of required rows, so its absence is a failure.
  const FnSpec* choose = registry::lookup("CHOOSE");
  ASSERT_NE(choose, nullptr);
  EXPECT_TRUE(choose->accepts(255));
  EXPECT_FALSE(choose->accepts(256));
}

TEST(Registry, CategoryTexts) {
  EXPECT_EQ(category_name(registry::lookup("DSUM")->category), "Database");
  // STDEV is registered with the statistical family but has the category Compatibility, so the
  // category cannot be derived from the place in the registry.
  if (const FnSpec* stdev = registry::lookup("STDEV")) {
    EXPECT_EQ(category_name(stdev->category), "Compatibility");
  }
  // The loop below sees these pairs and nothing else, so a category added later is checked only
  // once it has a pair here.
  const std::pair<Category, std::string_view> all[] = {
      {Category::Financial, "Financial"},     {Category::Logical, "Logical"},
      {Category::Text, "Text"},               {Category::DateTime, "DateTime"},
      {Category::Lookup, "Lookup"},           {Category::MathTrig, "MathTrig"},
      {Category::Statistical, "Statistical"}, {Category::Engineering, "Engineering"},
      {Category::Information, "Information"}, {Category::Database, "Database"},
      {Category::Compatibility, "Compatibility"}, {Category::Web, "Web"},
      {Category::Cube, "Cube"},               {Category::AddIn, "AddIn"},
  };
  // The texts are single words without spaces, such as "DateTime" and "MathTrig".
  for (const auto& [c, text] : all) EXPECT_EQ(category_name(c), text);
}

// Runs functions instead of asking accepts, to show that a call with a wrong count comes back as
// #VALUE!.
TEST(Registry, CallChecksTheCountFirst) {
  // CHOOSE with 256 arguments never runs; with 255 it does.
  std::vector<Arg> args(256, n(1));
  EXPECT_EQ(run("CHOOSE", args), "#VALUE!");
  // Leaves 255 arguments: the index and 254 values. All of them are alike, so the result "1" shows
  // that CHOOSE ran, not which value it picked.
  args.pop_back();
  EXPECT_EQ(run("CHOOSE", args), "1");
  // IF needs at least 2 arguments, so a condition alone is refused.
  EXPECT_EQ(run("IF", {b(true)}), "#VALUE!");
  if (registry::lookup("MAX")) {
    EXPECT_EQ(run("MAX", {}), "#VALUE!");
  }
  if (registry::lookup("MIN")) {
    // MIN has a minimum of 0, so the empty call is let through and gives 0, where MAX with its
    // minimum of 1 gives an error.
    EXPECT_EQ(run("MIN", {}), "0");
  }
}

// The evaluator reads these traits instead of the functions' names, so each must sit on its row
// and on no other.
TEST(Registry, TraitsSitOnTheirRows) {
  // LOOKUP belongs to this set and not to the next one, unlike VLOOKUP, HLOOKUP and XLOOKUP.
  const std::set<std::string_view> arrays = {"MMULT",     "TREND",     "LINEST",    "LOGEST",     "GROWTH", "MDETERM",
                                             "MINVERSE",  "TRANSPOSE", "FREQUENCY", "SUMPRODUCT", "LOOKUP"};
  const std::set<std::string_view> searched = {"SUMIF",  "AVERAGEIF", "SUMIFS", "COUNTIF", "COUNTIFS",
                                               "AVERAGEIFS", "MAXIFS", "MINIFS", "MATCH",   "XMATCH",
                                               "XLOOKUP", "VLOOKUP",   "HLOOKUP"};
  // Both names are in the searched set as well, so these rows carry two traits. They are the
  // conditional aggregates whose separate value range is an optional last argument.
  const std::set<std::string_view> resized = {"SUMIF", "AVERAGEIF"};
  const std::set<std::string_view> empties = {"GROUPBY", "PIVOTBY"};
  std::size_t found = 0;
  for (const FnSpec& row : registry::all().rows) {
    SCOPED_TRACE(std::string(row.name));
    EXPECT_EQ(row.traits.takes_arrays, arrays.count(row.name) == 1);
    EXPECT_EQ(row.traits.searches_ranges, searched.count(row.name) == 1);
    EXPECT_EQ(row.traits.resizes_criteria, resized.count(row.name) == 1);
    EXPECT_EQ(row.traits.keeps_empties, empties.count(row.name) == 1);
    // Adds 1 for each row named in one of three sets, which share no name. The resized names are
    // left out because the searched set already counts them.
    found += arrays.count(row.name) + searched.count(row.name) + empties.count(row.name);
  }
  // The loop sees existing rows only, so a named function without a row would pass it silently.
  // The total of 11 + 13 + 2 = 26 catches that, and it makes all these rows required, including
  // those that the other tests skip when absent.
  EXPECT_EQ(found, arrays.size() + searched.size() + empties.size()) << "a named row is missing";
}

}  // namespace
}  // namespace quorvane
