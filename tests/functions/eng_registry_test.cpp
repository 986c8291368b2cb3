// Where the engineering, forecast and grouped-summary rows sit in the registry.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "functions/eng_shared.h"
#include "functions/ets_shared.h"
#include "functions/groupby_shared.h"
#include "functions/registry.h"

namespace quorvane {
namespace {

// The registry position of a name's first row, or -1.
long position_of(std::string_view name) {
  const Registry& reg = registry::all();
  auto it = reg.index.find(name);
  // The stored position is cast to a signed long so that -1 can stand for a missing name.
  return it == reg.index.end() ? -1 : static_cast<long>(it->second);
}

// The family's rows stand together, in their own order, directly before `next`.
void expect_block_before(std::span<const FnSpec> family, std::string_view next) {
  const Registry& reg = registry::all();
  const long first = position_of(family.front().name);
  // A missing first name gives -1, which must not reach the subscript below. A failed ASSERT
  // leaves only this helper; the test that called it carries on.
  ASSERT_GE(first, 0);
  for (std::size_t i = 0; i < family.size(); ++i) {
    SCOPED_TRACE(family[i].name);
    ASSERT_LT(first + static_cast<long>(i), static_cast<long>(reg.rows.size()));
    EXPECT_EQ(reg.rows[first + i].name, family[i].name);
    // Looking the name up as well catches an earlier row elsewhere with the same name, which the
    // comparison by position can't see.
    EXPECT_EQ(position_of(family[i].name), first + static_cast<long>(i));
  }
  // For 54 rows starting at position p, `next` has to sit at p + 54.
  EXPECT_EQ(position_of(next), first + static_cast<long>(family.size()));
}

TEST(FamilyPlacement, EngineeringBeforeDatabase) {
  ASSERT_EQ(engineering::specs().size(), 54u);
  expect_block_before(engineering::specs(), "DSUM");
  EXPECT_EQ(position_of("BIN2DEC"), position_of("CUBEVALUE") + 1);
  for (const FnSpec& row : engineering::specs()) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(row.category, Category::Engineering);
    EXPECT_FALSE(row.volatile_);
    // These two take their arguments whole, so an array reaches them in one call; the other rows
    // are lifted in every argument.
    const bool whole = row.name == "IMSUM" || row.name == "IMPRODUCT";
    EXPECT_EQ(row.lift, whole ? lift_none : lift_all);
  }
}

TEST(FamilyPlacement, ForecastsAfterStatisticsBeforeText) {
  ASSERT_EQ(ets::specs().size(), 4u);
  expect_block_before(ets::specs(), "CONCATENATE");
  // Values and timeline have to arrive whole. They are arguments 0 and 1 here, but 1 and 2 in
  // FORECAST.ETS, where the target comes first and is lifted.
  const FnSpec* stat = registry::lookup("FORECAST.ETS.STAT");
  ASSERT_NE(stat, nullptr);
  EXPECT_FALSE(stat->lifts(0));
  EXPECT_FALSE(stat->lifts(1));
  EXPECT_TRUE(stat->lifts(2));
  EXPECT_TRUE(stat->lifts(5));
  const FnSpec* ets = registry::lookup("FORECAST.ETS");
  ASSERT_NE(ets, nullptr);
  EXPECT_TRUE(ets->lifts(0));
  EXPECT_FALSE(ets->lifts(1));
  EXPECT_FALSE(ets->lifts(2));
  EXPECT_TRUE(ets->lifts(3));
}

TEST(FamilyPlacement, GroupedSummariesCloseTheDynamicArrayFamily) {
  // The dynamic-array family lists these two rows last, after EXPAND.
  if (position_of("GROUPBY") < 0) GTEST_SKIP() << "the dynamic-array family does not list GROUPBY yet";
  const FnSpec rows[] = {groupby::groupby_row, groupby::pivotby_row};
  expect_block_before(rows, "PMT");
  EXPECT_EQ(position_of("GROUPBY"), position_of("EXPAND") + 1);
  EXPECT_EQ(registry::lookup("GROUPBY")->func, groupby::groupby_row.func);
  EXPECT_EQ(registry::lookup("PIVOTBY")->func, groupby::pivotby_row.func);
  // This pins the size of the whole registry, so a row added to any family changes the number here
  // too.
  EXPECT_EQ(registry::all().rows.size(), 489u);
}

}  // namespace
}  // namespace quorvane
