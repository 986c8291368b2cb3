// The database functions: fields, criteria ranges and the twelve aggregates.
#include "functions/database.h"

#include <gtest/gtest.h>

#include "fn_test_support.h"

namespace quorvane {
namespace {

using namespace testing_fn;

// Tree, Height, Age, Yield; the last header is a number.
Arg orchard() {
  return range(6, 4, {
                         txt("Tree"),        txt("Height"), txt("Age"), num(2024),
                         txt("Apple"),       num(18),       num(20),    num(14),
                         txt("Pear"),        num(12),       num(12),    num(10),
                         txt("Cherry"),      num(13),       num(14),    num(9),
                         txt("application"), num(14),       txt("n/a"), num(10),
                         txt("Apple"),       num(9),        num(8),     num(8),
                     });
}

Arg criteria(std::size_t rows, std::size_t cols, std::vector<Value> cells) {
  return range(rows, cols, std::move(cells));
}

TEST(Database, SelectionByCriteriaRows) {
  check_cases({
      // Only a header row: every record.
      {"DSUM", {orchard(), t("Height"), criteria(1, 1, {txt("Tree")})}, "66"},
      // A criteria row of blanks: every record as well.
      {"DSUM", {orchard(), t("Height"), criteria(2, 2, {txt("Tree"), txt("Age"), blank(), txt("")})}, "66"},
      // A plain text is a prefix: Apple, application and Apple.
      {"DSUM", {orchard(), t("Height"), criteria(2, 1, {txt("Tree"), txt("App")})}, "41"},
      {"DSUM", {orchard(), t("Height"), criteria(2, 1, {txt("Tree"), txt("App*")})}, "41"},
      {"DSUM", {orchard(), t("Height"), criteria(2, 1, {txt("Tree"), txt("=apple")})}, "27"},
      {"DSUM", {orchard(), t("Height"), criteria(2, 1, {txt("Tree"), txt("=App")})}, "0"},
      // Two conditions in one row must both hold; two rows are alternatives.
      {"DSUM", {orchard(), t("Height"), criteria(2, 2, {txt("Tree"), txt("Height"), txt("Apple"), txt(">10")})}, "18"},
      {"DSUM", {orchard(), t("Height"), criteria(3, 1, {txt("Tree"), txt("Pear"), txt("Cherry")})}, "25"},
      // A number condition matches equal numbers and texts that read as them.
      {"DCOUNT", {orchard(), none(), criteria(2, 1, {txt("Age"), num(12)})}, "1"},
      {"DCOUNT", {range(3, 1, {txt("v"), num(5), txt("5")}), none(), criteria(2, 1, {txt("v"), num(5)})}, "2"},
      // A header naming no column spoils its own row only.
      {"DSUM", {orchard(), t("Height"), criteria(2, 1, {txt("Colour"), txt("Red")})}, "0"},
      {"DSUM", {orchard(), t("Height"), criteria(3, 2, {txt("Colour"), txt("Tree"), txt("Red"), blank(), blank(), txt("Pear")})}, "12"},
      // A numeric criteria header finds the numeric database header.
      {"DCOUNT", {orchard(), none(), criteria(2, 1, {num(2024), txt(">9")})}, "3"},
  });
}

TEST(Database, FieldByNameOrNumber) {
  Arg all = criteria(1, 1, {txt("Tree")});
  check_cases({
      {"DSUM", {orchard(), t("  height "), all}, "66"},
      {"DSUM", {orchard(), n(2), all}, "66"},
      {"DSUM", {orchard(), n(2.9), all}, "66"},
      {"DSUM", {orchard(), n(0), all}, "#VALUE!"},
      {"DSUM", {orchard(), n(5), all}, "#VALUE!"},
      // A boolean field is the column number 1 or 0.
      {"DSUM", {orchard(), b(true), all}, "0"},
      {"DCOUNTA", {orchard(), b(true), all}, "5"},
      {"DSUM", {orchard(), b(false), all}, "#VALUE!"},
      // A field given as a range of several cells names no column.
      {"DSUM", {orchard(), range(1, 2, {txt("Height"), txt("Age")}), all}, "#VALUE!"},
      {"DSUM", {orchard(), range(1, 1, {txt("Height")}), all}, "66"},
      {"DSUM", {orchard(), t("Weight"), all}, "#VALUE!"},
      {"DSUM", {orchard(), t("2024"), all}, "51"},
      {"DSUM", {orchard(), n(2024), all}, "#VALUE!"},
      {"DSUM", {orchard(), e(CellError::NA), all}, "#N/A"},
      {"DSUM", {e(CellError::Ref), t("Height"), e(CellError::Div0)}, "#REF!"},
      {"DSUM", {orchard(), t("Height"), e(CellError::Div0)}, "#DIV/0!"},
      {"DSUM", {orchard(), none(), all}, "#VALUE!"},
  });
}

TEST(Database, Aggregates) {
  Arg apples = criteria(2, 1, {txt("Tree"), txt("=Apple")});
  Arg nothing = criteria(2, 1, {txt("Tree"), txt("=Plum")});
  Arg pear = criteria(2, 1, {txt("Tree"), txt("=Pear")});
  check_cases({
      {"DAVERAGE", {orchard(), t("Height"), apples}, "13.5"},
      {"DAVERAGE", {orchard(), t("Height"), nothing}, "#DIV/0!"},
      {"DCOUNT", {orchard(), t("Age"), criteria(2, 1, {txt("Tree"), txt("App")})}, "2"},
      {"DCOUNT", {orchard(), none(), criteria(2, 1, {txt("Tree"), txt("App")})}, "3"},
      {"DCOUNTA", {orchard(), t("Age"), criteria(2, 1, {txt("Tree"), txt("App")})}, "3"},
      {"DGET", {orchard(), t("Age"), pear}, "12"},
      {"DGET", {orchard(), t("Age"), apples}, "#NUM!"},
      {"DGET", {orchard(), t("Age"), nothing}, "#VALUE!"},
      {"DGET", {orchard(), none(), pear}, "#VALUE!"},
      {"DGET", {orchard(), t("Age"), criteria(2, 1, {txt("Tree"), txt("appl")})}, "#NUM!"},
      {"DGET", {orchard(), t("Age"), criteria(2, 1, {txt("Tree"), txt("=application")})}, "\"n/a\""},
      {"DMAX", {orchard(), t("Yield"), criteria(1, 1, {txt("x")})}, "#VALUE!"},
      {"DMAX", {orchard(), n(4), criteria(1, 1, {txt("x")})}, "14"},
      {"DMIN", {orchard(), n(4), criteria(1, 1, {txt("x")})}, "8"},
      {"DPRODUCT", {orchard(), t("Age"), apples}, "160"},
      {"DSUM", {orchard(), t("Age"), nothing}, "0"},
      {"DMAX", {orchard(), t("Age"), nothing}, "0"},
      {"DMIN", {orchard(), t("Age"), nothing}, "0"},
      {"DPRODUCT", {orchard(), t("Age"), nothing}, "0"},
      {"DVAR", {orchard(), t("Height"), apples}, "40.5"},
      {"DVARP", {orchard(), t("Height"), apples}, "20.25"},
      {"DSTDEV", {orchard(), t("Height"), apples}, "6.363961030678928"},
      {"DSTDEVP", {orchard(), t("Height"), apples}, "4.5"},
      {"DVAR", {orchard(), t("Height"), pear}, "#DIV/0!"},
      {"DSTDEV", {orchard(), t("Height"), pear}, "#DIV/0!"},
      {"DVARP", {orchard(), t("Height"), pear}, "0"},
      {"DSTDEVP", {orchard(), t("Height"), pear}, "0"},
      {"DVARP", {orchard(), t("Height"), nothing}, "#DIV/0!"},
  });
}

// A database needs a header row and at least one record.
TEST(Database, HeaderOnlyDatabaseIsRefused) {
  Arg header = range(1, 3, {txt("Region"), txt("Units"), txt("Revenue")});
  Arg east = criteria(2, 1, {txt("Region"), txt("East")});
  check_cases({
      {"DCOUNT", {n(5), none(), criteria(1, 1, {txt("x")})}, "#VALUE!"},
      {"DGET", {n(5), n(1), criteria(1, 1, {txt("x")})}, "#VALUE!"},
      {"DCOUNT", {header, t("Revenue"), east}, "#VALUE!"},
      {"DCOUNTA", {header, none(), east}, "#VALUE!"},
      {"DMIN", {header, t("Revenue"), east}, "#VALUE!"},
      {"DAVERAGE", {header, t("Revenue"), east}, "#VALUE!"},
      {"DPRODUCT", {header, t("Revenue"), east}, "#VALUE!"},
  });
}

// Boolean headers are matched by their names TRUE and FALSE, in any letter case and from either
// side: a criteria header TRUE, or the field "true", finds the database header TRUE before a
// later text header "true" (cached results of a saved workbook).
TEST(Database, BooleanHeadersMatchByName) {
  Arg db = range(5, 3, {
                           boo(true), txt("true"), num(1),
                           txt("a"),  txt("b"),    num(10),
                           txt("b"),  txt("a"),    num(20),
                           num(23),   txt("a"),    num(30),
                           txt("A"),  txt("b"),    num(40),
                       });
  check_cases({
      {"DCOUNTA", {db, none(), criteria(2, 1, {boo(true), txt("a")})}, "2"},
      {"DCOUNTA", {db, none(), criteria(2, 1, {txt("true"), txt("<>a")})}, "2"},
      {"DSUM", {db, n(3), criteria(2, 1, {txt("TRUE"), txt("a")})}, "50"},
      {"DCOUNT", {db, t("true"), criteria(1, 1, {txt("x")})}, "1"},
      {"DMIN", {db, n(3), criteria(2, 1, {boo(false), txt("a")})}, "0"},
  });
}

TEST(Database, FindColumn) {
  Value db = grid(1, 4, {txt(" Name "), num(2024), boo(true), txt("\xC3\x84RA")});
  const Array& a = db.as_array();
  EXPECT_EQ(database::find_column(a, "name"), std::optional<std::size_t>(0));
  EXPECT_EQ(database::find_column(a, " 2024"), std::optional<std::size_t>(1));
  EXPECT_EQ(database::find_column(a, "TRUE"), std::optional<std::size_t>(2));
  EXPECT_EQ(database::find_column(a, " true "), std::optional<std::size_t>(2));
  EXPECT_EQ(database::find_column(a, "FALSE"), std::nullopt);
  EXPECT_EQ(database::find_column(a, "\xC3\xA4ra"), std::optional<std::size_t>(3));
  EXPECT_EQ(database::find_column(a, "nam"), std::nullopt);
}

}  // namespace
}  // namespace quorvane
