// The index table: what functions build on an array is found again for that array only, never
// for a later array at the same place, and goes once its array is gone.
#include "functions/array_index.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "fn_test_support.h"

namespace quorvane {
namespace {

using namespace testing_fn;

std::shared_ptr<const Array> column_of(double x) {
  return std::make_shared<const Array>(*Array::create(100, 1, std::vector<Value>(100, num(x))));
}

// Marks an index as built on, so that a later answer shows whether it is the same one.
void mark(ArrayIndex& index) { index.lines.push_back(ArrayIndex::Line{0, 100, 1, nullptr}); }

TEST(IndexTable, AnIndexServesItsOwnArrayOnly) {
  IndexTable table;
  EXPECT_EQ(table.index_for(nullptr), nullptr);
  auto a = column_of(1), b = column_of(1);
  ArrayIndex* of_a = table.index_for(a);
  ASSERT_NE(of_a, nullptr);
  mark(*of_a);
  EXPECT_EQ(table.index_for(a), of_a);
  EXPECT_EQ(table.index_for(Value::array(a).array_ptr()), of_a);  // the same array, held elsewhere
  ArrayIndex* of_b = table.index_for(b);  // equal values, another array
  ASSERT_NE(of_b, nullptr);
  EXPECT_NE(of_b, of_a);
  EXPECT_TRUE(of_b->lines.empty());
}

// Arrays made and dropped in turn, as a recalculation replaces an edited column's array: a
// later array (often at the freed one's address) starts with nothing, and sweeping leaves only
// the indexes of live arrays.
TEST(IndexTable, ALaterArrayNeverTakesAnEarlierOnesIndex) {
  IndexTable table;
  const auto kept = column_of(0);
  mark(*table.index_for(kept));
  for (int round = 0; round < 200; ++round) {
    auto a = column_of(round);
    ArrayIndex* index = table.index_for(a);
    ASSERT_NE(index, nullptr);
    EXPECT_TRUE(index->lines.empty()) << round;
    mark(*index);
  }
  table.sweep();
  EXPECT_EQ(table.size(), 1u);
  EXPECT_EQ(table.index_for(kept)->lines.size(), 1u);
}

// A host that keeps nothing has every call search its ranges directly, with the answers of a
// host that keeps indexes.
TEST(IndexTable, AHostKeepingNothingGivesTheSameAnswers) {
  std::vector<Value> keys;
  for (std::size_t i = 0; i < 5'000; ++i) keys.push_back(i % 7 == 3 ? num(double(i % 11)) : txt("k" + std::to_string(i % 13)));
  const Arg column = range(keys.size(), 1, keys);
  struct Case {
    const char* fn;
    std::vector<Arg> args;
  };
  const std::vector<Case> cases = {
      {"COUNTIF", {column, t("K5")}},         {"COUNTIF", {column, t("<5")}},
      {"SUMIFS", {column, column, n(3)}},     {"COUNTIFS", {column, t("k1"), column, t("<>k2")}},
      {"MATCH", {t("k12"), column, n(0)}},    {"XMATCH", {t("K4"), column, n(0), n(-1)}},
      {"VLOOKUP", {n(3), column, n(1), b(false)}}};
  FixedCtx direct;
  for (int round = 0; round < 3; ++round)
    for (const Case& c : cases) {
      SCOPED_TRACE(c.fn);
      EXPECT_EQ(show(call(*registry::lookup(c.fn), c.args, direct)), run(c.fn, c.args));
    }
}

}  // namespace
}  // namespace quorvane
