// Copy words: copies of a shape held as a record's address and an offset, read as formulas.
#include <gtest/gtest.h>

#include <string>
#include <unordered_set>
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

// The copy of `text` (read at A1) at (row, col) from it, as a formula not yet held, its text left
// to `copier`: what a maker of copy words hands CopyWords for a record.
Formula copy_at(const Formula& top, const SharedCopier& copier, std::int64_t row, std::int64_t col) {
  Formula f;
  f.set_copied_text(copier, static_cast<std::int32_t>(row), static_cast<std::int32_t>(col));
  f.shape_tree = top.shape_tree;
  f.row_offset = static_cast<std::int32_t>(row);
  f.col_offset = static_cast<std::int32_t>(col);
  f.legacy = true;
  return f;
}

// The maker takes the first record held within a copy word's reach, else makes the copy asked for
// into a record in place of the oldest; every copy reads as the formula it names.
TEST(FormulaCopyWord, TheMakerReusesRecordsWithinReachAndReplacesTheOldest) {
  const std::string text = "B1*2+SUM($C$1:C1)";
  const Formula top(text);
  auto made = FormulaCopier::make(top.text(), *top.shape_tree);
  ASSERT_TRUE(made);
  const SharedCopier copier = SharedCopier::make(std::move(*made));
  struct Case {
    std::int64_t row, col;
    bool makes;  // a record is made for this copy
  } cases[] = {
      {0, 0, true},       // the first copy: record A at (0, 0)
      {1, 0, false},      // within A's reach
      {2047, 0, false},   // A's last row down
      {2048, 0, true},    // past it: record B, both held
      {0, 31, false},     // A's last column right
      {5000, 0, true},    // past both: record C replaces A, the oldest
      {10, 0, false},     // B reaches back 2,048 rows: 10 is within it
      {3, 32, true},      // past B's columns and C's rows: record D replaces B
      {2048 + 2047, 0, false},  // C (at 5000) reaches it
  };
  CopyWords<2> words;
  EXPECT_FALSE(words.newest());
  std::vector<FormulaHandle> held;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.row) + "," + std::to_string(c.col));
    int makes = 0;
    FormulaHandle copy = words.at(c.row, c.col, [&] {
      ++makes;
      return copy_at(top, copier, c.row, c.col);
    });
    ASSERT_TRUE(copy);
    EXPECT_EQ(makes, c.makes ? 1 : 0);
    EXPECT_TRUE(detail::is_copy_word(copy));
    EXPECT_TRUE(copy->shares_shape());
    const Formula expected = parsed_copy(text, c.row, c.col);
    EXPECT_EQ(copy->text(), expected.text());
    EXPECT_TRUE(*copy == expected);
    if (c.makes) EXPECT_EQ(words.newest()->row_offset, c.row);
    held.push_back(std::move(copy));
  }
  // Every copy word keeps its record, held or replaced.
  EXPECT_EQ(held[1]->text(), parsed_copy(text, 1, 0).text());
  words.clear();
  EXPECT_FALSE(words.newest());
  EXPECT_EQ(held[2]->text(), parsed_copy(text, 2047, 0).text());
}

// A made formula that cannot be a record (its text its own, or an array formula's) is the copy
// itself, and the records stay as they were.
TEST(FormulaCopyWord, TheMakerGivesAFormulaThatCannotBeARecordItself) {
  const Formula top("A1+1");
  auto made = FormulaCopier::make(top.text(), *top.shape_tree);
  ASSERT_TRUE(made);
  const SharedCopier copier = SharedCopier::make(std::move(*made));
  CopyWords<1> words;
  const FormulaHandle first = words.at(0, 0, [&] { return copy_at(top, copier, 0, 0); });
  const FormulaPtr record = words.newest();
  ASSERT_TRUE(record);
  for (const bool array : {false, true}) {
    SCOPED_TRACE(array);
    const FormulaHandle own = words.at(4000, 0, [&] {
      Formula f = copy_at(top, copier, 4000, 0);
      if (array) {
        f.array = RangeRef::cell(CellRef{4000, 0});
      } else {
        f.set_text(f.text());
      }
      return f;
    });
    ASSERT_TRUE(own);
    EXPECT_FALSE(detail::is_copy_word(own));
    EXPECT_EQ(own->text(), "A4001+1");
    EXPECT_TRUE(words.newest() == record);
  }
  EXPECT_TRUE(detail::is_copy_word(words.at(3, 0, [&] { return copy_at(top, copier, 3, 0); })));
}

// Whether a formula shares its shape: a tree held by more than one formula, or a copy word's,
// whose record holds the tree once for all of its copies. Handles to one formula share nothing.
TEST(FormulaCopyWord, SharesItsShapeAsCopiesDo) {
  const FormulaHandle alone = FormulaHandle::make(Formula("A1+1"));
  const FormulaHandle again = alone;
  const FormulaHandle text_only = FormulaHandle::make(Formula::unparsed("A1+"));
  const FormulaHandle record = record_of("A1+1", 10, 0);
  const FormulaHandle word = FormulaHandle::copy_of(record, 1, 0);
  Formula moved = record->formula();
  const FormulaHandle sharing = FormulaHandle::make(std::move(moved));
  struct Case {
    const char* name;
    const FormulaHandle& f;
    bool shares;
  } cases[] = {
      {"a formula of its own", alone, false},
      {"another handle to it", again, false},
      {"no tree", text_only, false},
      {"a copy word", word, true},
      {"a formula beside another on the same tree", sharing, true},
  };
  for (const Case& c : cases) EXPECT_EQ(c.f->shares_shape(), c.shares) << c.name;
}

// Pointers key tables of formulas: each copy word is one formula of its own, apart from its
// record and from the other copies, and equal pointers hash alike.
TEST(FormulaCopyWord, PointersKeyTablesOfFormulas) {
  const FormulaHandle record = record_of("A1+1", 0, 0);
  std::vector<FormulaHandle> copies;
  for (std::int32_t r = 0; r < 10; ++r) copies.push_back(FormulaHandle::copy_of(record, r, 0));
  std::unordered_set<FormulaPtr> seen;
  seen.insert(record.ptr());
  for (const FormulaHandle& c : copies) seen.insert(c.ptr());
  for (const FormulaHandle& c : copies) seen.insert(FormulaHandle(c).ptr());
  EXPECT_EQ(seen.size(), 11u);
  EXPECT_TRUE(seen.contains(copies[4].ptr()));
  EXPECT_EQ(std::hash<FormulaPtr>()(copies[4].ptr()), std::hash<FormulaPtr>()(FormulaHandle(copies[4]).ptr()));
  // The hints read nothing a loop could see.
  for (const FormulaHandle& c : copies) {
    c.ptr().prefetch();
    c.ptr().prefetch_shape();
  }
  EXPECT_EQ(copies[9]->text(), "A10+1");
}

}  // namespace
}  // namespace quorvane
