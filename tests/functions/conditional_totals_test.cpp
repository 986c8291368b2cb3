// SUMIFS and AVERAGEIFS over the same large arrays share one total per criteria: every call
// must still answer as a call over fresh copies of its arrays does.
#include "functions/conditional.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fn_test_support.h"

namespace quorvane {
namespace {

using namespace testing_fn;

constexpr std::size_t cells = 5'000;

std::vector<Value> key_cells(std::size_t shift) {
  const std::vector<Value> kinds = {txt("k1"), txt("K1"), txt("k2"), num(5), txt("5"), blank(), txt(""), boo(true)};
  std::vector<Value> out;
  for (std::size_t i = 0; i < cells; ++i) out.push_back(kinds[(i * 3 + shift) % kinds.size()]);
  return out;
}

std::vector<Value> amount_cells(double scale, std::size_t error_at) {
  std::vector<Value> out;
  for (std::size_t i = 0; i < cells; ++i)
    out.push_back(i == error_at ? err(CellError::Div0) : i % 9 == 4 ? txt("t") : num(static_cast<double>(i) * scale + 0.1));
  return out;
}

Arg column(const std::vector<Value>& v) { return range(v.size(), 1, v); }

// The same arrays asked with criteria alike in all but kind or case, by both functions in
// turn, then arrays of other values made and dropped in turn (a later one may take an earlier
// one's place in memory).
TEST(ConditionalTotals, SharedTotalsAnswerAsFreshArraysDo) {
  const std::vector<Arg> criteria = {t("k1"), t("K1"), t("k2"), n(5), t("5"), t("=5"), t(""), none(), b(true),
                                     t("<>k1"), t("k*")};
  for (std::size_t round = 0; round < 4; ++round) {
    // The error lands among a key's cells in some rounds only.
    const std::vector<Value> keys = key_cells(round), amounts = amount_cells(0.5 + double(round), 7 + round * 1000);
    const Arg key = column(keys), amount = column(amounts);
    // One key worked out here, as a scan in order adds its numbers.
    double sum = 0;
    std::size_t count = 0;
    bool error = false;
    for (std::size_t i = 0; i < cells && !error; ++i) {
      if (!keys[i].is_text() || keys[i].as_text() != "k2") continue;
      error = amounts[i].is_error();
      if (amounts[i].is_number()) sum += amounts[i].as_number(), ++count;
    }
    const std::string sum_k2 = error ? "#DIV/0!" : show(num(sum));
    const std::string average_k2 = error ? "#DIV/0!" : show(num(sum / static_cast<double>(count)));
    for (int pass = 0; pass < 2; ++pass) {
      EXPECT_EQ(run("SUMIFS", {amount, key, t("k2")}), sum_k2) << round;
      EXPECT_EQ(run("AVERAGEIFS", {amount, key, t("k2")}), average_k2) << round;
      EXPECT_EQ(run("SUMIFS", {key, key, t("k2")}), "0") << round;
      for (const Arg& c : criteria) {
        SCOPED_TRACE(std::to_string(round) + " " + show(c.value));
        for (const char* fn : {"SUMIFS", "AVERAGEIFS", "SUMIFS"})
          EXPECT_EQ(run(fn, {amount, key, c}), run(fn, {column(amounts), column(keys), c})) << fn;
        // The same arrays in other places of the call, and with a second pair.
        EXPECT_EQ(run("SUMIFS", {key, key, c}), run("SUMIFS", {column(keys), column(keys), c}));
        EXPECT_EQ(run("AVERAGEIFS", {amount, key, c, amount, t(">100")}),
                  run("AVERAGEIFS", {column(amounts), column(keys), c, column(amounts), t(">100")}));
      }
    }
  }
}

}  // namespace
}  // namespace quorvane
