// Copy words: copies of a shape held as a record's address and an offset, read as formulas.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formula/adjust.h"
#include "formula/parser.h"
#include "formula/shape.h"
#include "model/cell.h"
#include "model/formula_batch.h"

namespace quorvane {
namespace {

// The record a reader makes: the copy of `text` (read at A1) at (row, col) from it, its text left
// to the copier.
FormulaHandle record_of(const std::string& text, std::int32_t row, std::int32_t col) {
  const Formula top(text);
  auto copier = FormulaCopier::make(top.text(), *top.shape_tree);
  EXPECT_TRUE(copier);
  Formula f;
  f.set_copied_text(SharedCopier::make(std::move(*copier)), row, col);
  f.shape_tree = top.shape_tree;
  f.row_offset = row;
  f.col_offset = col;
  f.legacy = true;
  return FormulaHandle::make(std::move(f));
}

// What parsing the copy's own text gives.
Formula parsed_copy(const std::string& text, std::int64_t row, std::int64_t col) {
  Formula f = Formula::from_expr(shift_relative(*parse(text), row, col));
  f.legacy = true;
  return f;
}

// A copy word reads as the formula a copy of its own would be, at every offset its word holds,
// either side of the record; an offset past the word's reach, or a formula that cannot be a
// record, gives none.
TEST(FormulaCopyWord, ReadsAsTheCopyItNames) {
  const std::string text = "B1*2+SUM($C$1:C1)";
  const FormulaHandle record = record_of(text, 3000, 4);
  struct Case {
    std::int32_t dr, dc;
  } cases[] = {{0, 0}, {1, 0}, {2047, 0}, {-2048, 0}, {5, 31}, {3, -4}, {-1, -4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.dr) + "," + std::to_string(c.dc));
    const FormulaHandle copy = FormulaHandle::copy_of(record, c.dr, c.dc);
    ASSERT_TRUE(copy);
    EXPECT_TRUE(detail::is_copy_word(copy));
    const Formula expected = parsed_copy(text, 3000 + c.dr, 4 + c.dc);
    EXPECT_EQ(copy->text(), expected.text());
    EXPECT_TRUE(*copy == expected);
    EXPECT_EQ(*copy->tree(), *expected.shape_tree);
    EXPECT_EQ(copy->shape_tree, record->shape_tree);
    EXPECT_EQ(copy->row_offset, 3000 + c.dr);
    EXPECT_EQ(copy->col_offset, 4 + c.dc);
    EXPECT_TRUE(copy->legacy);
    std::string scratch;
    EXPECT_EQ(copy->text_in(scratch), expected.text());
    // Made an object of its own, the copy is the same formula, its text still to be written.
    const Formula own = copy->formula();
    EXPECT_TRUE(own == expected);
    EXPECT_EQ(own.text(), expected.text());
  }

  EXPECT_FALSE(FormulaHandle::copy_of(record, 2048, 0));
  EXPECT_FALSE(FormulaHandle::copy_of(record, -2049, 0));
  EXPECT_FALSE(FormulaHandle::copy_of(record, 0, 32));
  EXPECT_FALSE(FormulaHandle::copy_of(record, 0, -33));
  EXPECT_FALSE(FormulaHandle::copy_of(FormulaHandle::copy_of(record, 1, 0), 1, 0));  // a copy is no record
  EXPECT_FALSE(FormulaHandle::copy_of(FormulaHandle::make(Formula(text)), 1, 0));  // its text is its own
  FormulaBatch batch;
  Formula batched = record->formula();
  EXPECT_FALSE(FormulaHandle::copy_of(batch.make(std::move(batched)), 1, 0));  // not made alone
}

// Copy words count in their record's block: the record lives while any copy does, and a copy
// word is one formula to every table that names formulas by their word.
TEST(FormulaCopyWord, HoldsItsRecordAndComparesByWord) {
  FormulaHandle record = record_of("A1+1", 0, 0);
  std::vector<FormulaHandle> copies;
  for (std::int32_t r = 0; r < 10; ++r) copies.push_back(FormulaHandle::copy_of(record, r, 0));
  EXPECT_EQ(record.use_count(), 11u);
  EXPECT_EQ(copies[3].count_address(), record.count_address());
  const FormulaHandle again = copies[3];
  EXPECT_EQ(record.use_count(), 12u);
  EXPECT_TRUE(again == copies[3]);
  EXPECT_TRUE(again.ptr() == copies[3].ptr());
  EXPECT_FALSE(copies[3] == copies[4]);
  EXPECT_FALSE(copies[0] == record);
  record.reset();
  EXPECT_EQ(copies[9]->text(), "A10+1");
  EXPECT_EQ(again->text(), "A4+1");
  // Cells holding copy words compare as their formulas do.
  const Cell a = Cell::with_formula(copies[5]);
  const Cell b = Cell::with_formula(parsed_copy("A1+1", 5, 0));
  EXPECT_TRUE(a == b);
  EXPECT_EQ(a.input_text(), "=A6+1");
  copies.clear();
  EXPECT_EQ(again.use_count(), 2u);  // `again` and the cell `a`
  EXPECT_EQ(again->text(), "A4+1");
}

}  // namespace
}  // namespace quorvane
