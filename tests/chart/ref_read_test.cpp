// Plain references read from their cells give what their evaluation gives.
#include "chart/ref_read.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "chart/resolve.h"
#include "model/cell.h"

namespace quorvane {
namespace QV_UNITY_ID {  // unnamed; a jumbo build names it per file

// Entries compared as texts: "-" for missing.
std::vector<std::string> shown(const NumList& v) {
  std::vector<std::string> out;
  // A missing entry may be a NaN, which would not equal itself; as "-" it can be compared, and a
  // failure prints readable lists.
  for (double x : v) out.push_back(is_present(x) ? number_to_text(x) : "-");
  return out;
}

NumList by_evaluation(const Workbook& wb, std::size_t sheet, std::string_view text) {
  NumList out;
  for (const Value& v : eval_list_in(wb, sheet, text, 0)) out.push_back(to_num(v));
  return out;
}

TEST(ChartRefRead, ReadsWhatEvaluationReads) {
  Workbook wb = Workbook::without_sheets();
  wb.sheets.push_back(Workbook::share(Sheet("Sheet1")));
  wb.sheets.push_back(Workbook::share(Sheet("Other")));
  Sheet& s = *wb.sheet_mut(0);
  // Column A is filled in rows 1, 4, 7 and so on, with gaps between. The text in A2 and the
  // boolean in A5 land in such gaps.
  for (std::uint32_t r = 0; r < 30'000; r += 3) s.set_value(r, 0, Value::number(r));
  s.set_value(1, 0, Value::text("t"));
  s.set_value(4, 0, Value::boolean(true));
  s.set_value(0, 1, Value::number(7));
  s.set_value(1, 2, Value::error(CellError::NA));
  s.set_value(2, 1, Value::number(-2.5));
  Cell f = Cell::with_formula(Formula("A1*2"));
  // The stored result matches the formula, as A1 holds 0, so reading the cached value and
  // evaluating must agree.
  f.value = Value::number(0);
  s.set_cell(3, 1, f);
  s.set_cell(5, 1, Cell::with_formula(Formula("1/0")));  // no cached value
  s.set_style(6, 1, 1);                                    // a cell holding only a style
  // One cell far down, at D200001, makes the second sheet tall and nearly empty. The ranges below
  // reach it by column, by whole sheet and by a row range starting at 150,000, and one misses it.
  wb.sheet_mut(1)->set_value(200'000, 3, Value::number(9));
  const char* texts[] = {"Sheet1!$A$1:$A$10",  "A1:A30000",  "=A:A",    "Sheet1!1:3", "B1:C8", "sheet1!B1",
                         "B2",                 "Other!D:D",  "Other!A:XFD", "Other!D150000:D250000",
                         "Other!A1:A5", "C:D"};
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    const auto ref = detail::plain_ref(wb, 0, text);
    ASSERT_TRUE(ref);
    NumList got;
    // The reader fills lists through pointers, one per reference in the same order. The span
    // covers the single value inside the optional.
    NumList* out[] = {&got};
    detail::read_refs(wb, std::span(&*ref, 1), out);
    EXPECT_EQ(shown(got), shown(by_evaluation(wb, 0, text)));
  }
}

TEST(ChartRefRead, SharedWalks) {
  Workbook wb;
  Sheet& s = *wb.sheet_mut(0);
  for (std::uint32_t r = 0; r < 50; ++r)
    for (std::uint32_t c = 0; c < 4; ++c) s.set_value(r, c, Value::number(r * 10 + c));
  // One call gets ranges that repeat, nest and overlap, in no sorted order, so a walk shared
  // between them must still fill each list as if read alone. Values are r · 10 + c with c below 4,
  // so no two cells are equal: B11 holds 101.
  const char* texts[] = {"A1:A50", "B11:B20", "A5:A6", "D1:D3", "B1:C2", "A1:A50"};
  std::vector<detail::PlainRef> refs;
  for (const char* t : texts) refs.push_back(*detail::plain_ref(wb, 0, t));
  std::vector<NumList> got(refs.size());
  // These point into `got`, which must not be resized once they are taken.
  std::vector<NumList*> out;
  for (NumList& l : got) out.push_back(&l);
  detail::read_refs(wb, refs, out);
  for (std::size_t i = 0; i < refs.size(); ++i) {
    SCOPED_TRACE(texts[i]);
    EXPECT_EQ(shown(got[i]), shown(by_evaluation(wb, 0, texts[i])));
  }
}

TEST(ChartRefRead, WhatIsLeftToEvaluation) {
  Workbook wb;
  wb.sheets.push_back(Workbook::share(Sheet("Spilled")));
  // One spilled value is enough for "Spilled!A1:A3" to be refused, although its text is an
  // ordinary range.
  wb.sheet_mut(1)->spilled_values[CellRef{0, 0}] = Value::number(1);
  for (const char* text : {"(1,2)", "SUM(A1:A3)", "Nope!A1", "Spilled!A1:A3", "Sheet1:Spilled!A1", "A1:A2 A2",
                           "Name", "{1,2}", ""})
    EXPECT_FALSE(detail::plain_ref(wb, 0, text)) << text;
}

}  // namespace QV_UNITY_ID
}  // namespace quorvane
