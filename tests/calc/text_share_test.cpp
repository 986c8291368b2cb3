// Tests for sharing equal texts a wave computes: equal fresh texts end up one text, texts held
// elsewhere and other values are left as they are, a wave of distinct texts stops looking, and a
// recalculation's cells hold one text for each distinct result.
#include <gtest/gtest.h>

#include <string>

#include "calc/calc_state.h"
#include "calc/text_share.h"

namespace quorvane::calc {
namespace QV_UNITY_ID {  // unnamed; a jumbo build names it per file

TEST(TextShare, EqualFreshTextsShareTheFirst) {
  TextShare share;
  Value first = Value::text(std::string("cat01-name0001-high"));
  share.share(first);
  Value again = Value::text(std::string("cat01-name0001-high"));
  share.share(again);
  EXPECT_EQ(again.text_ptr().get(), first.text_ptr().get());
  Value other = Value::text(std::string("cat01-name0001-low"));
  share.share(other);
  EXPECT_NE(other.text_ptr().get(), first.text_ptr().get());
  EXPECT_EQ(other.as_text(), "cat01-name0001-low");

  // A text held by something else (a cell, a formula's literal) is shared already: left alone.
  Value held = Value::text(std::string("cat01-name0001-high"));
  const Value holder = held;
  share.share(held);
  EXPECT_EQ(held.text_ptr().get(), holder.text_ptr().get());
  // Values that are not texts pass untouched.
  for (Value v : {Value::number(2.5), Value::error(CellError::NA), Value::boolean(true), Value()}) {
    const Value before = v;
    share.share(v);
    EXPECT_TRUE(v.reads_alike(before));
  }
}

TEST(TextShare, AWindowOfDistinctTextsStopsTheLooking) {
  TextShare share;
  for (std::size_t i = 0; i < TextShare::window; ++i) {
    Value v = Value::text("distinct " + std::to_string(i));
    share.share(v);
  }
  Value a = Value::text(std::string("repeated"));
  Value b = Value::text(std::string("repeated"));
  share.share(a);
  share.share(b);
  EXPECT_NE(a.text_ptr().get(), b.text_ptr().get()) << "looked after a window that found nothing again";
}

TEST(TextShare, ARecalculationHoldsOneTextForEachDistinctResult) {
  Workbook wb;
  Sheet* s = wb.sheet_mut(0);
  for (std::uint32_t r = 0; r < 200; ++r) {
    s->set_value(r, 0, Value::text(r % 2 ? "odd" : "even"));
    s->set_cell(r, 1, Cell::with_formula(Formula("=A" + std::to_string(r + 1) + "&\"-\"&\"row\"")));
  }
  Calc calc;
  calc.recalc_all(wb);
  for (std::uint32_t r = 0; r < 200; ++r) {
    const Value v = wb.sheet(0).value(r, 1);
    ASSERT_EQ(v.as_text(), r % 2 ? "odd-row" : "even-row") << "row " << r;
    EXPECT_EQ(v.text_ptr().get(), wb.sheet(0).value(r % 2, 1).text_ptr().get()) << "row " << r;
  }
}

}  // namespace QV_UNITY_ID
}  // namespace quorvane::calc
